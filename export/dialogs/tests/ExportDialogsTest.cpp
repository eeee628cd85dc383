// The export option dialogs and the progress window, offscreen with the scripted dialog
// service: each writer's dialog shows its settings, OK writes them back, Cancel changes
// nothing; page ranges; the content page; the progress window's Cancel stops an export.
#include "export/dialogs/ExportDialogs.h"

#include "export/ExportMessages.h"
#include "export/tests/ReportFixtures.h"
#include "platform/rtl/StringTable.h"

#include <gtest/gtest.h>

namespace qel
{
namespace
{

// FScope installs the scripted service before the body downcasts Dialogs() to it. The export
// dialogs are installed for each test and removed in the destructor.
class ExportDialogsTest : public ::testing::Test
{
protected:
    ExportDialogsTest() : FScope(std::make_unique<TScriptedDialogs>())
    {
        Application().Initialize();
        Script = static_cast<TScriptedDialogs *>(&Dialogs());
        InstallExportDialogs();
    }
    ~ExportDialogsTest() override { RemoveExportDialogs(); }
    TDialogServiceScope FScope;
    TScriptedDialogs *Script;
};

// Runs the writer's setup dialog with a script acting on the open dialog.
template <class D>
int RunDialog(TScriptedDialogs &script, TZqQelExportFilter &filter,
              std::function<void(D &dialog)> act)
{
    // Returns the modal result that act's button clicks left on the form, so the run's outcome is
    // whatever button act pressed.
    script.QueueModal([&](TForm &form) {
        auto *dialog = dynamic_cast<D *>(&form);
        // A dialog of the wrong type is reported as a failure, and act is skipped instead of
        // following a null pointer.
        EXPECT_NE(dialog, nullptr);
        if (dialog)
            act(*dialog);
        return form.ModalResult();
    });
    return filter.ExecuteSetupDialog();
}

// A stored page string chooses the radio button and the edit text. "c" picks the current page; a
// list such as "1,3" picks the pages button and fills the edit; an empty string means all pages
// and leaves the edit empty.
TEST_F(ExportDialogsTest, PageRangeShownAsStored)
{
    struct TCase {
        const char *Pages;
        bool All, Current, Some;
        const char *Edit;
    };
    const TCase cases[] = {{"c", false, true, false, ""},
                           {"1,3", false, false, true, "1,3"},
                           {"", true, false, false, ""}};
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Pages);
        TZqQelExportRTF w;
        // SetPages returns false for a string it refuses, and ASSERT ends the case there.
        ASSERT_TRUE(w.SetPages(c.Pages));
        RunDialog<TZqQelExportRTFDlg>(*Script, w, [&](TZqQelExportRTFDlg &d) {
            EXPECT_EQ(d.rbtnAll->Checked(), c.All);
            EXPECT_EQ(d.rbtnCurrentPage->Checked(), c.Current);
            EXPECT_EQ(d.rbtnPages->Checked(), c.Some);
            EXPECT_EQ(d.edPages->Text(), c.Edit);
            // No OnEMail handler is set, so the e-mail-after-generate box is hidden. In
            // RtfDialogShowsAndWritesItsSettings, a handler makes it visible.
            EXPECT_FALSE(d.chkEMailAfterGenerate->Visible()) << "no e-mail handler";
            d.btnCancel->Click();
        });
    }
    EXPECT_TRUE(Script->Done());
}

// On OK, "1,,3" is refused: OnError gets the invalid-page-range message once and ModalResult stays
// mrNone, so the form stays open. The valid "1,3" then closes it with mrOk and is stored.
TEST_F(ExportDialogsTest, RefusedRangeKeepsTheDialogOpenValidRangeCloses)
{
    TZqQelExportRTF w;
    std::vector<AnsiString> errors;
    w.OnError = [&](TQelExportFilter &, const AnsiString &m) { errors.push_back(m); };
    const int result = RunDialog<TZqQelExportRTFDlg>(*Script, w, [&](TZqQelExportRTFDlg &d) {
        d.rbtnPages->Click();
        // The empty element between the two commas makes the range invalid.
        d.edPages->SetText("1,,3");
        d.btnOK->Click();
        EXPECT_EQ(d.ModalResult(), mrNone) << "still open";
        d.edPages->SetText("1,3");
        d.btnOK->Click();
    });
    EXPECT_EQ(result, mrOk);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], LoadStr(sZqInvalidPageRange));
    EXPECT_EQ(w.Pages(), "1,3");
}

// The controls show the writer's fields, and OK writes the changed ones back. In the encoding
// list, omEaseOfEditing shows as index 1 and index 0 stores omPositionalAccuracy. The image-format
// list has two entries and the background display list nine.
TEST_F(ExportDialogsTest, RtfDialogShowsAndWritesItsSettings)
{
    TZqQelExportRTF w;
    w.GraphicDataInBinary = true;
    w.OptimizationMode = omEaseOfEditing;
    w.Title = "T";
    w.JPEGQuality = 80;
    // A handler that does nothing is still enough to show the e-mail box.
    w.OnEMail = [](TQelExportFilter &, TZqEMailInfo &, bool &) {};
    int result = RunDialog<TZqQelExportRTFDlg>(*Script, w, [](TZqQelExportRTFDlg &d) {
        EXPECT_TRUE(d.chkGraphicDataInBinary->Checked());
        EXPECT_EQ(d.cbEncodingType->ItemIndex(), 1);
        EXPECT_EQ(d.edTitle->Text(), "T");
        EXPECT_EQ(d.edJPEGQuality->Text(), "80");
        EXPECT_TRUE(d.chkEMailAfterGenerate->Visible());
        EXPECT_EQ(d.cbExportImageFormat->Items().size(), 2u) << "no GIF for RTF";
        EXPECT_EQ(d.cbBackgroundDisplayType->Items().size(), 9u) << "no tiling for RTF";
        d.chkGraphicDataInBinary->SetChecked(false);
        d.cbEncodingType->Select(0);
        d.edTitle->SetText("New");
        d.edJPEGQuality->SetText("55");
        d.chkIncludeLines->SetChecked(false);
        d.btnOK->Click();
    });
    EXPECT_EQ(result, mrOk);
    EXPECT_FALSE(w.GraphicDataInBinary);
    EXPECT_EQ(w.OptimizationMode, omPositionalAccuracy);
    EXPECT_EQ(w.Title, "New");
    EXPECT_EQ(w.JPEGQuality, 55);
    EXPECT_FALSE(w.IncludeLines);

    // Cancel changes nothing.
    result = RunDialog<TZqQelExportRTFDlg>(*Script, w, [](TZqQelExportRTFDlg &d) {
        // These changes are thrown away: after Cancel, the writer still holds the values stored by
        // the first OK.
        d.chkGraphicDataInBinary->SetChecked(true);
        d.edTitle->SetText("Other");
        d.btnCancel->Click();
    });
    EXPECT_EQ(result, mrCancel);
    EXPECT_FALSE(w.GraphicDataInBinary);
    EXPECT_EQ(w.Title, "New");
}

// Unchecking the include-images box disables every image option: format, JPEG quality, DPI, pixel
// format and binary graphic data.
TEST_F(ExportDialogsTest, UncheckingImagesDisablesTheirOptions)
{
    TZqQelExportRTF w;
    RunDialog<TZqQelExportRTFDlg>(*Script, w, [](TZqQelExportRTFDlg &d) {
        EXPECT_TRUE(d.cbExportImageFormat->Enabled());
        d.chkIncludeImages->Click();
        EXPECT_FALSE(d.chkIncludeImages->Checked());
        EXPECT_FALSE(d.cbExportImageFormat->Enabled());
        EXPECT_FALSE(d.edJPEGQuality->Enabled());
        EXPECT_FALSE(d.edImageDPI->Enabled());
        EXPECT_FALSE(d.cbImagePixelFormat->Enabled());
        EXPECT_FALSE(d.chkGraphicDataInBinary->Enabled());
        d.btnCancel->Click();
    });
}

// An empty DPI is not a number, so OK leaves ModalResult at mrNone and the form stays open. Cancel
// then closes it without storing anything.
TEST_F(ExportDialogsTest, BadNumberKeepsTheDialogOpen)
{
    TZqQelExportRTF w;
    RunDialog<TZqQelExportRTFDlg>(*Script, w, [](TZqQelExportRTFDlg &d) {
        d.edImageDPI->SetText("");
        d.btnOK->Click();
        EXPECT_EQ(d.ModalResult(), mrNone);
        d.btnCancel->Click();
    });
}

// The spreadsheet dialog has no content page and no background page; both pointers are null. The
// line-spacing list index equals the enum value cast to int. The rich-text box writes
// IncludeRichText, and with no font chosen the default font stays Arial.
TEST_F(ExportDialogsTest, SpreadsheetDialog)
{
    TZqQelExportExcel w;
    w.SetCellAttributes = false;
    w.LineSpacing = lsTwoBlank;
    w.IncludeRichText = false;
    const int result = RunDialog<TZqQelExportExcelDlg>(*Script, w, [](TZqQelExportExcelDlg &d) {
        EXPECT_FALSE(d.chkSetCellAttributes->Checked());
        EXPECT_FALSE(d.chkExcelIncludeRichText->Checked());
        EXPECT_EQ(d.cbLineSpacing->ItemIndex(), int(lsTwoBlank));
        EXPECT_EQ(d.tsContent, nullptr);
        EXPECT_EQ(d.tsBackground, nullptr);
        d.chkSetCellAttributes->SetChecked(true);
        d.chkExcelIncludeRichText->SetChecked(true);
        d.cbLineSpacing->Select(int(lsActual));
        d.btnOK->Click();
    });
    EXPECT_EQ(result, mrOk);
    EXPECT_TRUE(w.SetCellAttributes);
    EXPECT_TRUE(w.IncludeRichText) << "the formatting page's box wins";
    EXPECT_EQ(w.LineSpacing, lsActual);
    EXPECT_EQ(w.DefaultFont().Name(), "Arial");
}

// Text writer defaults: one file for all pages, page breaks on, line spacing lsOneBlank. OK stores
// the two changed boxes.
TEST_F(ExportDialogsTest, TextDialog)
{
    TZqQelExportText w;
    const int result = RunDialog<TZqQelExportTextDlg>(*Script, w, [](TZqQelExportTextDlg &d) {
        EXPECT_FALSE(d.chkSeparateFilePerPage->Checked());
        EXPECT_TRUE(d.chkPageBreaks->Checked());
        EXPECT_EQ(d.cbLineSpacing->ItemIndex(), int(lsOneBlank));
        d.chkSeparateFilePerPage->SetChecked(true);
        d.chkPageEndLines->SetChecked(false);
        d.btnOK->Click();
    });
    EXPECT_EQ(result, mrOk);
    EXPECT_TRUE(w.SeparateFilePerPage);
    EXPECT_FALSE(w.PageEndLines);
}

// One image dialog serves the JPEG, GIF and WMF writers. JPEG starts at quality 100, scale 1 and
// 24-bit, and the text "2.5" is stored as 2.5. For GIF, a scale that is not a number keeps the
// form open until it is corrected. WMF gets the metafile kind, which has no pixel-format list.
TEST_F(ExportDialogsTest, ImageDialogs)
{
    TZqQelExportJPEG jpeg;
    int result = RunDialog<TZqQelExportImageDlg>(*Script, jpeg, [](TZqQelExportImageDlg &d) {
        EXPECT_EQ(d.edQuality->Text(), "100");
        EXPECT_TRUE(d.chkProgressiveEncoding->Checked());
        EXPECT_EQ(d.edScaleX->Text(), "1");
        EXPECT_EQ(d.cbPixelFormat->ItemIndex(), int(pf24bit));
        d.edQuality->SetText("70");
        d.edScaleX->SetText("2.5");
        d.chkGrayscale->SetChecked(true);
        d.btnOK->Click();
    });
    EXPECT_EQ(result, mrOk);
    EXPECT_EQ(jpeg.Quality, 70);
    EXPECT_EQ(jpeg.ScaleX, 2.5);
    EXPECT_TRUE(jpeg.Grayscale);

    TZqQelExportGIF gif;
    result = RunDialog<TZqQelExportImageDlg>(*Script, gif, [](TZqQelExportImageDlg &d) {
        d.edScaleY->SetText("half");
        d.btnOK->Click();
        EXPECT_EQ(d.ModalResult(), mrNone) << "a scale that is no number keeps it open";
        d.edScaleY->SetText("0.5");
        d.chkMonochrome->SetChecked(true);
        d.btnOK->Click();
    });
    EXPECT_EQ(result, mrOk);
    EXPECT_EQ(gif.ScaleY, 0.5);
    EXPECT_TRUE(gif.Monochrome);

    TZqQelExportWMF wmf;
    wmf.ScaleX = 3;
    result = RunDialog<TZqQelExportImageDlg>(*Script, wmf, [](TZqQelExportImageDlg &d) {
        EXPECT_EQ(d.Kind, TZqQelExportImageDlg::ikMetafile);
        EXPECT_EQ(d.cbPixelFormat, nullptr);
        d.edScaleX->SetText("4");
        d.btnCancel->Click();
    });
    EXPECT_EQ(result, mrCancel);
    // Cancel keeps the ScaleX of 3 set before the run, not the 4 typed in the dialog.
    EXPECT_EQ(wmf.ScaleX, 3);
}

// With a picture set, Clear is enabled and dtBottomRight shows as index 9. Clear empties the
// picture and disables both itself and the display-type list. OK then stores an empty picture and
// dtTile.
TEST_F(ExportDialogsTest, BackgroundPageShowsAndClearsThePicture)
{
    TZqQelExportBMP w;
    w.BackgroundImage().SetGraphic(std::make_unique<TBitmap>(4, 4));
    w.BackgroundImageDisplayType = dtBottomRight;
    w.BackgroundColor = clBlack;
    RunDialog<TZqQelExportImageDlg>(*Script, w, [](TZqQelExportImageDlg &d) {
        EXPECT_TRUE(d.btnClear->Enabled());
        EXPECT_EQ(d.cbBackgroundDisplayType->ItemIndex(), 9);
        EXPECT_EQ(d.BackgroundColor(), clBlack);
        d.btnClear->Click();
        EXPECT_FALSE(d.btnClear->Enabled());
        EXPECT_FALSE(d.cbBackgroundDisplayType->Enabled());
        // The list is disabled but Select still sets its index, and index 0 is stored as dtTile on
        // OK.
        d.cbBackgroundDisplayType->Select(0);
        d.btnOK->Click();
    });
    EXPECT_TRUE(w.BackgroundImage().Empty());
    EXPECT_EQ(w.BackgroundImageDisplayType, dtTile);
}

// The export runs with the progress window and without the setup dialog. OnBeginPage reads the
// live window's label, and once two pages are exported it clicks the window's Cancel. The run ends
// cancelled, leaves no file and destroys the window. The first label, "0 / 5", means no page done
// out of five.
TEST_F(ExportDialogsTest, ProgressWindowCancelStopsTheExport)
{
    testing::TScratchFolder dir;
    auto report = testing::NumberedReport(5);
    TZqQelExportExcel w;
    w.ShowSetupDialog = false;
    w.ShowProgress = true;
    std::vector<std::string> labels;
    w.OnBeginPage = [&](TQelExportFilter &) {
        TZqQelExportProgressDlg *progress = CurrentExportProgress();
        // ASSERT_NE leaves only this handler, not the test.
        ASSERT_NE(progress, nullptr);
        labels.push_back(progress->lblCurrentPage->Caption());
        if (w.PagesExported() == 2)
            progress->btnCancel->Click();
    };
    w.ExportToFile(*report, dir / "out.xls", 1);
    EXPECT_TRUE(w.Cancelled());
    EXPECT_EQ(dir.FileCount(), 0) << "the cancelled export leaves no file";
    EXPECT_EQ(CurrentExportProgress(), nullptr) << "the window is gone with the run";
    ASSERT_GE(labels.size(), 1u);
    EXPECT_EQ(labels[0], "0 / 5");
}

// "page / total" in bold.
TEST_F(ExportDialogsTest, ProgressLabelIsBold)
{
    TZqQelExportExcel w;
    // Built directly for a writer, without a modal run, to check the label alone.
    TZqQelExportProgressDlg progress(w);
    EXPECT_TRUE(progress.lblCurrentPage->Font().Bold);
    // With a total of 7 and page 3, the label reads "3 / 7".
    progress.SetTotal(7);
    progress.SetCurrentPage(3);
    EXPECT_EQ(progress.lblCurrentPage->Caption(), "3 / 7");
}

// A page-image writer of its own kind: no dialog here, so it runs as set.
struct TRawPages : TZqQelExportGraphic {
    // EncodePage is empty; this test never exports a page.
    void EncodePage(TMetafile &, TStream &) override {}
};

// MakeExportDialog returns null for a writer with no registered dialog. ExecuteSetupDialog then
// returns mrOk without showing a form, so no scripted answer is used.
TEST_F(ExportDialogsTest, WriterWithoutDialogRunsWithItsSettings)
{
    TRawPages raw;
    EXPECT_EQ(MakeExportDialog(raw), nullptr);
    EXPECT_EQ(raw.ExecuteSetupDialog(), mrOk);
    EXPECT_TRUE(Script->Done());
}

} // namespace
} // namespace qel
