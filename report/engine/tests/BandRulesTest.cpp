// Rules of a run that only a run shows: which record the footer and the next header show at a
// break, margins in whole pixels, the page, group, data and prompt events, the two passes,
// status, stretching bands near the page's end, page totals, overlays outside the margins, the
// data sets a run leaves open, and page numbers at the end of a range.
#include "report/engine/tests/EngineFixture.h"

#include "platform/rtl/CodePage.h"
#include "report/engine/VynApp.h"
#include "report/format/QelOutput.h"
#include "report/format/tests/TestPrinters.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

using namespace qel;
using namespace qel::test;

namespace
{

// n rows: n (1, 2, ...) and a group key that changes every two rows (a, a, b, b, ...).
std::string Rows(int count)
{
    std::ostringstream sql;
    sql << "CREATE TABLE items(n INTEGER, grp VARCHAR(5));";
    for (int i = 1; i <= count; ++i)
        sql << "INSERT INTO items VALUES(" << i << ", '" << char('a' + (i - 1) / 2) << "');";
    return sql.str();
}

std::string Names(const std::vector<std::string> &trace)
{
    std::string s, page;
    for (const std::string &t : trace) {
        std::string p = t.substr(0, t.find(':'));
        if (!page.empty() && p != page)
            s += " |";
        page = p;
        s += (s.empty() ? "" : " ") + t.substr(t.find(':') + 1, t.find('@') - t.find(':') - 1);
    }
    return s;
}

// The texts a dump holds at x (one-line and wrapped), page by page (" p1: 1 2 | p2: 3").
std::string TextsAt(const std::string &dump, int x)
{
    std::istringstream in(dump);
    std::string line, out;
    const std::string text = "text " + std::to_string(x) + " ", wrapped = "line " + std::to_string(x) + " ";
    while (std::getline(in, line)) {
        if (line.rfind("page ", 0) == 0) {
            out += (out.empty() ? "" : " |") + std::string(" p") + line.substr(5) + ":";
        } else if (line.rfind(text, 0) == 0 || line.rfind(wrapped, 0) == 0) {
            size_t q = line.find('\'');
            out += " " + line.substr(q + 1, line.size() - q - 2);
        }
    }
    return out;
}

class BandRules : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetAnsiCodePage(950);
        InstallFakePrinters();
        RegisterVynClasses();
        SetVynExceptionReporter([this](const std::string &m) { Reports.push_back(m); });
    }
    void TearDown() override
    {
        SetVynExceptionReporter(nullptr);
        StatusHook = nullptr;
        PromptHook = nullptr;
    }
    // A report over `rows` rows whose pages hold two details (2 inches: 56 pixels between the
    // page header and the page footer).
    std::unique_ptr<TTestReport> Report(int rows, const std::string &name)
    {
        Folder = FreshFolder(name);
        MakeDatabase(Folder, "items", Rows(rows));
        auto r = std::make_unique<TTestReport>(Folder, "items");
        r->Page->PageSetup().SetHeight(2.0);
        return r;
    }
    std::string Folder;
    std::vector<std::string> Reports;
};

} // namespace

// At a break the page footer shows the last record printed; the next page's header the record
// that moved on. A field variable of the footer's own level reads where the data set stands.
TEST_F(BandRules, FooterAndNextHeaderRecordsAtABreak)
{
    auto r = Report(5, "break_records");
    TVynLevel *detail = r->Detail->Updatelevel();
    TVynDBVar *n = r->NewField("N", "n", detail);
    r->NewVarLabel(r->Detail, n, 10, 0);
    r->NewVarLabel(r->PageHead, n, 100, 0);
    r->NewVarLabel(r->PageFoot, n, 200, 0);
    r->NewVarLabel(r->PageFoot, r->NewField("FN", "n", r->PageFoot->Updatelevel()), 300, 0);
    r->NewVarLabel(r->PageHead, r->NewField("HN", "n", r->PageHead->Updatelevel()), 400, 0);
    const std::string dump = DumpDocument(*r->RunToFile(Folder + "b.qel"));
    EXPECT_EQ(TextsAt(dump, 60), " p1: 1 2 | p2: 3 4 | p3: 5") << dump;
    EXPECT_EQ(TextsAt(dump, 150), " p1: 1 | p2: 3 | p3: 5") << dump;  // header: the record that moved on
    EXPECT_EQ(TextsAt(dump, 250), " p1: 2 | p2: 4 | p3: 5") << dump;  // footer: the last printed
    EXPECT_EQ(TextsAt(dump, 350), " p1: 3 | p2: 5 | p3: 5") << dump;  // footer's own level: the data set
    EXPECT_EQ(TextsAt(dump, 450), " p1: 1 | p2: 3 | p3: 5") << dump;
}

// The same after a group footer that breaks the page: the footer of the page shows the group's
// last record, the next header the record that opens the next group.
TEST_F(BandRules, FooterAndNextHeaderRecordsAfterAGroupFooterBreak)
{
    auto r = Report(4, "group_break_records");
    TVynLevel *detail = r->Detail->Updatelevel();
    TVynDBVar *n = r->NewField("N", "n", detail);
    TVynDBVar *grp = r->NewField("Grp", "grp", detail);
    TVynBand *groupFoot = r->NewBand("GF", 20, r->NewLevel("GFLevel"));
    r->NewGroup("G", grp, nullptr, groupFoot);
    r->NewVarLabel(r->Detail, n, 10, 0);
    r->NewVarLabel(groupFoot, grp, 10, 0);
    r->NewVarLabel(r->PageHead, n, 100, 0);
    r->NewVarLabel(r->PageFoot, n, 200, 0);
    r->NewVarLabel(r->PageHead, r->NewField("HN", "n", r->PageHead->Updatelevel()), 400, 0);
    const std::string dump = DumpDocument(*r->RunToFile(Folder + "g.qel"));
    EXPECT_EQ(Names(r->Trace), "PageHeader Detail Detail PageFooter | PageHeader G Footer Detail PageFooter | "
                               "PageHeader Detail G Footer PageFooter | PageHeader ReportFooter PageFooter");
    EXPECT_EQ(TextsAt(dump, 60), " p1: 1 2 | p2: a 3 | p3: 4 b | p4:") << dump;
    EXPECT_EQ(TextsAt(dump, 250), " p1: 2 | p2: 3 | p3: 4 | p4: 4") << dump;
    EXPECT_EQ(TextsAt(dump, 150), " p1: 1 | p2: 2 | p3: 4 | p4: 4") << dump;
    EXPECT_EQ(TextsAt(dump, 450), " p1: 1 | p2: 3 | p3: 4 | p4: 4") << dump;
}

// Margins and the printable area are whole pixels, halves going to the even neighbour.
TEST_F(BandRules, MarginsRoundHalvesToEven)
{
    TComponent form;
    auto *report = form.Create<TVynReport>();
    report->PixelsPerInch = 96;
    auto *page = form.Create<TVynGrouppage>();
    page->SetParent(report);
    TVynPageSetup &s = page->PageSetup();
    s.SetLeftMargin(35.0 / 64); // 52.5 pixels
    s.SetTopMargin(33.0 / 64);  // 49.5
    s.SetRightMargin(0.5);
    s.SetBottomMargin(0.5);
    EXPECT_EQ(page->LeftMargin(), 52);
    EXPECT_EQ(page->TopMargin(), 50);
    EXPECT_EQ(page->PrintableWidth(), 716);  // (8.5 - 35/64 - 0.5) x 96 = 715.5
    EXPECT_EQ(page->PrintableHeight(), 958); // (11 - 33/64 - 0.5) x 96 = 958.5
    s.SetLeftMargin(-35.0 / 64);             // -52.5
    EXPECT_EQ(page->LeftMargin(), -52);
}

// OnNewPage: for every output page from the second on, inside the range, with the page's number;
// what it raises is dropped and the page still begins.
TEST_F(BandRules, OnNewPageFromTheSecondOutputPageInsideTheRange)
{
    for (int rangeStart : {0, 2}) {
        auto r = Report(6, "onnewpage");
        r->Page->PageSetup().RangeStart = rangeStart;
        std::vector<int> pages;
        r->Page->OnNewPage = [&](TVynGrouppage *, TQelOutput *output, int pageNumber) {
            EXPECT_NE(output, nullptr);
            pages.push_back(pageNumber);
            throw Exception("new page failed");
        };
        auto doc = r->RunToFile(Folder + "n.qel");
        EXPECT_EQ(pages, (rangeStart == 0 ? std::vector<int>{2, 3, 4} : std::vector<int>{3, 4}));
        EXPECT_EQ(doc->PageCount(), rangeStart == 0 ? 4 : 3);
        EXPECT_TRUE(Reports.empty());
    }
}

// OnCheckBroken may turn a break on or off; what it raises goes to the reporter.
TEST_F(BandRules, OnCheckBrokenDecidesTheBreak)
{
    struct Case {
        const char *name;
        std::function<void(TVynGroup *)> handler;
        const char *expected;
    } cases[] = {
        {"no handler: the value decides", nullptr, "G Header Detail Detail G Header Detail Detail"},
        {"every record breaks", [](TVynGroup *g) { g->Broken = true; },
         "G Header Detail G Header Detail G Header Detail G Header Detail"},
        {"never breaks", [](TVynGroup *g) { g->Broken = false; }, "G Header Detail Detail Detail Detail"},
        {"raising keeps the value's answer", [](TVynGroup *) { throw Exception("check failed"); },
         "G Header Detail Detail G Header Detail Detail"},
    };
    for (const Case &c : cases) {
        auto r = Report(4, "checkbroken");
        r->Page->PageSetup().SetHeight(11.0);
        r->PageHead->Visible = r->PageFoot->Visible = r->Foot->Visible = false;
        TVynBand *header = r->NewBand("GH", 10, r->NewLevel("GHLevel", true));
        TVynGroup *g = r->NewGroup("G", r->NewField("Grp", "grp", r->Detail->Updatelevel()), header, nullptr);
        g->OnCheckBroken = [&](TObject *sender) {
            if (c.handler)
                c.handler(static_cast<TVynGroup *>(sender));
        };
        Reports.clear();
        r->RunToFile(Folder + "c.qel");
        EXPECT_EQ(Names(r->Trace), std::string(c.expected)) << c.name;
        EXPECT_EQ(Reports.size(), std::string(c.name).rfind("raising", 0) == 0 ? 3u : 0u) << c.name;
    }
}

// OnNoData: the pass prints its headers and footers; a handler that raises fails the run before
// any output, and Run raises what it raised.
TEST_F(BandRules, OnNoDataRunsThePassUnlessItRaises)
{
    for (bool raise : {false, true}) {
        auto r = Report(0, "nodata");
        int calls = 0;
        r->Page->OnNoData = [&](TObject *) {
            ++calls;
            if (raise)
                throw Exception("no data");
        };
        Reports.clear();
        std::string raised;
        try {
            r->RunToFile(Folder + "d.qel");
        } catch (const Exception &e) {
            raised = e.Message();
        }
        EXPECT_EQ(raised, raise ? "no data" : "");
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(Names(r->Trace), raise ? "" : "PageHeader ReportFooter PageFooter") << raise;
        EXPECT_EQ(std::filesystem::exists(Folder + "d.qel"), !raise);
        EXPECT_TRUE(Reports.empty());
        EXPECT_FALSE(r->Report->Running);
    }
}

// OnPromptPrint replaces the destination question (and the prompt hook): false ends the run
// before any pass.
TEST_F(BandRules, OnPromptPrintDecidesWhetherTheRunGoesOn)
{
    struct Case {
        const char *name;
        std::function<void(bool &)> answer;
        bool runs;
    } cases[] = {
        {"yes", [](bool &r) { r = true; }, true},
        {"no", [](bool &r) { r = false; }, false},
        {"left unset", [](bool &) {}, false},
    };
    for (const Case &c : cases) {
        auto r = Report(2, "prompt");
        r->Report->Prompt = true;
        int hooks = 0, before = 0;
        PromptHook = [&](TVynPage *, bool &result) {
            ++hooks;
            result = true;
        };
        r->Report->OnPromptPrint = [&](TVynPage *page, bool &result) {
            EXPECT_EQ(page, r->Page);
            c.answer(result);
        };
        r->Report->OnBeforePrint = [&](TVynReport *) { ++before; };
        r->RunToFile(Folder + "p.qel");
        EXPECT_EQ(hooks, 0) << c.name;
        EXPECT_EQ(before, c.runs ? 1 : 0) << c.name;
        EXPECT_EQ(std::filesystem::exists(Folder + "p.qel"), c.runs) << c.name;
        EXPECT_FALSE(r->Report->Running);
    }
}

// The first pass of a two-pass run lays every page out but records and prints nothing: the
// printer gets one job of the second pass's pages, and status reports printing as suspended.
TEST_F(BandRules, FirstOfTwoPassesRecordsAndPrintsNothing)
{
    TFakePrinterBackend &backend = InstallFakePrinter(TFakePrinterBackend::StandardCapabilities());
    auto r = Report(5, "twopass");
    r->Page->PageSetup().SetSize(zqCustom); // kept when the printer is read back
    r->Page->PageSetup().SetHeight(2.0);
    r->Page->TwoPass = true;
    r->Page->PageSetup().Destination = destPrinter;
    std::vector<int> pagesLaidOut;
    std::vector<std::pair<int, TVynStatus>> statuses; // pass, status
    r->Report->OnAfterPrint = [&](TVynReport *report) { pagesLaidOut.push_back(report->Page->TotalPages); };
    r->Page->OnUpdateStatus = [&](TVynPage *page, TVynStatus s) {
        if (page->Output && page->Output->OutputMode() == omNone && page->Output->Document())
            ADD_FAILURE() << "a document in the first pass";
        statuses.emplace_back(r->Report->Pass, s);
    };
    const size_t jobs = backend.Jobs().size();
    r->Report->Run();
    EXPECT_EQ(pagesLaidOut, (std::vector<int>{3, 3}));
    ASSERT_EQ(backend.Jobs().size(), jobs + 1);
    auto count = [&](int pass, TVynStatus s) {
        return std::count(statuses.begin(), statuses.end(), std::pair{pass, s});
    };
    EXPECT_EQ(count(1, vsPrinting) + count(1, vsPrintingSuspended), 0); // nothing printed in pass 1
    EXPECT_GE(count(2, vsPrinting), 3);                                 // each of the three pages
    EXPECT_EQ(count(1, vsFinished) + count(2, vsFinished), 2);
    EXPECT_EQ(std::count(r->Trace.begin(), r->Trace.end(), "1:PageHeader@48"), 2);
    InstallFakePrinters();
}

// SuppressStatus: neither the status hook nor a status window, whatever the destination.
TEST_F(BandRules, SuppressStatusShowsNoStatus)
{
    for (bool suppress : {true, false}) {
        auto r = Report(2, "status");
        r->Report->SuppressStatus = suppress;
        r->Page->TwoPass = true;
        int hooks = 0;
        StatusHook = [&](TVynPage *) { ++hooks; };
        r->RunToFile(Folder + "s.qel");
        EXPECT_EQ(hooks, suppress ? 0 : 2) << suppress;
    }
}

// A stretching band that meets less room than its design height (not at a page's top) goes to
// the next page whole, taking its design height there.
TEST_F(BandRules, StretchingBandMovesWholeWhenLessThanItsHeightIsLeft)
{
    auto r = Report(1, "stretchmove");
    r->Foot->Visible = false;
    TVynBand *lead = r->NewBand("Lead", 30, r->NewLevel("LeadLevel", true));
    r->NewGroup("G", nullptr, lead, nullptr); // 30 of the 56 pixels: 26 left, less than 40
    r->Detail->Height = 40;
    r->Detail->Stretch = true;
    auto *memo = r->NewText(r->Detail, "short");
    memo->Width = 200;
    memo->SetWrapText(true);
    auto doc = r->RunToFile(Folder + "m.qel");
    EXPECT_EQ(Names(r->Trace), "PageHeader G Header PageFooter | PageHeader Detail PageFooter");
    const std::string dump = DumpDocument(*doc);
    EXPECT_LT(dump.find("page 2"), dump.find("'short'")) << dump;
    EXPECT_NE(dump.find("line 50 70 'short'"), std::string::npos) << dump; // at the top of page 2
}

// Page totals: a total shown in the page footer holds the records of that page; the report
// footer's holds them all.
TEST_F(BandRules, PageTotalsRestartOnEveryPage)
{
    auto r = Report(6, "pagetotals");
    TVynDBVar *n = r->NewField("N", "n", r->Detail->Updatelevel());
    auto *total = r->Form->Create<TVynTotalvar>();
    total->SetName("Total");
    total->SetVariable(n);
    total->SetUpdateLevel(r->Detail->Updatelevel());
    total->SetParent(r->Page);
    r->NewVarLabel(r->PageFoot, total, 200, 0);
    r->NewVarLabel(r->Foot, total, 300, 0);
    const std::string dump = DumpDocument(*r->RunToFile(Folder + "t.qel"));
    EXPECT_EQ(TextsAt(dump, 250), " p1: 3 | p2: 7 | p3: 11 | p4: 0") << dump;
    EXPECT_EQ(TextsAt(dump, 350), " p1: | p2: | p3: | p4: 21") << dump;
}

// Overlays: at their offsets from the margins, or from the paper's corner without UseMargins.
TEST_F(BandRules, OverlaysWithoutMarginsStandAtThePapersCorner)
{
    for (bool useMargins : {true, false}) {
        auto r = Report(1, "overlays");
        auto *overlay = r->NewAttached<TVynOverlayBand>("Mark", nullptr, 30);
        overlay->LeftOffset = 10;
        overlay->TopOffset = 20;
        overlay->UseMargins = useMargins;
        r->NewText(overlay, "mark");
        const std::string dump = DumpDocument(*r->RunToFile(Folder + "o.qel"));
        // The label's text anchor: left + 2, top + 17 - 2.
        const std::string at = useMargins ? "text 60 83 'mark'" : "text 12 35 'mark'";
        EXPECT_NE(dump.find(at), std::string::npos) << useMargins << "\n" << dump;
    }
}

// The data sets a run leaves as they were: CloseDataSources false keeps those the pass opened;
// CloseDataSet closes the page's even when it was open before, unless OnDataFinish replaces it.
TEST_F(BandRules, CloseDataSetAndCloseDataSources)
{
    struct Case {
        const char *name;
        bool openBefore, closeDataSet, closeDataSources, finishHandler, openAfter;
    } cases[] = {
        {"opened by the pass, closed after", false, false, true, false, false},
        {"opened by the pass, kept", false, false, false, false, true},
        {"open before, stays open", true, false, true, false, true},
        {"open before, CloseDataSet closes it", true, true, true, false, false},
        {"CloseDataSet with a finish handler: the handler decides", true, true, true, true, true},
    };
    for (const Case &c : cases) {
        auto r = Report(2, "closing");
        if (c.openBefore)
            r->Table->Open();
        r->Page->CloseDataSet = c.closeDataSet;
        r->Page->CloseDataSources = c.closeDataSources;
        int finished = 0;
        if (c.finishHandler)
            r->Page->OnDataFinish = [&](TObject *) { ++finished; };
        r->RunToFile(Folder + "c.qel");
        EXPECT_EQ(r->Table->Active(), c.openAfter) << c.name;
        EXPECT_EQ(finished, c.finishHandler ? 1 : 0) << c.name;
    }
}

// Page numbers at the end of a range: the page that would follow it is not counted, the last
// recorded page keeps its number, and the total is the number of that page.
TEST_F(BandRules, PageNumbersStopAtTheRangesEnd)
{
    for (int rangeEnd : {0, 2}) {
        auto r = Report(6, "rangeend");
        r->Page->PageSetup().RangeStart = 2;
        r->Page->PageSetup().RangeEnd = rangeEnd;
        auto *number = r->Form->Create<TVynPageVar>();
        number->SetName("PageNo");
        number->SetUpdateLevel(r->PageHead->Updatelevel());
        number->SetParent(r->Page);
        r->NewVarLabel(r->PageHead, number, 100, 0);
        int totalAtEnd = 0, numberAtEnd = 0;
        r->Report->OnAfterPrint = [&](TVynReport *report) {
            totalAtEnd = report->Page->TotalPages;
            numberAtEnd = report->Page->PageNumber;
        };
        auto doc = r->RunToFile(Folder + "r.qel");
        const std::string dump = DumpDocument(*doc);
        if (rangeEnd == 0) {
            EXPECT_EQ(TextsAt(dump, 150), " p1: 2 | p2: 3 | p3: 4") << dump;
            EXPECT_EQ(totalAtEnd, 4);
        } else {
            EXPECT_EQ(TextsAt(dump, 150), " p1: 2") << dump;
            EXPECT_EQ(totalAtEnd, 2);
            EXPECT_EQ(numberAtEnd, 2);
        }
    }
}
