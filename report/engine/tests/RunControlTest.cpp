// Run control: hooks, cancelled and failing runs, refused page setups, stretching memo text that
// never fits, and the RTF output type.
#include "report/engine/tests/EngineFixture.h"

#include "platform/rtl/CodePage.h"
#include "report/engine/VynApp.h"
#include "report/engine/VynDialogHooks.h"
#include "report/format/QelMessagePump.h"
#include "report/format/tests/TestPrinters.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

using namespace qel;
using namespace qel::test;

namespace
{

// Builds SQL for an items table of n rows, amounts 1 to n, each with the same note.
std::string Amounts(int n)
{
    std::ostringstream sql;
    sql << "CREATE TABLE items(amount FLOAT, notes TEXT);";
    for (int i = 0; i < n; ++i)
        sql << "INSERT INTO items VALUES(" << (i + 1) << ", 'note');";
    return sql.str();
}

// Reads a file whole as bytes; a file that cannot be opened reads as an empty string.
std::string ReadAll(const std::string &file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class RunControl : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetAnsiCodePage(950);
        InstallFakePrinters();
        RegisterVynClasses();
        // Exceptions the engine reports instead of raising are collected in Reports, so tests can
        // count them.
        SetVynExceptionReporter([this](const std::string &m) { Reports.push_back(m); });
    }
    // The reporter, hooks and dialogs are process-wide, so each is cleared here; otherwise one
    // test's lambdas, which capture its locals, would run in the next test.
    void TearDown() override
    {
        SetVynExceptionReporter(nullptr);
        PreviewHook = nullptr;
        PromptHook = nullptr;
        StatusHook = nullptr;
        SetVynDialogs({});
    }
    std::vector<std::string> Reports;
};

} // namespace

TEST_F(RunControl, HooksPromptAndStatusOncePerPass)
{
    std::string folder = FreshFolder("hooks");
    MakeDatabase(folder, "items", Amounts(3));
    TTestReport r(folder, "items");
    r.Report->Prompt = true;
    r.Report->SuppressStatus = false;
    // With two passes the prompt comes once per run, while status and the report's before and
    // after handlers come once per pass, hence 1, 2, 2 and 2 below.
    r.Page->TwoPass = true;
    int prompts = 0, statuses = 0, before = 0, after = 0;
    PromptHook = [&](TVynPage *, bool &result) {
        ++prompts;
        result = true;
    };
    StatusHook = [&](TVynPage *) { ++statuses; };
    r.Report->OnBeforePrint = [&](TVynReport *) { ++before; };
    r.Report->OnAfterPrint = [&](TVynReport *report) {
        ++after;
        report->Run(); // a run inside a run does nothing
    };
    auto doc = r.RunToFile(folder + "hooks.qel");
    EXPECT_EQ(prompts, 1);
    EXPECT_EQ(statuses, 2);
    EXPECT_EQ(before, 2);
    EXPECT_EQ(after, 2);
    EXPECT_EQ(doc->PageCount(), 1);
    EXPECT_FALSE(r.Report->Running);

    // A prompt answering no ends the run before any pass.
    r.Trace.clear();
    // A prompt answering no: the before count stays at 2, no band prints and no file is written;
    // the file is removed first so that its absence shows this.
    PromptHook = [](TVynPage *, bool &result) { result = false; };
    std::filesystem::remove(folder + "hooks.qel");
    r.RunToFile(folder + "hooks.qel");
    EXPECT_EQ(before, 2);
    EXPECT_TRUE(r.Trace.empty());
    EXPECT_FALSE(std::filesystem::exists(folder + "hooks.qel"));
}

TEST_F(RunControl, HandlerExceptionsGoToTheReporterAndTheRunGoesOn)
{
    std::string folder = FreshFolder("raising");
    MakeDatabase(folder, "items", Amounts(2));
    TTestReport r(folder, "items");
    // Two records make the detail's after-print handler throw twice and the single pass throws
    // from the report's before handler once; each throw is reported and the page still completes.
    r.Detail->OnAfterPrint = [](TVynBand *) { throw Exception("after print failed"); };
    r.Report->OnBeforePrint = [](TVynReport *) { throw Exception("before failed"); };
    auto doc = r.RunToFile(folder + "raising.qel");
    EXPECT_EQ(doc->PageCount(), 1);
    EXPECT_EQ(std::count(Reports.begin(), Reports.end(), "after print failed"), 2);
    EXPECT_EQ(std::count(Reports.begin(), Reports.end(), "before failed"), 1);
}

TEST_F(RunControl, CancelledRunLeavesAnEarlierFileAsItWas)
{
    std::string folder = FreshFolder("cancel");
    MakeDatabase(folder, "items", Amounts(5));
    std::string file = folder + "cancel.qel";
    // An earlier file of the output's name, which the cancelled run must leave byte for byte.
    std::ofstream(file) << "earlier";
    TTestReport r(folder, "items");
    r.Page->OnAfterDataSkip = [](TVynGrouppage *page) {
        // Cancels from inside the walk, from the skip handler, once two records are done.
        if (page->RecordsDone == 2)
            page->CancelReport();
    };
    r.Page->QelFileName = file;
    r.Report->Run();
    EXPECT_EQ(ReadAll(file), "earlier");
    EXPECT_FALSE(r.Report->Running);
    EXPECT_FALSE(r.Table->Active()); // the pass opened it, so it closes it
    // Only the earlier file and the database may remain: no working file from the cancelled pass.
    for (const auto &entry : std::filesystem::directory_iterator(folder))
        EXPECT_TRUE(entry.path().filename() == "cancel.qel" || entry.path().filename() == "items.db")
            << entry.path();
}

TEST_F(RunControl, PageSetupWithoutPrintableHeightIsRefusedAndSetupIsRestored)
{
    std::string folder = FreshFolder("nosetup");
    MakeDatabase(folder, "items", Amounts(2));
    TTestReport r(folder, "items");
    // Margins of 6 and 5 in the setup's units leave no printable height, so the run is refused
    // before any band prints, one report is made and the margin is as it was.
    r.Page->PageSetup().SetTopMargin(6.0);
    r.Page->PageSetup().SetBottomMargin(5.0);
    r.RunToFile(folder + "no.qel");
    EXPECT_FALSE(std::filesystem::exists(folder + "no.qel"));
    EXPECT_TRUE(r.Trace.empty());
    ASSERT_EQ(Reports.size(), 1u);
    EXPECT_EQ(r.Page->PageSetup().TopMargin(), 6.0);

    // A run that goes ahead also hands the setup back with its units and height as they were.
    TTestReport ok(folder, "items");
    ok.Page->PageSetup().SetUnits(unitMiliMeters);
    const double height = ok.Page->PageSetup().Height();
    ok.RunToFile(folder + "ok.qel");
    EXPECT_TRUE(std::filesystem::exists(folder + "ok.qel"));
    EXPECT_EQ(ok.Page->PageSetup().Units(), unitMiliMeters);
    EXPECT_EQ(ok.Page->PageSetup().Height(), height);
}

TEST_F(RunControl, ExceptionLeavingAPassBeginStillEndsTheRun)
{
    std::string folder = FreshFolder("preview");
    MakeDatabase(folder, "items", Amounts(2));
    TTestReport r(folder, "items");
    r.Page->PageSetup().Destination = destScreen;
    // A throw from the preview handler of a screen run reaches the caller of Run, yet the run has
    // ended: no output held and the table closed.
    r.Page->OnPreview = [](TObject *) { throw Exception("preview failed"); };
    EXPECT_THROW(r.Report->Run(), Exception);
    EXPECT_FALSE(r.Report->Running);
    EXPECT_EQ(r.Report->Output, nullptr);
    EXPECT_FALSE(r.Table->Active());
}

TEST_F(RunControl, ScreenDestinationThroughThePreviewHook)
{
    std::string folder = FreshFolder("screen");
    MakeDatabase(folder, "items", Amounts(3));
    TTestReport r(folder, "items");
    r.Page->PageSetup().Destination = destScreen;
    int previews = 0;
    // A screen run calls the preview hook once, and the recorded document stays on the page until
    // TakePreviewDocument hands it over.
    PreviewHook = [&](TVynPage *) { ++previews; };
    r.Report->Run();
    EXPECT_EQ(previews, 1);
    std::unique_ptr<TQelQelFile> doc = r.Page->TakePreviewDocument();
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->PageCount(), 1);
}

TEST_F(RunControl, MemoLineTallerThanThePageMakesProgress)
{
    std::string folder = FreshFolder("tallline");
    MakeDatabase(folder, "items", Amounts(1));
    TTestReport r(folder, "items");
    r.Page->PageSetup().SetHeight(2.0); // 96 printable pixels
    r.Detail->Stretch = true;
    auto *memo = r.NewText(r.Detail, "one\r\ntwo\r\nthree");
    memo->Width = 300;
    memo->SetWrapText(true);
    // A negative height sizes the font by its characters; no page can hold a whole line, so at
    // least three pages shows each of the three lines still made it out and the run ended.
    memo->FontProperty().SetHeight(-150); // every line taller than the page
    auto doc = r.RunToFile(folder + "tall.qel");
    EXPECT_GE(doc->PageCount(), 3);
    EXPECT_FALSE(r.Report->Running);
}

TEST_F(RunControl, RichTextOutputWritesTheDocumentAndRunsOnce)
{
    std::string folder = FreshFolder("rtf");
    MakeDatabase(folder, "items", Amounts(3));
    TTestReport r(folder, "items");
    r.Page->OutputType = otRichText;
    // TwoPass is set, yet an RTF run makes one pass, so the before handler counts 1.
    r.Page->TwoPass = true;
    r.Page->RtfFile = folder + "out.rtf";
    // A label showing the amount field on the detail, so each record's amount follows a \tab in
    // the document.
    r.NewVarLabel(r.Detail, r.NewField("Amount", "amount", r.Detail->Updatelevel()), 10, 0);
    int before = 0;
    r.Report->OnBeforePrint = [&](TVynReport *) { ++before; };
    r.Report->Run();
    EXPECT_EQ(before, 1);
    std::string rtf = ReadAll(folder + "out.rtf");
    EXPECT_EQ(rtf.rfind("{\\rtf1", 0), 0u);
    for (const char *amount : {"1", "2", "3"})
        EXPECT_NE(rtf.find(std::string("\\tab ") + amount), std::string::npos) << rtf;
}

TEST_F(RunControl, FormReleasedByItsAfterPrintHandlerIsFreedAfterRunReturns)
{
    std::string folder = FreshFolder("release");
    MakeDatabase(folder, "items", Amounts(3));
    // The report is held by a unique_ptr so the handler can move it out, as a form closing itself
    // would.
    auto r = std::make_unique<TTestReport>(folder, "items");
    r->Page->TwoPass = true;
    r->Page->QelFileName = folder + "release.qel";
    // A pump that frees what was released unless a hold is on, as the forms layer's does.
    std::vector<std::unique_ptr<TTestReport>> released;
    int holds = 0;
    // The pump frees the released reports only while no hold is on; the old pump and hold are kept
    // to be restored at the end.
    TQelMessagePump oldPump = SetQelMessagePump([&] {
        if (holds == 0)
            released.clear();
    });
    // Run has to take a hold for its duration and give it back, so holds returns to 0.
    TQelReleaseHold oldHold = SetQelReleaseHold([&](bool hold) { holds += hold ? 1 : -1; });
    // Kept before the move, since r is empty once the handler has taken it.
    TVynReport *report = r->Report;
    r->Report->OnAfterPrint = [&](TVynReport *) {
        // Only the first pass finds r set; the second pass's handler finds it moved and does
        // nothing.
        if (r)
            released.push_back(std::move(r)); // the first pass's handler closes the form
    };
    report->Run();
    EXPECT_EQ(holds, 0);
    ASSERT_EQ(released.size(), 1u); // still there when Run returned
    // Pumping messages with no hold on now frees the report.
    QelProcessMessages();
    EXPECT_TRUE(released.empty());
    EXPECT_TRUE(std::filesystem::exists(folder + "release.qel"));
    SetQelMessagePump(oldPump);
    SetQelReleaseHold(oldHold);
}

// Every way a run can fail, for every output type the engine writes: Run raises what failed (or,
// when the page quits for want of data, returns having written nothing), an earlier file of the
// output's name keeps every byte, no working file is left beside it, and the run has ended.
TEST_F(RunControl, AFailingRunKeepsAnEarlierFileForEveryOutputType)
{
    // Each case: how to make the run fail, what Run should raise, and which outputs the case
    // applies to.
    struct Case {
        const char *name;
        std::function<void(TTestReport &)> arrange;
        std::string message; // empty: Run returns and writes nothing; %FILE%: the output's name
        bool recordsOnly;    // the failure is in a report record's coordinates: no RTF has them
        bool targetIsFolder; // the output's name is taken by a folder: the write at the end fails
    } cases[] = {
        {"graphic field on one line",
         [](TTestReport &r) {
             // A graphic field on a one-line label needs its value as a string, which the field
             // refuses.
             r.NewVarLabel(r.Detail, r.NewField("Pic", "pic", r.Detail->Updatelevel()));
         },
         "I am not allowing blob or graphic value AsString.", false, false},
        {"divider beyond the page's right edge",
         [](TTestReport &r) {
             // A divider on the detail starting at 30000 with width 5000 ends past what 16 bits
             // hold.
             auto *d = r.Form->Create<TVynVerticalDivider>();
             d->SetParent(r.Detail);
             d->Left = 30000;
             d->SetDividerWidth(5000);
         },
         "Report record: coordinate 35048 does not fit in 16 bits", true, false},
        {"date outside the calendar",
         [](TTestReport &r) {
             // Shown with a month-name format, the date read from d is out of range and formatting
             // it fails.
             r.NewVarLabel(r.Detail, r.NewField("When", "d", r.Detail->Updatelevel()))->DataFormat().SetDisplayFormat("mmm");
         },
         "'1700000000' is not a valid date and time", false, false},
        {"no data, and the page quits without it",
         [](TTestReport &r) {
             // noitems is empty, so with NoDataQuit the run returns having written nothing.
             r.Table->SetTableName("noitems");
             r.Page->NoDataQuit = true;
         },
         "", false, false},
        {"no data, and the no-data handler raises",
         [](TTestReport &r) {
             r.Table->SetTableName("noitems");
             r.Page->OnNoData = [](TObject *) { throw Exception("nothing to report"); };
         },
         "nothing to report", false, false},
        {"the output's name taken by a folder", [](TTestReport &) {},
         "Cannot create file \"%FILE%\". It is not a regular file", false, true},
    };
    // Each case runs once for the report file and once for RTF, each in a fresh folder.
    for (TVynOutputType type : {otNormal, otRichText})
        for (const Case &c : cases) {
            if (c.recordsOnly && type != otNormal)
                continue;
            SCOPED_TRACE(VynOutputTypeInfo.NameOf(type) + ": " + c.name);
            std::string folder = FreshFolder("failing");
            std::string sql = "CREATE TABLE items(amount FLOAT, pic GRAPHIC, d DATE);";
            for (int i = 0; i < 5; ++i) // d holds Unix seconds, read as days
                sql += "INSERT INTO items VALUES(" + std::to_string(i) + ", x'0001', 1700000000);";
            MakeDatabase(folder, "items", sql);
            // An empty table of the same shape, for the no-data cases.
            MakeDatabase(folder, "noitems",
                         "CREATE TABLE noitems(amount FLOAT, pic GRAPHIC, d DATE);");
            const std::string name = type == otNormal ? "failing.qel" : "failing.rtf";
            const std::string file = folder + name;
            // Either a folder takes the output's name or an earlier file holds "earlier".
            if (c.targetIsFolder)
                std::filesystem::create_directory(file);
            else
                std::ofstream(file) << "earlier";
            TTestReport r(folder, "items");
            c.arrange(r);
            r.Page->OutputType = type;
            // Both output names point at the same file, so whichever type runs, its output meets
            // the earlier file or folder.
            r.Page->QelFileName = file;
            r.Page->RtfFile = file;
            r.Page->PageSetup().SetUnits(unitMiliMeters);
            // Units set to millimetres and the height read in them, to check that the run hands
            // the setup back unchanged.
            const double height = r.Page->PageSetup().Height();
            try {
                r.Report->Run();
                EXPECT_TRUE(c.message.empty()) << "the run reported no failure";
            } catch (const Exception &e) {
                std::string message = c.message;
                // %FILE% is six characters, replaced by the output's full path.
                if (size_t at = message.find("%FILE%"); at != std::string::npos)
                    message.replace(at, 6, file);
                EXPECT_EQ(e.Message(), message);
            }
            if (c.targetIsFolder) {
                EXPECT_TRUE(std::filesystem::is_directory(file) && std::filesystem::is_empty(file));
            } else {
                // Nothing written over it, nothing half-written.
                EXPECT_EQ(ReadAll(file), "earlier");
            }
            // Only the output's name and the .db files may be in the folder: no working file
            // stays.
            for (const auto &entry : std::filesystem::directory_iterator(folder))
                EXPECT_TRUE(entry.path().filename() == name || entry.path().extension() == ".db")
                    << entry.path();
            // However it failed, the run has ended: not running, no output held, the table closed.
            EXPECT_FALSE(r.Report->Running);
            EXPECT_EQ(r.Report->Output, nullptr);
            EXPECT_FALSE(r.Table->Active());
            EXPECT_EQ(r.Page->PageSetup().Units(), unitMiliMeters);
            EXPECT_EQ(r.Page->PageSetup().Height(), height);
            // The first record at most; a write at the end fails once every record has printed.
            if (!c.targetIsFolder) {
                EXPECT_LE(r.Trace.size(), 2u) << ::testing::PrintToString(r.Trace);
            }
        }
}

// A skip handler that raises has not moved the walk: going on would print the same record for
// ever, so the run fails with what it raised.
TEST_F(RunControl, SkipHandlerThatFailsEndsTheWalkWithAnError)
{
    std::string folder = FreshFolder("skipfails");
    MakeDatabase(folder, "items", Amounts(3));
    TTestReport r(folder, "items");
    // Counts calls to the skip handler; one call proves the walk stopped at the first throw.
    int skips = 0;
    r.Page->OnDataSkip = [&](TObject *) {
        if (++skips > 50)
            r.Page->DataEnd = true; // a bound for the test itself, should the walk go round
        throw Exception("cannot move");
    };
    try {
        r.RunToFile(folder + "skip.qel");
        ADD_FAILURE() << "the run reported no failure";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), "cannot move");
    }
    EXPECT_EQ(skips, 1);
    // The first record printed exactly once, not again after the failed skip.
    EXPECT_EQ(std::count(r.Trace.begin(), r.Trace.end(), "1:Detail@68"), 1);
    // A failed run writes no file.
    EXPECT_FALSE(std::filesystem::exists(folder + "skip.qel"));
    EXPECT_FALSE(r.Report->Running);
    EXPECT_FALSE(r.Table->Active());
}

// Whatever a finishing handler throws, the run still ends: Running cleared, the data sets the
// pass opened closed, the file it wrote kept.
TEST_F(RunControl, EndReportSurvivesAnyThrow)
{
    std::string folder = FreshFolder("finishthrows");
    MakeDatabase(folder, "items", Amounts(2));
    // One run with an Exception and one with a bare int thrown from the finish handler.
    for (bool standard : {true, false}) {
        TTestReport r(folder, "items");
        r.Page->OnDataFinish = [standard](TObject *) {
            if (standard)
                throw Exception("finish failed");
            // A value that is no Exception; the reporter receives it as "Unknown exception".
            throw 42;
        };
        // The file is removed each round so the one checked comes from this run.
        std::filesystem::remove(folder + "finish.qel");
        Reports.clear();
        auto doc = r.RunToFile(folder + "finish.qel");
        // The pages were written despite the throw at the finish, so the file is kept with its one
        // page.
        EXPECT_EQ(doc->PageCount(), 1);
        EXPECT_FALSE(r.Report->Running);
        EXPECT_FALSE(r.Table->Active());
        EXPECT_EQ(Reports, std::vector<std::string>{standard ? "finish failed" : "Unknown exception"});
    }
}

// Lengths a report file cannot hold (its coordinates are 16-bit) are refused with the component
// and property named before anything is laid out, instead of overflowing on the way.
TEST_F(RunControl, GeometryBeyondAReportsCoordinatesIsRefused)
{
    struct Case {
        const char *name;
        std::function<void(TTestReport &)> arrange;
        std::string message; // a failed run; empty: the run does not start (reported)
    } cases[] = {
        {"band height", [](TTestReport &r) { r.Detail->Height = 2147483647; },
         "Band 'Detail': Height 2147483647 is beyond the coordinates a report holds (-32768 to 32767)"},
        {"label top", [](TTestReport &r) { r.NewText(r.Detail, "x", 0, 2147483600)->SetName("Far"); },
         "Label 'Far': Top 2147483600 is beyond the coordinates a report holds (-32768 to 32767)"},
        {"unnamed label: named by its class", [](TTestReport &r) { r.NewText(r.Detail, "x", 0, 40000); },
         "Label (unnamed TVynTextLabel): Top 40000 is beyond the coordinates a report holds (-32768 to 32767)"},
        {"label border margin",
         [](TTestReport &r) {
             auto *l = r.NewText(r.Detail, "x");
             l->SetName("Thin");
             l->BorderMargin = INT32_MIN;
         },
         "Label 'Thin': BorderMargin -2147483648 is beyond the coordinates a report holds (-32768 to 32767)"},
        {"overlay offset",
         [](TTestReport &r) {
             auto *o = r.NewAttached<TVynOverlayBand>("Mark", nullptr, 10);
             o->TopOffset = INT32_MAX;
             r.NewText(o, "mark", 0, 5);
         },
         "Band 'Mark': TopOffset 2147483647 is beyond the coordinates a report holds (-32768 to 32767)"},
        {"reserved bands",
         [](TTestReport &r) {
             r.Detail->ReserveSpace().Band = r.PageFoot;
             // The space reserved is reported as a value past 32 bits, not wrapped.
             r.Detail->ReserveSpace().BandCount = INT32_MAX;
         },
         "Band 'Detail': ReserveSpace 42949672940 is beyond the coordinates a report holds (-32768 to 32767)"},
        {"divider width",
         [](TTestReport &r) {
             auto *d = r.Form->Create<TVynVerticalDivider>();
             d->SetName("Rule");
             d->SetParent(r.Detail);
             d->SetDividerWidth(INT32_MAX);
         },
         "Label 'Rule': DividerWidth 2147483647 is beyond the coordinates a report holds (-32768 to 32767)"},
        {"page taller than a report holds", [](TTestReport &r) { r.Page->PageSetup().SetHeight(1e12); }, ""},
        {"margin beyond a report", [](TTestReport &r) { r.Page->PageSetup().SetTopMargin(-1e12); }, ""},
        {"resolution", [](TTestReport &r) { r.Report->PixelsPerInch = 2000000000; }, ""},
    };
    // Cases with a message fail Run with the component and property named; the page setup and
    // resolution cases instead keep the run from starting and go to the reporter, once.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::string folder = FreshFolder("geometry");
        MakeDatabase(folder, "items", Amounts(2));
        TTestReport r(folder, "items");
        c.arrange(r);
        Reports.clear();
        try {
            r.RunToFile(folder + "g.qel");
            EXPECT_TRUE(c.message.empty()) << "no failure";
            // Exactly one report, naming the refusal.
            ASSERT_EQ(Reports.size(), 1u);
            EXPECT_NE(Reports[0].find("beyond the coordinates a report holds"), std::string::npos) << Reports[0];
        } catch (const Exception &e) {
            EXPECT_EQ(e.Message(), c.message);
        }
        // Refused or failed, no file is written and the run has ended.
        EXPECT_FALSE(std::filesystem::exists(folder + "g.qel"));
        EXPECT_FALSE(r.Report->Running);
    }
}

// Whatever a hook or a dialog of the run throws, a standard exception or a value of its own, the
// run ends: Running cleared, the pages recorded so far freed, the throw passed to the caller of
// Run; the next run goes as if nothing had happened.
TEST_F(RunControl, EveryThrowOutOfAHookEndsTheRunAndReachesTheCaller)
{
    struct Case {
        const char *name;
        // arrange installs a hook or dialog that calls fail, the throw under test.
        std::function<void(TTestReport &, std::function<void()> fail)> arrange;
    } cases[] = {
        {"prompt hook",
         [](TTestReport &r, std::function<void()> fail) {
             r.Report->Prompt = true;
             PromptHook = [fail](TVynPage *, bool &) { fail(); };
         }},
        {"prompt handler",
         [](TTestReport &r, std::function<void()> fail) {
             r.Report->Prompt = true;
             r.Report->OnPromptPrint = [fail](TVynPage *, bool &) { fail(); };
         }},
        {"destination dialog",
         [](TTestReport &r, std::function<void()> fail) {
             r.Report->Prompt = true;
             // SetVynDialogs takes the destination dialog first and the status window second, with
             // nullptr in the other slot.
             SetVynDialogs({[fail](TVynPageSetup &) {
                                fail();
                                return true;
                            },
                            nullptr});
         }},
        {"status hook",
         [](TTestReport &r, std::function<void()> fail) {
             r.Report->SuppressStatus = false;
             StatusHook = [fail](TVynPage *) { fail(); };
         }},
        {"status window",
         [](TTestReport &r, std::function<void()> fail) {
             r.Report->SuppressStatus = false;
             SetVynDialogs({nullptr, [fail](TVynStatusSource &) { fail(); }});
         }},
        {"preview hook",
         [](TTestReport &r, std::function<void()> fail) {
             r.Page->PageSetup().Destination = destScreen;
             PreviewHook = [fail](TVynPage *) { fail(); };
         }},
    };
    for (const Case &c : cases)
        for (bool standard : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (standard ? ", standard" : ", a value of its own"));
            std::string folder = FreshFolder("hookthrows");
            MakeDatabase(folder, "items", Amounts(3));
            TTestReport r(folder, "items");
            r.Page->QelFileName = folder + "out.qel";
            // fail throws either an Exception or the int 42, the two kinds of throw each hook is
            // tried with.
            c.arrange(r, [standard] {
                if (standard)
                    throw Exception("hook failed");
                throw 42;
            });
            std::string raised;
            try {
                r.Report->Run();
            } catch (const std::exception &e) {
                raised = e.what();
            } catch (int v) {
                raised = std::to_string(v);
            }
            EXPECT_EQ(raised, standard ? "hook failed" : "42");
            EXPECT_FALSE(r.Report->Running);
            EXPECT_EQ(r.Report->Output, nullptr);
            // No preview document is left on the page either.
            EXPECT_EQ(r.Page->TakePreviewDocument(), nullptr);
            EXPECT_FALSE(std::filesystem::exists(folder + "out.qel"));
            // Every hook, handler and dialog is reset and the destination put back to a file, so
            // the next run meets no failing hook.
            SetVynDialogs({});
            PromptHook = nullptr;
            r.Report->OnPromptPrint = nullptr;
            StatusHook = nullptr;
            PreviewHook = nullptr;
            r.Page->PageSetup().Destination = destFile;
            // A second run on the same report writes the file, so the failed run left nothing that
            // blocks it.
            r.Report->Run();
            EXPECT_TRUE(std::filesystem::exists(folder + "out.qel"));
        }
}
