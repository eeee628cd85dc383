// One print from the viewer window through the private CUPS scheduler: the queue prints the job
// into a file, which poppler reads back.
#include "viewer/QelDialogs.h"
#include "viewer/QelViewer.h"
#include "viewer/tests/ViewerFixtures.h"

#include "platform/printing/CupsPrinterBackend.h"
#include "platform/printing/Printer.h"
#include "platform/printing/tests/CupsFixture.h"
#include "platform/rtl/Files.h"
#include "report/format/tests/TestPrinters.h"

#include <gtest/gtest.h>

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

} // namespace
} // namespace qel
