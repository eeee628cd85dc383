// The printer object on a real CUPS scheduler of its own: printers, capabilities from the
// queue's driver, and jobs read back from the file the queue printed into.
#include "platform/printing/CupsPrinterBackend.h"
#include "platform/printing/Printer.h"
#include "platform/printing/PrinterErrors.h"
#include "platform/printing/tests/CupsFixture.h"
#include "platform/rtl/Files.h"

#include <cups/cups.h>
#include <gtest/gtest.h>

#include <algorithm>

namespace qel
{
namespace
{

using testing::CupsTest;
using testing::TCupsQueueKind;

// Queues are added once per program; the first one is the scheduler's default.
class CupsPrinterTest : public CupsTest
{
protected:
    void SetUp() override
    {
        CupsTest::SetUp();
        // When CupsTest::SetUp has skipped the test there is no scheduler, so nothing below may
        // run.
        if (IsSkipped())
            return;
        // These statics outlive each test, just as the shared scheduler keeps its queues, so the
        // three queues are added once per program. An empty pdfFile means they have not been added
        // yet. QelPdf becomes the default, which the destinations test and the A5 test rely on.
        static std::string pdfFile, passFile, borderlessFile;
        if (pdfFile.empty()) {
            pdfFile = Cups().AddQueue("QelPdf", TCupsQueueKind::PdfPrinter, true);
            passFile = Cups().AddQueue("QelPass", TCupsQueueKind::PassThrough);
            borderlessFile = Cups().AddQueue("QelBorderless", TCupsQueueKind::Borderless);
        }
        PdfOutput = pdfFile;
        PassOutput = passFile;
        BorderlessOutput = borderlessFile;
        // Each queue prints into the same file every time, so the files are removed first. Without
        // this, a page count or size could come from an earlier test's job.
        DeleteFile(PdfOutput);
        DeleteFile(PassOutput);
        DeleteFile(BorderlessOutput);
        // Each test gets a new printer on a new backend, so a queue, paper or copy count set by
        // one test does not carry into the next.
        Printer = std::make_unique<TPrinter>(std::make_unique<TCupsPrinterBackend>());
    }
    void Select(const AnsiString &name)
    {
        // Selects a queue by its place in the printer's list, which need not follow the order the
        // queues were added. An absent name fails the test and reports the name.
        const std::vector<AnsiString> &names = Printer->Printers();
        auto it = std::find(names.begin(), names.end(), name);
        ASSERT_NE(it, names.end()) << name;
        Printer->SetPrinterIndex(static_cast<int>(it - names.begin()));
    }
    // Waits for the printer's last job and returns its attributes.
    std::map<std::string, std::string> FinishedJob()
    {
        // EndDoc is expected to have left a positive job id. WaitForJob waits up to its default 20
        // seconds, but ending is not enough: cancelled and aborted also count as ended, so the
        // state must be completed. The scheduler's log tail goes with each failure.
        int id = Printer->LastJobId();
        EXPECT_GT(id, 0);
        EXPECT_TRUE(Cups().WaitForJob(id)) << Cups().LogTail();
        auto attrs = Cups().JobAttributes(id);
        EXPECT_EQ(attrs["job-state"], "completed") << Cups().LogTail();
        return attrs;
    }

    std::string PdfOutput, PassOutput, BorderlessOutput;
    std::unique_ptr<TPrinter> Printer;
};

TEST_F(CupsPrinterTest, DestinationsAndTheDefault)
{
    // This backend is separate from the fixture's printer, so the list comes straight from the
    // scheduler. The device URI is the file that SetUp got from AddQueue, and a fresh printer
    // starts on the default queue.
    TCupsPrinterBackend backend;
    std::vector<TPrinterDestination> dests = backend.Destinations();
    auto find = [&](const char *name) {
        return std::find_if(dests.begin(), dests.end(),
                            [name](const TPrinterDestination &d) { return d.Name == name; });
    };
    ASSERT_NE(find("QelPdf"), dests.end());
    ASSERT_NE(find("QelPass"), dests.end());
    EXPECT_TRUE(find("QelPdf")->IsDefault);
    EXPECT_FALSE(find("QelPass")->IsDefault);
    EXPECT_EQ(find("QelPdf")->DeviceUri, "file://" + PdfOutput);
    EXPECT_EQ(Printer->PrinterName(), "QelPdf");
}

TEST_F(CupsPrinterTest, CapabilitiesComeFromTheDriver)
{
    TCupsPrinterBackend backend;
    TPrinterCapabilities caps = backend.Capabilities("QelPdf");

    std::vector<int> codes;
    for (const TPrinterPaper &p : caps.Papers)
        codes.push_back(p.Code);
    // The codes are sorted so that only which papers are offered is compared, not the driver's
    // order.
    std::sort(codes.begin(), codes.end());
    EXPECT_EQ(codes, (std::vector<int>{DMPAPER_LETTER, DMPAPER_LEGAL, DMPAPER_A4, DMPAPER_A5,
                                       DMPAPER_ENV_10, DMPAPER_USER}));
    EXPECT_EQ(caps.PaperByCode(DMPAPER_USER)->Name, "Custom"); // the driver takes sizes of its own
    const TPrinterPaper *a4 = caps.PaperByCode(DMPAPER_A4);
    ASSERT_NE(a4, nullptr);
    EXPECT_EQ(a4->Name, "A4");
    EXPECT_EQ(a4->MediaName, "iso_a4_210x297mm");
    EXPECT_EQ(a4->Width, 21000);
    // Paper sizes are in hundredths of a millimetre: A4's 210 mm is 21000, and a quarter inch,
    // 6.35 mm, is 635.
    EXPECT_EQ(a4->MarginLeft, 635); // 18 points
    EXPECT_EQ(a4->MarginTop, 1270); // 36 points
    EXPECT_EQ(caps.PaperByCode(DMPAPER_ENV_10)->Name, "Envelope #10");

    // The trays are expected in the driver's order: upper, lower, then manual.
    ASSERT_EQ(caps.Bins.size(), 3u);
    EXPECT_EQ(caps.Bins[0].Code, DMBIN_UPPER);
    EXPECT_EQ(caps.Bins[1].Code, DMBIN_LOWER);
    EXPECT_EQ(caps.Bins[2].Code, DMBIN_MANUAL);
    EXPECT_TRUE(caps.HasResolution(300, 300));
    EXPECT_TRUE(caps.HasResolution(600, 600));
    EXPECT_TRUE(caps.Duplex);
    EXPECT_TRUE(caps.Color);
    EXPECT_EQ(caps.MaxCopies, 9999);

    // The defaults hold sizes in tenths of a millimetre, so A4 is 2100 by 2970, unlike the papers'
    // hundredths. Print quality carries the 600 dpi resolution.
    const TDeviceMode &d = caps.Defaults;
    EXPECT_EQ(d.dmPaperSize, DMPAPER_A4);
    EXPECT_EQ(d.dmPaperLength, 2970);
    EXPECT_EQ(d.dmPaperWidth, 2100);
    EXPECT_EQ(d.dmFormName, "A4");
    EXPECT_EQ(d.dmOrientation, DMORIENT_PORTRAIT);
    EXPECT_EQ(d.dmPrintQuality, 600);
    EXPECT_EQ(d.dmDuplex, DMDUP_SIMPLEX);
    EXPECT_EQ(d.dmColor, DMCOLOR_COLOR);
    EXPECT_EQ(d.dmCopies, 1);
    // An unknown queue raises EPrinter rather than giving empty capabilities.
    EXPECT_THROW(backend.Capabilities("NoSuchQueue"), EPrinter);
}

// A queue whose media the print system names "..._borderless" and whose default media is
// named without the suffix: the default is found by its size, the papers carry the paper table's
// names, and a Letter page prints on Letter media, whole.
TEST_F(CupsPrinterTest, BorderlessMediaMatchTheirPapersBySize)
{
    TCupsPrinterBackend backend;
    TPrinterCapabilities caps = backend.Capabilities("QelBorderless");
    std::vector<std::string> names;
    for (const TPrinterPaper &p : caps.Papers)
        names.push_back(p.Name);
    // The expected order is not the queue's listing but ascending width, then length. Envelope
    // Monarch is about 98 mm wide, A5 148, Govt Letter 203 and A4 210. Letter and Legal are both
    // 215.9, with Legal the longer. Custom comes last.
    EXPECT_EQ(names, (std::vector<std::string>{"Envelope Monarch", "A5", "Govt Letter 8x10in",
                                               "A4", "Letter", "Legal", "Custom"}));
    const TPrinterPaper *letter = caps.PaperByCode(DMPAPER_LETTER);
    ASSERT_NE(letter, nullptr);
    // Both the paper's media name and, below, the job's media are expected without the borderless
    // suffix, and the margins are zero.
    EXPECT_EQ(letter->MediaName, "na_letter_8.5x11in");
    EXPECT_EQ(letter->MarginLeft, 0);
    const TDeviceMode &d = caps.Defaults;
    EXPECT_EQ(d.dmPaperSize, DMPAPER_A4);
    EXPECT_EQ(d.dmFormName, "A4");
    EXPECT_EQ(d.dmPaperWidth, 2100);
    EXPECT_EQ(d.dmPaperLength, 2970);

    Select("QelBorderless");
    TDeviceMode &mode = Printer->DeviceMode();
    EXPECT_EQ(mode.dmFormName, "A4");
    mode.SetField(DM_PAPERSIZE, DMPAPER_LETTER);
    mode.SetFormName("Letter");
    Printer->BeginDoc();
    TDeviceContext &dc = Printer->Handle();
    // HORZRES equal to PHYSICALWIDTH shows that the printable area spans the whole paper. One
    // string is drawn at the top-left corner and one aligned to end at the bottom-right corner, so
    // finding both in the extracted text shows neither edge was cut.
    const int right = dc.GetDeviceCaps(HORZRES), bottom = dc.GetDeviceCaps(VERTRES);
    EXPECT_EQ(dc.GetDeviceCaps(PHYSICALWIDTH), right); // no margins
    dc.TextOut(0, 0, "TopLeft");
    dc.SetTextAlign(TA_RIGHT | TA_BOTTOM);
    dc.TextOut(right, bottom, "BottomRight");
    Printer->EndDoc();
    auto attrs = FinishedJob();
    EXPECT_EQ(attrs["media"], "na_letter_8.5x11in");
    std::vector<testing::TPdfPageSize> pages = testing::PdfPageSizes(BorderlessOutput);
    ASSERT_EQ(pages.size(), 1u) << Cups().LogTail();
    // Letter is 8.5 by 11 inches, which is 612 by 792 points.
    EXPECT_NEAR(pages[0].Width, 612, 1);
    EXPECT_NEAR(pages[0].Height, 792, 1);
    std::string text = testing::PdfPageText(BorderlessOutput, 1);
    EXPECT_NE(text.find("TopLeft"), std::string::npos) << text;
    EXPECT_NE(text.find("BottomRight"), std::string::npos) << text;
}

TEST_F(CupsPrinterTest, PagesKeepTheirSizeAndOrientationAndOptionsReachTheJob)
{
    // The pass-through queue keeps every page at its own size, so orientation and paper can be
    // read back page by page.
    Select("QelPass");
    TDeviceMode &mode = Printer->DeviceMode();
    mode.SetField(DM_COPIES, 2);
    mode.SetField(DM_COLLATE, DMCOLLATE_TRUE);
    mode.SetField(DM_DUPLEX, DMDUP_VERTICAL);
    mode.SetField(DM_DEFAULTSOURCE, DMBIN_LOWER);
    mode.SetField(DM_COLOR, DMCOLOR_MONOCHROME);
    mode.SetField(DM_PRINTQUALITY, 300);
    Printer->SetTitle("Mixed pages");
    Printer->BeginDoc();
    // A print quality of 300 with no Y resolution makes the context 300 dpi, so 300 units are one
    // inch.
    EXPECT_EQ(Printer->Handle().GetDeviceCaps(LOGPIXELSX), 300);
    Printer->Handle().TextOut(300, 300, "portrait A4");
    // Changes made before NewPage shape the next page. The second page turns landscape, and the
    // third returns to portrait on Letter.
    Printer->DeviceMode().SetField(DM_ORIENTATION, DMORIENT_LANDSCAPE);
    Printer->NewPage();
    Printer->Handle().TextOut(300, 300, "landscape A4");
    Printer->DeviceMode().SetField(DM_ORIENTATION, DMORIENT_PORTRAIT);
    Printer->DeviceMode().SetField(DM_PAPERSIZE, DMPAPER_LETTER);
    Printer->DeviceMode().SetFormName("Letter");
    Printer->NewPage();
    Printer->Handle().TextOut(300, 300, "portrait Letter");
    Printer->EndDoc();

    auto attrs = FinishedJob();
    EXPECT_EQ(attrs["job-name"], "Mixed pages");
    EXPECT_EQ(attrs["copies"], "2");
    EXPECT_EQ(attrs["sides"], "two-sided-long-edge");
    EXPECT_EQ(attrs["print-color-mode"], "monochrome");
    EXPECT_EQ(attrs["printer-resolution"], "300dpi");
    EXPECT_EQ(attrs["collate"], "true");
    // The job's media is the first page's A4, and no orientation-requested is expected, since the
    // pages carry their own orientation, as the sizes below show.
    EXPECT_EQ(attrs["media"], "iso_a4_210x297mm");
    EXPECT_EQ(attrs["media-source"], "bottom");
    EXPECT_EQ(attrs.count("orientation-requested"), 0u);

    std::string report;
    // qpdf must accept the mixed-size file before its page sizes are trusted.
    EXPECT_TRUE(testing::QpdfCheck(PassOutput, &report)) << report;
    std::vector<testing::TPdfPageSize> pages = testing::PdfPageSizes(PassOutput);
    ASSERT_EQ(pages.size(), 3u) << Cups().LogTail();
    // A4 is 210 by 297 mm, which is 595.28 by 841.89 points. The second page has these swapped,
    // and the third has Letter's 612 by 792.
    EXPECT_NEAR(pages[0].Width, 595.28, 0.05);
    EXPECT_NEAR(pages[0].Height, 841.89, 0.05);
    EXPECT_NEAR(pages[1].Width, 841.89, 0.05);
    EXPECT_NEAR(pages[1].Height, 595.28, 0.05);
    EXPECT_NEAR(pages[2].Width, 612, 0.05);
    EXPECT_NEAR(pages[2].Height, 792, 0.05);
    EXPECT_NE(testing::PdfPageText(PassOutput, 2).find("landscape A4"), std::string::npos);
}

TEST_F(CupsPrinterTest, APdfPrinterPrintsOnTheChosenPaper)
{
    // There is no Select: the fixture's printer starts on QelPdf, the default. A5 is 148 by 210
    // mm, about 420 by 595 points. The second page is empty but is still expected in the output.
    Printer->DeviceMode().SetField(DM_PAPERSIZE, DMPAPER_A5);
    Printer->DeviceMode().SetFormName("A5");
    Printer->BeginDoc();
    Printer->Handle().TextOut(0, 0, "on A5");
    Printer->NewPage();
    Printer->EndDoc();
    auto attrs = FinishedJob();
    std::vector<testing::TPdfPageSize> pages = testing::PdfPageSizes(PdfOutput);
    ASSERT_EQ(pages.size(), 2u) << Cups().LogTail();
    EXPECT_NEAR(pages[0].Width, 420, 1);
    EXPECT_NEAR(pages[0].Height, 595, 1);
}

TEST_F(CupsPrinterTest, APageOfItsOwnSize)
{
    Select("QelPass");
    TDeviceMode &mode = Printer->DeviceMode();
    // A width of 1000 and a length of 1500 tenths of a millimetre give a 100 by 150 mm page. It is
    // sent as custom_qel_100x150mm and comes out at 283.46 by 425.20 points. The form name is
    // cleared because a form name is looked up before the paper code.
    mode.SetField(DM_PAPERSIZE, DMPAPER_USER);
    mode.SetField(DM_PAPERWIDTH, 1000);
    mode.SetField(DM_PAPERLENGTH, 1500);
    mode.Clear(DM_FORMNAME);
    Printer->BeginDoc();
    Printer->Handle().TextOut(0, 0, "custom");
    Printer->EndDoc();
    auto attrs = FinishedJob();
    EXPECT_EQ(attrs["media"], "custom_qel_100x150mm");
    std::vector<testing::TPdfPageSize> pages = testing::PdfPageSizes(PassOutput);
    ASSERT_EQ(pages.size(), 1u) << Cups().LogTail();
    EXPECT_NEAR(pages[0].Width, 283.46, 0.05);
    EXPECT_NEAR(pages[0].Height, 425.20, 0.05);
}

TEST_F(CupsPrinterTest, AnAbortedJobNeverReachesThePrintSystem)
{
    int before = 0;
    cups_job_t *jobs = nullptr;
    // Every job of every queue is counted before and after, finished ones included, so a BeginDoc
    // followed by Abort must leave the count unchanged. Each list is freed at once since only its
    // size is used.
    before = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, nullptr, 0, CUPS_WHICHJOBS_ALL);
    cupsFreeJobs(before, jobs);
    Printer->BeginDoc();
    Printer->Abort();
    int after = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, nullptr, 0, CUPS_WHICHJOBS_ALL);
    cupsFreeJobs(after, jobs);
    EXPECT_EQ(after, before);
    EXPECT_FALSE(Printer->Printing());
}

TEST_F(CupsPrinterTest, NoSchedulerMeansNoPrinters)
{
    std::string socket = Cups().Socket();
    // Points this process's CUPS client at a socket that does not exist, inside the scheduler's
    // folder. A printer made now lists no queues and cannot begin a document.
    cupsSetServer((Cups().Folder() + "/no-such.sock").c_str());
    TPrinter lonely(std::make_unique<TCupsPrinterBackend>());
    EXPECT_TRUE(lonely.Printers().empty());
    EXPECT_THROW(lonely.BeginDoc(), EPrinter);
    // Puts the client back on the shared scheduler for the tests that follow.
    cupsSetServer(socket.c_str());
}

} // namespace
} // namespace qel
