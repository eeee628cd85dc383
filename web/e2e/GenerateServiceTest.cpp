// The generation service under a real lighttpd: form, redirects, the packaging download, and
// what the server refuses to serve.
#include "web/e2e/WebServer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <set>

namespace qel::testing
{

namespace
{

class GenerateServiceTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { FServer = new TWebServer(); }
    static void TearDownTestSuite()
    {
        delete FServer;
        FServer = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(FServer->Running()) << "lighttpd did not start"; }
    static TWebServer *FServer;
};

TWebServer *GenerateServiceTest::FServer = nullptr;

} // namespace

TEST_F(GenerateServiceTest, FormAndRedirects)
{
    THttpAnswer form = FServer->Get("/qelweb/form");
    EXPECT_EQ(form.Status, 200);
    EXPECT_EQ(form.Body.size(), 898u);
    EXPECT_EQ(form.Header("content-type"), "text/html");

    THttpAnswer def = FServer->Get("/qelweb/anything");
    EXPECT_EQ(def.Status, 302);
    EXPECT_EQ(def.Header("location"), FServer->Url("/qelweb/form"));

    THttpAnswer root = FServer->Get("/");
    EXPECT_EQ(root.Status, 301);
    EXPECT_EQ(root.Header("location"), "/qelweb/form");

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
    const AnsiString name = location.substr(at + 4);
    EXPECT_EQ(name.size(), 36u) << name; // 32 hexadecimal digits and ".qel"
    const std::string file = FServer->WebFolder() + "QelMeta/" + name;
    ASSERT_TRUE(std::filesystem::is_regular_file(file)) << file;
    EXPECT_GT(std::filesystem::file_size(file), 10000u);
    THttpAnswer download = FServer->Get("/QelPack.dll?qel=" + name);
    EXPECT_EQ(download.Status, 200);
    EXPECT_EQ(download.Body.size(), std::filesystem::file_size(file));
}

TEST_F(GenerateServiceTest, PackagerDownloadsTheReportFileByteForByte)
{
    const AnsiString name = "00112233445566778899AABBCCDDEEFF.qel";
    AnsiString bytes;
    for (int i = 0; i < 70000; ++i)
        bytes.push_back(char(i * 7));
    std::ofstream(FServer->WebFolder() + "QelMeta/" + name, std::ios::binary) << bytes;
    THttpAnswer a = FServer->Get("/QelPack.dll?qel=" + name);
    EXPECT_EQ(a.Status, 200);
    EXPECT_EQ(a.Header("content-type"), "application/x-qel");
    EXPECT_EQ(a.Header("content-disposition"), "attachment; filename=\"" + name + "\"");
    EXPECT_EQ(a.Body, bytes);
    EXPECT_EQ(FServer->Get("/QelPack.dll?qel=../biolife.db").Status, 400);

    THttpAnswer file = FServer->Get("/QelMeta/" + name);
    EXPECT_EQ(file.Status, 200);
    EXPECT_EQ(file.Header("content-type"), "application/x-qel");
}

TEST_F(GenerateServiceTest, OnlyProgramsAndWorkFilesAreServed)
{
    EXPECT_TRUE(std::filesystem::exists(FServer->WebFolder() + "biolife.db"));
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
    auto names = [&] {
        std::set<std::string> n;
        for (const auto &e : std::filesystem::directory_iterator(meta))
            n.insert(e.path().filename().string());
        return n;
    };
    const std::set<std::string> before = names();
    THttpAnswer head = FServer->Request("/qelweb/run", {"--head"});
    EXPECT_EQ(head.Status, 200);
    EXPECT_EQ(head.Header("location"), "");

    // 900 KB of rptType: answered as unknown, not echoed, nothing run.
    const std::string body = FServer->WebFolder() + "../long-type";
    std::ofstream(body) << "rptType=" << std::string(900 * 1024, 'x');
    THttpAnswer longType = FServer->Request("/qelweb/run", {"--data-binary", "@" + body});
    EXPECT_EQ(longType.Status, 200);
    EXPECT_EQ(longType.Header("location"), "");
    EXPECT_EQ(longType.Header("content-type"), "text/html; charset=utf-8");
    EXPECT_LT(longType.Body.size(), 200u);
    EXPECT_NE(longType.Body.find("unknown"), AnsiString::npos) << longType.Body;
    EXPECT_EQ(names(), before);
}

TEST(GenerateServiceErrors, AMissingTableOrDatabaseAnswersTheErrorPageNamingThem)
{
    TWebServer server;
    ASSERT_TRUE(server.Running());
    const std::string web = server.WebFolder();
    int status = -1;
    RunProgram({"sqlite3", web + "biolife.db", "DROP TABLE biolife; CREATE TABLE other(a);"}, &status);
    ASSERT_EQ(status, 0);
    for (const char *what : {"table", "database"}) {
        SCOPED_TRACE(what);
        if (std::string(what) == "database")
            std::filesystem::remove(web + "biolife.db");
        THttpAnswer a = server.Post("/qelweb/run", "rptType=pdf");
        EXPECT_EQ(a.Status, 200);
        EXPECT_EQ(a.Header("location"), "");
        EXPECT_EQ(a.Header("content-type"), "text/html; charset=utf-8");
        EXPECT_EQ(a.Body.substr(0, 14), "Error occured\r");
        EXPECT_NE(a.Body.find("biolife"), AnsiString::npos) << a.Body;
        EXPECT_NE(a.Body.find(web), AnsiString::npos) << a.Body; // where the database lies
        EXPECT_TRUE(std::filesystem::is_empty(web + "QelMeta"));
    }
}

} // namespace qel::testing
