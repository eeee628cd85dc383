// End to end: QelHost registers the QelViewer library into a scratch registry store, then opens
// pages and report URLs (file:// and a loopback lighttpd) with the control, headless, and
// prints what happened: events, Load's result, scripted calls and every message box.
#include "platform/classes/Stream.h"
#include "platform/com/ZStream.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Guid.h"
#include "platform/printing/tests/CupsFixture.h"
#include "viewer/host/ObjectTags.h"
#include "viewer/tests/ViewerFixtures.h"
#include "web/e2e/WebServer.h"

#include <gtest/gtest.h>

#include <cups/cups.h>

#include <QImage>

#include <set>

#include <chrono>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <fstream>

using namespace qel;
using qel::testing::RunProgram;

namespace
{

const std::string Host = std::string(QEL_BINARY_DIR) + "/viewer/host/QelHost";
const std::string Library = std::string(QEL_BINARY_DIR) + "/viewer/control/libQelViewer.so";

class HostTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/qelhostXXXXXX";
        Dir = std::string(::mkdtemp(tmpl)) + "/";
        Cache = Dir + "cache/";
        ::setenv("QEL_REGISTRY", (Dir + "registry.reg").c_str(), 1);
        ::setenv("QEL_CACHE_DIR", Cache.c_str(), 1);
        ::setenv("CUPS_SERVER", (Dir + "no-print-system").c_str(), 1); // no printer
        ASSERT_EQ(Run({"--register", Library}), "register 0x00000000\n");
    }
    void TearDown() override
    {
        ::unsetenv("QEL_REGISTRY");
        ::unsetenv("QEL_CACHE_DIR");
        ::unsetenv("CUPS_SERVER");
        std::system(("rm -rf " + Dir).c_str());
    }
    std::string Run(std::vector<AnsiString> args)
    {
        args.insert(args.begin(), Host);
        int status = -1;
        std::string out = RunProgram(args, &status);
        EXPECT_EQ(status, 0) << out;
        return out;
    }
    // Opens target with the scripted dialogs, reading Src and doing the extra calls.
    std::string Open(const std::string &target, std::vector<AnsiString> extra = {})
    {
        std::vector<AnsiString> args = {"--scripted", "--quit", "--call", "Src"};
        args.insert(args.end(), extra.begin(), extra.end());
        args.push_back(target);
        return Run(args);
    }
    // pages 0: the three-page showcase report (Chinese text, bar codes, pictures).
    std::string WriteReport(const std::string &path, int pages, bool compressed)
    {
        auto doc = pages > 0 ? test::MakeLetterDocument(pages) : test::MakeShowcaseDocument();
        TMemoryStream report;
        doc->SaveToStream(report);
        report.Seek(0, soBeginning);
        TFileStream out(path, fmCreate);
        if (compressed)
            DeflateStream(report, out);
        else
            out.CopyFrom(report, report.Size());
        return path;
    }
    std::string Page(const std::string &name, const std::string &src)
    {
        std::ofstream(Dir + name)
            << "<html><body><h1>Report</h1>\n"
               "<OBJECT ID=\"QelViewerX1\" WIDTH=\"800\" HEIGHT=\"600\"\n"
               " CLASSID=\"CLSID:20456721-26BE-11D5-97A8-0050BADA21BA\">\n"
            << (src.empty() ? "" : " <PARAM NAME=\"SRC\" VALUE=\"" + src + "\">\n")
            << "</OBJECT></body></html>\n";
        return Dir + name;
    }
    int CacheFolders() const
    {
        int n = 0;
        if (DIR *d = ::opendir(Cache.c_str())) {
            while (dirent *e = ::readdir(d))
                n += std::string(e->d_name).rfind("dl", 0) == 0;
            ::closedir(d);
        }
        return n;
    }
    static bool Has(const std::string &out, const std::string &line)
    {
        return out.find(line) != std::string::npos;
    }
    std::string Dir, Cache;
};

// A run of the host that closes its window: what it printed, how it ended, and whether it ended
// within the bound after saying "close window".
struct TClosingRun {
    std::string Out;
    int Status = -1;              // exit status; -1 when it ended otherwise, or was killed
    bool Closed = false;          // it said "close window"
    bool EndedAfterClose = false; // and ended within the bound after that
};

// Runs the host with args (no shell) until it ends, bounded: a host still running `whole` after
// its start, or `afterClose` after it said "close window", is killed.
TClosingRun RunClosingHost(const std::vector<AnsiString> &args, std::chrono::seconds whole,
                           std::chrono::seconds afterClose)
{
    using Clock = std::chrono::steady_clock;
    TClosingRun run;
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0)
        return run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    std::vector<char *> argv;
    for (const AnsiString &a : args)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int spawned = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    // Readable once the host has ended.
    const int ended = spawned == 0 ? int(::syscall(SYS_pidfd_open, pid, 0)) : -1;
    if (ended < 0) {
        if (spawned == 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        ::close(out[0]);
        return run;
    }
    Clock::time_point deadline = Clock::now() + whole;
    bool reading = true, gone = false;
    while (!gone) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            break;
        pollfd fds[2] = {{ended, POLLIN, 0}, {reading ? out[0] : -1, POLLIN, 0}};
        if (::poll(fds, 2, int(left.count())) < 0 && errno != EINTR)
            break;
        if (fds[1].revents != 0) {
            char buffer[4096];
            const ssize_t n = ::read(out[0], buffer, sizeof buffer);
            if (n > 0)
                run.Out.append(buffer, size_t(n));
            else if (n == 0 || errno != EINTR)
                reading = false;
            if (!run.Closed && run.Out.find("close window\n") != std::string::npos) {
                run.Closed = true;
                deadline = std::min(deadline, Clock::now() + afterClose);
            }
        }
        gone = (fds[0].revents & POLLIN) != 0;
    }
    if (!gone)
        ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (gone && WIFEXITED(status))
        run.Status = WEXITSTATUS(status);
    run.EndedAfterClose = gone && run.Closed;
    // What it printed before it ended, without waiting on anything it left holding the pipe.
    ::fcntl(out[0], F_SETFL, O_NONBLOCK);
    char buffer[4096];
    for (ssize_t n; reading && (n = ::read(out[0], buffer, sizeof buffer)) > 0;)
        run.Out.append(buffer, size_t(n));
    ::close(ended);
    ::close(out[0]);
    return run;
}

// With the private print system of the tests as the machine's.
class HostPrintTest : public HostTest
{
protected:
    void SetUp() override
    {
        std::string whyNot;
        qel::testing::TPrivateCups *cups = qel::testing::SharedCups(&whyNot);
        if (!cups)
            GTEST_SKIP() << whyNot;
        HostTest::SetUp();
        ::setenv("CUPS_SERVER", cups->Socket().c_str(), 1);
        cupsSetServer(cups->Socket().c_str());
        Output = cups->AddQueue(Queue, qel::testing::TCupsQueueKind::PassThrough, true);
        DeleteFile(Output);
    }
    // The jobs the queue was ever given.
    int QueueJobs() const
    {
        cups_job_t *jobs = nullptr;
        const int n = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, Queue, 0, CUPS_WHICHJOBS_ALL);
        cupsFreeJobs(n, jobs);
        return n;
    }
    const char *Queue = "QelHostPrint";
    std::string Output;
};

} // namespace

TEST_F(HostTest, PagesAndFullPageUrlsShowPlainAndCompressedReports)
{
    WriteReport(Dir + "a.qez", 2, true);
    WriteReport(Dir + "B.QEZ", 3, true);
    WriteReport(Dir + "c.qel", 1, false);
    // Reports of the local machine: the page is trusted.
    std::string out = Open(Page("page.html", "a.qez"), {"--trusted"});
    EXPECT_TRUE(Has(out, "load 0x00000000\n")) << out;
    EXPECT_TRUE(Has(out, "call Src 0x00000000 " + Cache)) << out;
    EXPECT_TRUE(Has(out, "/a.qez\n")) << out;
    EXPECT_TRUE(Has(out, "event 1\n")) << out; // OnActivate reached the page's sink
    EXPECT_FALSE(Has(out, "message|")) << out;
    EXPECT_TRUE(Has(out, "unload S_OK\n")) << out;

    // Full page: the registry maps the extension (in any case) to the control.
    out = Open("file://" + Dir + "B.QEZ", {"--trusted"});
    EXPECT_TRUE(Has(out, "load 0x00000000\n")) << out;
    EXPECT_TRUE(Has(out, "/B.QEZ\n")) << out;
    EXPECT_FALSE(Has(out, "message|")) << out;
    out = Open("file://" + Dir + "c.qel", {"--trusted"});
    EXPECT_TRUE(Has(out, "/c.qel\n")) << out;
    // The control let go of its downloads when it went.
    EXPECT_EQ(CacheFolders(), 0);

    // Unregistered, nothing shows a report file any more.
    ASSERT_EQ(Run({"--unregister", Library}), "unregister 0x00000000\n");
    int status = 0;
    RunProgram({Host, "--scripted", "--quit", "file://" + Dir + "c.qel"}, &status);
    EXPECT_EQ(status, 1);
}

// An untrusted page may not make the control read files of the machine; a page that may gets
// regular files only, so a pipe or a device cannot hold the browser. Old download folders go
// when the control starts.
TEST_F(HostTest, LocalSourcesOfUntrustedPagesAreRefusedAndOthersCannotHang)
{
    WriteReport(Dir + "private.qel", 1, false);
    ForceDirectories(Cache + "dlOLD123");
    std::ofstream(Cache + "dlOLD123/left.qel") << "x";
    struct timespec old[2] = {{::time(nullptr) - 2 * 86400, 0}, {::time(nullptr) - 2 * 86400, 0}};
    ::utimensat(AT_FDCWD, (Cache + "dlOLD123").c_str(), old, 0);
    std::string out = Open(Page("private.html", "private.qel"));
    EXPECT_TRUE(Has(out, "safety 0x00000000\n")) << out;
    EXPECT_TRUE(Has(out, "message|Error|16|Download file error on file://" + Dir + "private.qel!\n")) << out;
    EXPECT_TRUE(Has(out, "call Src 0x00000000\n")) << out;
    EXPECT_FALSE(DirectoryExists(Cache + "dlOLD123"));

    ASSERT_EQ(::mkfifo((Dir + "pipe.qel").c_str(), 0600), 0);
    for (const std::string &src : std::vector<std::string>{Dir + "pipe.qel", "/dev/stdin"}) {
        // A bound, not a wait: the host must end by itself long before it.
        int status = -1;
        out = RunProgram({"timeout", "-k", "10", "300", Host, "--scripted", "--trusted", "--quit",
                          Page("pipe.html", "file://" + src)},
                         &status);
        EXPECT_EQ(status, 0) << out;
        EXPECT_TRUE(Has(out, "message|Error|16|Download file error on file://" + src + "!\n")) << out;
    }
    EXPECT_EQ(CacheFolders(), 0);
}

TEST_F(HostTest, FailuresShowTheMessageBoxesOfTheControl)
{
    std::string out = Open(Page("nosrc.html", ""), {"--trusted"});
    EXPECT_TRUE(Has(out, "load 0x80070057\n")) << out; // the bag's code, no box
    EXPECT_TRUE(Has(out, "call Src 0x00000000\n")) << out;
    EXPECT_FALSE(Has(out, "message|")) << out;

    out = Open(Page("missing.html", "missing.qel"), {"--trusted"});
    EXPECT_TRUE(Has(out, "message|Error|16|Download file error on file://" + Dir + "missing.qel!\n"))
        << out;
    EXPECT_TRUE(Has(out, "call Src 0x00000000\n")) << out;

    std::ofstream(Dir + "other.qel") << "QEL? not a report file";
    out = Open(Page("other.html", "other.qel"), {"--trusted"});
    // The boxes name the report as the page gave it, not the download's copy.
    EXPECT_TRUE(Has(out, "message|錯誤|16|Load file error on file://" + Dir +
                             "other.qel.\\r\\nError Message:The file is not a report file.\n"))
        << out;
    EXPECT_TRUE(Has(out, "/other.qel\n")) << out;

    WriteReport(Dir + "cut.qez", 3, true);
    std::string cut = Dir + "cut.qez";
    ::truncate(cut.c_str(), FileSize(cut) - 6);
    out = Open(Page("cut.html", "cut.qez"), {"--trusted"});
    EXPECT_TRUE(Has(out, "message|Error|16|Extract file error on file://" + Dir +
                             "cut.qez.\\r\\nError message:zlib: "))
        << out;
}

TEST_F(HostTest, PageScriptsCallTheControl)
{
    WriteReport(Dir + "a.qel", 2, false);
    std::string local = WriteReport(Dir + "local.qel", 1, false);
    // An untrusted page may not make the control read other files of the machine.
    std::string out = Open(Page("page.html", "a.qel"), {"--call", "LoadFile=" + local, "--call", "Print"});
    EXPECT_TRUE(Has(out, "call LoadFile 0x80070005\n")) << out;
    EXPECT_TRUE(Has(out, "call Print 0x00000000\n")) << out; // no printer: nothing to do
    EXPECT_FALSE(Has(out, "modal")) << out;
    out = Open(Page("page.html", "a.qel"), {"--trusted", "--call", "LoadFile=" + local, "--call", "Src"});
    EXPECT_FALSE(Has(out, "safety")) << out;
    EXPECT_TRUE(Has(out, "call LoadFile 0x00000000\n")) << out;
    EXPECT_TRUE(Has(out, "call Src 0x00000000 " + local + "\n")) << out;
    out = Open(Page("page.html", "a.qel"), {"--call", "NoSuchMember"});
    EXPECT_TRUE(Has(out, "call NoSuchMember 0x80020006\n")) << out;
}

// The window is resized after the report shows: the control follows it, so its page bar stands
// at the window's right edge (a control left at its first size leaves a plain strip there).
TEST_F(HostTest, TheControlFollowsItsWindowsSize)
{
    WriteReport(Dir + "a.qel", 12, false);
    const std::string shot = Dir + "resized.png";
    std::string out = Open(Page("page.html", "a.qel"), {"--trusted", "--resize", "1000x700", "--screenshot", shot});
    ASSERT_TRUE(Has(out, "screenshot saved\n")) << out;
    QImage image(QString::fromStdString(shot));
    ASSERT_EQ(image.size(), QSize(1000, 700));
    std::set<QRgb> colours;
    for (int y = 40; y < 690; ++y)
        colours.insert(image.pixel(991, y));
    EXPECT_GT(colours.size(), 1u); // the page bar's arrows and thumb
}

TEST_F(HostTest, LoopbackServerDeliversReportsThroughThePackagingProgram)
{
    qel::testing::TWebServer server;
    ASSERT_TRUE(server.Running());
    std::string name = GuidToHex32(NewGuid()) + ".qel";
    WriteReport(server.WebFolder() + "QelMeta/" + name, 0, false);
    WriteReport(server.WebFolder() + "QelMeta/packed.qez", 2, true);

    std::string pack = server.Url("/QelPack.dll?qel=" + name);
    std::string shot = std::string(QEL_BINARY_DIR) + "/demo/qelviewer_host.png";
    ForceDirectories(std::string(QEL_BINARY_DIR) + "/demo");
    std::string out = Open(Page("page.html", pack), {"--screenshot", shot});
    EXPECT_TRUE(Has(out, "load 0x00000000\n")) << out;
    // The attachment's name; an untrusted page learns no local path.
    EXPECT_TRUE(Has(out, "call Src 0x00000000 " + name + "\n")) << out;
    EXPECT_TRUE(Has(out, "screenshot saved\n")) << out;
    EXPECT_FALSE(Has(out, "message|")) << out;
    EXPECT_GT(FileSize(shot), 10000);

    // Full page: the server's content type maps the URL to the control.
    out = Open(pack);
    EXPECT_TRUE(Has(out, "call Src 0x00000000 " + name + "\n")) << out;
    out = Open(server.Url("/QelMeta/packed.qez"));
    EXPECT_TRUE(Has(out, "call Src 0x00000000 packed.qez\n")) << out;
    EXPECT_FALSE(Has(out, "message|")) << out;

    out = Open(Page("gone.html", server.Url("/QelMeta/gone.qez")));
    EXPECT_TRUE(Has(out, "message|Error|16|Download file error on " + server.Url("/QelMeta/gone.qez") + "!\n"))
        << out;
}

TEST_F(HostTest, ShowsAReportTheServiceHasJustGenerated)
{
    qel::testing::TWebServer server;
    ASSERT_TRUE(server.Running());
    qel::testing::THttpAnswer run = server.Post("/qelweb/run", "rptType=qel");
    ASSERT_EQ(run.Status, 302) << run.Body;
    std::string location = run.Header("location");
    size_t at = location.find("QelPack.dll?qel=");
    ASSERT_NE(at, std::string::npos) << location;
    std::string name = location.substr(at + 16);
    ASSERT_TRUE(FileExists(server.WebFolder() + "QelMeta/" + name));

    // The page embeds the control with SRC naming the packaging program's download.
    std::string src = ResolveUrl(server.Url("/qelweb/run"), location);
    std::string shot = std::string(QEL_BINARY_DIR) + "/demo/qelviewer_host_run.png";
    ForceDirectories(std::string(QEL_BINARY_DIR) + "/demo");
    std::string out = Open(Page("generated.html", src), {"--screenshot", shot});
    EXPECT_TRUE(Has(out, "load 0x00000000\n")) << out;
    EXPECT_TRUE(Has(out, "call Src 0x00000000 " + name + "\n")) << out;
    EXPECT_FALSE(Has(out, "message|")) << out;
    EXPECT_TRUE(Has(out, "screenshot saved\n")) << out;
    EXPECT_GT(FileSize(shot), 10000);
}

TEST_F(HostTest, HelpPrintsTheUsage)
{
    const std::string out = Run({"--help"});
    EXPECT_EQ(out.rfind("usage: QelHost", 0), 0u) << out;
    EXPECT_TRUE(Has(out, "--scripted")) << out;
}

// The user closes the window while the status window counts the pages of a print: the control
// closes, the print run is cancelled without a question (no job reaches the queue), the host
// ends by itself within a few seconds and the control's download folder goes. Both with the
// scripted dialogs and with the interactive ones a person meets, where the status window would
// ask in a question box whether to cancel, which nobody here answers.
TEST_F(HostPrintTest, ClosingTheWindowDuringAPrintCancelsItAndEndsTheHost)
{
    WriteReport(Dir + "long.qel", 60, false);
    const std::string page = Page("print.html", "long.qel");
    for (const bool scripted : {true, false}) {
        SCOPED_TRACE(scripted ? "scripted" : "interactive");
        std::vector<AnsiString> args = {Host};
        if (scripted)
            args.push_back("--scripted");
        args.insert(args.end(), {"--trusted", "--press-default", "--close-while-printing", "--call",
                                 "Print", page});
        // Bounds, not waits: the host closes its window long before the first, and ends soon
        // after it closed the window.
        const TClosingRun run =
            RunClosingHost(args, std::chrono::seconds(120), std::chrono::seconds(10));
        const std::string &out = run.Out;
        ASSERT_TRUE(run.Closed) << out;
        EXPECT_TRUE(run.EndedAfterClose) << "still running 10 s after closing its window\n" << out;
        EXPECT_EQ(run.Status, 0) << out;
        EXPECT_TRUE(Has(out, "unload S_OK\n")) << out;
        // No message box: the scripted dialogs print each one asked for, the host each one the
        // interactive dialogs show.
        EXPECT_FALSE(Has(out, scripted ? "message|" : "shown message|")) << out;
        EXPECT_EQ(QueueJobs(), 0);
        EXPECT_FALSE(FileExists(Output));
        EXPECT_EQ(CacheFolders(), 0);
    }
}
