// The page preview: paging bounds, zoom and fitting, painting offset by the scroll position,
// printing ranges.
#include "viewer/QelPreview.h"
#include "viewer/tests/ViewerFixtures.h"

#include "platform/forms/Form.h"
#include "platform/gdi/RasterDC.h"
#include "platform/gdi/RecordingDC.h"
#include "platform/printing/Printer.h"
#include "report/format/tests/TestPrinters.h"

#include <gtest/gtest.h>

namespace qel
{
namespace
{

using namespace qel::test;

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
    EXPECT_EQ(Preview->PageBox().Width(), 612);
    EXPECT_EQ(Preview->PageBox().Height(), 792);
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
    Form.SetClientSize(400, 300);
    EXPECT_LT(Preview->ZoomPercent(), before);
    EXPECT_EQ(Preview->ZoomPercent(), 26); // by height: Round(30000 / 1056) - 2
    Preview->SetZoomMode(az75);
    Form.SetClientSize(900, 700);
    EXPECT_EQ(Preview->ZoomPercent(), 75);
    // However small the control, the zoom stays positive.
    Preview->SetZoomMode(azWidth);
    Form.SetClientSize(5, 5);
    EXPECT_GE(Preview->ZoomPercent(), QelMinZoom);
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
    TRecordingDeviceContext dc(raster);
    Preview->PaintTo(dc, 300, 300);
    // The white page starts 200 pixels above the window, the page plays moved up by 200.
    const std::string log = dc.LogText();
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
    EXPECT_FALSE(Preview->Printing());
    EXPECT_FALSE(Preview->OnPrintPage);
    ASSERT_EQ(fake.Jobs().size(), 1u);
    EXPECT_EQ(fake.Jobs()[0].Job.Pages.size(), 3u);
    Preview->Print(2, 3);
    ASSERT_EQ(fake.Jobs().size(), 2u);
    EXPECT_EQ(fake.Jobs()[1].Job.Pages.size(), 2u);
    InstallFakePrinters();
}

} // namespace
} // namespace qel
