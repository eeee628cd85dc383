// A screenshot of the viewer window in two-page mode on a report with Chinese text, bar codes
// and pictures: ${QEL_BINARY_DIR}/demo/viewer_two_pages.png, for a person to look at. A few of
// its pixels are checked here.
#include "viewer/QelViewer.h"
#include "viewer/tests/ViewerFixtures.h"

#include "platform/forms/Application.h"
#include "platform/gdi/RasterDC.h"
#include "platform/rtl/Files.h"

#include <gtest/gtest.h>

namespace qel
{
namespace
{

using namespace qel::test;

TEST(ViewerScreenshot, TwoPagesOfAChineseReport)
{
    TQelViewer viewer;
    viewer.SetClientSize(1180, 760);
    viewer.AttachDocument(MakeShowcaseDocument());
    viewer.SetGenerating(false);
    viewer.TwoPagesClick();
    viewer.SelectPreview(viewer.RightPreview);
    viewer.NavigateClick(2);
    viewer.SetZoomIndex(azPage);
    viewer.SelectPreview(viewer.LeftPreview);
    viewer.SetZoomIndex(azPage);
    viewer.UpdatePageInfo();
    viewer.Show();
    Application().ProcessMessages();
    auto shot = viewer.PaintToRaster();
    const AnsiString folder = AnsiString(QEL_BINARY_DIR) + "/demo";
    ForceDirectories(folder);
    shot->SaveToPng(folder + "/viewer_two_pages.png");

    EXPECT_GE(shot->Width(), 1180);
    EXPECT_EQ(viewer.RightPreview->CurrentPage, 2);
    EXPECT_EQ(viewer.LeftPreview->CurrentPage, 1);
    EXPECT_EQ(viewer.PageNum->Caption(), "頁次: 1/3");
    // Somewhere in the left page there is white paper and black ink.
    auto left = viewer.LeftPreview->PaintToRaster();
    int white = 0, dark = 0;
    for (int y = 0; y < left->Height(); y += 3)
        for (int x = 0; x < left->Width(); x += 3) {
            const TColorRef c = left->GetPixel(x, y);
            white += c == RGB(255, 255, 255);
            dark += GetRValue(c) < 60 && GetGValue(c) < 60 && GetBValue(c) < 60;
        }
    EXPECT_GT(white, 1000);
    EXPECT_GT(dark, 20);
}

} // namespace
} // namespace qel
