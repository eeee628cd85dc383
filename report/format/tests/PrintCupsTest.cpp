// Printing a recorded report file through a real print system: the private CUPS scheduler's
// queue prints the job into a file, which poppler reads back.
#include "report/format/QelFiler.h"
#include "report/format/QelOutput.h"
#include "report/format/QelPrinter.h"
#include "report/format/tests/PrintFixtures.h"
#include "report/format/tests/TestPrinters.h"

#include "platform/gdi/Graphics.h"
#include "platform/printing/CupsPrinterBackend.h"
#include "platform/printing/Printer.h"
#include "platform/printing/tests/CupsFixture.h"
#include "platform/rtl/Files.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace qel;
using namespace qel::test;

namespace
{

class PrintCupsTest : public qel::testing::CupsTest
{
protected:
    void SetUp() override
    {
        CupsTest::SetUp();
        if (IsSkipped())
            return;
        static std::string output;
        if (output.empty())
            output = Cups().AddQueue("QelReport", qel::testing::TCupsQueueKind::PassThrough, true);
        Output = output;
        DeleteFile(Output);
        SetPrinterBackend(std::make_unique<TCupsPrinterBackend>());
        ReportFile = CreateTempFile("QelPrintCups");
    }
    void TearDown() override
    {
        InstallFakePrinters();
        if (!ReportFile.empty())
            DeleteFile(ReportFile);
    }

    // The left edge of the first word of a page of the printed file, in points from the paper's.
    double FirstWordLeft(int page) const
    {
        std::string xml;
        qel::testing::RunProgram({"pdftotext", "-bbox", "-f", std::to_string(page), "-l",
                                  std::to_string(page), Output, "-"},
                                 &xml);
        size_t at = xml.find("<word xMin=\"");
        if (at == std::string::npos)
            return -1;
        return std::stod(xml.substr(at + 12));
    }

    std::string Output;
    AnsiString ReportFile;
};

// A report recorded as the engine records it (A4 portrait, A4 landscape, Letter), saved, loaded
// by the viewers' loader and printed: one job whose pages keep their paper and orientation, and
// whose text stands an inch from the paper's left edge on every page, whatever its margins.
TEST_F(PrintCupsTest, ARecordedReportPrintsEveryPageOnItsOwnPaper)
{
    {
        TQelOutput out;
        out.SetOutputMode(omDocument);
        out.QelFileName = ReportFile;
        out.Description = "Three papers";
        out.PixelsPerInchX = out.PixelsPerInchY = 96;
        SetA4(out.PrinterSetup());
        out.BeginDoc();
        TFont font;
        font.SetName("Arial");
        font.SetSize(12);
        out.Canvas().SetFont(font);
        out.Canvas().TextOut(96, 96, "Portrait");
        SetA4(out.PrinterSetup(), true);
        out.NewPage();
        out.Canvas().TextOut(96, 96, "Landscape");
        SetLetter(out.PrinterSetup());
        out.PrinterSetup().SetOrientation(1);
        out.NewPage();
        out.Canvas().TextOut(96, 96, "Letter");
        out.EndDoc();
    }

    TQelFiler filer;
    ASSERT_TRUE(filer.LoadFromFile(ReportFile)) << filer.LastError();
    ASSERT_EQ(filer.Document()->PageCount(), 3);
    TQelPrinter printer;
    filer.SendRange(printer, 1, 3);

    const int job = Printer().LastJobId();
    ASSERT_GT(job, 0);
    ASSERT_TRUE(Cups().WaitForJob(job)) << Cups().LogTail();
    auto attrs = Cups().JobAttributes(job);
    EXPECT_EQ(attrs["job-state"], "completed") << Cups().LogTail();
    EXPECT_EQ(attrs["job-name"], "Three papers");
    EXPECT_EQ(attrs["copies"], "1");

    std::string report;
    EXPECT_TRUE(qel::testing::QpdfCheck(Output, &report)) << report;
    std::vector<qel::testing::TPdfPageSize> pages = qel::testing::PdfPageSizes(Output);
    ASSERT_EQ(pages.size(), 3u) << Cups().LogTail();
    EXPECT_NEAR(pages[0].Width, 595.28, 0.05);
    EXPECT_NEAR(pages[0].Height, 841.89, 0.05);
    EXPECT_NEAR(pages[1].Width, 841.89, 0.05);
    EXPECT_NEAR(pages[1].Height, 595.28, 0.05);
    EXPECT_NEAR(pages[2].Width, 612, 0.05);
    EXPECT_NEAR(pages[2].Height, 792, 0.05);
    const char *texts[] = {"Portrait", "Landscape", "Letter"};
    for (int page = 1; page <= 3; ++page) {
        SCOPED_TRACE(page);
        EXPECT_NE(qel::testing::PdfPageText(Output, page).find(texts[page - 1]), std::string::npos);
        // The queue's margins are a quarter inch at the sides and half an inch at the ends, so
        // the landscape page's printable area starts further in.
        EXPECT_NEAR(FirstWordLeft(page), 72.0, 1.5);
    }
}

// Collated copies on a duplex queue: one job per copy, each starting with page 1.
TEST_F(PrintCupsTest, DuplexCopiesAreJobsOfTheirOwn)
{
    auto doc = MakeDocument(2, [](TQelPrinterSetup &s, int) {
        SetA4(s);
        s.SetCopies(2);
        s.SetDuplex(2);
    });
    TPageLog log; // the page marks of the test documents
    TQelPrinter printer;
    doc->SendRange(printer, 1, 2);
    const int last = Printer().LastJobId();
    ASSERT_TRUE(Cups().WaitForJob(last)) << Cups().LogTail();
    auto attrs = Cups().JobAttributes(last);
    EXPECT_EQ(attrs["sides"], "two-sided-long-edge");
    EXPECT_EQ(attrs["copies"], "1");
    ASSERT_TRUE(Cups().WaitForJob(last - 1)) << Cups().LogTail();
    EXPECT_EQ(Cups().JobAttributes(last - 1)["job-name"], "Printing test");
    // The file device keeps the last job: the second copy, two pages, no blank sheet.
    std::vector<qel::testing::TPdfPageSize> pages = qel::testing::PdfPageSizes(Output);
    EXPECT_EQ(pages.size(), 2u);
    EXPECT_NE(qel::testing::PdfPageText(Output, 1).find("Page 1"), std::string::npos);
}

} // namespace
