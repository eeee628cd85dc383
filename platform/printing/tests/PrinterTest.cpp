// The printer object on the fake print system: printers, settings, jobs page by page, and jobs
// that fail or are given up.
#include "platform/printing/Printer.h"
#include "platform/printing/FakePrinterBackend.h"
#include "platform/printing/PrinterErrors.h"
#include "platform/printing/tests/CupsFixture.h"
#include "platform/rtl/Files.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace qel
{
namespace
{

using testing::PdfPageSizes;
using testing::PdfPageText;

// Fixture: each test gets a fresh TPrinter over a fake print system of its own, which has no
// printers until the test adds some.
class PrinterTest : public ::testing::Test
{
protected:
    PrinterTest()
    {
        auto fake = std::make_unique<TFakePrinterBackend>();
        // The raw pointer is taken before the move hands the backend to Printer. It stays valid
        // only while Printer lives, and lets tests script the fake and read the jobs it records.
        Fake = fake.get();
        Printer = std::make_unique<TPrinter>(std::move(fake));
    }
    void AddStandardPrinters()
    {
        // Lab is added with the extra true, and the index tests show it then becomes the current
        // printer, so it is the default.
        Fake->AddPrinter("Office", TFakePrinterBackend::StandardCapabilities());
        Fake->AddPrinter("Lab", TFakePrinterBackend::StandardCapabilities(), true);
        // Called after every change to the fake's printers, as each test here does, so the printer
        // object reads the new list.
        Printer->Refresh();
    }
    // Writes a recorded job's PDF to a file for the readers; the file goes with the test.
    std::string SaveDocument(const TFakeJob &job)
    {
        // The path goes into Files before anything can fail, so the destructor deletes it even
        // when an ASSERT ends the test early.
        std::string file = CreateTempFile("QelPrinterTest");
        // The temporary stream is flushed and closed at the end of this statement, so the readers
        // see the whole document.
        std::ofstream(file, std::ios::binary) << job.Document;
        Files.push_back(file);
        return file;
    }
    // Runs whether the test passed or stopped at a failed ASSERT, removing every document the test
    // saved.
    ~PrinterTest() override
    {
        for (const std::string &f : Files)
            DeleteFile(f);
    }

    TFakePrinterBackend *Fake = nullptr;
    std::unique_ptr<TPrinter> Printer;
    std::vector<std::string> Files;
};

TEST_F(PrinterTest, WithoutPrintersEverythingThatNeedsOneSaysSo)
{
    EXPECT_TRUE(Printer->Printers().empty());
    EXPECT_EQ(Printer->PrinterIndex(), -1);
    EXPECT_EQ(Printer->DefaultPrinterIndex(), -1);
    // try/catch rather than EXPECT_THROW, so the message itself can be checked to be SNoPrinters.
    try {
        Printer->BeginDoc();
        FAIL() << "BeginDoc without printers";
    } catch (const EPrinter &e) {
        EXPECT_STREQ(e.what(), SNoPrinters);
    }
    EXPECT_THROW(Printer->PrinterName(), EPrinter);
    EXPECT_THROW(Printer->DeviceMode(), EPrinter);
    EXPECT_THROW(Printer->Handle(), EPrinter);
    EXPECT_THROW(Printer->EndDoc(), EPrinter);
    Printer->Abort(); // harmless
    EXPECT_FALSE(Printer->Printing());
    EXPECT_TRUE(Fake->Jobs().empty());
}

TEST_F(PrinterTest, TheDefaultPrinterIsCurrentAndIndexesAreChecked)
{
    AddStandardPrinters();
    EXPECT_EQ(Printer->Printers(), (std::vector<AnsiString>{"Office", "Lab"}));
    // Refresh picked the default, Lab at index 1, rather than the first printer.
    EXPECT_EQ(Printer->PrinterIndex(), 1);
    EXPECT_EQ(Printer->PrinterName(), "Lab");
    Printer->SetPrinterIndex(0);
    EXPECT_EQ(Printer->PrinterName(), "Office");
    // -1 selects the default printer again, not the first one.
    Printer->SetPrinterIndex(-1);
    EXPECT_EQ(Printer->PrinterName(), "Lab");
    // With two printers the valid indexes are -1, 0 and 1, so 2 and -2 are both refused.
    EXPECT_THROW(Printer->SetPrinterIndex(2), EPrinter);
    EXPECT_THROW(Printer->SetPrinterIndex(-2), EPrinter);

    // Without a default the first printer serves.
    Fake->RemoveAll();
    Fake->AddPrinter("Only", TFakePrinterBackend::StandardCapabilities());
    Printer->Refresh();
    EXPECT_EQ(Printer->PrinterIndex(), 0);
}

TEST_F(PrinterTest, SettingsComeFromThePrinterAndResetToIt)
{
    AddStandardPrinters();
    // The starting settings are the printer's own, which is A4 for the standard capabilities.
    EXPECT_EQ(Printer->DeviceMode().dmPaperSize, DMPAPER_A4);
    Printer->DeviceMode().SetField(DM_PAPERSIZE, DMPAPER_LETTER);
    EXPECT_EQ(Printer->DeviceMode().dmPaperSize, DMPAPER_LETTER);
    Printer->ResetDeviceMode();
    EXPECT_EQ(Printer->DeviceMode().dmPaperSize, DMPAPER_A4);
    // Capabilities are asked once per printer.
    Printer->Capabilities();
    Printer->DeviceMode();
    // DeviceMode, ResetDeviceMode, Capabilities and Handle together asked the fake only once, so
    // the answer is kept per printer.
    EXPECT_EQ(Fake->CapabilityQueries(), 1);
}

TEST_F(PrinterTest, InformationContextAnswersForTheCurrentSettings)
{
    AddStandardPrinters();
    TDeviceContext &dc = Printer->Handle();
    EXPECT_EQ(dc.GetDeviceCaps(TECHNOLOGY), DT_RASPRINTER);
    EXPECT_EQ(dc.GetDeviceCaps(LOGPIXELSX), 600);
    // A4 at 600 dpi: 210 mm / 25.4 × 600 = 4960.6, rounded to 4961 pixels.
    EXPECT_EQ(dc.GetDeviceCaps(PHYSICALWIDTH), 4961);
    EXPECT_EQ(dc.GetDeviceCaps(PHYSICALOFFSETX), 150); // a quarter inch
    // The printable width is the paper less a quarter inch (150 pixels) on each side: 4961 − 300 =
    // 4661.
    EXPECT_EQ(dc.GetDeviceCaps(HORZRES), 4961 - 300);
    Printer->DeviceMode().SetField(DM_ORIENTATION, DMORIENT_LANDSCAPE);
    // Landscape swaps the sides, and 297 mm at 600 dpi gives 7016. Handle answers for the changed
    // settings without a new job.
    EXPECT_EQ(Printer->Handle().GetDeviceCaps(PHYSICALWIDTH), 7016);
}

TEST_F(PrinterTest, EveryPageHasItsOwnSizeAndOrientation)
{
    AddStandardPrinters();
    Printer->SetTitle("Three pages");
    Printer->BeginDoc();
    EXPECT_TRUE(Printer->Printing());
    // Pages count from 1, and the first one starts with BeginDoc.
    EXPECT_EQ(Printer->PageNumber(), 1);
    TDeviceContext &dc = Printer->Handle();
    dc.TextOut(100, 100, "first page");

    Printer->DeviceMode().SetField(DM_ORIENTATION, DMORIENT_LANDSCAPE);
    // The coming page's settings already show before it starts.
    EXPECT_EQ(Printer->Handle().GetDeviceCaps(PHYSICALWIDTH), 4961);
    Printer->EndPage();
    EXPECT_EQ(Printer->Handle().GetDeviceCaps(PHYSICALWIDTH), 7016);
    Printer->StartPage();
    EXPECT_EQ(&Printer->Handle(), &dc); // one device context for the whole job
    // The height of landscape A4 is the portrait width, 4961.
    EXPECT_EQ(dc.GetDeviceCaps(PHYSICALHEIGHT), 4961);
    dc.TextOut(100, 100, "second page");

    Printer->DeviceMode().SetField(DM_ORIENTATION, DMORIENT_PORTRAIT);
    Printer->DeviceMode().SetField(DM_PAPERSIZE, DMPAPER_LETTER);
    Printer->DeviceMode().SetFormName("Letter");
    // NewPage ends page 2 and starts page 3 in one call, and page 3 picks up the portrait Letter
    // settings.
    Printer->NewPage();
    EXPECT_EQ(Printer->PageNumber(), 3);
    dc.TextOut(100, 100, "third page");
    Printer->EndDoc();
    EXPECT_FALSE(Printer->Printing());
    EXPECT_FALSE(Printer->Aborted());

    ASSERT_EQ(Fake->Jobs().size(), 1u);
    const TFakeJob &job = Fake->Jobs()[0];
    EXPECT_EQ(Printer->LastJobId(), job.Id);
    EXPECT_FALSE(job.Aborted);
    EXPECT_EQ(job.Job.Printer, "Lab");
    EXPECT_EQ(job.Job.Title, "Three pages");
    // The job's own mode stays what it was at BeginDoc, and later changes are recorded page by
    // page.
    EXPECT_EQ(job.Job.Mode.dmPaperSize, DMPAPER_A4);
    ASSERT_EQ(job.Job.Pages.size(), 3u);
    EXPECT_TRUE(job.Job.Pages[1].Mode.IsLandscape());
    EXPECT_EQ(job.Job.Pages[2].Mode.dmPaperSize, DMPAPER_LETTER);
    EXPECT_FALSE(FileExists(job.Job.DocumentFile)); // the printer's own file is gone

    std::string pdf = SaveDocument(job);
    std::vector<testing::TPdfPageSize> pages = PdfPageSizes(pdf);
    ASSERT_EQ(pages.size(), 3u);
    // PDF points are 1/72 inch, so A4 is 210 × 72 / 25.4 = 595.28 by 841.89 and landscape swaps
    // them. Letter is 8.5 × 72 = 612 by 792.
    EXPECT_NEAR(pages[0].Width, 595.28, 0.05);
    EXPECT_NEAR(pages[0].Height, 841.89, 0.05);
    EXPECT_NEAR(pages[1].Width, 841.89, 0.05);
    EXPECT_NEAR(pages[1].Height, 595.28, 0.05);
    EXPECT_NEAR(pages[2].Width, 612, 0.05);
    EXPECT_NEAR(pages[2].Height, 792, 0.05);
    EXPECT_NE(PdfPageText(pdf, 2).find("second page"), std::string::npos);
    EXPECT_NE(PdfPageText(pdf, 3).find("third page"), std::string::npos);
}

// Gray pixels of page 1 rendered at 72 dpi (one pixel per point), row by row.
std::vector<uint8_t> RenderFirstPage(const std::string &pdf, int &width, int &height)
{
    std::string output;
    // pdftoppm writes the page as a binary PGM to standard output. A nonzero exit gives an empty
    // result and leaves width and height as the caller set them.
    if (testing::RunProgram({"pdftoppm", "-r", "72", "-gray", "-f", "1", "-l", "1", pdf},
                            &output) != 0)
        return {};
    std::istringstream in(output);
    std::string magic;
    int maxValue = 0;
    in >> magic >> width >> height >> maxValue;
    // The header ends in a single whitespace byte, and get() skips it so that read starts at the
    // first pixel.
    in.get();
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height));
    in.read(reinterpret_cast<char *>(pixels.data()), static_cast<std::streamsize>(pixels.size()));
    // A format other than P5, or a short read, also gives an empty vector.
    return magic == "P5" && in ? pixels : std::vector<uint8_t>{};
}

TEST_F(PrinterTest, DrawingStartsAtThePrintableCorner)
{
    AddStandardPrinters(); // 600 dpi, a quarter inch (18 points) unprintable all round
    Printer->BeginDoc();
    TDeviceContext &dc = Printer->Handle();
    ASSERT_EQ(dc.GetDeviceCaps(PHYSICALOFFSETX), 150);
    // A quarter-inch square at the device origin: points 18 to 36 of the paper.
    dc.FillRect(Rect(0, 0, 150, 150), CreateSolidBrush(RGB(0, 0, 0)));
    Printer->EndDoc();

    int width = 0, height = 0;
    std::vector<uint8_t> px = RenderFirstPage(SaveDocument(Fake->Jobs()[0]), width, height);
    ASSERT_GE(width, 595); // A4, rounded up to whole pixels
    ASSERT_GE(height, 842);
    auto at = [&](int x, int y) { return px[static_cast<size_t>(y * width + x)]; };
    // Under 64 counts as dark and over 192 as light, which leaves room for antialiased edges.
    // Points 20 and 34 lie inside the square, while 16 and 38 lie outside it.
    EXPECT_LT(at(20, 20), 64);
    EXPECT_LT(at(34, 34), 64);
    EXPECT_GT(at(16, 20), 192);
    EXPECT_GT(at(20, 16), 192);
    EXPECT_GT(at(38, 38), 192);
}

TEST_F(PrinterTest, AScaleDrawsThePageSmallerAboutThePapersCorner)
{
    AddStandardPrinters();
    // Scale 50 halves everything that is drawn.
    Printer->DeviceMode().SetField(DM_SCALE, 50);
    Printer->BeginDoc();
    TDeviceContext &dc = Printer->Handle();
    // The logical page grows by the inverse of the scale.
    const TPageGeometry g = Printer->PageGeometry();
    // Half scale doubles the logical page, and the tolerance of 2 allows for rounding.
    EXPECT_NEAR(dc.GetDeviceCaps(HORZRES), 2 * g.Caps().HorzRes, 2);
    EXPECT_NEAR(dc.GetDeviceCaps(PHYSICALHEIGHT), 2 * g.Caps().PhysicalHeight, 2);
    // A quarter-inch square at the printable corner (18 points from the paper's): at half
    // size, points 9 to 18.
    dc.FillRect(Rect(0, 0, 150, 150), CreateSolidBrush(RGB(0, 0, 0)));
    Printer->EndDoc();
    EXPECT_EQ(Fake->Jobs()[0].Job.Mode.dmScale, 50);

    int width = 0, height = 0;
    std::vector<uint8_t> px = RenderFirstPage(SaveDocument(Fake->Jobs()[0]), width, height);
    ASSERT_GE(width, 595);
    auto at = [&](int x, int y) { return px[static_cast<size_t>(y * width + x)]; };
    // At half size the square spans points 9 to 18, so 11 and 16 are inside it and 7 and 20 are
    // outside.
    EXPECT_LT(at(11, 11), 64);
    EXPECT_LT(at(16, 16), 64);
    EXPECT_GT(at(7, 7), 192);
    EXPECT_GT(at(20, 20), 192);
}

TEST_F(PrinterTest, AbortDropsTheJob)
{
    AddStandardPrinters();
    Printer->BeginDoc();
    Printer->Handle().TextOut(0, 0, "never printed");
    // After Abort without EndDoc the fake still records the job, marked aborted, and the printer's
    // temporary document is deleted.
    Printer->Abort();
    EXPECT_FALSE(Printer->Printing());
    EXPECT_TRUE(Printer->Aborted());
    ASSERT_EQ(Fake->Jobs().size(), 1u);
    EXPECT_TRUE(Fake->Jobs()[0].Aborted);
    EXPECT_FALSE(FileExists(Fake->Jobs()[0].Job.DocumentFile));
    // The next job starts clean.
    Printer->BeginDoc();
    // The next BeginDoc clears Aborted.
    EXPECT_FALSE(Printer->Aborted());
    Printer->EndDoc();
    EXPECT_FALSE(Fake->Jobs()[1].Aborted);
}

TEST_F(PrinterTest, AFailedSubmissionAbortsTheJobAndClearsPrinting)
{
    AddStandardPrinters();
    Printer->BeginDoc();
    // The next submission fails, so EndDoc throws after giving up the job, and Printing is cleared
    // all the same.
    Fake->FailNextSubmit("the print system is down");
    EXPECT_THROW(Printer->EndDoc(), EPrinter);
    EXPECT_FALSE(Printer->Printing());
    EXPECT_TRUE(Printer->Aborted());
    ASSERT_EQ(Fake->Jobs().size(), 1u);
    EXPECT_TRUE(Fake->Jobs()[0].Aborted);
    EXPECT_FALSE(FileExists(Fake->Jobs()[0].Job.DocumentFile));
    Printer->BeginDoc(); // the printer is free again
    Printer->EndDoc();
    EXPECT_EQ(Fake->Jobs().size(), 2u);
}

TEST_F(PrinterTest, AGuardAbortsTheJobWhenTheCallerFails)
{
    AddStandardPrinters();
    try {
        // The guard is declared before BeginDoc, so its destructor runs while the exception
        // unwinds and aborts the unfinished job.
        TPrintJobGuard guard(*Printer);
        Printer->BeginDoc();
        Printer->NewPage();
        throw std::runtime_error("the page could not be drawn");
    } catch (const std::runtime_error &) {
    }
    EXPECT_FALSE(Printer->Printing());
    EXPECT_TRUE(Printer->Aborted());
    ASSERT_EQ(Fake->Jobs().size(), 1u);
    EXPECT_TRUE(Fake->Jobs()[0].Aborted);
    // The partial job keeps two pages, the one from BeginDoc and the one from NewPage.
    EXPECT_EQ(Fake->Jobs()[0].Job.Pages.size(), 2u);
}

TEST_F(PrinterTest, CallsOutOfOrderAreRefused)
{
    AddStandardPrinters();
    EXPECT_THROW(Printer->NewPage(), EPrinter);
    EXPECT_THROW(Printer->EndPage(), EPrinter);
    Printer->BeginDoc();
    EXPECT_THROW(Printer->BeginDoc(), EPrinter);
    // Changing printers or reloading the list is refused while a job is open.
    EXPECT_THROW(Printer->SetPrinterIndex(0), EPrinter);
    EXPECT_THROW(Printer->Refresh(), EPrinter);
    EXPECT_TRUE(Printer->Printing()); // a refused call leaves the job alone
    Printer->EndDoc();
}

TEST_F(PrinterTest, CopiesOfAJobStayWithinRange)
{
    AddStandardPrinters();
    Printer->DeviceMode().SetField(DM_COPIES, 20000);
    Printer->BeginDoc();
    Printer->EndDoc();
    // A copy count of 20000 reaches the submitted job as 9999.
    EXPECT_EQ(Fake->Jobs()[0].Job.Mode.dmCopies, 9999);
}

} // namespace
} // namespace qel
