// The PDF and HTML writers' option dialogs, offscreen with the scripted dialog service: each
// shows its writer's settings, OK writes them back, Cancel changes nothing; the enabling rules.
#include "export/dialogs/ExportDialogs.h"

#include "export/tests/ReportFixtures.h"
#include "platform/gdi/RasterDC.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Files.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

namespace qel
{
namespace
{

// This Run, unlike the one in ExportDialogsTest.cpp, also checks Script->Done() after each dialog.
// Every answer queued before a run, including nested file dialogs, must be used up within that
// run.
class PdfHtmlDialogsTest : public ::testing::Test
{
protected:
    PdfHtmlDialogsTest() : FScope(std::make_unique<TScriptedDialogs>())
    {
        Application().Initialize();
        Script = static_cast<TScriptedDialogs *>(&Dialogs());
        InstallExportDialogs();
    }
    ~PdfHtmlDialogsTest() override { RemoveExportDialogs(); }

    // Runs the writer's setup dialog with a script acting on the open dialog.
    template <class D> int Run(TZqQelExportFilter &filter, std::function<void(D &dialog)> act)
    {
        // The script returns the modal result that act's button clicks left on the form.
        Script->QueueModal([&](TForm &form) {
            auto *dialog = dynamic_cast<D *>(&form);
            EXPECT_NE(dialog, nullptr);
            if (dialog)
                act(*dialog);
            return form.ModalResult();
        });
        const int result = filter.ExecuteSetupDialog();
        // Fails if an answer queued for this run, such as a file or colour dialog, was never asked
        // for.
        EXPECT_TRUE(Script->Done());
        return result;
    }

    TDialogServiceScope FScope;
    TScriptedDialogs *Script;
};

//----- PDF

TEST_F(PdfHtmlDialogsTest, PdfDialogShowsAndWritesItsSettings)
{
    // With compression off, the level list and its label are disabled; cmNormal shows as index 1
    // and the encoding shows by its name. For PDF the image list offers only JPEG and BMP.
    // Clicking the compression box enables the level list. Select(0) stores cmFastest, encoding
    // index 4 stores fePDFDocEncoding, and format index 1 stores ifBMP.
    TZqQelExportPDF w;
    w.UseCompression = false;
    w.CompressionMethod = cmNormal;
    w.Encoding = feMacRomanEncoding;
    w.SetExportImageFormat(ifJPG);
    w.Author = "A";
    int result = Run<TZqQelExportPDFDlg>(w, [](TZqQelExportPDFDlg &d) {
        EXPECT_EQ(d.Caption(), "PDF 輸出設定");
        EXPECT_EQ(d.tsCompression->Caption(), "壓縮");
        EXPECT_EQ(d.chkCompressDocument->Caption(), "壓縮文件");
        EXPECT_EQ(d.cbCompressionLevel->Items(), (std::vector<std::string>{"最快", "一般", "最大"}));
        EXPECT_FALSE(d.chkCompressDocument->Checked());
        EXPECT_EQ(d.cbCompressionLevel->ItemIndex(), 1);
        EXPECT_FALSE(d.cbCompressionLevel->Enabled()) << "compression off";
        EXPECT_FALSE(d.lblCompressionLevel->Enabled());
        EXPECT_EQ(d.cbEncoding->Text(), "MacRomanEncoding");
        EXPECT_EQ(d.cbExportImageFormat->Items(), (std::vector<std::string>{"JPEG", "BMP"}))
            << "no GIF for PDF";
        EXPECT_EQ(d.cbExportImageFormat->Text(), "JPEG");
        EXPECT_TRUE(d.edJPEGQuality->Enabled());
        EXPECT_EQ(d.edAuthor->Text(), "A");
        d.chkCompressDocument->Click();
        EXPECT_TRUE(d.cbCompressionLevel->Enabled());
        d.cbCompressionLevel->Select(0);
        d.cbEncoding->Select(4);
        d.cbExportImageFormat->Select(1);
        // With BMP picked, the JPEG quality edit is disabled.
        EXPECT_FALSE(d.edJPEGQuality->Enabled()) << "quality only for JPEG";
        d.edKeyWord->SetText("k");
        d.btnOK->Click();
    });
    EXPECT_EQ(result, mrOk);
    EXPECT_TRUE(w.UseCompression);
    EXPECT_EQ(w.CompressionMethod, cmFastest);
    EXPECT_EQ(w.Encoding, fePDFDocEncoding);
    EXPECT_EQ(w.ExportImageFormat(), ifBMP);
    EXPECT_EQ(w.Keywords, "k");

    // The second run starts from the values stored by the first OK. The click would turn
    // compression off again, but Cancel discards it along with the other changes.
    result = Run<TZqQelExportPDFDlg>(w, [](TZqQelExportPDFDlg &d) {
        d.chkCompressDocument->Click();
        d.cbEncoding->Select(0);
        d.edKeyWord->SetText("other");
        d.btnCancel->Click();
    });
    EXPECT_EQ(result, mrCancel);
    EXPECT_TRUE(w.UseCompression);
    EXPECT_EQ(w.Encoding, fePDFDocEncoding);
    EXPECT_EQ(w.Keywords, "k");
}

// The compression page as designed: the check box on the top of the compression group's frame,
// the level inside the group, the encoding below it.
TEST_F(PdfHtmlDialogsTest, PdfCompressionPageLayout)
{
    // A Width or Height of 0 in the table skips that check. The Parent checks below fix which
    // container each control sits in: the check box belongs to gbPDFOptions, not to the group
    // whose frame it covers.
    TZqQelExportPDF w;
    Run<TZqQelExportPDFDlg>(w, [](TZqQelExportPDFDlg &d) {
        const struct {
            const char *Name;
            TControl *Control;
            int Left, Top, Width, Height; // 0: any
        } placed[] = {
            {"gbPDFOptions", d.gbPDFOptions, 8, 8, 313, 304},
            {"chkCompressDocument", d.chkCompressDocument, 15, 15, 0, 17},
            {"gbUseCompression", d.gbUseCompression, 8, 16, 277, 49},
            {"lblCompressionLevel", d.lblCompressionLevel, 8, 20, 0, 0},
            {"cbCompressionLevel", d.cbCompressionLevel, 136, 16, 133, 0},
            {"lblFontEncoding", d.lblFontEncoding, 8, 76, 0, 0},
            {"cbEncoding", d.cbEncoding, 144, 72, 133, 0},
        };
        for (const auto &p : placed) {
            SCOPED_TRACE(p.Name);
            EXPECT_EQ(p.Control->Left(), p.Left);
            EXPECT_EQ(p.Control->Top(), p.Top);
            if (p.Width) {
                EXPECT_EQ(p.Control->Width(), p.Width);
            }
            if (p.Height) {
                EXPECT_EQ(p.Control->Height(), p.Height);
            }
        }
        EXPECT_EQ(d.chkCompressDocument->Parent(), d.gbPDFOptions);
        EXPECT_EQ(d.cbCompressionLevel->Parent(), d.gbUseCompression);
        EXPECT_EQ(d.cbEncoding->Parent(), d.gbPDFOptions);
        d.btnCancel->Click();
    });
}

// Enabling a group enables or disables everything inside it, also inside its inner groups and
// pages, and gives its edits and lists the window colour, or the inactive border's when off.
TEST_F(PdfHtmlDialogsTest, EnablingAGroupSetsTheColoursOfItsEdits)
{
    // With compression off, the level list is disabled and painted clInactiveBorder. Turning
    // compression on enables the label and gives the list clWindow. Turning images off disables
    // every image control and label; turning them on again restores clWindow.
    TZqQelExportPDF w;
    w.UseCompression = false;
    Run<TZqQelExportPDFDlg>(w, [](TZqQelExportPDFDlg &d) {
        EXPECT_FALSE(d.cbCompressionLevel->Enabled());
        EXPECT_EQ(d.cbCompressionLevel->Color(), clInactiveBorder);
        d.chkCompressDocument->Click();
        EXPECT_TRUE(d.lblCompressionLevel->Enabled());
        EXPECT_EQ(d.cbCompressionLevel->Color(), clWindow);
        d.chkIncludeImages->Click(); // off
        const std::pair<const char *, TControl *> images[] = {
            {"cbExportImageFormat", d.cbExportImageFormat},
            {"edJPEGQuality", d.edJPEGQuality},
            {"edImageDPI", d.edImageDPI},
            {"cbImagePixelFormat", d.cbImagePixelFormat}};
        for (const auto &[name, c] : images) {
            SCOPED_TRACE(name);
            EXPECT_FALSE(c->Enabled());
            EXPECT_EQ(c->Color(), clInactiveBorder);
        }
        EXPECT_FALSE(d.lblImageDPI->Enabled());
        d.chkIncludeImages->Click(); // on again
        EXPECT_TRUE(d.edImageDPI->Enabled());
        EXPECT_EQ(d.edImageDPI->Color(), clWindow);
        EXPECT_EQ(d.cbImagePixelFormat->Color(), clWindow);
        EXPECT_EQ(d.cbExportImageFormat->Color(), clWindow);
        d.btnCancel->Click();
    });
    // In HTML, with the navigator and the CSS file off, their edits are painted clInactiveBorder.
    // The navigator group's state reaches edits on both pages of its page control. Clicking the
    // show-navigator box enables them again.
    TZqQelExportHTML html;
    html.ShowNavigator = false;
    html.OutputStylesToCSSFile = false;
    Run<TZqQelExportHTMLDlg>(html, [](TZqQelExportHTMLDlg &d) {
        EXPECT_EQ(d.edCSSFile->Color(), clInactiveBorder);
        // Inside the navigator group's page control, on its pages.
        EXPECT_FALSE(d.edFirst->Enabled());
        EXPECT_EQ(d.edFirst->Color(), clInactiveBorder);
        EXPECT_EQ(d.edUseGraphicLinksFirst->Color(), clInactiveBorder);
        EXPECT_EQ(d.cbNavigatorType->Color(), clInactiveBorder);
        d.chkShowNavigator->Click();
        EXPECT_TRUE(d.edFirst->Enabled());
        EXPECT_EQ(d.edFirst->Color(), clWindow);
        d.btnCancel->Click();
    });
}

// The dialog hands the image format to the writer's setter: a format the writer refuses is
// reported and not taken, whatever a list offers.
TEST_F(PdfHtmlDialogsTest, TheImageFormatGoesThroughTheWritersSetter)
{
    // The list is replaced with one that offers GIF, and the value table is changed to match, so
    // index 0 stands for ifGIF. On OK the writer's setter refuses GIF: OnError receives the
    // message, the writer ends with ifBMP, and the dialog still closes with mrOk.
    TZqQelExportPDF w;
    AnsiString error;
    w.OnError = [&](TQelExportFilter &, const AnsiString &message) { error = message; };
    const int result = Run<TZqQelExportPDFDlg>(w, [](TZqQelExportPDFDlg &d) {
        d.cbExportImageFormat->SetItems({"GIF", "JPEG", "BMP"});
        d.ImageFormatValues = {ifGIF, ifJPG, ifBMP};
        d.cbExportImageFormat->Select(0);
        d.btnOK->Click();
    });
    EXPECT_EQ(result, mrOk);
    EXPECT_EQ(w.ExportImageFormat(), ifBMP);
    // The message arrives as an AnsiString and is converted to UTF-8 before it is compared with
    // the literal.
    EXPECT_EQ(AnsiToUtf8(error), "PDF 輸出只支援 JPEG 或 點陣圖兩種格式");
}

// Without an author the dialog offers the user's name: USER, or where it is unset (CGI
// programs, services) the name the account database gives the process's user.
TEST_F(PdfHtmlDialogsTest, TheAuthorDefaultsToTheUsersName)
{
    // USER is saved so the loop's changes can be undone. It is copied into a std::string because
    // setenv may invalidate the pointer getenv returned.
    const char *old = std::getenv("USER");
    const std::string saved = old ? old : "";
    // The expected fallback is the name the account database gives the effective user.
    const passwd *account = ::getpwuid(::geteuid());
    ASSERT_NE(account, nullptr);
    const std::string name = account->pw_name;
    // Two passes: USER set to "someone", then USER unset, so that the dialog must fall back to the
    // account name.
    for (const char *user : {"someone", static_cast<const char *>(nullptr)}) {
        if (user)
            setenv("USER", user, 1);
        else
            unsetenv("USER");
        TZqQelExportPDF w;
        Run<TZqQelExportPDFDlg>(w, [&](TZqQelExportPDFDlg &d) {
            EXPECT_EQ(d.edAuthor->Text(), user ? std::string(user) : name);
            d.btnCancel->Click();
        });
    }
    // USER is restored only if it was set before. If it was unset, the last pass has already left
    // it unset.
    if (old)
        setenv("USER", saved.c_str(), 1);
}

// With ShowSetupDialog on, ExportToFile opens the PDF dialog first. Cancel there marks the export
// cancelled and writes no file.
TEST_F(PdfHtmlDialogsTest, CancellingThePdfDialogCancelsTheExport)
{
    testing::TScratchFolder dir;
    auto report = testing::NumberedReport(2);
    TZqQelExportPDF w;
    w.ShowSetupDialog = true;
    w.ShowProgress = false;
    Script->QueueModal([](TForm &form) {
        dynamic_cast<TZqQelExportPDFDlg &>(form).btnCancel->Click();
        return form.ModalResult();
    });
    w.ExportToFile(*report, dir / "out.pdf", 1);
    EXPECT_TRUE(Script->Done());
    EXPECT_TRUE(w.Cancelled());
    EXPECT_EQ(dir.FileCount(), 0);
}

//----- HTML

TEST_F(PdfHtmlDialogsTest, HtmlDialogShowsItsSettings)
{
    // The HTML dialog shows each setting. File and folder names appear in edits, and the default
    // font appears in a sample panel with the caption "AaBbYyZz". ntFixedToPage, noVertical and
    // npTopCenter each show as index 1. Graphic links select the graphic-links page, and choosing
    // text links switches to the text-links page.
    TZqQelExportHTML w;
    w.ImageFolder = "pics";
    w.CSSFileName = "site.css";
    w.JavaScriptFileName = "nav.js";
    w.OptimizeForIE = true;
    w.OutputStylesToCSSFile = false;
    w.SeparateFilePerPage = true;
    w.ShowNavigator = true;
    TZqHTMLNavigator &nav = w.Navigator();
    nav.NavigatorType = ntFixedToPage;
    nav.NavigatorOrientation = noVertical;
    nav.NavigatorPosition = npTopCenter;
    nav.LinkHoverBackColor = clRed;
    nav.UseTextLinks = false;
    nav.LinkImgSRCNext = "next.gif";
    nav.LinkTextFirst = "<<";
    TFont font;
    font.SetName("Courier New");
    font.SetColor(clNavy);
    w.SetDefaultFont(font);
    Run<TZqQelExportHTMLDlg>(w, [](TZqQelExportHTMLDlg &d) {
        EXPECT_EQ(d.edImageDirectory->Text(), "pics");
        EXPECT_EQ(d.edCSSFile->Text(), "site.css");
        EXPECT_EQ(d.edJSFileName->Text(), "nav.js");
        EXPECT_FALSE(d.chkOutputStylesToCSSFile->Checked());
        EXPECT_EQ(d.pnlDefaultFont->Caption(), "AaBbYyZz");
        EXPECT_EQ(d.pnlDefaultFont->Font().Name, "Courier New");
        EXPECT_EQ(d.pnlDefaultFont->Font().Color, clNavy);
        EXPECT_EQ(d.chkSeparateFilePerPage->Caption(), "每頁一個檔案");
        EXPECT_EQ(d.cbNavigatorType->ItemIndex(), 1);
        EXPECT_EQ(d.cbNavigatorOrientation->ItemIndex(), 1);
        EXPECT_EQ(d.cbNavigatorPosition->ItemIndex(), 1);
        EXPECT_EQ(d.shpHoverBackColor->Color(), clRed);
        EXPECT_TRUE(d.rbtnUseGraphicLinks->Checked());
        EXPECT_EQ(d.pcShowNavigator->ActivePage(), d.tsGraphicLinks);
        EXPECT_EQ(d.edUseGraphicLinksNext->Text(), "next.gif");
        EXPECT_EQ(d.edFirst->Text(), "<<");
        d.rbtnUseTextLinks->Click();
        EXPECT_EQ(d.pcShowNavigator->ActivePage(), d.tsTextLinks);
        d.btnCancel->Click();
    });
}

TEST_F(PdfHtmlDialogsTest, HtmlEnablingRules)
{
    // The table bears out these rules. The show-navigator box is enabled only with a file per
    // page, and the page-end-lines box only without one. The navigator group needs both a file per
    // page and the navigator. The CSS box follows OptimizeForIE, and the CSS edit needs that and a
    // CSS file. The JS controls are off only in the row where IE optimisation and the JS-file box
    // are both off.
    struct {
        const char *Name;
        bool OptimizeForIE, CssFile, JsFile, PerPage, Navigator;
        bool ShowNavigatorOn, PageEndLinesOn, NavigatorGroupOn, CssBoxOn, CssEditOn, JsEditOn;
    } cases[] = {
        {"everything on", true, true, true, true, true, true, false, true, true, true, true},
        {"one file", true, true, true, false, true, false, true, false, true, true, true},
        {"navigator off", true, true, true, true, false, true, false, false, true, true, true},
        {"no classes", false, true, false, true, true, true, false, true, false, false, false},
        {"no CSS file", true, false, true, true, true, true, false, true, true, false, true},
    };
    for (const auto &c : cases) {
        TZqQelExportHTML w;
        w.OptimizeForIE = c.OptimizeForIE;
        w.OutputStylesToCSSFile = c.CssFile;
        w.OutputScriptsToJavaScriptFile = c.JsFile;
        w.SeparateFilePerPage = c.PerPage;
        w.ShowNavigator = c.Navigator;
        Run<TZqQelExportHTMLDlg>(w, [&](TZqQelExportHTMLDlg &d) {
            EXPECT_EQ(d.chkShowNavigator->Enabled(), c.ShowNavigatorOn) << c.Name;
            EXPECT_EQ(d.chkPageEndLines->Enabled(), c.PageEndLinesOn) << c.Name;
            EXPECT_EQ(d.cbNavigatorPosition->Enabled(), c.NavigatorGroupOn) << c.Name;
            EXPECT_EQ(d.edUseGraphicLinksFirst->Enabled(), c.NavigatorGroupOn) << c.Name;
            EXPECT_EQ(d.chkOutputStylesToCSSFile->Enabled(), c.CssBoxOn) << c.Name;
            EXPECT_EQ(d.edCSSFile->Enabled(), c.CssEditOn) << c.Name;
            EXPECT_EQ(d.btnJSFileName->Enabled(), c.JsEditOn) << c.Name;
            d.btnCancel->Click();
        });
    }

    // The rules follow the clicks.
    TZqQelExportHTML w;
    // From the defaults, the rules follow each click. Turning off a file per page disables the
    // navigator box and group and enables page-end lines. Turning off IE optimisation disables the
    // CSS box and edit. Clicking the JS-file box disables the JS name edit.
    Run<TZqQelExportHTMLDlg>(w, [](TZqQelExportHTMLDlg &d) {
        EXPECT_TRUE(d.chkShowNavigator->Enabled());
        d.chkSeparateFilePerPage->Click();
        EXPECT_FALSE(d.chkShowNavigator->Enabled());
        EXPECT_TRUE(d.chkPageEndLines->Enabled());
        EXPECT_FALSE(d.cbNavigatorType->Enabled());
        d.chkOptimizeforIE->Click();
        EXPECT_FALSE(d.chkOutputStylesToCSSFile->Enabled());
        EXPECT_FALSE(d.edCSSFile->Enabled());
        d.chkOutputScriptsToJSFile->Click();
        EXPECT_FALSE(d.edJSFileName->Enabled());
        d.btnCancel->Click();
    });
}

TEST_F(PdfHtmlDialogsTest, HtmlDialogWritesBackOnOkAndNothingOnCancel)
{
    TZqQelExportHTML w;
    // One set of edits is used twice: for the OK run, and for the Cancel run on a fresh writer.
    auto edit = [](TZqQelExportHTMLDlg &d) {
        d.edImageDirectory->SetText("img");
        d.chkOptimizeforIE->Click();
        d.chkSeparateFilePerPage->Click();
        d.chkPageEndLines->Click();
        d.cbNavigatorPosition->Select(0);
        d.cbNavigatorType->Select(1);
        d.cbNavigatorOrientation->Select(1);
        d.rbtnUseGraphicLinks->Click();
        d.edLast->SetText("End");
        d.edJSFileName->SetText("x.js");
        d.edTitle->SetText("Title");
    };
    // Two file dialog answers, used in order: the open dialog of the first picture button, then
    // the save dialog of the CSS file button.
    Script->QueueFile({"/tmp/first.png", 1, true, {}});
    Script->QueueFile({"/tmp/site.css", 1, true, {}});
    int result = Run<TZqQelExportHTMLDlg>(w, [&](TZqQelExportHTMLDlg &d) {
        edit(d);
        // The first picture button fills the graphic link for the first page with the chosen path.
        d.btnPictures[0]->Click();
        EXPECT_EQ(d.edUseGraphicLinksFirst->Text(), "/tmp/first.png");
        d.chkOptimizeforIE->Click(); // back on, so that the CSS file can be chosen
        d.btnCSSFileName->Click();
        EXPECT_EQ(d.edCSSFile->Text(), "/tmp/site.css");
        d.btnOK->Click();
    });
    EXPECT_EQ(result, mrOk);
    // Calls records each dialog shown: index 0 is the HTML form itself, followed by the open
    // dialog and the save dialog with the CSS filter.
    ASSERT_EQ(Script->Calls().size(), 3u); // the dialog, then the two file dialogs
    EXPECT_EQ(Script->Calls()[1].Kind, "open");
    EXPECT_EQ(Script->Calls()[2].Kind, "save");
    EXPECT_EQ(Script->Calls()[2].Text, "Cascade Style Sheets (*.css)|*.css");
    EXPECT_EQ(w.ImageFolder, "img");
    EXPECT_TRUE(w.OptimizeForIE);
    EXPECT_FALSE(w.SeparateFilePerPage);
    EXPECT_FALSE(w.PageEndLines);
    EXPECT_EQ(w.CSSFileName, "/tmp/site.css");
    EXPECT_EQ(w.JavaScriptFileName, "x.js");
    EXPECT_EQ(w.Title, "Title");
    const TZqHTMLNavigator &nav = w.Navigator();
    EXPECT_EQ(nav.NavigatorPosition, npTopLeft);
    EXPECT_EQ(nav.NavigatorType, ntFixedToPage);
    EXPECT_EQ(nav.NavigatorOrientation, noVertical);
    EXPECT_FALSE(nav.UseTextLinks);
    EXPECT_EQ(nav.LinkTextLast, "End");
    EXPECT_EQ(nav.LinkImgSRCFirst, "/tmp/first.png");
    // No font dialog was used, so the default font stays Arial.
    EXPECT_EQ(w.DefaultFont().Name(), "Arial");

    // The Cancel run is compared with a third writer built with defaults, to show the edits left
    // nothing behind.
    TZqQelExportHTML fresh;
    result = Run<TZqQelExportHTMLDlg>(fresh, [&](TZqQelExportHTMLDlg &d) {
        edit(d);
        d.btnCancel->Click();
    });
    EXPECT_EQ(result, mrCancel);
    TZqQelExportHTML defaults;
    EXPECT_EQ(fresh.ImageFolder, defaults.ImageFolder);
    EXPECT_EQ(fresh.OptimizeForIE, defaults.OptimizeForIE);
    EXPECT_EQ(fresh.SeparateFilePerPage, defaults.SeparateFilePerPage);
    EXPECT_EQ(fresh.Navigator().NavigatorPosition, defaults.Navigator().NavigatorPosition);
    EXPECT_EQ(fresh.Navigator().LinkTextLast, defaults.Navigator().LinkTextLast);
    EXPECT_EQ(fresh.Title, defaults.Title);
}

// The two dialogs as a person sees them: build/asan/demo/export_pdf_dialog.png and
// export_html_dialog.png (the navigator page).
TEST_F(PdfHtmlDialogsTest, Pictures)
{
    // The pictures go to the demo folder under QEL_BINARY_DIR, which ForceDirectories creates if
    // it is missing.
    const AnsiString folder = AnsiString(QEL_BINARY_DIR) + "/demo";
    ForceDirectories(folder);
    TZqQelExportPDF pdf;
    // The script clicks no button. The run's result is ignored; only the painted picture is kept.
    Run<TZqQelExportPDFDlg>(pdf, [&](TZqQelExportPDFDlg &d) {
        // The compression page is made active before painting, so that it is the page the picture
        // shows.
        d.pcZqQelExport->SetActivePage(d.tsCompression);
        d.PaintToRaster()->SaveToPng(folder + "/export_pdf_dialog.png");
    });
    TZqQelExportHTML html;
    Run<TZqQelExportHTMLDlg>(html, [&](TZqQelExportHTMLDlg &d) {
        // The navigator page is made active before painting, for the same reason.
        d.pcZqQelExport->SetActivePage(d.tsFileNavigator);
        d.PaintToRaster()->SaveToPng(folder + "/export_html_dialog.png");
    });
}

} // namespace
} // namespace qel
