// One print from the viewer window through the private CUPS scheduler: the queue prints the job
// into a file, which poppler reads back.
#include "viewer/QelDialogs.h"
#include "viewer/QelViewer.h"
#include "viewer/tests/ViewerFixtures.h"

#include "platform/forms/PrinterSetupForm.h"
#include "platform/forms/tests/ModalDriver.h"
#include "platform/printing/CupsPrinterBackend.h"
#include "platform/printing/Printer.h"
#include "platform/printing/tests/CupsFixture.h"
#include "platform/rtl/Files.h"
#include "report/format/tests/TestPrinters.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace qel
{
namespace
{

using namespace qel::test;

class ViewerCupsTest : public qel::testing::CupsTest
{
protected:
    void SetUp() override
    {
        CupsTest::SetUp();
        if (IsSkipped())
            return;
        Output = Cups().AddQueue("QelViewer", qel::testing::TCupsQueueKind::PassThrough, true);
        DeleteFile(Output);
        SetPrinterBackend(std::make_unique<TCupsPrinterBackend>());
    }
    void TearDown() override { InstallFakePrinters(); }
    std::string Output;
};

TEST_F(ViewerCupsTest, PrintsTheChosenPagesOfTheReport)
{
    auto script = std::make_unique<TScriptedDialogs>();
    TScriptedDialogs &dialogs = *script;
    TDialogServiceScope scope(std::move(script));
    TQelViewer viewer;
    viewer.AttachDocument(MakeShowcaseDocument());
    // The report's pages are recorded on Letter, the queue's default is A4: the page in view is
    // on Letter, and so are the printed pages.
    EXPECT_EQ(viewer.LeftPreview->PrinterSetup().PaperSize(), DMPAPER_LETTER);
    EXPECT_DOUBLE_EQ(viewer.LeftPreview->PrinterSetup().PaperWidth(), 8.5);
    dialogs.QueueModal([](TForm &form) {
        auto &d = static_cast<TQelPrintDestination &>(form);
        d.rangePages->Click();
        d.StartRange->SetText("2");
        d.EndRange->SetText("3");
        d.btnPrint->Click();
        return d.ModalResult();
    });
    viewer.sendprinterClick();
    const int job = Printer().LastJobId();
    ASSERT_GT(job, 0);
    ASSERT_TRUE(Cups().WaitForJob(job)) << Cups().LogTail();
    const auto pages = qel::testing::PdfPageSizes(Output);
    ASSERT_EQ(pages.size(), 2u) << Cups().LogTail();
    EXPECT_NEAR(pages[0].Width, 612, 1);
    EXPECT_NEAR(pages[1].Height, 792, 1);
    EXPECT_NE(qel::testing::PdfPageText(Output, 1).find("QEL-2"), std::string::npos);
}

// The print dialog and its printer setup as a person meets them, in their real modal loops: a
// cancelled setup leaves the print dialog open, and the paper, orientation and copies chosen
// there are the job's.
TEST_F(ViewerCupsTest, PrinterSetupInsideThePrintDialogChoosesTheJobsPaper)
{
    TQelViewer viewer;
    viewer.AttachDocument(MakeLetterDocument(2));
    viewer.Show();
    // The sheet the window shows the pages on, at 75 %.
    TQelPreview &preview = *viewer.LeftPreview;
    viewer.SetZoomIndex(az75);
    const int sheetWidth = preview.PageBox().Width(), sheetHeight = preview.PageBox().Height();
    ASSERT_LT(sheetWidth, sheetHeight);
    testing::TModalDriver driver;
    bool shownAfterCancel = false;
    std::string copiesAfterSetup;
    driver.Then<TQelPrintDestination>([](TQelPrintDestination &d) { d.printersetup->Click(); });
    driver.Then<TPrinterSetupForm>([](TPrinterSetupForm &f) { f.CancelButton->Click(); });
    driver.Then<TQelPrintDestination>([&](TQelPrintDestination &d) {
        shownAfterCancel = d.Widget()->isVisible();
        d.printersetup->Click();
    });
    driver.Then<TPrinterSetupForm>([](TPrinterSetupForm &f) {
        const auto &papers = f.PaperSize->Items();
        const auto a4 = std::find_if(papers.begin(), papers.end(), [](const std::string &name) {
            return name.rfind("A4", 0) == 0;
        });
        ASSERT_NE(a4, papers.end());
        f.PaperSize->SetItemIndex(static_cast<int>(a4 - papers.begin()));
        f.Landscape->Click();
        f.CopiesEdit->SetText("2");
        f.OkButton->Click();
    });
    driver.Then<TQelPrintDestination>([&](TQelPrintDestination &d) {
        copiesAfterSetup = d.Copies->Text();
        d.btnPrint->Click();
    });
    viewer.sendprinterClick();
    ASSERT_TRUE(driver.Done()) << driver.Failure();
    EXPECT_TRUE(shownAfterCancel);
    EXPECT_EQ(copiesAfterSetup, "2");
    const int job = Printer().LastJobId();
    ASSERT_GT(job, 0);
    ASSERT_TRUE(Cups().WaitForJob(job)) << Cups().LogTail();
    EXPECT_NE(Cups().JobAttributes(job)["media"].find("a4"), std::string::npos);
    const auto pages = qel::testing::PdfPageSizes(Output);
    ASSERT_EQ(pages.size(), 4u) << Cups().LogTail(); // two pages, two copies
    for (const auto &page : pages) {
        EXPECT_NEAR(page.Rotation % 180 == 0 ? page.Width : page.Height, 842, 1);
        EXPECT_NEAR(page.Rotation % 180 == 0 ? page.Height : page.Width, 595, 1);
    }
    // The window still shows the pages on their own portrait sheet, and whole-page fit shows all
    // of it.
    viewer.SetZoomIndex(az50);
    viewer.SetZoomIndex(az75);
    EXPECT_EQ(preview.PageBox().Width(), sheetWidth);
    EXPECT_EQ(preview.PageBox().Height(), sheetHeight);
    viewer.SetZoomIndex(azPage);
    EXPECT_LE(preview.PageBox().Width(), preview.Width());
    EXPECT_LE(preview.PageBox().Height(), preview.Height());
    EXPECT_NEAR(double(preview.PageBox().Width()) / preview.PageBox().Height(),
                double(sheetWidth) / sheetHeight, 0.01);
}

} // namespace
} // namespace qel
