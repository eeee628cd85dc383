// The base option dialog's edits and its background preview window.
#include "export/dialogs/ExportDialogs.h"

#include "platform/gdi/Canvas.h"
#include "platform/gdi/RasterDC.h"

#include <gtest/gtest.h>

namespace qel
{
namespace
{

// Each test runs with the scripted dialog service, so every modal form, colour dialog and font
// dialog is answered by the callbacks queued for it, in queue order.
class BaseDialogTest : public ::testing::Test
{
protected:
    // FScope is built in the initializer list, before the body runs, and the downcast of Dialogs()
    // to TScriptedDialogs relies on Dialogs() returning the service handed to FScope.
    BaseDialogTest() : FScope(std::make_unique<TScriptedDialogs>())
    {
        Application().Initialize();
        Script = static_cast<TScriptedDialogs *>(&Dialogs());
        // Registers the export dialogs so that a writer's ExecuteSetupDialog can open one. The
        // destructor removes them again, so no registration outlives the test.
        InstallExportDialogs();
    }
    ~BaseDialogTest() override { RemoveExportDialogs(); }

    // Queues one modal answer that runs act on the opened dialog and then always returns mrCancel,
    // so the writer keeps its settings. The reference dynamic_cast throws std::bad_cast if the
    // writer opened a dialog of another type.
    template <class D> void Run(TZqQelExportFilter &filter, std::function<void(D &dialog)> act)
    {
        // act is captured by reference. The callback runs inside ExecuteSetupDialog below, while
        // act is still alive.
        Script->QueueModal([&](TForm &form) {
            act(dynamic_cast<D &>(form));
            return mrCancel;
        });
        filter.ExecuteSetupDialog();
    }

    TDialogServiceScope FScope;
    TScriptedDialogs *Script;
};

// Each edit drops typed characters outside its own set. For example, "1,a3-5x" in the page range
// leaves "1,3-5". In a scale edit, "2,5.5x" leaves "25.5": the comma is dropped too.
TEST_F(BaseDialogTest, TypedCharactersOutsideAnEditsSetHaveNoEffect)
{
    TZqQelExportRTF rtf;
    Run<TZqQelExportRTFDlg>(rtf, [](TZqQelExportRTFDlg &d) {
        d.edPages->Type("1,a3-5x");
        EXPECT_EQ(d.edPages->Text(), "1,3-5");
        EXPECT_TRUE(d.rbtnPages->Checked()) << "typing into the range picks the pages button";
        // Cleared first, so that the typed characters make up the whole text instead of being
        // added to the shown value.
        d.edJPEGQuality->SetText("");
        d.edJPEGQuality->Type("9q0");
        EXPECT_EQ(d.edJPEGQuality->Text(), "90");
    });
    TZqQelExportJPEG jpeg;
    Run<TZqQelExportImageDlg>(jpeg, [](TZqQelExportImageDlg &d) {
        d.edScaleX->SetText("");
        d.edScaleX->Type("2,5.5x");
        EXPECT_EQ(d.edScaleX->Text(), "25.5");
    });
}

// The preview sizes its client area to the picture plus BorderWidth on each side. A 6x4 bitmap
// gives 6+2*BorderWidth by 4+2*BorderWidth, with the image placed at BorderWidth.
TEST_F(BaseDialogTest, PreviewShowsThePictureAtItsOwnSize)
{
    TZqQelExportBMP w;
    auto bitmap = std::make_unique<TBitmap>(6, 4);
    bitmap->Canvas().Brush().SetColor(clRed);
    bitmap->Canvas().FillRect(TRect{0, 0, 6, 4});
    w.BackgroundImage().SetGraphic(std::move(bitmap));
    bool shown = false;
    Run<TZqQelExportImageDlg>(w, [&](TZqQelExportImageDlg &d) {
        // A picture is set, so the preview button must be enabled. Otherwise ASSERT_TRUE leaves
        // the lambda at once and shown stays false.
        ASSERT_TRUE(d.btnImgPrvw->Enabled());
        // The preview is a second modal form opened from inside the first, so its answer is queued
        // just before the click that opens it.
        Script->QueueModal([&](TForm &form) {
            auto &preview = dynamic_cast<TZqQelExportImgPrvwDlg &>(form);
            shown = true;
            EXPECT_EQ(preview.Caption(), "預覽");
            EXPECT_EQ(preview.ClientWidth(), 6 + 2 * TZqQelExportImgPrvwDlg::BorderWidth);
            EXPECT_EQ(preview.ClientHeight(), 4 + 2 * TZqQelExportImgPrvwDlg::BorderWidth);
            EXPECT_EQ(preview.imgBgImgPrvw->Left(), TZqQelExportImgPrvwDlg::BorderWidth);
            // (3,2) lies inside the filled 6x4 area, so the raster holds the fill colour there.
            EXPECT_EQ(preview.Raster()->GetPixel(3, 2), TColorRef(0x0000FF));
            return mrOk;
        });
        d.btnImgPrvw->Click();
    });
    EXPECT_TRUE(shown);
    // Done confirms that no queued answer was left unused.
    EXPECT_TRUE(Script->Done());
}

// A colour shape opens the colour dialog only for a left-button press and release at the same
// point. The dialog starts on the shape's colour, and a cancelled dialog leaves that colour as it
// was.
TEST_F(BaseDialogTest, AClickOnAColourShapeOpensTheColourDialog)
{
    TZqQelExportBMP w;
    w.BackgroundColor = clWhite;
    // Answers are used in order: the first colour dialog picks green, the second is cancelled.
    Script->QueueColor([](TColor &color) {
        EXPECT_EQ(color, clWhite) << "opened on the shape's colour";
        color = clGreen;
        return true;
    });
    Script->QueueColor([](TColor &color) {
        color = clBlue;
        return false; // cancelled: the shape keeps its colour
    });
    Script->QueueModal([](TForm &form) {
        auto &d = dynamic_cast<TZqQelExportImageDlg &>(form);
        TPanel *shape = d.shpBackgroundColor;
        shape->MouseDown(mbLeft, 0, 4, 4);
        // Pressed at (4,4) and released at (9,4), the pointer has moved, so there is no click and
        // no colour dialog.
        shape->MouseUp(mbLeft, 0, 9, 4); // moved: no click
        shape->MouseDown(mbRight, 0, 4, 4);
        shape->MouseUp(mbRight, 0, 4, 4); // not the left button
        EXPECT_EQ(shape->Color(), clWhite);
        shape->MouseDown(mbLeft, 0, 4, 4);
        shape->MouseUp(mbLeft, 0, 4, 4);
        EXPECT_EQ(shape->Color(), clGreen);
        // This click opens the second queued colour dialog, which returns false, so the shape
        // stays green.
        shape->MouseDown(mbLeft, 0, 2, 2);
        shape->MouseUp(mbLeft, 0, 2, 2);
        EXPECT_EQ(shape->Color(), clGreen);
        // OK copies the shape's colour into the writer, which is why BackgroundColor reads green
        // after the run.
        d.btnOK->Click();
        return d.ModalResult();
    });
    EXPECT_EQ(w.ExecuteSetupDialog(), mrOk);
    EXPECT_TRUE(Script->Done());
    EXPECT_EQ(w.BackgroundColor, clGreen);
}

// A font button opens the font dialog on the current font and shows the chosen font in the sample
// control. On OK the font is stored in the writer: name, Height -20 and bold all survive the round
// trip.
TEST_F(BaseDialogTest, FontButtonsOpenTheFontDialog)
{
    TZqQelExportExcel excel;
    Script->QueueFont([](TControlFont &font) {
        EXPECT_EQ(font.Name, "Arial");
        font.Name = "Courier New";
        font.Height = -20;
        font.Bold = true;
        return true;
    });
    Script->QueueModal([](TForm &form) {
        auto &d = dynamic_cast<TZqQelExportExcelDlg &>(form);
        d.btnSetDefaultFont->Click();
        EXPECT_EQ(d.pnlDefaultFont->Font().Name, "Courier New");
        d.btnOK->Click();
        return d.ModalResult();
    });
    EXPECT_EQ(excel.ExecuteSetupDialog(), mrOk);
    EXPECT_EQ(excel.DefaultFont().Name(), "Courier New");
    EXPECT_EQ(excel.DefaultFont().Height(), -20);
    EXPECT_TRUE(excel.DefaultFont().Style().Contains(fsBold));

    TZqQelExportHTML html;
    Script->QueueFont([](TControlFont &font) {
        font.Name = "Times New Roman";
        font.Italic = true;
        return true;
    });
    Script->QueueColor([](TColor &color) {
        color = clYellow;
        return true;
    });
    // In the HTML dialog, the link font button restyles the link text edits. A click on the hover
    // colour shape uses the second queued answer, which stores yellow in the navigator on OK.
    Script->QueueModal([](TForm &form) {
        auto &d = dynamic_cast<TZqQelExportHTMLDlg &>(form);
        d.btnSetFont->Click();
        EXPECT_EQ(d.edNext->Font().Name, "Times New Roman") << "the link texts in the link font";
        d.shpHoverForeColor->MouseDown(mbLeft, 0, 1, 1);
        d.shpHoverForeColor->MouseUp(mbLeft, 0, 1, 1);
        d.btnOK->Click();
        return d.ModalResult();
    });
    EXPECT_EQ(html.ExecuteSetupDialog(), mrOk);
    EXPECT_TRUE(Script->Done());
    EXPECT_EQ(html.Navigator().LinkFont().Name(), "Times New Roman");
    EXPECT_TRUE(html.Navigator().LinkFont().Style().Contains(fsItalic));
    EXPECT_EQ(html.Navigator().LinkHoverForeColor, clYellow);
}

} // namespace
} // namespace qel
