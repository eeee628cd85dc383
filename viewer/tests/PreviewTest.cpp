// The page preview: paging bounds, zoom and fitting, painting offset by the scroll position,
// printing ranges.
#include "viewer/QelPreview.h"
#include "viewer/tests/ViewerFixtures.h"

#include "platform/forms/Form.h"
#include "platform/gdi/Graphics.h"
#include "platform/gdi/MemoryDC.h"
#include "platform/gdi/RasterDC.h"
#include "platform/gdi/RecordingDC.h"
#include "platform/printing/Printer.h"
#include "report/format/tests/TestPrinters.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace qel
{
namespace
{

using namespace qel::test;

// Aligned to the client and without a border, the preview fills the 700 by 500 client area
// exactly. The fitted-zoom numbers below depend on that size.
class PreviewTest : public ::testing::Test
{
protected:
    PreviewTest()
    {
        Form.SetClientSize(700, 500);
        Preview = Form.Create<TQelPreview>(&Form);
        Preview->SetAlign(alClient);
        Preview->SetBorderStyle(bsNone);
    }
    TForm Form;
    TQelPreview *Preview;
};

// SetPage ignores pages outside 1 to 5, such as 0, 6 and -3. NextPage at the last page and
// PriorPage at the first stay put.
TEST_F(PreviewTest, PagingStaysWithinTheDocument)
{
    Preview->SetDocument(MakeLetterDocument(5));
    EXPECT_EQ(Preview->PageCount(), 5);
    EXPECT_EQ(Preview->CurrentPage, 1);
    for (int page : {0, 6, 1, -3})
        Preview->SetPage(page);
    EXPECT_EQ(Preview->CurrentPage, 1);
    Preview->NextPage();
    Preview->NextPage();
    EXPECT_EQ(Preview->CurrentPage, 3);
    Preview->LastPage();
    Preview->NextPage();
    EXPECT_EQ(Preview->CurrentPage, 5);
    Preview->FirstPage();
    Preview->PriorPage();
    EXPECT_EQ(Preview->CurrentPage, 1);
}

// With no document, paging stays on page 1 and a zoom leaves an empty page box.
TEST_F(PreviewTest, WithoutDocumentNothingMoves)
{
    EXPECT_EQ(Preview->PageCount(), 0);
    EXPECT_EQ(Preview->Title(), "");
    Preview->NextPage();
    EXPECT_EQ(Preview->CurrentPage, 1);
    Preview->SetZoom(75);
    EXPECT_EQ(Preview->PageBox().Width(), 0);
}

TEST_F(PreviewTest, ZoomSizesThePageBox)
{
    Preview->SetDocument(MakeLetterDocument(1));
    Preview->SetZoomMode(az75);
    EXPECT_EQ(Preview->ZoomPercent(), 75);
    // Letter at 96 pixels per inch is 816 by 1056; at 75 percent that gives 612 by 792.
    EXPECT_EQ(Preview->PageBox().Width(), 612);
    EXPECT_EQ(Preview->PageBox().Height(), 792);
    // The zoom is also written into the document's ZoomX.
    EXPECT_EQ(Preview->Document()->ZoomX, 75);
    Preview->SetZoomMode(42); // not a zoom: nothing stored
    EXPECT_EQ(Preview->ZoomMode(), az75);
}

TEST_F(PreviewTest, FittedZoomFollowsTheSizeAFixedOneStays)
{
    Preview->SetDocument(MakeLetterDocument(1));
    Preview->SetZoomMode(azWidth);
    EXPECT_EQ(Preview->Width(), 700);
    EXPECT_EQ(Preview->ZoomPercent(), 84);
    Preview->SetZoomMode(azPage);
    const int before = Preview->ZoomPercent();
    // Shrinking the form refits the azPage zoom.
    Form.SetClientSize(400, 300);
    EXPECT_LT(Preview->ZoomPercent(), before);
    EXPECT_EQ(Preview->ZoomPercent(), 26); // by height: Round(30000 / 1056) - 2
    // A fixed zoom keeps its percent when the form grows.
    Preview->SetZoomMode(az75);
    Form.SetClientSize(900, 700);
    EXPECT_EQ(Preview->ZoomPercent(), 75);
    // However small the control, the zoom stays positive.
    Preview->SetZoomMode(azWidth);
    Form.SetClientSize(5, 5);
    EXPECT_GE(Preview->ZoomPercent(), QelMinZoom);
    // Each repeated azPage refits the page; the zoom must not drift below QelMinZoom.
    for (int i = 0; i < 50; ++i)
        Preview->SetZoomMode(azPage);
    EXPECT_GE(Preview->ZoomPercent(), QelMinZoom);
}

TEST_F(PreviewTest, PaintingIsOffsetByTheScrollPosition)
{
    Preview->SetDocument(MakeLetterDocument(2));
    Preview->SetZoomMode(az100);
    Preview->SetVertPosition(200);
    ASSERT_EQ(Preview->VertPosition(), 200);
    TRasterDeviceContext raster(300, 300);
    // The recording context logs each call while passing it to the raster, so one paint is checked
    // both as calls and as pixels.
    TRecordingDeviceContext dc(raster);
    Preview->PaintTo(dc, 300, 300);
    // The white page starts 200 pixels above the window, the page plays moved up by 200.
    const std::string log = dc.LogText();
    // Scrolled by 200 at 100 percent, the page spans y from -200 to 1056 - 200 = 856.
    EXPECT_NE(log.find("FillRect(0,-200,816,856,"), std::string::npos) << log;
    EXPECT_NE(log.find("SetViewportOrgEx(0,-200)"), std::string::npos) << log;
    // Page point y=200 (the line across) lands on the window's top row.
    EXPECT_EQ(raster.GetPixel(400 / 2, 0), RGB(0, 0, 0));
    EXPECT_EQ(raster.GetPixel(200, 5), RGB(255, 255, 255));
}

TEST_F(PreviewTest, PrintsAllPagesForZeroZeroAndRefusesASecondRun)
{
    TFakePrinterBackend &fake = InstallFakePrinter(TFakePrinterBackend::StandardCapabilities());
    Preview->SetDocument(MakeLetterDocument(3));
    std::string nested;
    // The nested Print is tried only while nested is empty, that is, from the first page alone.
    Preview->OnPrintPage = [&](TQelPrinter &) {
        if (nested.empty()) {
            try {
                Preview->Print(1, 1);
                nested = "no error";
            } catch (const Exception &e) {
                nested = e.Message();
            }
        }
    };
    Preview->Print(0, 0);
    EXPECT_EQ(nested, "Printing in progress.");
    // After the run the preview clears Printing and the hook, so the later Print(2, 3) runs
    // without the nested call and yields two pages.
    EXPECT_FALSE(Preview->Printing());
    EXPECT_FALSE(Preview->OnPrintPage);
    ASSERT_EQ(fake.Jobs().size(), 1u);
    EXPECT_EQ(fake.Jobs()[0].Job.Pages.size(), 3u);
    Preview->Print(2, 3);
    ASSERT_EQ(fake.Jobs().size(), 2u);
    EXPECT_EQ(fake.Jobs()[1].Job.Pages.size(), 2u);
    InstallFakePrinters();
}

// A page of 2,000 alike page-size cross-hatched rectangles at one place (rtf-hatch-rects-2000.qel):
// the window's raster draws the rectangle once, with the pixels of a memory context's bitmap,
// which draws every call; the printer's page holds it once, as large as the page of one.
TEST_F(PreviewTest, AlikeFiguresAtOnePlacePaintAndPrintAsOne)
{
    ASSERT_TRUE(Preview->LoadFromFile(std::string(QEL_SOURCE_DIR) +
                                      "/report/format/tests/corpus/play/rtf-hatch-rects-2000.qel"));
    Preview->SetZoomMode(az100);
    TRasterDeviceContext raster(700, 500);
    Preview->PaintTo(raster, 700, 500);
    // The same paint goes into a memory context's bitmap, which must match the raster pixel for
    // pixel.
    auto memory = CreateCompatibleDC(&raster);
    memory->SelectBitmap(CreateCompatibleBitmap(&raster, 700, 500));
    Preview->PaintTo(*memory, 700, 500);
    TDibPixels shown, drawn;
    ASSERT_TRUE(raster.ReadPixels(TRect{0, 0, 700, 500}, shown));
    ASSERT_TRUE(memory->ReadPixels(TRect{0, 0, 700, 500}, drawn));
    EXPECT_TRUE(shown.Pixels == drawn.Pixels);
    EXPECT_GT(std::count(shown.Pixels.begin(), shown.Pixels.end(), 0xFF000000u), 10000); // hatch

    TFakePrinterBackend &fake = InstallFakePrinter(TFakePrinterBackend::StandardCapabilities());
    // This builds one page of n identical hatched rectangles and returns the byte size of the
    // printed job. Equal sizes for 2000 and for 1 show the repeats collapse to one figure.
    auto printed = [&](int rectangles) {
        auto doc = std::make_unique<TQelQelFile>();
        doc->SetPixelsPerInchX(96);
        doc->SetPixelsPerInchY(96);
        doc->BeginDoc();
        TBrush brush;
        brush.SetStyle(bsDiagCross);
        brush.SetColor(clBlack);
        doc->SelectBrush(brush);
        for (int i = 0; i < rectangles; ++i)
            doc->WriteRectangle(0, 0, 816, 1056);
        doc->EndDoc();
        Preview->SetDocument(std::move(doc));
        Preview->Print(1, 1);
        return fake.Jobs().back().Document.size();
    };
    EXPECT_EQ(printed(2000), printed(1));
    InstallFakePrinters();
}

} // namespace
} // namespace qel
