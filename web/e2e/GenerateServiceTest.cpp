// The generation service under a real lighttpd: form, redirects, the packaging download, and
// what the server refuses to serve.
#include "web/e2e/WebServer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <fstream>
#include <future>
#include <set>

namespace qel::testing
{

namespace
{

// One lighttpd serves every test of the suite, so files a test leaves in QelMeta are seen by later
// tests. That is why the folder checks below compare names before and after, rather than expecting
// an empty folder.
class GenerateServiceTest : public ::testing::Test
{
protected:
    // The server is started once for the whole suite, not once per test, so its start-up cost is
    // paid only once.
    static void SetUpTestSuite() { FServer = new TWebServer(); }
    static void TearDownTestSuite()
    {
        delete FServer;
        FServer = nullptr;
    }
    // A fatal failure in SetUp skips the test body, so no test runs against a server that did not
    // start.
    void SetUp() override { ASSERT_TRUE(FServer->Running()) << "lighttpd did not start"; }
    static TWebServer *FServer;
};

TWebServer *GenerateServiceTest::FServer = nullptr;

} // namespace

TEST_F(GenerateServiceTest, FormAndRedirects)
{
    THttpAnswer form = FServer->Get("/qelweb/form");
    EXPECT_EQ(form.Status, 200);
    // 898 is the exact size of the form page. The same number is checked again in
    // ParallelRequests.
    EXPECT_EQ(form.Body.size(), 898u);
    EXPECT_EQ(form.Header("content-type"), "text/html");

    THttpAnswer def = FServer->Get("/qelweb/anything");
    EXPECT_EQ(def.Status, 302);
    // An unknown path under /qelweb is redirected to an absolute address built by Url. The root
    // redirect checked next is a relative one.
    EXPECT_EQ(def.Header("location"), FServer->Url("/qelweb/form"));

    THttpAnswer root = FServer->Get("/");
    EXPECT_EQ(root.Status, 301);
    EXPECT_EQ(root.Header("location"), "/qelweb/form");

    // The Host value carries a slash and a blank. The check passes only if the redirect's location
    // never takes the host the client sent.
    THttpAnswer hostile = FServer->Request("/qelweb/default", {"-H", "Host: evil.com/x y"});
    EXPECT_EQ(hostile.Header("location").find("evil"), AnsiString::npos);
}

TEST_F(GenerateServiceTest, RunWritesTheSampleReportAndHandsItToThePackager)
{
    // qelweb runs the stored sample definition against biolife.db into QelMeta, then sends the
    // browser to the packaging program with the new file's name.
    THttpAnswer run = FServer->Post("/qelweb/run", "rptType=qel");
    ASSERT_EQ(run.Status, 302) << run.Body;
    const AnsiString location = run.Header("location");
    const size_t at = location.find("qel=");
    ASSERT_NE(at, AnsiString::npos) << location;
    // 4 skips "qel=", so name is everything after it up to the end of the location.
    const AnsiString name = location.substr(at + 4);
    EXPECT_EQ(name.size(), 36u) << name; // 32 hexadecimal digits and ".qel"
    const std::string file = FServer->WebFolder() + "QelMeta/" + name;
    ASSERT_TRUE(std::filesystem::is_regular_file(file)) << file;
    // A generated sample report is expected to be larger than 10000 bytes.
    EXPECT_GT(std::filesystem::file_size(file), 10000u);
    THttpAnswer download = FServer->Get("/QelPack.dll?qel=" + name);
    EXPECT_EQ(download.Status, 200);
    // The packager's body must be exactly as long as the file on disk.
    EXPECT_EQ(download.Body.size(), std::filesystem::file_size(file));
}

TEST_F(GenerateServiceTest, PackagerDownloadsTheReportFileByteForByte)
{
    const AnsiString name = "00112233445566778899AABBCCDDEEFF.qel";
    AnsiString bytes;
    // i*7 taken as a char walks through all 256 byte values, because 7 and 256 share no factor.
    // For example, i=37 gives 259, which is stored as 3. 70000 bytes is more than 65536.
    for (int i = 0; i < 70000; ++i)
        bytes.push_back(char(i * 7));
    // The temporary stream is flushed and closed at the end of this statement, so the file is
    // whole before the request.
    std::ofstream(FServer->WebFolder() + "QelMeta/" + name, std::ios::binary) << bytes;
    THttpAnswer a = FServer->Get("/QelPack.dll?qel=" + name);
    EXPECT_EQ(a.Status, 200);
    EXPECT_EQ(a.Header("content-type"), "application/x-qel");
    EXPECT_EQ(a.Header("content-disposition"), "attachment; filename=\"" + name + "\"");
    EXPECT_EQ(a.Body, bytes);
    // A name that climbs out of QelMeta is refused with 400.
    EXPECT_EQ(FServer->Get("/QelPack.dll?qel=../biolife.db").Status, 400);

    // A report in QelMeta is also served directly, with the same content type as the download.
    THttpAnswer file = FServer->Get("/QelMeta/" + name);
    EXPECT_EQ(file.Status, 200);
    EXPECT_EQ(file.Header("content-type"), "application/x-qel");
}

TEST_F(GenerateServiceTest, OnlyProgramsAndWorkFilesAreServed)
{
    EXPECT_TRUE(std::filesystem::exists(FServer->WebFolder() + "biolife.db"));
    // Both spellings of QelMeta are tried, so a folder listing is refused with or without the
    // slash.
    for (const char *path : {"/biolife.db", "/QelMeta/", "/QelMeta", "/web.conf", "/Rbio.dfm"}) {
        THttpAnswer a = FServer->Get(path);
        EXPECT_TRUE(a.Status == 403 || a.Status == 404) << path << " " << a.Status;
    }
}

TEST_F(GenerateServiceTest, ParallelRequests)
{
    std::vector<std::future<THttpAnswer>> answers;
    for (int i = 0; i < 10; ++i)
        answers.push_back(std::async(std::launch::async, [] { return FServer->Get("/qelweb/form"); }));
    for (auto &a : answers)
        EXPECT_EQ(a.get().Body.size(), 898u);
}

TEST_F(GenerateServiceTest, HeadAndAnOverLongTypeLeaveTheWorkFolderAsItWas)
{
    const std::string meta = FServer->WebFolder() + "QelMeta";
    // The folder's file names as a set, taken before and after the requests and then compared.
    auto names = [&] {
        std::set<std::string> n;
        for (const auto &e : std::filesystem::directory_iterator(meta))
            n.insert(e.path().filename().string());
        return n;
    };
    const std::set<std::string> before = names();
    // A HEAD request to /run must get 200 with no redirect, which shows no report was generated.
    THttpAnswer head = FServer->Request("/qelweb/run", {"--head"});
    EXPECT_EQ(head.Status, 200);
    EXPECT_EQ(head.Header("location"), "");

    // 900 KB of rptType: answered as unknown, not echoed, nothing run.
    const std::string body = FServer->WebFolder() + "../long-type";
    // The body is 921608 bytes in all: 921600 x's plus "rptType=". That is under the 1 MiB bound,
    // so it reaches the program.
    std::ofstream(body) << "rptType=" << std::string(900 * 1024, 'x');
    THttpAnswer longType = FServer->Request("/qelweb/run", {"--data-binary", "@" + body});
    EXPECT_EQ(longType.Status, 200);
    EXPECT_EQ(longType.Header("location"), "");
    EXPECT_EQ(longType.Header("content-type"), "text/html; charset=utf-8");
    EXPECT_LT(longType.Body.size(), 200u);
    EXPECT_NE(longType.Body.find("unknown"), AnsiString::npos) << longType.Body;
    EXPECT_EQ(names(), before);
}

TEST_F(GenerateServiceTest, OtherMethodsAreRefusedAndRunNothing)
{
    const std::string meta = FServer->WebFolder() + "QelMeta";
    const std::string report = meta + "/0000000000000000000000000000AB05.qel";
    std::ofstream(report) << "a report";
    auto names = [&] {
        std::set<std::string> n;
        for (const auto &e : std::filesystem::directory_iterator(meta))
            n.insert(e.path().filename().string());
        return n;
    };
    const std::set<std::string> before = names();
    for (const char *path : {"/qelweb/run", "/QelHtml.exe?qel=0000000000000000000000000000AB05.qel",
                             "/QelPack.dll?qel=0000000000000000000000000000AB05.qel"}) {
        for (const char *method : {"PUT", "DELETE", "OPTIONS", "PATCH", "PROPFIND", "MKCOL"}) {
            SCOPED_TRACE(std::string(method) + " " + path);
            // Each refused method carries a body that would start a run, so an unchanged folder
            // shows nothing was run.
            THttpAnswer a = FServer->Request(path, {"-X", method, "--data-raw", "rptType=pdf"});
            EXPECT_EQ(a.Status, 405);
            EXPECT_EQ(a.Header("allow"), "GET, HEAD, POST");
            EXPECT_EQ(names(), before); // nothing run, converted, sent or deleted
        }
    }
    // The file is removed because the suite's server is shared with the other tests.
    std::filesystem::remove(report);
}

// The server refuses a body larger than the programs take (1 MiB) from its length alone,
// before reading or storing any of it.
TEST_F(GenerateServiceTest, AnOverLargeBodyIsRefusedBeforeItIsSent)
{
    // A raw socket is used so that only the head is sent and the body is never sent.
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    timeval wait{30, 0}; // bounded: without the server's bound it waits for the body
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(uint16_t(FServer->Port()));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr), 0);
    const std::string head = "POST /qelweb/run HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                             "Content-Type: application/x-www-form-urlencoded\r\n"
                             "Content-Length: 2147483648\r\n\r\nrptType=pdf&x=";
    // With MSG_NOSIGNAL, a connection the server has already closed makes send return an error
    // instead of raising SIGPIPE in the test.
    ASSERT_EQ(::send(fd, head.data(), head.size(), MSG_NOSIGNAL), ssize_t(head.size()));
    char answer[64] = {};
    // recv reads at most 63 bytes, which keeps the zero that ends the buffer.
    const ssize_t n = ::recv(fd, answer, sizeof answer - 1, 0);
    ::close(fd);
    // More than 12 bytes are needed before the 12-character status prefix can be compared.
    ASSERT_GT(n, 12) << "no answer before the body";
    EXPECT_EQ(std::string(answer, 12), "HTTP/1.1 413");
}

TEST(GenerateServiceErrors, AMissingTableOrDatabaseAnswersTheErrorPageNamingThem)
{
    // This test has its own server, because it damages the database that the shared server's tests
    // rely on.
    TWebServer server;
    ASSERT_TRUE(server.Running());
    const std::string web = server.WebFolder();
    int status = -1;
    // Replacing the table keeps biolife.db a valid database that no longer has the biolife table.
    RunProgram({"sqlite3", web + "biolife.db", "DROP TABLE biolife; CREATE TABLE other(a);"}, &status);
    ASSERT_EQ(status, 0);
    struct Case {
        const char *what, *message;
    } cases[] = {
        {"table", "not found in biolife.db"},
        {"database", "database not found: biolife.db"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The order of the cases matters. The table case runs while the file still exists, and
        // only then is the database removed.
        if (std::string(c.what) == "database")
            std::filesystem::remove(web + "biolife.db");
        THttpAnswer a = server.Post("/qelweb/run", "rptType=pdf");
        EXPECT_EQ(a.Status, 200);
        EXPECT_EQ(a.Header("location"), "");
        EXPECT_EQ(a.Header("content-type"), "text/html; charset=utf-8");
        // 14 characters is "Error occured" (13) plus the carriage return.
        EXPECT_EQ(a.Body.substr(0, 14), "Error occured\r");
        // Named relative to the web folder: no server path reaches the client.
        EXPECT_NE(a.Body.find(c.message), AnsiString::npos) << a.Body;
        EXPECT_EQ(a.Body.find(web), AnsiString::npos) << a.Body;
        // A failed run must leave no report file behind.
        EXPECT_TRUE(std::filesystem::is_empty(web + "QelMeta"));
    }
}

} // namespace qel::testing
