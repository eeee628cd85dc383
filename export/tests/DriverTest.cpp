// The export driver through whole exports of recorded reports: call order, page ranges,
// cancelling, failures, refusals, file names and the e-mail loop.
#include "FakeWriter.h"
#include "ReportFixtures.h"

#include "export/ExportMessages.h"
#include "export/PaperGeometry.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/StringTable.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace qel
{
namespace
{

using testing::MakeFont;
using testing::MakeReport;
using testing::NumberedReport;
using testing::TFakeWriter;
using testing::TScratchFolder;

// A fake writer whose events and errors go into its call log.
struct TLoggedWriter : TFakeWriter {
    // Messages passed to OnError, in arrival order; they are kept apart from Calls so the call log
    // holds only document, page and drawing events.
    std::vector<std::string> Errors;
    // Counts OnCancelDoc firings; the tests expect one for a cancelled or failed export and none
    // for a Cancel after the export finished.
    int CancelEvents = 0;
    // Every document and page event writes its name into the inherited call log, so a test sees
    // how events interleave with the writer's own calls; a test that replaces one of these
    // handlers loses that event's log entries.
    TLoggedWriter()
    {
        OnBeginDoc = [this](TQelExportFilter &) { Log("OnBeginDoc"); };
        OnEndDoc = [this](TQelExportFilter &) { Log("OnEndDoc"); };
        OnBeginPage = [this](TQelExportFilter &) { Log("OnBeginPage"); };
        OnEndPage = [this](TQelExportFilter &) { Log("OnEndPage"); };
        OnCancelDoc = [this](TQelExportFilter &) {
            Log("OnCancelDoc");
            ++CancelEvents;
        };
        OnError = [this](TQelExportFilter &, const AnsiString &m) { Errors.push_back(m); };
    }
    // Keeps the texts that begin with "page " and parses the number after that prefix, e.g. "page
    // 12" gives 12; any other text is skipped, and order and repeats follow the played texts.
    std::vector<int> PagesPlayed() const
    {
        std::vector<int> pages;
        for (const std::string &t : Texts)
            if (t.rfind("page ", 0) == 0)
                pages.push_back(std::stoi(t.substr(5)));
        return pages;
    }
};

// The expected log fixes the order: OnBeginDoc after BeginDoc, OnBeginPage before BeginPage,
// OnEndPage after EndPage, OnEndDoc after EndDoc, and a FlushText between a text and the line
// drawn after it; the move and the font choice leave no entry of their own.
TEST(ExportDriver, CallOrderOfAnExport)
{
    TScratchFolder dir;
    // The callback runs once per page with its number; only page 1 selects a font.
    auto report = MakeReport(2, [](TQelQelFile &doc, int page) {
        if (page == 1)
            doc.SelectFont(MakeFont("Arial", 12));
        doc.WriteTextOut(10, 20, "text " + std::to_string(page));
        doc.WriteMoveTo(0, 50);
        doc.WriteLineTo(100, 50);
    });
    TLoggedWriter w;
    // The name has no extension, so the writer appends ".htm", as GeneratedFiles shows.
    w.ExportToFile(*report, dir / "out", 1);
    const std::vector<std::string> expected{"BeginDoc",
                                            "OnBeginDoc",
                                            "OnBeginPage",
                                            "BeginPage 1",
                                            "TextOut 10,20 text 1",
                                            "FlushText",
                                            "LineTo 100,50",
                                            "EndPage",
                                            "OnEndPage",
                                            "OnBeginPage",
                                            "BeginPage 2",
                                            "TextOut 10,20 text 2",
                                            "FlushText",
                                            "LineTo 100,50",
                                            "EndPage",
                                            "OnEndPage",
                                            "EndDoc",
                                            "OnEndDoc"};
    EXPECT_EQ(w.Calls, expected);
    EXPECT_TRUE(w.Errors.empty());
    EXPECT_FALSE(w.Cancelled());
    EXPECT_TRUE(w.Finished());
    ASSERT_EQ(w.GeneratedFiles(), std::vector<AnsiString>{dir / "out.htm"});
    // Seven bytes per page, two pages.
    EXPECT_EQ(FileSize(dir / "out.htm"), 14); // "page 1\npage 2\n"
    EXPECT_EQ(w.Reader(), nullptr);           // freed at the end of the export
    EXPECT_EQ(w.DC, nullptr);
}

// Each case gives a range text, whether it applies and the current page, then the pages that must
// play: open ends run to the first or last page, "c" in either case picks the current page, an
// empty text or an unapplied range plays every page, and a range past the end stops at page 20.
TEST(ExportDriver, PageRangesOfATwentyPageReport)
{
    auto report = NumberedReport(20);
    std::vector<int> p5to12;
    for (int p = 5; p <= 12; ++p)
        p5to12.push_back(p);
    std::vector<int> all;
    for (int p = 1; p <= 20; ++p)
        all.push_back(p);
    std::vector<int> p1_3_5to12{1, 3};
    p1_3_5to12.insert(p1_3_5to12.end(), p5to12.begin(), p5to12.end());
    struct TCase {
        const char *Pages;
        bool Restrict;
        int Current;
        std::vector<int> Played;
    };
    const TCase cases[] = {
        {"1,3,5-12", true, 1, p1_3_5to12},
        {"5-", true, 1, {5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20}},
        {"-3", true, 1, {1, 2, 3}},
        {"c", true, 7, {7}},
        {"C", true, 20, {20}},
        {"1,3,5-12", false, 1, all},
        {"", true, 1, all},
        {"19-25", true, 1, {19, 20}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Pages);
        TMemoryStream out;
        TLoggedWriter w;
        ASSERT_TRUE(w.SetPages(c.Pages));
        w.RestrictToPages = c.Restrict;
        // The third argument is the current page that "c" selects.
        w.ExportToStream(*report, out, c.Current);
        EXPECT_EQ(w.PagesPlayed(), c.Played);
        // Both counters equal the number of played pages because nothing cancels.
        EXPECT_EQ(w.PagesToExport(), int(c.Played.size()));
        EXPECT_EQ(w.PagesExported(), int(c.Played.size()));
        EXPECT_TRUE(w.Errors.empty());
    }
}

TEST(ExportDriver, RefusedRangesKeepTheOldOne)
{
    TLoggedWriter w;
    // Surrounding spaces are trimmed before the range is stored.
    ASSERT_TRUE(w.SetPages(" 2-4 "));
    EXPECT_EQ(w.Pages(), "2-4");
    // Each refused text returns false, keeps "2-4" and raises one error, so these seven texts give
    // seven errors: empty items, a leading or trailing comma, a lone dash, numbers split by a
    // space, a letter other than c, and an eleven-digit number.
    for (const char *bad : {"1,,3", ",1", "1,", "-", "1 3", "x", "99999999999"}) {
        EXPECT_FALSE(w.SetPages(bad)) << bad;
        EXPECT_EQ(w.Pages(), "2-4");
    }
    ASSERT_EQ(w.Errors.size(), 7u);
    // The first refusal carries the invalid-range text from the string table.
    EXPECT_EQ(w.Errors[0], LoadStr(sZqInvalidPageRange));
}

// The export is cancelled from inside OnBeginPage: every generated file is deleted and the
// remaining pages are never played.
TEST(ExportDriver, CancelOnPageThreeDeletesEveryFileAndSkipsTheRest)
{
    TScratchFolder dir;
    auto report = NumberedReport(10);
    TLoggedWriter w;
    // ExtraFiles makes the fake writer create further files beside the output; the cancel must
    // delete them too.
    w.ExtraFiles = true;
    // This handler replaces the logging one. PagesExported already counts the page being begun, so
    // it reads 3 as page 3 starts: pages 1 and 2 play, and page 3's text never does.
    w.OnBeginPage = [&](TQelExportFilter &) {
        if (w.PagesExported() == 3)
            w.CancelDoc(); // as the progress window's Cancel button does
    };
    w.ExportToFile(*report, dir / "report.htm", 1);
    EXPECT_EQ(w.PagesPlayed(), (std::vector<int>{1, 2}));
    EXPECT_EQ(w.CancelEvents, 1);
    // A cancelled export ends with OnCancelDoc instead of OnEndDoc.
    EXPECT_EQ(std::count(w.Calls.begin(), w.Calls.end(), "OnEndDoc"), 0);
    EXPECT_EQ(std::count(w.Calls.begin(), w.Calls.end(), "BeginPage 4"), 0);
    EXPECT_EQ(w.GeneratedFiles().size(), 3u); // the output and two page files, all gone
    EXPECT_EQ(dir.FileCount(), 0);
    EXPECT_TRUE(w.Cancelled());
    // A late Cancel after a finished export deletes nothing.
    TLoggedWriter done;
    done.ExportToFile(*report, dir / "kept.htm", 1);
    done.CancelDoc();
    EXPECT_TRUE(FileExists(dir / "kept.htm"));
    // No OnCancelDoc fires for a Cancel after the export ended.
    EXPECT_EQ(done.CancelEvents, 0);
}

// A write error on page 3 goes first to OnError, then cancels the export (one OnCancelDoc, no
// OnEndDoc), still calls EndDoc, deletes the files and clears Reader and DC, and only then is
// rethrown.
TEST(ExportDriver, AFailureOnAPageIsReportedAndCancelsTheExport)
{
    TScratchFolder dir;
    auto report = NumberedReport(5);
    TLoggedWriter w;
    w.ExtraFiles = true;
    // The fake writer throws EWriteError with the text "disk full" when it reaches this page.
    w.ThrowOnPage = 3;
    // Reported and cleaned up first, then the failure reaches the caller.
    EXPECT_THROW(w.ExportToFile(*report, dir / "report.htm", 1), EWriteError);
    EXPECT_EQ(w.Errors, (std::vector<std::string>{"disk full"}));
    EXPECT_EQ(w.CancelEvents, 1);
    EXPECT_TRUE(w.Cancelled());
    EXPECT_EQ(w.PagesPlayed(), (std::vector<int>{1, 2}));
    EXPECT_EQ(std::count(w.Calls.begin(), w.Calls.end(), "EndDoc"), 1); // still ends
    EXPECT_EQ(std::count(w.Calls.begin(), w.Calls.end(), "OnEndDoc"), 0);
    EXPECT_EQ(dir.FileCount(), 0); // no half-written file stays
    EXPECT_EQ(w.Reader(), nullptr);
    EXPECT_EQ(w.DC, nullptr);

    // The same into a caller's stream, and without an error handler: the caller still learns it.
    TLoggedWriter quiet;
    // With no error handler the message goes to standard error as one line.
    quiet.OnError = nullptr;
    quiet.ThrowOnPage = 1;
    TMemoryStream out;
    ::testing::internal::CaptureStderr();
    EXPECT_THROW(quiet.ExportToStream(*report, out, 1), EWriteError);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "disk full\n");
    EXPECT_TRUE(quiet.Cancelled());
    EXPECT_EQ(std::count(quiet.Calls.begin(), quiet.Calls.end(), "EndDoc"), 1);

    // An error handler that raises: cancelled all the same, and its exception goes on.
    TLoggedWriter raising;
    raising.ThrowOnPage = 2;
    // An exception from the handler replaces the write error, yet the export is still cancelled,
    // ended and its files removed.
    raising.OnError = [](TQelExportFilter &, const AnsiString &m) {
        throw std::runtime_error("handler: " + m);
    };
    try {
        raising.ExportToFile(*report, dir / "raising.htm", 1);
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error &e) {
        EXPECT_STREQ(e.what(), "handler: disk full");
    }
    EXPECT_TRUE(raising.Cancelled());
    EXPECT_EQ(std::count(raising.Calls.begin(), raising.Calls.end(), "EndDoc"), 1);
    EXPECT_EQ(dir.FileCount(), 0);
}

// Each case fails before any output: one error from the string table, the export marked cancelled,
// BeginDoc never called and no file left in the folder.
TEST(ExportDriver, ExportsThatWouldWriteNothingAreRefused)
{
    TScratchFolder dir;
    auto report = NumberedReport(20);
    struct TCase {
        const char *Name;
        std::function<void(TLoggedWriter &, TStream &)> Run;
        int Error;
    };
    // Three hundred bytes of 'x', which are no recording at all.
    TMemoryStream notAReport(std::vector<uint8_t>(300, 'x'));
    auto truncated = NumberedReport(3);
    // Cutting twenty bytes off the end of a valid three-page recording leaves a damaged one.
    truncated->SetSize(truncated->Size() - 20);
    const TCase cases[] = {
        {"range beyond the report",
         [&](TLoggedWriter &w, TStream &) {
             // The single expected error shows SetPages accepts "30-40" and "12-5"; they fail only
             // when the export finds no report page inside them.
             w.SetPages("30-40");
             w.ExportToFile(*report, dir / "a.htm", 1);
         },
         sZqNoPagesInRange},
        {"range whose start is above its end",
         [&](TLoggedWriter &w, TStream &) {
             w.SetPages("12-5");
             w.ExportToFile(*report, dir / "a.htm", 1);
         },
         sZqNoPagesInRange},
        {"current page out of the report",
         [&](TLoggedWriter &w, TStream &) {
             w.SetPages("c");
             // Current page 0 lies outside pages 1 to 20.
             w.ExportToFile(*report, dir / "a.htm", 0);
         },
         sZqNoPagesInRange},
        {"not a report file",
         [&](TLoggedWriter &w, TStream &) { w.ExportToFile(notAReport, dir / "a.htm", 1); },
         sZqNoPagesInReport},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TLoggedWriter w;
        TMemoryStream unused;
        c.Run(w, unused);
        EXPECT_EQ(w.Errors, std::vector<std::string>{LoadStr(c.Error)});
        // Guards the comparison above: with an empty string-table text it would match an empty
        // message.
        EXPECT_FALSE(LoadStr(c.Error).empty());
        EXPECT_TRUE(w.Cancelled());
        EXPECT_EQ(std::count(w.Calls.begin(), w.Calls.end(), "BeginDoc"), 0);
        EXPECT_EQ(dir.FileCount(), 0);
    }
    // A damaged report file is reported with the reader's message, leaves no output, and the
    // reader's error reaches the caller.
    TLoggedWriter w;
    // The reader's own exception reaches the caller, and its message is the single reported error.
    EXPECT_THROW(w.ExportToFile(*truncated, dir / "a.htm", 1), std::exception);
    ASSERT_EQ(w.Errors.size(), 1u);
    EXPECT_TRUE(w.Cancelled());
    EXPECT_EQ(dir.FileCount(), 0);
}

// A folder that does not exist makes the output impossible to create; the error is reported and
// the export stops before BeginDoc.
TEST(ExportDriver, OutputThatCannotBeCreated)
{
    auto report = NumberedReport(2);
    TLoggedWriter w;
    w.ExportToFile(*report, "/nonexistent-folder/qel/out.htm", 1);
    // The text's heading, then the file and the system's reason (not a guess at the cause).
    const AnsiString heading = LoadStr(sZqCannotCreateFile).substr(0, LoadStr(sZqCannotCreateFile).find('\n'));
    EXPECT_EQ(w.Errors, std::vector<std::string>{
                            heading + "\n\nCannot create file \"/nonexistent-folder/qel/out.htm\". " +
                            std::strerror(ENOENT)});
    EXPECT_TRUE(w.Cancelled());
    EXPECT_EQ(std::count(w.Calls.begin(), w.Calls.end(), "BeginDoc"), 0);
}

// A name ending in the extension of any pattern, compared with letter case, keeps it; otherwise
// the first pattern's extension is added. An empty pattern after ';' is skipped, only the last
// extension counts ("x.tar.gz"), and a trailing dot stays ("x..txt").
TEST(ExportDriver, OutputExtensions)
{
    TScratchFolder dir;
    struct TCase {
        const char *Given;
        const char *Patterns;
        const char *Output;
    };
    const TCase cases[] = {
        {"x", "*.htm;*.html", "x.htm"},
        {"x.html", "*.htm;*.html", "x.html"},
        {"x.htm", "*.htm;*.html", "x.htm"},
        {"x.HTML", "*.htm;*.html", "x.HTML.htm"}, // letter case counts
        {"x.txt", "*.pdf", "x.txt.pdf"},
        {"report", "*.pdf;", "report.pdf"},
        {"x.tar.gz", "*.gz", "x.tar.gz"},
        {"x.", "*.txt", "x..txt"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Given);
        TLoggedWriter w;
        w.FileExtension = c.Patterns;
        TZqDocumentInfo info;
        // The output name is fixed at the start, before BeginDoc; the file exists once EndDoc
        // returns.
        ASSERT_TRUE(w.StartManualExport(dir / c.Given, info, 1));
        EXPECT_EQ(w.OutputFileName, dir / c.Output);
        w.BeginDoc();
        w.EndDoc();
        EXPECT_TRUE(FileExists(dir / c.Output));
        // Removing it lets the later "x.htm" case show that it creates the file itself.
        DeleteFile(dir / c.Output);
    }
    // The name event may move the output.
    TLoggedWriter w;
    // The handler gets the proposed name by reference, with page 1; the name it leaves is the one
    // generated.
    w.OnMakeReportFileName = [&](TQelExportFilter &, AnsiString &name, int page) {
        EXPECT_EQ(page, 1);
        name = dir / "renamed.htm";
    };
    TZqDocumentInfo info;
    ASSERT_TRUE(w.StartManualExport(dir / "x", info, 1));
    EXPECT_EQ(w.GeneratedFiles(), std::vector<AnsiString>{dir / "renamed.htm"});
    w.CancelDoc();
}

// A setup dialog answered with Cancel stops the export before any writer call or file.
TEST(ExportDriver, SetupDialogCancelWritesNothing)
{
    TScratchFolder dir;
    auto report = NumberedReport(2);
    int dialogs = 0;
    // The hook is global; it is cleared right after the export so later tests get the default OK
    // answer.
    SetSetupDialogHook([&](TZqQelExportFilter &) {
        ++dialogs;
        return mrCancel;
    });
    TLoggedWriter w;
    w.ShowSetupDialog = true;
    w.ExportToFile(*report, dir / "out.htm", 1);
    SetSetupDialogHook({});
    EXPECT_EQ(dialogs, 1);
    EXPECT_TRUE(w.Cancelled());
    EXPECT_TRUE(w.GeneratedFiles().empty());
    EXPECT_TRUE(w.Calls.empty());
    EXPECT_EQ(dir.FileCount(), 0);
}

// OnEMail runs again while the handler sets again to true: seen.size() < 3 holds after the first
// and second calls and fails after the third, so there are exactly three mails.
TEST(ExportDriver, EMailLoopRunsUntilTheHandlerStops)
{
    TScratchFolder dir;
    auto report = NumberedReport(1);
    TLoggedWriter w;
    w.EMailAfterGenerate = true;
    std::vector<const TZqEMailInfo *> seen;
    w.OnEMail = [&](TQelExportFilter &, TZqEMailInfo &info, bool &again) {
        seen.push_back(&info);
        again = seen.size() < 3;
        EXPECT_TRUE(FileExists(info.Attachments.at(0))); // complete before the mail
    };
    w.ExportToFile(*report, dir / "mail.htm", 1);
    ASSERT_EQ(seen.size(), 3u);
    // Each pass gets the same info object.
    EXPECT_EQ(seen[0], seen[2]);
    // The attachments are exactly the generated files.
    EXPECT_EQ(w.EMailInfo()->Attachments, w.GeneratedFiles());
}

// Orientation 2 swaps width and height; paper 9 gives 210 by 297 mm and paper 256 takes the
// setup's width and length, 5 and 7. Sizes are pixels at 96 per inch, e.g. 210 / 25.4 × 96 ≈
// 793.7.
TEST(ExportDriver, DocumentInfoDescribesThePage)
{
    struct TCase {
        int Orientation, Paper;
        double Width, Height; // inches
    };
    const TCase cases[] = {
        {1, 9, 210 / 25.4, 297 / 25.4},
        {2, 9, 297 / 25.4, 210 / 25.4},
        {1, 256, 5, 7},
        {2, 256, 7, 5},
    };
    for (const TCase &c : cases) {
        auto report = MakeReport(
            1, [](TQelQelFile &doc, int) { doc.WriteTextOut(0, 0, "x"); },
            [&](TQelQelFile &doc) {
                doc.PrinterSetup().SetOrientation(c.Orientation);
                doc.PrinterSetup().SetPaperSize(c.Paper);
                doc.PrinterSetup().SetPaperWidth(5);
                doc.PrinterSetup().SetPaperLength(7);
            });
        TLoggedWriter w;
        TZqDocumentInfo seen;
        // DocumentInfo is copied while the export runs; once the export ends the pointer is null.
        w.OnBeginDoc = [&](TQelExportFilter &) { seen = *w.DocumentInfo(); };
        TMemoryStream out;
        w.ExportToStream(*report, out, 1);
        EXPECT_EQ(seen.Orientation, c.Orientation);
        EXPECT_NEAR(seen.PageWidth, c.Width * 96, 1e-6);
        EXPECT_NEAR(seen.PageHeight, c.Height * 96, 1e-6);
        EXPECT_EQ(seen.PixelsPerInchX, 96);
        EXPECT_EQ(seen.Description, "Export test report");
        EXPECT_EQ(w.DocumentInfo(), nullptr);
    }
}

TEST(ExportDriver, HeadlessServices)
{
    // Without a handler an error is written to standard error and nothing waits.
    TFakeWriter w;
    ::testing::internal::CaptureStderr();
    w.DoError("something failed");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "something failed\n");
    // Opening files is off unless a program with a user turns it on.
    EXPECT_FALSE(ShellOpenAllowed());
    EXPECT_FALSE(ShellOpenFile("/tmp/anything.txt"));
    // Without a dialog hook the option dialog answers OK.
    EXPECT_EQ(w.ExecuteSetupDialog(), mrOk);
}

// Start records (0, total) and each Update its pair. With pages 2 and 4 of five the total is 2 and
// the window sees (0,2), (1,2), (2,2): one update per exported page, counting from 1.
TEST(ExportDriver, ProgressWindowFollowsThePages)
{
    struct TRecorder : TZqProgressWindow {
        // Points to the test's vector; the factory sets it for each window it makes.
        std::vector<std::pair<int, int>> *Steps;
        void Start(TZqQelExportFilter &, int total) override { Steps->push_back({0, total}); }
        void Update(int current, int total) override { Steps->push_back({current, total}); }
    };
    std::vector<std::pair<int, int>> steps;
    // A global factory, cleared after the export like the dialog hook.
    SetProgressWindowFactory([&] {
        auto window = std::make_unique<TRecorder>();
        window->Steps = &steps;
        return window;
    });
    auto report = NumberedReport(5);
    TLoggedWriter w;
    w.ShowProgress = true;
    w.SetPages("2,4");
    TMemoryStream out;
    w.ExportToStream(*report, out, 1);
    SetProgressWindowFactory({});
    EXPECT_EQ(steps, (std::vector<std::pair<int, int>>{{0, 2}, {1, 2}, {2, 2}}));
}

// A reader run with the scratch folder as its home leaves folders of its own there (LibreOffice
// its profile): the folder goes with all of it, not left in the temporary folder by every run.
TEST(ScratchFolder, GoesWithTheFoldersAReaderLeftInIt)
{
    std::string path;
    {
        // Leaving the block destroys the folder, and it goes together with its nested folders and
        // files.
        TScratchFolder dir;
        path = dir.Path();
        std::filesystem::create_directories(dir / ".config/libreoffice/4/user");
        std::ofstream(dir / ".config/libreoffice/4/user/registrymodifications.xcu") << "<items/>";
        std::ofstream(dir / "out.rtf") << "{\\rtf1}";
    }
    EXPECT_FALSE(std::filesystem::exists(path));
}

} // namespace
} // namespace qel
