// The base option dialog's edits and its background preview window.
#include "export/dialogs/ExportDialogs.h"

#include "platform/gdi/Canvas.h"
#include "platform/gdi/RasterDC.h"

#include <gtest/gtest.h>

namespace qel
{
namespace
{

class BaseDialogTest : public ::testing::Test
{
protected:
    BaseDialogTest() : FScope(std::make_unique<TScriptedDialogs>())
    {
        Application().Initialize();
        Script = static_cast<TScriptedDialogs *>(&Dialogs());
        InstallExportDialogs();
    }
    ~BaseDialogTest() override { RemoveExportDialogs(); }

    template <class D> void Run(TZqQelExportFilter &filter, std::function<void(D &dialog)> act)
    {
        Script->QueueModal([&](TForm &form) {
            act(dynamic_cast<D &>(form));
            return mrCancel;
        });
        filter.ExecuteSetupDialog();
    }

    TDialogServiceScope FScope;
    TScriptedDialogs *Script;
};

TEST_F(BaseDialogTest, TypedCharactersOutsideAnEditsSetHaveNoEffect)
{
    TZqQelExportRTF rtf;
    Run<TZqQelExportRTFDlg>(rtf, [](TZqQelExportRTFDlg &d) {
        d.edPages->Type("1,a3-5x");
        EXPECT_EQ(d.edPages->Text(), "1,3-5");
        EXPECT_TRUE(d.rbtnPages->Checked()) << "typing into the range picks the pages button";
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

TEST_F(BaseDialogTest, PreviewShowsThePictureAtItsOwnSize)
{
    TZqQelExportBMP w;
    auto bitmap = std::make_unique<TBitmap>(6, 4);
    bitmap->Canvas().Brush().SetColor(clRed);
    bitmap->Canvas().FillRect(TRect{0, 0, 6, 4});
    w.BackgroundImage().SetGraphic(std::move(bitmap));
    bool shown = false;
    Run<TZqQelExportImageDlg>(w, [&](TZqQelExportImageDlg &d) {
        ASSERT_TRUE(d.btnImgPrvw->Enabled());
        Script->QueueModal([&](TForm &form) {
            auto &preview = dynamic_cast<TZqQelExportImgPrvwDlg &>(form);
            shown = true;
            EXPECT_EQ(preview.Caption(), "預覽");
            EXPECT_EQ(preview.ClientWidth(), 6 + 2 * TZqQelExportImgPrvwDlg::BorderWidth);
            EXPECT_EQ(preview.ClientHeight(), 4 + 2 * TZqQelExportImgPrvwDlg::BorderWidth);
            EXPECT_EQ(preview.imgBgImgPrvw->Left(), TZqQelExportImgPrvwDlg::BorderWidth);
            EXPECT_EQ(preview.Raster()->GetPixel(3, 2), TColorRef(0x0000FF));
            return mrOk;
        });
        d.btnImgPrvw->Click();
    });
    EXPECT_TRUE(shown);
    EXPECT_TRUE(Script->Done());
}

} // namespace
} // namespace qel
