// Every request under lighttpd ends within its processor-time bound, whatever its input: here
// with a tiny bound, on inputs that take far longer (a report file of 70,000 runs on one line
// made the spreadsheet writer spin; a table of many thousand records).
#include "export/tests/ReportFixtures.h"
#include "platform/rtl/Files.h"
#include "web/convert/tests/ServiceReports.h"
#include "web/e2e/WebServer.h"
#include "web/util/RequestLimit.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace qel::testing
{

namespace fs = std::filesystem;

namespace
{

const AnsiString TinyBound = "QEL_CPU_LIMIT_SECONDS=0.05";

std::vector<AnsiString> Names(const AnsiString &folder)
{
    std::vector<AnsiString> names;
    for (const auto &e : fs::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

AnsiString ReadBytes(const AnsiString &path)
{
    std::ifstream in(path, std::ios::binary);
    return AnsiString(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The processes running the program at path (by their executable), as the server started them.
std::vector<pid_t> ProcessesOf(const AnsiString &path)
{
    std::vector<pid_t> pids;
    std::error_code ec;
    for (const auto &e : fs::directory_iterator("/proc", ec)) {
        const std::string name = e.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::error_code lec;
        if (fs::read_symlink(e.path() / "exe", lec).string() == path)
            pids.push_back(pid_t(std::stoi(name)));
    }
    return pids;
}

// Waits (polling, at most a minute) until done() holds; answers whether it did.
template <typename F> bool WaitFor(F done)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// Starts curl fetching url (the answer thrown away) and answers its process id, -1 when it
// could not start; the caller kills and reaps it.
pid_t StartClient(const AnsiString &url)
{
    std::vector<AnsiString> argv = {"curl", "-s", "-o", "/dev/null", url};
    std::vector<char *> args;
    for (auto &a : argv)
        args.push_back(a.data());
    args.push_back(nullptr);
    pid_t client = -1;
    return ::posix_spawnp(&client, "curl", nullptr, nullptr, args.data(), environ) == 0 ? client
                                                                                        : -1;
}

} // namespace

TEST(BoundedRequestTest, AConversionPastTheBoundAnswersTheMessagePageAndLeavesNoOutput)
{
    TWebServer server({TinyBound});
    ASSERT_TRUE(server.Running());
    const AnsiString meta = server.WebFolder() + "QelMeta/";
    const AnsiString report = "000000000000000000000000000070E3.qel";
    fs::copy_file(QEL_SOURCE_DIR "/web/convert/tests/seeds/one-row-70000-runs.qel", meta + report);
    // The report is larger than the record stream keeps in memory: every type spills it to a
    // temporary file, which must not outlive the stopped request either.
    for (const char *type :
         {"txt", "excel", "gif", "jpg", "bmp", "emp", "wmp", "pdf", "rtf", "html", "htmlexcel"}) {
        SCOPED_TRACE(type);
        THttpAnswer a =
            server.Request("/QelHtml.exe?qel=" + report + "&type=" + type, {"--max-time", "120"});
        EXPECT_EQ(a.Status, 200);
        EXPECT_EQ(a.Header("content-type"), "text/html; charset=utf-8");
        EXPECT_NE(a.Body.find("Error Occures:The request used more than 0.05 seconds of processor "
                              "time and was stopped."),
                  AnsiString::npos)
            << a.Body;
        EXPECT_EQ(Names(meta), std::vector<AnsiString>{report}); // the report stays, nothing else
        EXPECT_EQ(Names(server.TempFolder()), std::vector<AnsiString>{});
    }
}

TEST(BoundedRequestTest, ARunPastTheBoundAnswersTheErrorPageAndWritesNothing)
{
    // A bound long enough for the run to move its records to a temporary file first.
    TWebServer server({"QEL_CPU_LIMIT_SECONDS=2"});
    ASSERT_TRUE(server.Running());
    // A million records, the sample's 31 over and over (a view: the database stays small):
    // some thirty times what a release build runs within the bound.
    int status = -1;
    RunProgram({"sqlite3", server.WebFolder() + "biolife.db",
                "ALTER TABLE biolife RENAME TO fish;"
                "CREATE VIEW biolife AS WITH RECURSIVE copy(n) AS (SELECT 1 UNION ALL SELECT n + 1 "
                "FROM copy LIMIT 32768) SELECT fish.* FROM copy, fish;"},
               &status);
    ASSERT_EQ(status, 0);
    THttpAnswer a =
        server.Request("/qelweb/run", {"--max-time", "120", "--data-raw", "rptType=pdf"});
    EXPECT_EQ(a.Status, 200);
    EXPECT_EQ(a.Header("location"), "");
    EXPECT_EQ(a.Header("content-type"), "text/html; charset=utf-8");
    EXPECT_EQ(a.Body, "Error occured\rThe request used more than 2 seconds of processor time "
                      "and was stopped.");
    EXPECT_TRUE(fs::is_empty(server.WebFolder() + "QelMeta"));
    EXPECT_EQ(Names(server.TempFolder()), std::vector<AnsiString>{});
}

// A conversion stopped from outside halfway (SIGTERM, SIGHUP, SIGINT) leaves nothing but its
// report: no page written so far stays under a name anyone could fetch.
TEST(BoundedRequestTest, AConversionStoppedHalfwayLeavesOnlyItsReport)
{
    TWebServer server;
    ASSERT_TRUE(server.Running());
    const AnsiString meta = server.WebFolder() + "QelMeta/";
    const AnsiString report = "0000000000000000000000000000516E.qel";
    NumberedReport(3000)->SaveToFile(meta + report);
    for (int signal : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(signal);
        const pid_t client = StartClient(server.Url("/QelHtml.exe?qel=" + report + "&type=gif"));
        ASSERT_GT(client, 0);
        // Halfway: pages are being written.
        EXPECT_TRUE(WaitFor([&] { return Names(meta).size() > 3; })) << "no page written";
        const std::vector<pid_t> programs = ProcessesOf(server.WebFolder() + "QelHtml.exe");
        EXPECT_EQ(programs.size(), 1u);
        for (pid_t pid : programs)
            ::kill(pid, signal);
        EXPECT_TRUE(WaitFor([&] {
            return ProcessesOf(server.WebFolder() + "QelHtml.exe").empty();
        })) << "the conversion goes on";
        EXPECT_EQ(Names(meta), std::vector<AnsiString>{report});
        EXPECT_EQ(Names(server.TempFolder()), std::vector<AnsiString>{});
        ::kill(client, SIGKILL);
        ::waitpid(client, nullptr, 0);
    }
}

// Connects to the server (on its loopback address, IPv4 or IPv6) and sends request; answers
// the socket, -1 when it could not. The caller closes it.
int SendRequest(const TWebServer &server, const AnsiString &request)
{
    sockaddr_storage address{};
    socklen_t size;
    if (server.Address().find(':') == AnsiString::npos) {
        auto &v4 = reinterpret_cast<sockaddr_in &>(address);
        v4.sin_family = AF_INET;
        v4.sin_port = htons(uint16_t(server.Port()));
        v4.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        size = sizeof v4;
    } else {
        auto &v6 = reinterpret_cast<sockaddr_in6 &>(address);
        v6.sin6_family = AF_INET6;
        v6.sin6_port = htons(uint16_t(server.Port()));
        v6.sin6_addr = in6addr_loopback;
        size = sizeof v6;
    }
    const int fd = ::socket(address.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0 &&
        (::connect(fd, reinterpret_cast<sockaddr *>(&address), size) != 0 ||
         ::send(fd, request.data(), request.size(), MSG_NOSIGNAL) != ssize_t(request.size()))) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Closes the socket with a reset (SO_LINGER 0), as a client that gives up does.
void Reset(int fd)
{
    linger abortive{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive);
    ::close(fd);
}

// Waits until the server has dealt with every request sent to it so far: it takes connections
// in turn, so once it has answered a request on a new connection (one for a file that isn't
// there) it has read, or failed to read, those before and started their programs.
void WaitForTheServer(const TWebServer &server)
{
    EXPECT_EQ(server.Get("/QelMeta/none").Status, 404);
}

// A conversion whose client has gone stops at its next page and leaves nothing but its report:
// nobody will fetch what it would go on writing. Over IPv4 and IPv6 (lighttpd names its own
// IPv6 address in brackets), for the streamed spreadsheet, which writes no files, and for an
// HTTP/1.0 client (as a proxy in front of the server speaks), which no interim answer reaches:
// one that has sent its last byte, closing its socket or only its sending side, has gone. A
// client that resets its connection right after its request (at once, or 5 ms later) may be
// gone before the program starts: it is gone all the same, over either protocol and family.
TEST(BoundedRequestTest, AConversionWhoseClientHasGoneStops)
{
    enum TClient { cCurlKilled, cClosesAfterPages, cShutsDownAfterPages, cResetsAfterSending };
    // The streamed spreadsheet writes pages far faster than pictures: many more of them, so
    // that it is still at work when its client goes, in a release build too.
    struct TCase {
        const char *Address, *Type;
        int Pages;
        TClient Client;
        const char *Protocol = "HTTP/1.0"; // of the clients but curl
        int ResetAfterMs = 0;
    };
    std::vector<TCase> cases = {{"127.0.0.1", "gif", 3000, cCurlKilled},
                                {"::1", "gif", 3000, cCurlKilled},
                                {"127.0.0.1", "htmlexcel", 60000, cCurlKilled},
                                {"127.0.0.1", "gif", 3000, cClosesAfterPages},
                                {"127.0.0.1", "gif", 3000, cShutsDownAfterPages}};
    for (const char *address : {"127.0.0.1", "::1"})
        for (const char *protocol : {"HTTP/1.0", "HTTP/1.1"})
            for (int ms : {0, 5})
                cases.push_back({address, "gif", 3000, cResetsAfterSending, protocol, ms});
    for (const TCase &c : cases) {
        SCOPED_TRACE(std::string(c.Address) + " " + c.Type + " " + std::to_string(int(c.Client)) +
                     " " + c.Protocol + " " + std::to_string(c.ResetAfterMs) + " ms");
        TWebServer server({}, c.Address);
        ASSERT_TRUE(server.Running());
        const AnsiString meta = server.WebFolder() + "QelMeta/";
        const AnsiString program = server.WebFolder() + "QelHtml.exe";
        const AnsiString report = "0000000000000000000000000000C1E0.qel";
        NumberedReport(c.Pages)->SaveToFile(meta + report);
        const AnsiString path = "/QelHtml.exe?qel=" + report + "&type=" + c.Type;
        pid_t client = -1;
        int fd = -1;
        if (c.Client == cCurlKilled) {
            client = StartClient(server.Url(path));
            ASSERT_GT(client, 0);
        } else {
            fd = SendRequest(server,
                             "GET " + path + " " + c.Protocol + "\r\nHost: localhost\r\n\r\n");
            ASSERT_GE(fd, 0);
        }
        if (c.Client == cResetsAfterSending) {
            if (c.ResetAfterMs > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(c.ResetAfterMs));
            Reset(fd);
            // Its program, if the server got so far, is running now.
            WaitForTheServer(server);
        } else {
            if (std::string(c.Type) == "gif")
                EXPECT_TRUE(WaitFor([&] { return Names(meta).size() > 3; })) << "no page written";
            else
                EXPECT_TRUE(WaitFor([&] { return !ProcessesOf(program).empty(); })) << "no program";
            EXPECT_FALSE(ProcessesOf(program).empty()) << "done too soon";
        }
        if (client > 0) {
            ::kill(client, SIGKILL);
            ::waitpid(client, nullptr, 0);
        } else if (c.Client == cClosesAfterPages) {
            ::close(fd);
        } else if (c.Client == cShutsDownAfterPages) {
            ::shutdown(fd, SHUT_WR);
        }
        // Far fewer pages than the report's were written before the conversion stopped.
        size_t mostFiles = 0;
        EXPECT_TRUE(WaitFor([&] {
            mostFiles = std::max(mostFiles, Names(meta).size());
            return ProcessesOf(program).empty();
        })) << "the conversion goes on";
        EXPECT_LT(mostFiles, size_t(c.Pages / 2));
        EXPECT_EQ(Names(meta), std::vector<AnsiString>{report});
        EXPECT_EQ(Names(server.TempFolder()), std::vector<AnsiString>{});
        if (c.Client == cShutsDownAfterPages)
            ::close(fd);
    }
}

// A report of 30,000 pages of 33 rows of four columns, some 77 MB: the program takes a second or
// more only to read it, in a release build too.
std::unique_ptr<TMemoryStream> LargeReport()
{
    return MakeReport(30000, [](TQelQelFile &doc, int page) {
        if (page == 1)
            doc.SelectFont(MakeFont("Arial", 9));
        for (int row = 0; row < 33; ++row) {
            const int y = 70 + row * 20;
            doc.WriteTextOut(40, y, "Customer " + std::to_string(page * 100 + row));
            doc.WriteTextOut(240, y, "Region " + std::to_string(row % 7));
            doc.WriteTextOut(560, y, std::to_string(row * 37 % 1000) + ".00");
            doc.WriteTextOut(760, y, std::to_string(row * 1234 % 99999) + ".50");
        }
    });
}

// How far process pid has read the file at path (the offset of its descriptor); -1 while it has
// no descriptor of it.
int64_t ReadingAt(pid_t pid, const AnsiString &path)
{
    const std::string process = "/proc/" + std::to_string(pid);
    std::error_code ec;
    for (const auto &e : fs::directory_iterator(process + "/fd", ec)) {
        std::error_code lec;
        if (fs::read_symlink(e.path(), lec).string() != path)
            continue;
        std::ifstream info(process + "/fdinfo/" + e.path().filename().string());
        std::string key;
        int64_t position = -1;
        if (info >> key >> position && key == "pos:")
            return position;
    }
    return -1;
}

// A client that leaves while its report loads stops the conversion there, not once the report
// is loaded: a client that leaves while the program has read no more than half of a report of
// 30,000 pages (some 77 MB) never sees the output's first page begun (only the report and the
// output's reserved name are ever in QelMeta), and nothing is left but the report. For a
// client that resets and for an HTTP/1.0 client that closes.
TEST(BoundedRequestTest, AConversionWhoseClientLeavesWhileTheReportLoadsStops)
{
    TWebServer server;
    ASSERT_TRUE(server.Running());
    const AnsiString meta = server.WebFolder() + "QelMeta/";
    const AnsiString program = server.WebFolder() + "QelHtml.exe";
    const AnsiString report = "0000000000000000000000000000BEEF.qel";
    LargeReport()->SaveToFile(meta + report);
    const int64_t size = int64_t(fs::file_size(meta + report));
    for (bool resets : {true, false}) {
        SCOPED_TRACE(resets ? "resets" : "HTTP/1.0 closes");
        // The program is caught reading when it still is, at most half-way, once the client
        // has gone; a busy machine may let it get further first, and the request is made again.
        bool caught = false;
        for (int attempt = 0; attempt < 5 && !caught; ++attempt) {
            const int fd = SendRequest(server, "GET /QelHtml.exe?qel=" + report + "&type=gif " +
                                                   (resets ? "HTTP/1.1" : "HTTP/1.0") +
                                                   "\r\nHost: localhost\r\n\r\n");
            ASSERT_GE(fd, 0);
            size_t mostFiles = 0;
            auto readingAt = [&] {
                int64_t at = -1;
                for (pid_t pid : ProcessesOf(program))
                    at = std::max(at, ReadingAt(pid, meta + report));
                return at;
            };
            EXPECT_TRUE(WaitFor([&] {
                mostFiles = std::max(mostFiles, Names(meta).size());
                return readingAt() >= 0 || mostFiles > 2;
            })) << "no program";
            if (resets)
                Reset(fd);
            else
                ::close(fd);
            const int64_t at = readingAt();
            caught = at >= 0 && at <= size / 2;
            EXPECT_TRUE(WaitFor([&] {
                mostFiles = std::max(mostFiles, Names(meta).size());
                return ProcessesOf(program).empty();
            })) << "the conversion goes on";
            if (caught) {
                EXPECT_LE(mostFiles, 2u) << "a page was begun";
            }
            EXPECT_EQ(Names(meta), std::vector<AnsiString>{report});
            EXPECT_EQ(Names(server.TempFolder()), std::vector<AnsiString>{});
        }
        EXPECT_TRUE(caught) << "the program was never seen reading the report";
    }
}

// A port of the IPv4 loopback nothing listens on.
int PortNobodyListensOn()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    ::bind(fd, reinterpret_cast<sockaddr *>(&address), size);
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &size);
    ::close(fd);
    return ntohs(address.sin_port);
}

// A connection the program doesn't find is a client gone only where it sees the listening
// socket of the address and port the request names: there the conversion stops and leaves
// nothing but its report; where it sees none (another server, one in another network
// namespace) the conversion runs whole. The program is run directly with the variables such a
// server gives it, naming a connection that doesn't exist.
TEST(BoundedRequestTest, AConnectionNotFoundIsAClientGoneOnlyWhereTheServerIsSeen)
{
    TWebServer server;
    ASSERT_TRUE(server.Running());
    const AnsiString meta = server.WebFolder() + "QelMeta/";
    const AnsiString report = "00000000000000000000000000005EE0.qel";
    constexpr int pages = 20;
    struct TCase {
        const char *What;
        int ServerPort;
        bool Stops;
    };
    for (const TCase &c : {TCase{"the server's port", server.Port(), true},
                           TCase{"a port nobody listens on", PortNobodyListensOn(), false}}) {
        SCOPED_TRACE(c.What);
        NumberedReport(pages)->SaveToFile(meta + report);
        const AnsiString answer = RunProgram(
            {"env", "REQUEST_METHOD=GET", "QUERY_STRING=qel=" + report + "&type=gif",
             "SCRIPT_NAME=/QelHtml.exe", "SERVER_PROTOCOL=HTTP/1.1", "SERVER_ADDR=127.0.0.1",
             "SERVER_PORT=" + std::to_string(c.ServerPort), "REMOTE_ADDR=127.0.0.1",
             "REMOTE_PORT=" + std::to_string(PortNobodyListensOn()),
             "TMPDIR=" + server.TempFolder(), server.WebFolder() + "QelHtml.exe"});
        if (c.Stops) {
            EXPECT_NE(answer.find("The client closed the connection and the request was stopped."),
                      AnsiString::npos)
                << answer;
            EXPECT_EQ(Names(meta), std::vector<AnsiString>{report});
        } else {
            EXPECT_NE(answer.find("Location: /QelMeta/"), AnsiString::npos) << answer;
            const std::vector<AnsiString> written = Names(meta);
            EXPECT_EQ(written.size(), size_t(pages)) << "the report goes, every page is written";
            for (const AnsiString &name : written)
                EXPECT_EQ(fs::path(name).extension(), ".gif") << name;
            for (const AnsiString &name : written)
                fs::remove(meta + name);
        }
        EXPECT_EQ(Names(server.TempFolder()), std::vector<AnsiString>{});
    }
}

// A client that shuts down its sending side once its request is out, while the conversion
// runs, still waits for the answer: over HTTP/1.1 it gets it, after an interim answer that
// found it still there. (An HTTP/1.0 client can be sent nothing before its answer: one that
// shuts down its sending side is taken as gone, above.)
TEST(BoundedRequestTest, AClientThatHalfClosesGetsItsAnswer)
{
    TWebServer server;
    ASSERT_TRUE(server.Running());
    const AnsiString meta = server.WebFolder() + "QelMeta/";
    const AnsiString report = "00000000000000000000000000000A1F.qel";
    // Pages enough for the conversion to be still at work when the interim answer goes out, in a
    // release build too.
    NumberedReport(500)->SaveToFile(meta + report);
    const int fd = SendRequest(server, "GET /QelHtml.exe?qel=" + report +
                                           "&type=gif HTTP/1.1\r\nHost: localhost\r\nConnection: "
                                           "close\r\n\r\n");
    ASSERT_GE(fd, 0);
    EXPECT_TRUE(WaitFor([&] { return Names(meta).size() > 3; })) << "no page written";
    EXPECT_FALSE(ProcessesOf(server.WebFolder() + "QelHtml.exe").empty()) << "done too soon";
    ::shutdown(fd, SHUT_WR);
    AnsiString answer;
    char buffer[4096];
    for (;;) {
        pollfd readable{fd, POLLIN, 0};
        if (::poll(&readable, 1, 120000) != 1)
            break;
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            break;
        answer.append(buffer, size_t(n));
    }
    ::close(fd);
    EXPECT_EQ(answer.substr(0, 25), "HTTP/1.1 102 Processing\r\n") << answer;
    const AnsiString final = answer.substr(std::min(answer.find(" 302 "), answer.size()));
    EXPECT_EQ(final.substr(0, 11), " 302 Found\r") << answer;
    EXPECT_NE(final.find("Location: /QelMeta/"), AnsiString::npos) << answer;
}

// Past the output bound a conversion ends with the message page and leaves no page behind.
TEST(BoundedRequestTest, AConversionPastTheOutputBoundLeavesNoOutput)
{
    TWebServer server({"QEL_OUTPUT_LIMIT_MB=1"});
    ASSERT_TRUE(server.Running());
    const AnsiString meta = server.WebFolder() + "QelMeta/";
    const AnsiString report = "00000000000000000000000000000B01.qel";
    NumberedReport(40)->SaveToFile(meta + report); // 40 pictures of a page each, a megabyte or two
    THttpAnswer a = server.Get("/QelHtml.exe?qel=" + report + "&type=bmp");
    EXPECT_EQ(a.Status, 200);
    EXPECT_NE(a.Body.find("Error Occures:The request wrote more than 1 MB and was stopped."),
              AnsiString::npos)
        << a.Body;
    EXPECT_EQ(Names(meta), std::vector<AnsiString>{report});
}

// Under any memory bound the programs start with, a request converts as under the default
// bound (a picture page the same bytes: every face its text needs was loaded) or fails with the
// bound's message; a missing report is still answered with its message page, though the XML
// library of the page has no room to load.
TEST(BoundedRequestTest, UnderALowMemoryBoundARequestConvertsAsUsualOrFailsWithTheBound)
{
    if (!MemoryBoundIsArmed())
        GTEST_SKIP() << "no memory bound under AddressSanitizer";
    const AnsiString report = "0000000000000000000000000000B0D0.qel";
    auto convert = [&](const TWebServer &server, const char *type) {
        const AnsiString meta = server.WebFolder() + "QelMeta/";
        ServiceReport()->SaveToFile(meta + report);
        THttpAnswer a = server.Get("/QelHtml.exe?qel=" + report + "&type=" + type);
        if (a.Status == 302)
            a.Body = ReadBytes(server.WebFolder() + a.Header("location").substr(1));
        for (const auto &name : Names(meta))
            fs::remove(meta + name);
        return a;
    };
    TWebServer usual;
    ASSERT_TRUE(usual.Running());
    const THttpAnswer usualGif = convert(usual, "gif");
    ASSERT_EQ(usualGif.Status, 302);
    for (int megabytes : {24, 32, 36, 48, 64}) {
        SCOPED_TRACE(megabytes);
        TWebServer server({"QEL_MEMORY_LIMIT_MB=" + std::to_string(megabytes)});
        ASSERT_TRUE(server.Running());
        const THttpAnswer missing = server.Get("/QelHtml.exe?qel=missing.qel");
        EXPECT_EQ(missing.Status, 200);
        EXPECT_NE(missing.Body.find("QEL file: \"missing.qel\" not exists"), AnsiString::npos)
            << missing.Body;
        for (const char *type : {"gif", "rtf", "html", "htmlexcel"}) {
            SCOPED_TRACE(type);
            const THttpAnswer a = convert(server, type);
            const bool converted =
                a.Status == 302 || a.Header("content-type") == "application/vnd.ms-excel";
            if (std::string(type) == "gif" && converted) {
                EXPECT_TRUE(a.Body == usualGif.Body) << "the page is drawn otherwise";
            }
            if (!converted) {
                EXPECT_NE(a.Body.find("Error Occures:" + MemoryLimitMessage(megabytes)),
                          AnsiString::npos)
                    << a.Status << " " << a.Body;
            }
        }
    }
}

// The page of 70,000 runs on one line as a Windows metafile, under memory bounds in 0.2 MB steps
// across the least it converts within, so that each bound runs out at another allocation of its
// recording: a request converts (the page as under the default bound) or answers the bound's
// message, never ends by a signal, and leaves nothing behind when it fails.
TEST(BoundedRequestTest, ACrowdedPageAsAWindowsMetafileConvertsOrFailsWithTheBound)
{
    if (!MemoryBoundIsArmed())
        GTEST_SKIP() << "no memory bound under AddressSanitizer";
    const AnsiString report = "000000000000000000000000000070E4.qel";
    auto convert = [&](const TWebServer &server) {
        const AnsiString meta = server.WebFolder() + "QelMeta/";
        fs::copy_file(QEL_SOURCE_DIR "/web/convert/tests/seeds/one-row-70000-runs.qel",
                      meta + report, fs::copy_options::overwrite_existing);
        THttpAnswer a = server.Get("/QelHtml.exe?qel=" + report + "&type=wmp");
        if (a.Status == 302) {
            const AnsiString output = a.Header("location").substr(1);
            a.Body = ReadBytes(server.WebFolder() + output);
            fs::remove(server.WebFolder() + output);
        }
        return a;
    };
    TWebServer usual;
    ASSERT_TRUE(usual.Running());
    const THttpAnswer usualWmf = convert(usual);
    ASSERT_EQ(usualWmf.Status, 302);
    for (int tenths = 330; tenths <= 350; tenths += 2) {
        const AnsiString megabytes =
            std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
        SCOPED_TRACE(megabytes + " MB");
        TWebServer server({"QEL_MEMORY_LIMIT_MB=" + megabytes});
        ASSERT_TRUE(server.Running());
        const THttpAnswer a = convert(server);
        if (a.Status == 302) {
            EXPECT_TRUE(a.Body == usualWmf.Body) << "the page is drawn otherwise";
        } else {
            EXPECT_EQ(a.Status, 200);
            EXPECT_NE(a.Body.find("Error Occures:" + MemoryLimitMessage(tenths / 10.0)),
                      AnsiString::npos)
                << a.Status << " " << a.Body;
        }
        for (const AnsiString &name : Names(server.WebFolder() + "QelMeta"))
            EXPECT_EQ(name, report); // the report, when the cleaner has left it, and nothing else
        EXPECT_EQ(Names(server.TempFolder()), std::vector<AnsiString>{});
    }
}

// Under a memory bound lower than the programs need to start their work (qelweb's classes,
// registered at start-up; the code page's converter; the unwinder that carries an exception out
// of an initialiser run once; reading a large request), every request still ends normally with
// the bound's message page and leaves no output: no signal, no bare 500 of the server. From
// about 19 MB on conversions reach font matching (fontconfig does not survive a failed
// allocation) and the PDF writer's compressor: in fine steps there, a conversion converts or
// ends with the bound's message, whichever allocation runs out.
TEST(BoundedRequestTest, UnderAMemoryBoundTooLowToStartARequestEndsWithTheBoundsPage)
{
    if (!MemoryBoundIsArmed())
        GTEST_SKIP() << "no memory bound under AddressSanitizer";
    const AnsiString report = "0000000000000000000000000000B0D1.qel";
    // A request body of a megabyte, the most the server takes: read before any handler runs.
    const AnsiString largeForm =
        fs::temp_directory_path().string() + "/qel-large-form-" + std::to_string(::getpid());
    std::ofstream(largeForm, std::ios::binary) << "rptType=pdf&more=" << AnsiString(1000000, 'a');
    for (const char *megabytes : {"16", "17", "18", "18.5", "19", "19.2", "19.4", "19.5", "19.6",
                                  "19.8", "20", "21", "22"}) {
        SCOPED_TRACE(megabytes);
        const double bound = std::stod(megabytes);
        const AnsiString message = MemoryLimitMessage(bound);
        TWebServer server({AnsiString("QEL_MEMORY_LIMIT_MB=") + megabytes});
        ASSERT_TRUE(server.Running());
        const AnsiString meta = server.WebFolder() + "QelMeta/";
        const THttpAnswer run = server.Post("/qelweb/run", "rptType=pdf");
        EXPECT_EQ(run.Status, 200);
        EXPECT_EQ(run.Body, "Error occured\r" + message);
        EXPECT_TRUE(fs::is_empty(meta));
        const THttpAnswer large = server.Request("/qelweb/run", {"--data-binary", "@" + largeForm});
        EXPECT_EQ(large.Status, 200);
        EXPECT_EQ(large.Body, "Error occured\r" + message);
        EXPECT_TRUE(fs::is_empty(meta));
        const THttpAnswer form = server.Get("/qelweb/form");
        EXPECT_EQ(form.Status, 200);
        EXPECT_TRUE(form.Body.find("<form") != AnsiString::npos ||
                    form.Body == "Error occured\r" + message)
            << form.Body;
        for (const char *type : {"txt", "excel", "gif", "jpg", "bmp", "emp", "wmp", "pdf", "rtf",
                                 "html", "htmlexcel"}) {
            SCOPED_TRACE(type);
            ServiceReport()->SaveToFile(meta + report);
            const THttpAnswer a = server.Get("/QelHtml.exe?qel=" + report + "&type=" + type);
            if (a.Status == 302 || a.Header("content-type") == "application/vnd.ms-excel") {
                EXPECT_GT(bound, 18) << "converted under a bound too low to start";
            } else {
                EXPECT_EQ(a.Status, 200);
                EXPECT_EQ(a.Header("content-type"), "text/html; charset=utf-8");
                EXPECT_NE(a.Body.find("Error Occures:" + message), AnsiString::npos) << a.Body;
                EXPECT_EQ(Names(meta), std::vector<AnsiString>{report}); // no output left
            }
            for (const auto &name : Names(meta))
                fs::remove(meta + name);
        }
        EXPECT_EQ(Names(server.TempFolder()), std::vector<AnsiString>{});
        // The server saw no program end by a signal.
        const AnsiString web = server.WebFolder();
        const AnsiString log = ReadBytes(web.substr(0, web.size() - 1) + ".error.log");
        EXPECT_EQ(log.find("signal"), AnsiString::npos) << log;
    }
    fs::remove(largeForm);
}

// A 1.3 KB report whose one bitmap claims 8192 x 8192 pixels, an 11 KB one with ten such
// pictures, and reports of one enhanced or placeable metafile claiming as much: the picture
// readers refuse them before decoding, so no type draws (or stores) a quarter of a gigabyte for
// each.
TEST(BoundedRequestTest, APictureClaimingMorePixelsThanTheBoundIsRefused)
{
    TWebServer server;
    ASSERT_TRUE(server.Running());
    const AnsiString meta = server.WebFolder() + "QelMeta/";
    for (const char *seed : {"rle8-picture-8192x8192.qel", "pdf-ten-rle8-pictures.qel",
                             "emf-8192.qel", "wmf-8192.qel"})
        for (const char *type : {"gif", "jpg", "bmp", "emp", "wmp", "pdf", "rtf", "html"}) {
            SCOPED_TRACE(std::string(seed) + " " + type);
            const AnsiString report = "000000000000000000000000008192AA.qel";
            fs::copy_file(AnsiString(QEL_SOURCE_DIR "/web/convert/tests/seeds/") + seed,
                          meta + report, fs::copy_options::overwrite_existing);
            THttpAnswer a = server.Get("/QelHtml.exe?qel=" + report + "&type=" + type);
            EXPECT_TRUE(a.Status == 302 || a.Body.find("Error Occures:") != AnsiString::npos)
                << a.Status << " " << a.Body;
            for (const auto &e : fs::directory_iterator(meta))
                EXPECT_LT(e.file_size(), 16u << 20) << e.path();
            for (const auto &e : fs::directory_iterator(meta))
                fs::remove(e.path());
        }
}

} // namespace qel::testing
