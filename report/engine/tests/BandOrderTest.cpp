// Band order and page breaks of report runs: where each band lands, page by page.
#include "report/engine/tests/EngineFixture.h"

#include "platform/rtl/CodePage.h"
#include "report/format/tests/TestPrinters.h"

#include <gtest/gtest.h>

#include <exception>
#include <filesystem>
#include <functional>
#include <pthread.h>
#include <sstream>

using namespace qel;
using namespace qel::test;

namespace
{

// Builds a table of n rows that cycles through eight region and city pairs, with amount i+1.
// Rows(5) gives East Aa 1, East Aa 2, East Bb 3, West Cc 4, West Cc 5.
std::string Rows(int n)
{
    std::ostringstream sql;
    sql << "CREATE TABLE items(region VARCHAR(10), city VARCHAR(10), amount FLOAT);";
    const char *regions[] = {"East", "East", "East", "West", "West", "West", "West", "North"};
    const char *cities[] = {"Aa", "Aa", "Bb", "Cc", "Cc", "Dd", "Dd", "Ee"};
    for (int i = 0; i < n; ++i)
        sql << "INSERT INTO items VALUES('" << regions[i % 8] << "','" << cities[i % 8] << "'," << (i + 1) << ");";
    return sql.str();
}

// Joins the trace entries with single spaces.
std::string Join(const std::vector<std::string> &trace)
{
    std::string s;
    for (const std::string &t : trace)
        s += (s.empty() ? "" : " ") + t;
    return s;
}

// Each test starts from the same code page, fake printers and registered classes.
class BandOrder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetAnsiCodePage(950);
        InstallFakePrinters();
        RegisterVynClasses();
    }
};

} // namespace

// Trace entries read "page:Band@y". The detail starts at 68, which is 48 plus the 20-pixel header,
// and the footer sits at 124, which is 48+96-20. A third detail would end at 128, past 124, so
// each page holds two.
TEST_F(BandOrder, PlainListBreaksBeforeTheReservedFooter)
{
    std::string folder = FreshFolder("plain");
    MakeDatabase(folder, "items", Rows(4));
    TTestReport r(folder, "items");
    // 2 inch tall page, margins 0.5: 96 printable pixels from y 48; header 20, footer 20 leave 56.
    r.Page->PageSetup().SetHeight(2.0);
    auto doc = r.RunToFile(folder + "plain.qel");
    EXPECT_EQ(Join(r.Trace), "1:PageHeader@48 1:Detail@68 1:Detail@88 1:PageFooter@124 "
                             "2:PageHeader@48 2:Detail@68 2:Detail@88 2:PageFooter@124 "
                             "3:PageHeader@48 3:ReportFooter@68 3:PageFooter@124");
    EXPECT_EQ(doc->PageCount(), 3);
}

namespace
{
// The band names of the trace, without positions, "|" between pages.
std::string Names(const std::vector<std::string> &trace)
{
    // Groups name their bands "<group> Header" and "<group> Footer": shorten them.
    auto shorten = [](std::string name) {
        // Names that are not in this list are kept as they are.
        for (auto [from, to] : {std::pair{"ByRegion Header", "RH"}, {"ByRegion Footer", "RF"}, {"G Header", "GH"},
                                {"ByCity Header", "CH"}, {"ByCity Footer", "CF"}})
            if (name == from)
                return std::string(to);
        return name;
    };
    std::string s, page;
    for (const std::string &t : trace) {
        // The page number is the text before the colon, and the band name is the text between the
        // colon and the at sign.
        std::string p = t.substr(0, t.find(':'));
        std::string name = shorten(t.substr(t.find(':') + 1, t.find('@') - t.find(':') - 1));
        // The " |" goes in only when the page number changes, never before the first entry.
        if (!page.empty() && p != page)
            s += " |";
        page = p;
        s += (s.empty() ? "" : " ") + name;
    }
    return s;
}

// Region is grouped first and is the outer group, so its header prints before the city header.
// RegionTotal sums Amount at the detail level and shows in the region footer.
struct TGrouped {
    TTestReport R;
    TVynBand *RegionHead, *RegionFoot, *CityHead, *CityFoot;
    TVynDBVar *Region, *City, *Amount;
    TVynTotalvar *RegionTotal;
    TGrouped(const std::string &folder) : R(folder, "items")
    {
        TVynLevel *detail = R.Detail->Updatelevel();
        Region = R.NewField("Region", "region", detail);
        City = R.NewField("City", "city", detail);
        Amount = R.NewField("Amount", "amount", detail);
        RegionHead = R.NewBand("RH", 20, R.NewLevel("RHLevel", true));
        RegionFoot = R.NewBand("RF", 20, R.NewLevel("RFLevel"));
        CityHead = R.NewBand("CH", 20, R.NewLevel("CHLevel", true));
        CityFoot = R.NewBand("CF", 20, R.NewLevel("CFLevel"));
        R.NewGroup("ByRegion", Region, RegionHead, RegionFoot);
        R.NewGroup("ByCity", City, CityHead, CityFoot);
        RegionTotal = R.Form->Create<TVynTotalvar>();
        RegionTotal->SetName("RegionTotal");
        RegionTotal->SetVariable(Amount);
        RegionTotal->SetUpdateLevel(detail);
        RegionTotal->SetParent(R.Page);
        R.NewVarLabel(RegionFoot, RegionTotal, 10, 0);
        R.NewVarLabel(R.Detail, City, 10, 0);
    }
};
} // namespace

// The inner footer closes before the outer one, and the outer header opens before the inner one.
// The region totals are 1+2+3=6 and 4+5=9.
TEST_F(BandOrder, GroupBreaksCloseInnerFirstAndOpenOuterFirst)
{
    std::string folder = FreshFolder("groups");
    MakeDatabase(folder, "items", Rows(5)); // East Aa, East Aa, East Bb, West Cc, West Cc
    TGrouped g(folder);
    auto doc = g.R.RunToFile(folder + "groups.qel");
    EXPECT_EQ(Names(g.R.Trace), "PageHeader RH CH Detail Detail CF CH Detail CF RF RH CH Detail Detail CF RF "
                                "ReportFooter PageFooter");
    // The region footer shows the total of its own records: 1+2+3, then 4+5.
    std::string dump = DumpDocument(*doc);
    EXPECT_NE(dump.find("'6'"), std::string::npos) << dump;
    EXPECT_NE(dump.find("'9'"), std::string::npos) << dump;
}

// Without GroupPageBreaks, a city change alone breaks the page (Aa to Bb), but when the region
// also changes, only the region header breaks and the city header follows on the same page. With
// GroupPageBreaks, every header marked NewPage breaks, the city header after a region header
// included. The first header never leaves an empty page before it.
TEST_F(BandOrder, OnlyTheOutermostBrokenHeaderBreaksThePageUnlessGroupPageBreaks)
{
    std::string folder = FreshFolder("grouppagebreaks");
    MakeDatabase(folder, "items", Rows(5));
    for (bool groupPageBreaks : {false, true}) {
        TGrouped g(folder);
        g.R.Page->GroupPageBreaks = groupPageBreaks;
        g.RegionHead->NewPage = true;
        g.CityHead->NewPage = true;
        g.R.RunToFile(folder + "g.qel");
        EXPECT_EQ(Names(g.R.Trace),
                  groupPageBreaks
                      ? "PageHeader RH PageFooter | PageHeader CH Detail Detail CF PageFooter | PageHeader CH Detail "
                        "CF RF PageFooter | PageHeader RH PageFooter | PageHeader CH Detail Detail CF RF ReportFooter "
                        "PageFooter"
                      : "PageHeader RH CH Detail Detail CF PageFooter | PageHeader CH Detail CF RF PageFooter | "
                        "PageHeader RH CH Detail Detail CF RF ReportFooter PageFooter")
            << groupPageBreaks;
    }
}

// A new report is built for each case, so settings never carry over between rows.
TEST_F(BandOrder, ReportHeaderPageAndEdgeCases)
{
    std::string folder = FreshFolder("cases");
    MakeDatabase(folder, "items", Rows(4));
    struct TCase {
        const char *Name;
        std::function<void(TTestReport &)> Set;
        const char *Expected;
        int Pages;
    };
    const TCase cases[] = {
        {"report header alone on its page",
         [](TTestReport &r) {
             r.Head->Visible = true;
             r.Head->Height = 30;
         },
         "ReportHeader | PageHeader Detail Detail Detail Detail ReportFooter PageFooter", 2},
        {"a report header taller than the page leaves no empty page before it",
         [](TTestReport &r) {
             r.Page->PageSetup().SetHeight(2.0);
             r.Head->Visible = true;
             r.Head->Height = 200;
         },
         "ReportHeader | PageHeader Detail Detail PageFooter | PageHeader Detail Detail PageFooter | PageHeader "
         "ReportFooter PageFooter",
         4},
        {"omit last page footer", [](TTestReport &r) { r.Page->OmitLastPgFt = true; },
         "PageHeader Detail Detail Detail Detail ReportFooter", 1},
        {"reserve space moves the band",
         [](TTestReport &r) {
             // With 20 pixels reserved, each detail needs room for 40 of the 56 pixels, and only
             // one fits a page; 4 rows give 4 pages.
             r.Page->PageSetup().SetHeight(2.0); // 56 pixels between header and footer
             r.Detail->ReserveSpace().Space = 20;
         },
         "PageHeader Detail PageFooter | PageHeader Detail PageFooter | PageHeader Detail PageFooter | PageHeader "
         "Detail ReportFooter PageFooter",
         4},
        {"a refused print when keeps the footer's room",
         [](TTestReport &r) { r.Detail->OnPrintWhen = [](TVynBand *, bool &) {}; },
         "PageHeader ReportFooter PageFooter", 1},
        {"new page before the report footer",
         [](TTestReport &r) { r.Foot->NewPage = true; },
         "PageHeader Detail Detail Detail Detail PageFooter | PageHeader ReportFooter PageFooter", 2},
    };
    for (const TCase &c : cases) {
        TTestReport r(folder, "items");
        c.Set(r);
        auto doc = r.RunToFile(folder + "case.qel");
        EXPECT_EQ(Names(r.Trace), c.Expected) << c.Name;
        EXPECT_EQ(doc->PageCount(), c.Pages) << c.Name;
    }
}

// With no rows, each group header and footer prints once, in order. With NoDataQuit, no band
// prints and no file is written, yet the report's before and after events each fire once and the
// run ends.
TEST_F(BandOrder, EmptyDataPrintsHeadersAndFootersOnceAndNoDataQuitWritesNothing)
{
    std::string folder = FreshFolder("empty");
    MakeDatabase(folder, "items", Rows(0));
    {
        TGrouped g(folder);
        auto doc = g.R.RunToFile(folder + "empty.qel");
        EXPECT_EQ(Names(g.R.Trace), "PageHeader RH CH CF RF ReportFooter PageFooter");
        EXPECT_EQ(doc->PageCount(), 1);
    }
    {
        TTestReport r(folder, "items");
        r.Page->NoDataQuit = true;
        int before = 0, after = 0;
        r.Report->OnBeforePrint = [&](TVynReport *) { ++before; };
        r.Report->OnAfterPrint = [&](TVynReport *) { ++after; };
        r.RunToFile(folder + "quit.qel");
        EXPECT_TRUE(r.Trace.empty());
        EXPECT_FALSE(std::filesystem::exists(folder + "quit.qel"));
        EXPECT_EQ(before, 1);
        EXPECT_EQ(after, 1);
        EXPECT_FALSE(r.Report->Running);
    }
}

// 8 rows at two a page put amounts 3 to 6 on pages 2 and 3. Only those pages are recorded, and the
// run stops after page 3 without reaching the report footer.
TEST_F(BandOrder, PageRangeRecordsOnlyItsPagesAndStopsWithoutClosingFooters)
{
    std::string folder = FreshFolder("range");
    MakeDatabase(folder, "items", Rows(8));
    TTestReport r(folder, "items");
    r.Page->PageSetup().SetHeight(2.0); // two details a page: 4 pages and the report footer's
    r.Page->PageSetup().RangeStart = 2;
    r.Page->PageSetup().RangeEnd = 3;
    r.NewVarLabel(r.Detail, r.NewField("Amount", "amount", r.Detail->Updatelevel()), 10, 0);
    auto doc = r.RunToFile(folder + "range.qel");
    ASSERT_EQ(doc->PageCount(), 2);
    std::string dump = DumpDocument(*doc);
    for (const char *amount : {"'3'", "'4'", "'5'", "'6'"})
        EXPECT_NE(dump.find(amount), std::string::npos) << amount << dump;
    for (const char *amount : {"'1'", "'2'", "'7'", "'8'"})
        EXPECT_EQ(dump.find(amount), std::string::npos) << amount << dump;
    EXPECT_EQ(Names(r.Trace).find("ReportFooter"), std::string::npos);
}

TEST_F(BandOrder, AttachedBandsRepeatsVetoesAndOverlays)
{
    std::string folder = FreshFolder("attached");
    MakeDatabase(folder, "items", Rows(4));
    struct TCase {
        const char *Name;
        std::function<void(TTestReport &)> Set;
        const char *Expected;
    };
    // Sub bands below the detail with equal order print in reverse list order: BelowB before
    // BelowA.
    const TCase cases[] = {
        {"sub bands above and below, equal orders in reverse list order",
         [](TTestReport &r) {
             r.NewAttached<TVynSubBand>("Above", r.Detail, 10)->Above = true;
             r.NewAttached<TVynSubBand>("BelowA", r.Detail, 10);
             r.NewAttached<TVynSubBand>("BelowB", r.Detail, 10);
             r.Page->PageSetup().SetHeight(3.0);
         },
         "PageHeader Above Detail BelowB BelowA Above Detail BelowB BelowA Above Detail BelowB BelowA PageFooter | "
         "PageHeader Above Detail BelowB BelowA ReportFooter PageFooter"},
        {"a repeated group header after every page header",
         [](TTestReport &r) {
             // The repeated header takes 20 of the 56 pixels, which leaves room for one 20-pixel
             // detail a page, so 4 rows fill 4 pages before the report footer's page.
             r.Page->PageSetup().SetHeight(2.0);
             TVynBand *header = r.NewBand("GH", 20, r.NewLevel("GHLevel", true));
             header->NewPageRepeat = true;
             r.NewGroup("G", nullptr, header, nullptr);
         },
         "PageHeader GH Detail PageFooter | PageHeader GH Detail PageFooter | PageHeader GH Detail PageFooter | "
         "PageHeader GH Detail PageFooter | PageHeader ReportFooter PageFooter"},
        {"a veto that makes no room does not stop the break",
         [](TTestReport &r) {
             r.Page->PageSetup().SetHeight(2.0);
             // Refusing the new page makes no room, so the break happens anyway.
             r.Page->OnBeforeNewPage = [](TVynPage *, bool &doNewPage) { doNewPage = false; };
         },
         "PageHeader Detail Detail PageFooter | PageHeader Detail Detail PageFooter | PageHeader ReportFooter "
         "PageFooter"},
        {"overlays print at every page start and end, never fitted",
         [](TTestReport &r) {
             r.Page->PageSetup().SetHeight(2.0);
             // The watermark is taller than the page, yet it prints at every page start without
             // moving any band.
             auto *first = r.NewAttached<TVynOverlayBand>("Watermark", nullptr, 300);
             first->TopOffset = 10;
             auto *last = r.NewAttached<TVynOverlayBand>("Stamp", nullptr, 10);
             last->First = false;
         },
         "Watermark PageHeader Detail Detail PageFooter Stamp | Watermark PageHeader Detail Detail PageFooter "
         "Stamp | Watermark PageHeader ReportFooter PageFooter Stamp"},
    };
    for (const TCase &c : cases) {
        TTestReport r(folder, "items");
        c.Set(r);
        r.RunToFile(folder + "case.qel");
        EXPECT_EQ(Names(r.Trace), c.Expected) << c.Name;
    }
}

// The 200-pixel lead band leaves 48 of the 248 pixels. Five 17-pixel lines (85) do not fit there
// but fit a page, so the detail moves whole to page 2. Forty lines (680) exceed a page, so the
// band starts on page 2 and breaks onto page 3. Either way the detail's name is traced only where
// it started, on page 1.
TEST_F(BandOrder, KeepTogetherMovesABandThatFitsAPageAndBreaksOneThatDoesNot)
{
    std::string folder = FreshFolder("keeptogether");
    MakeDatabase(folder, "items", Rows(1));
    for (int lines : {5, 40}) {
        TTestReport r(folder, "items");
        r.Page->PageSetup().SetHeight(4.0); // 288 printable pixels, 248 between header and footer
        r.Foot->Visible = false;
        TVynBand *lead = r.NewBand("GH", 200, r.NewLevel("LeadLevel", true));
        r.NewGroup("G", nullptr, lead, nullptr);
        r.Detail->Stretch = true;
        r.Detail->KeepTogether = true;
        std::string text;
        for (int i = 0; i < lines; ++i)
            text += "line " + std::to_string(i) + "\r\n";
        auto *memo = r.NewText(r.Detail, text);
        memo->Width = 300;
        memo->Height = 17;
        memo->SetWrapText(true);
        auto doc = r.RunToFile(folder + "keep.qel");
        // The band starts (its before-print event) where it stood, then moves on as one piece; a
        // band taller than a page also starts on a fresh page and breaks across the next.
        EXPECT_EQ(Names(r.Trace), "PageHeader GH Detail PageFooter | PageHeader PageFooter" +
                                      std::string(lines == 5 ? "" : " | PageHeader PageFooter"))
            << lines;
        EXPECT_EQ(doc->PageCount(), lines == 5 ? 2 : 3) << lines;
        const std::string dump = DumpDocument(*doc);
        EXPECT_LT(dump.find("page 2"), dump.find("'line 0'")) << dump;
    }
}

namespace
{
// Runs `work` on a thread whose stack holds `bytes`, and waits for it: a walk that recursed once
// per band would run out of it.
void OnSmallStack(size_t bytes, const std::function<void()> &work)
{
    // Holds the work and any exception it throws, since an exception cannot cross from the thread
    // to its caller.
    struct TJob {
        const std::function<void()> &Work;
        std::exception_ptr Failure;
    } job{work, nullptr};
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, bytes);
    pthread_t thread;
    // The lambda captures nothing, so it converts to the plain function pointer that
    // pthread_create takes.
    const int started = pthread_create(
        &thread, &attr,
        [](void *p) -> void * {
            auto *j = static_cast<TJob *>(p);
            try {
                j->Work();
            } catch (...) {
                j->Failure = std::current_exception();
            }
            return nullptr;
        },
        &job);
    pthread_attr_destroy(&attr);
    // If the thread did not start, the test stops here without joining.
    ASSERT_EQ(started, 0);
    // Joining first makes the work's results and any failure visible before they are read.
    pthread_join(thread, nullptr);
    // A failure on the thread is thrown again on the calling thread.
    if (job.Failure)
        std::rethrow_exception(job.Failure);
}
} // namespace

// A chain of attached bands (sub bands and sub-data bands in turn, each attached to the one
// before) prints in order over many pages, page breaks in the middle of it included, on a stack
// far smaller than one frame per band would take.
TEST_F(BandOrder, AChainOfAttachedBandsOfAnyLengthPrintsInOrder)
{
    const int n = 6000;
    std::string folder = FreshFolder("chain");
    MakeDatabase(folder, "items", Rows(1));
    TTestReport r(folder, "items");
    r.PageHead->Visible = false;
    r.PageFoot->Visible = false;
    TVynBand *to = r.Detail;
    for (int i = 0; i < n; ++i) {
        const std::string name = "A" + std::to_string(i);
        // Odd positions are sub-data bands and even ones sub bands, each attached to the band made
        // just before it.
        if (i % 2) {
            auto *b = r.NewAttached<TVynSubDataBand>(name, to, 2);
            b->OnDataStart = [](TObject *) {}; // one record each
            to = b;
        } else {
            to = r.NewAttached<TVynSubBand>(name, to, 2);
        }
    }
    std::unique_ptr<TQelQelFile> doc;
    // 256 KiB of stack is far too small for 6000 nested calls, one per band.
    OnSmallStack(256 * 1024, [&] { doc = r.RunToFile(folder + "chain.qel"); });
    std::vector<std::string> printed;
    for (const std::string &t : r.Trace)
        if (std::string name = t.substr(t.find(':') + 1, t.find('@') - t.find(':') - 1);
            name[0] == 'A')
            printed.push_back(name);
    std::vector<std::string> expected;
    for (int i = 0; i < n; ++i)
        expected.push_back("A" + std::to_string(i));
    EXPECT_TRUE(printed == expected) << printed.size() << " bands printed";
    EXPECT_GE(doc->PageCount(), 10);
}
