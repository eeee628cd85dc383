// The printer page target on a fake print system: page order, copies and collation, jobs per
// copy in duplex, setups that change between pages, stopping and aborting, failures, and what
// the document is left with.
#include "report/format/QelMessagePump.h"
#include "report/format/QelOutput.h"
#include "report/format/QelPrinter.h"
#include "report/format/tests/PrintFixtures.h"
#include "report/format/tests/TestPrinters.h"

#include "platform/classes/Stream.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/GdiConsts.h"
#include "platform/printing/Printer.h"
#include "platform/printing/PrinterErrors.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace qel;
using namespace qel::test;

namespace
{

class PrintRangeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Fake = &InstallFakePrinter(TFakePrinterBackend::StandardCapabilities());
    }
    void TearDown() override { InstallFakePrinters(); }

    // Pages of every job that was sent (aborted jobs left out).
    std::vector<size_t> SentJobSizes() const
    {
        std::vector<size_t> sizes;
        for (const TFakeJob &job : Fake->Jobs())
            if (!job.Aborted)
                sizes.push_back(job.Job.Pages.size());
        return sizes;
    }

    TFakePrinterBackend *Fake = nullptr;
    TPageLog Log;
};

struct TRangeCase {
    const char *Name;
    int Pages;      // of the document
    bool Recording; // the document's last page is still being recorded
    int First, Last;
    int Copies;
    bool Collate;
    int Duplex;
    std::vector<int> Printed; // pages in the order they print
    std::vector<size_t> Jobs; // printed pages per job
};

const TRangeCase kRangeCases[] = {
    {"AllPages", 3, false, 1, 3, 1, true, 1, {1, 2, 3}, {3}},
    {"PartOfTheRange", 3, false, 2, 3, 1, true, 1, {2, 3}, {2}},
    {"EmptyRange", 3, false, 3, 2, 1, true, 1, {}, {}},
    {"LastBeyondTheCount", 5, false, 1, 10, 1, true, 1, {1, 2, 3, 4, 5}, {5}},
    {"RecordingLeavesTheOpenPage", 5, true, 1, 10, 1, true, 1, {1, 2, 3, 4}, {4}},
    {"FirstBelowOne", 2, false, -3, 1, 1, true, 1, {1}, {1}},
    {"RecordingWithOnePageOpen", 1, true, 1, 1, 1, true, 1, {}, {}},
    {"UncollatedCopies", 3, false, 1, 2, 3, false, 1, {1, 1, 1, 2, 2, 2}, {6}},
    {"CollatedCopies", 3, false, 1, 2, 3, true, 1, {1, 2, 1, 2, 1, 2}, {6}},
    {"CollatedDuplexJobPerCopy", 3, false, 1, 2, 3, true, 2, {1, 2, 1, 2, 1, 2}, {2, 2, 2}},
    {"UncollatedDuplexOneJob", 3, false, 1, 2, 3, false, 3, {1, 1, 1, 2, 2, 2}, {6}},
    {"CollatedDuplexWhileRecording", 4, true, 2, 9, 2, true, 2, {2, 3, 2, 3}, {2, 2}},
    {"OneCopyDuplex", 2, false, 1, 2, 1, true, 2, {1, 2}, {2}},
};

void PrintTo(const TRangeCase &c, std::ostream *os)
{
    *os << c.Name;
}

class PrintRangeTable : public PrintRangeTest, public ::testing::WithParamInterface<TRangeCase>
{
};

TEST_P(PrintRangeTable, PagesAndJobs)
{
    const TRangeCase &c = GetParam();
    auto doc = MakeDocument(
        c.Pages,
        [&c](TQelPrinterSetup &s, int) {
            SetA4(s);
            s.SetCopies(c.Copies);
            s.SetCollate(c.Collate ? 1 : 0);
            s.SetDuplex(c.Duplex);
        },
        !c.Recording);
    TQelPrinter printer;
    int events = 0;
    printer.OnPrintPage = [&events](TQelPrinter &) { ++events; };
    doc->SendRange(printer, c.First, c.Last);

    EXPECT_EQ(Log.Pages(), c.Printed);
    EXPECT_EQ(SentJobSizes(), c.Jobs);
    // One event before the job, one per page, one after it; none for an empty range.
    EXPECT_EQ(events, c.Printed.empty() ? 0 : static_cast<int>(c.Printed.size()) + 2);
    for (const TFakeJob &job : Fake->Jobs()) {
        EXPECT_EQ(PdfPageCount(job.Document), static_cast<int>(job.Job.Pages.size()));
        for (const TPrintedPage &page : job.Job.Pages) {
            EXPECT_EQ(page.Mode.dmCopies, 1) << "copies are made by printing pages again";
            EXPECT_EQ(page.Mode.dmDuplex, c.Duplex);
        }
    }
    EXPECT_FALSE(Printer().Printing());
}

INSTANTIATE_TEST_SUITE_P(Ranges, PrintRangeTable, ::testing::ValuesIn(kRangeCases),
                         [](const auto &info) { return std::string(info.param.Name); });

TEST_F(PrintRangeTest, PrintPageAndPrintAllGoThroughTheRange)
{
    auto doc = MakeDocument(3, [](TQelPrinterSetup &s, int) { SetA4(s); });
    TQelPrinter printer;
    doc->SendPage(printer, 7); // clamped to the last page
    doc->SendAll(printer);
    EXPECT_EQ(Log.Pages(), (std::vector<int>{3, 1, 2, 3}));
    EXPECT_EQ(SentJobSizes(), (std::vector<size_t>{1, 3}));
}

// A4 portrait, A4 landscape, Letter, Letter: every page starts on its own paper, and the
// viewport follows the margins of each page's paper and orientation.
TEST_F(PrintRangeTest, SetupsThatChangeBetweenPagesReachThePrinterPageByPage)
{
    TPrinterCapabilities caps = TFakePrinterBackend::StandardCapabilities();
    for (TPrinterPaper &paper : caps.Papers) {
        paper.MarginLeft = paper.MarginRight = 635;  // a quarter inch at the sides
        paper.MarginTop = paper.MarginBottom = 1270; // half an inch at the ends
    }
    Fake = &InstallFakePrinter(caps);
    auto doc = MakeDocument(4, [](TQelPrinterSetup &s, int page) {
        if (page <= 2)
            SetA4(s, page == 2);
        else
            SetLetter(s);
    });
    TQelPrinter printer;
    doc->SendRange(printer, 1, 4);

    ASSERT_EQ(Fake->Jobs().size(), 1u);
    const std::vector<TPrintedPage> &pages = Fake->Jobs()[0].Job.Pages;
    ASSERT_EQ(pages.size(), 4u);
    EXPECT_NEAR(pages[0].WidthPt, 595.3, 0.1);
    EXPECT_NEAR(pages[0].HeightPt, 841.9, 0.1);
    EXPECT_NEAR(pages[1].WidthPt, 841.9, 0.1);
    EXPECT_NEAR(pages[1].HeightPt, 595.3, 0.1);
    EXPECT_EQ(pages[1].Mode.dmOrientation, DMORIENT_LANDSCAPE);
    for (size_t i : {2u, 3u}) {
        EXPECT_NEAR(pages[i].WidthPt, 612, 0.1);
        EXPECT_NEAR(pages[i].HeightPt, 792, 0.1);
        EXPECT_EQ(pages[i].Mode.dmOrientation, DMORIENT_PORTRAIT);
        EXPECT_EQ(pages[i].Mode.dmPaperSize, DMPAPER_LETTER);
    }

    // 600 dpi: portrait shifts by (150, 300) pixels, landscape by (300, 150).
    ASSERT_EQ(Log.Played.size(), 4u);
    EXPECT_EQ(Log.Played[0].PixelsPerInchX, 600);
    EXPECT_EQ(Log.Played[0].ViewportOrg, (TPoint{-150, -300}));
    EXPECT_EQ(Log.Played[1].ViewportOrg, (TPoint{-300, -150}));
    EXPECT_EQ(Log.Played[2].ViewportOrg, (TPoint{-150, -300}));
    EXPECT_EQ(Log.Played[3].ViewportOrg, (TPoint{-150, -300}));
}

// Quality, scale and colour need no new device mode: a page that differs from the one before
// only in them prints with the settings already in force.
TEST_F(PrintRangeTest, PagesDifferingOnlyInQualityScaleOrColourKeepTheSetupInForce)
{
    auto doc = MakeDocument(2, [](TQelPrinterSetup &s, int page) {
        SetA4(s, false);
        s.SetPrintQuality(page == 1 ? DMRES_HIGH : DMRES_DRAFT);
        s.SetScale(page == 1 ? 100 : 50);
        s.SetColor(page == 1 ? DMCOLOR_COLOR : DMCOLOR_MONOCHROME);
    });
    TQelPrinter printer;
    doc->SendRange(printer, 1, 2);
    ASSERT_EQ(Fake->Jobs().size(), 1u);
    const std::vector<TPrintedPage> &pages = Fake->Jobs()[0].Job.Pages;
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0].Mode.dmScale, 100);
    EXPECT_EQ(pages[0].Mode.dmColor, DMCOLOR_COLOR);
    EXPECT_EQ(pages[1].Mode.dmPrintQuality, pages[0].Mode.dmPrintQuality);
    EXPECT_EQ(pages[1].Mode.dmScale, 100);
    EXPECT_EQ(pages[1].Mode.dmColor, DMCOLOR_COLOR);
}

// Copies of a portrait and a landscape page: every printed page keeps its own page's setup,
// also the first page of a later copy (in duplex a job of its own, which must not begin with
// the setup of the page printed last).
TEST_F(PrintRangeTest, CopiesKeepEachPagesSetup)
{
    struct TCase {
        bool Collate;
        int Duplex;
        std::vector<int> Printed;
        std::vector<size_t> Jobs;
    };
    const TCase cases[] = {
        {true, 1, {1, 2, 1, 2}, {4}},
        {true, 2, {1, 2, 1, 2}, {2, 2}},
        {false, 1, {1, 1, 2, 2}, {4}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(::testing::Message() << "collate " << c.Collate << " duplex " << c.Duplex);
        Fake = &InstallFakePrinter(TFakePrinterBackend::StandardCapabilities());
        Log.Played.clear();
        auto doc = MakeDocument(2, [&c](TQelPrinterSetup &s, int page) {
            SetA4(s, page == 2);
            s.SetCopies(2);
            s.SetCollate(c.Collate ? 1 : 0);
            s.SetDuplex(c.Duplex);
        });
        TQelPrinter printer;
        doc->SendRange(printer, 1, 2);
        ASSERT_EQ(Log.Pages(), c.Printed);
        ASSERT_EQ(SentJobSizes(), c.Jobs);
        std::vector<int> orientations;
        for (const TFakeJob &job : Fake->Jobs()) {
            EXPECT_EQ(job.Job.Title, "Printing test");
            for (const TPrintedPage &page : job.Job.Pages)
                orientations.push_back(page.Mode.dmOrientation);
        }
        std::vector<int> expected;
        for (int page : c.Printed)
            expected.push_back(page == 1 ? DMORIENT_PORTRAIT : DMORIENT_LANDSCAPE);
        EXPECT_EQ(orientations, expected);
    }
}

TEST_F(PrintRangeTest, WithoutAPrinterPrintingRaisesAndPrintsNothing)
{
    Fake = &InstallFakePrinters();
    auto doc = MakeDocument(2, [](TQelPrinterSetup &s, int) { SetA4(s); });
    TQelPrinter printer;
    try {
        doc->SendRange(printer, 1, 2);
        FAIL() << "printing without a printer succeeded";
    } catch (const EQelNoPrinter &e) {
        EXPECT_EQ(e.Message(), "No printer is available to print the report on");
    }
    EXPECT_TRUE(Log.Played.empty());
    EXPECT_TRUE(Fake->Jobs().empty());
    EXPECT_FALSE(doc->Printing);
}

// Printing plays setup records into the document and zooms it to 100; afterwards the document
// is as it was, so that a later save writes the setup it had.
TEST_F(PrintRangeTest, TheDocumentKeepsItsSetupZoomAndSavedBytes)
{
    auto doc = MakeDocument(3, [](TQelPrinterSetup &s, int page) {
        SetA4(s, page == 3);
        s.SetCopies(page == 1 ? 2 : 1);
    });
    doc->ZoomX = 50;
    doc->ZoomY = 75;
    doc->PrinterSetup().SetUnprintableMargins(0.1, 0.2, 0.3, 0.4);
    TMemoryStream before;
    doc->SaveToStream(before);

    TQelPrinter printer;
    bool printingSeen = false;
    printer.OnPrintPage = [&](TQelPrinter &p) {
        if (p.CurrentPage == 2)
            printingSeen = doc->Printing && doc->ZoomX == 100 && doc->ZoomY == 100;
    };
    doc->SendRange(printer, 1, 3);
    EXPECT_TRUE(printingSeen);

    EXPECT_FALSE(doc->Printing);
    EXPECT_EQ(doc->ZoomX, 50);
    EXPECT_EQ(doc->ZoomY, 75);
    EXPECT_EQ(doc->PrinterSetup().Orientation(), DMORIENT_PORTRAIT);
    EXPECT_EQ(doc->PrinterSetup().Copies(), 2);
    EXPECT_EQ(doc->PrinterSetup().UnprintableLeft(), 0.1);
    TMemoryStream after;
    doc->SaveToStream(after);
    EXPECT_EQ(after.Bytes(), before.Bytes());
}

TEST_F(PrintRangeTest, StoppingEndsTheJobWithThePagesPrinted)
{
    auto doc = MakeDocument(4, [](TQelPrinterSetup &s, int) { SetA4(s); });
    TQelPrinter printer;
    std::vector<int> events;
    printer.OnPrintPage = [&events](TQelPrinter &p) {
        events.push_back(p.CurrentPage);
        if (p.CurrentPage == 3 && events.size() > 1)
            p.Stopped = true;
    };
    doc->SendRange(printer, 1, 4);
    EXPECT_EQ(Log.Pages(), (std::vector<int>{1, 2}));
    EXPECT_EQ(SentJobSizes(), (std::vector<size_t>{2}));
    EXPECT_EQ(events, (std::vector<int>{1, 1, 2, 3, 3}));
    EXPECT_TRUE(printer.Stopped);

    // The flags start clear for the next range.
    printer.OnPrintPage = nullptr;
    doc->SendRange(printer, 4, 4);
    EXPECT_FALSE(printer.Stopped);
    EXPECT_EQ(SentJobSizes(), (std::vector<size_t>{2, 1}));
}

// The status dialog's Abort arrives while pending messages are handled after a page.
TEST_F(PrintRangeTest, AbortingFromTheMessagePumpCancelsTheJob)
{
    auto doc = MakeDocument(3, [](TQelPrinterSetup &s, int) { SetA4(s); });
    TQelPrinter printer;
    int pumped = 0;
    TQelMessagePump old = SetQelMessagePump([&] {
        if (++pumped == 2)
            printer.Aborted = true;
    });
    doc->SendRange(printer, 1, 3);
    SetQelMessagePump(old);

    EXPECT_EQ(pumped, 2); // once per page
    EXPECT_EQ(Log.Pages(), (std::vector<int>{1, 2}));
    ASSERT_EQ(Fake->Jobs().size(), 1u);
    EXPECT_TRUE(Fake->Jobs()[0].Aborted);
    EXPECT_FALSE(Printer().Printing());
}

TEST_F(PrintRangeTest, AFailureInTheMiddleAbortsTheJobAndClearsThePrintingState)
{
    auto doc = MakeDocument(3, [](TQelPrinterSetup &s, int) { SetA4(s); });
    doc->ZoomX = 40;
    Log.OnPlay = [](int page) {
        if (page == 2)
            throw std::runtime_error("drawing failed");
    };
    TQelPrinter printer;
    EXPECT_THROW(doc->SendRange(printer, 1, 3), std::runtime_error);
    ASSERT_EQ(Fake->Jobs().size(), 1u);
    EXPECT_TRUE(Fake->Jobs()[0].Aborted);
    EXPECT_FALSE(Printer().Printing());
    EXPECT_FALSE(doc->Printing);
    EXPECT_EQ(doc->ZoomX, 40);

    // The printer and the document print again afterwards.
    Log.OnPlay = nullptr;
    doc->SendRange(printer, 1, 1);
    EXPECT_EQ(SentJobSizes(), (std::vector<size_t>{1}));
}

TEST_F(PrintRangeTest, APrintSystemThatRefusesTheJobReachesTheCaller)
{
    auto doc = MakeDocument(2, [](TQelPrinterSetup &s, int) { SetA4(s); });
    Fake->FailNextSubmit("queue is full");
    TQelPrinter printer;
    try {
        doc->SendRange(printer, 1, 2);
        FAIL() << "a refused job was reported as printed";
    } catch (const EPrinter &e) {
        EXPECT_NE(e.Message().find("queue is full"), std::string::npos) << e.Message();
    }
    EXPECT_FALSE(Printer().Printing());
    EXPECT_FALSE(doc->Printing);
}

// With the print dialog's choice the printer's copies count; the printer still prints one.
TEST_F(PrintRangeTest, TheChosenSetupTakesCopiesFromThePrinter)
{
    auto doc = MakeDocument(2, [](TQelPrinterSetup &s, int) { SetA4(s); });
    Printer().DeviceMode().SetField(DM_COPIES, 2);
    TQelPrinter printer;
    printer.UseChosenSetup = true;
    doc->SendRange(printer, 1, 2);
    EXPECT_EQ(Log.Pages(), (std::vector<int>{1, 2, 1, 2}));
    ASSERT_EQ(SentJobSizes(), (std::vector<size_t>{4}));
    EXPECT_EQ(Fake->Jobs()[0].Job.Mode.dmCopies, 1);
}

// The router on the process's printer: a 600-dpi printer with a quarter-inch margin moves the
// origin by 150 pixels, so that x = 150 is the first printable pixel.
TEST_F(PrintRangeTest, TheRoutersDefaultPrinterIsTheProcesssPrinter)
{
    TQelOutput out;
    out.Description = "Router job";
    out.BeginDoc();
    ASSERT_NE(out.Handle(), nullptr);
    EXPECT_TRUE(Printer().Printing());
    EXPECT_EQ(out.PixelsPerInchX, 600);
    EXPECT_EQ(out.Handle()->GetViewportOrgEx(), (TPoint{-150, -150}));
    out.NewPage();
    EXPECT_EQ(out.Handle()->GetViewportOrgEx(), (TPoint{-150, -150}));
    out.EndDoc();
    EXPECT_FALSE(Printer().Printing());
    ASSERT_EQ(Fake->Jobs().size(), 1u);
    EXPECT_EQ(Fake->Jobs()[0].Job.Title, "Router job");
    EXPECT_EQ(Fake->Jobs()[0].Job.Pages.size(), 2u);
}

TEST_F(PrintRangeTest, ARouterLeftWithARunningJobAbortsIt)
{
    {
        TQelOutput out;
        out.BeginDoc();
        EXPECT_TRUE(Printer().Printing());
    }
    EXPECT_FALSE(Printer().Printing());
    ASSERT_EQ(Fake->Jobs().size(), 1u);
    EXPECT_TRUE(Fake->Jobs()[0].Aborted);
}

} // namespace

namespace
{

// The test programs of this folder start on a fake print system, never the machine's.
TEST(TestPrinters, TheProcesssPrinterIsNeverTheMachines)
{
    EXPECT_NE(dynamic_cast<TFakePrinterBackend *>(&Printer().Backend()), nullptr);
}

} // namespace
