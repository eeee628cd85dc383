// The conversion service under a real lighttpd: a report file of QelMeta converted and served,
// the refusals, and a HEAD request that changes nothing.
#include "export/tests/ReportFixtures.h"
#include "web/e2e/WebServer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <regex>

namespace qel::testing
{

namespace fs = std::filesystem;

namespace
{

class ConvertServiceTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { FServer = new TWebServer(); }
    static void TearDownTestSuite()
    {
        delete FServer;
        FServer = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(FServer->Running()) << "lighttpd did not start"; }

    // A new report file of 3 pages in QelMeta; answers its name.
    static AnsiString PutReport(int n)
    {
        char name[40];
        std::snprintf(name, sizeof name, "%032X.qel", n);
        NumberedReport(3)->SaveToFile(FServer->WebFolder() + "QelMeta/" + name);
        return name;
    }

    static TWebServer *FServer;
};

TWebServer *ConvertServiceTest::FServer = nullptr;

} // namespace

TEST_F(ConvertServiceTest, TextIsConvertedServedAndTheReportRemoved)
{
    AnsiString report = PutReport(1);
    THttpAnswer a = FServer->Get("/QelHtml.exe?qel=" + report + "&type=txt");
    ASSERT_EQ(a.Status, 302) << a.Body;
    AnsiString location = a.Header("location");
    EXPECT_TRUE(std::regex_match(location, std::regex("QelMeta/WBX[0-9A-F]{8}\\.txt"))) << location;
    EXPECT_FALSE(fs::exists(FServer->WebFolder() + "QelMeta/" + report));
    THttpAnswer file = FServer->Get("/" + location);
    EXPECT_EQ(file.Status, 200);
    EXPECT_EQ(file.Header("content-type").substr(0, 10), "text/plain");
    EXPECT_NE(file.Body.find("page 2"), AnsiString::npos);
}

TEST_F(ConvertServiceTest, PostedFieldsWork)
{
    AnsiString report = PutReport(2);
    THttpAnswer a = FServer->Post("/QelHtml.exe", "qel=" + report + "&type=TXT");
    EXPECT_EQ(a.Status, 302) << a.Body;
}

TEST_F(ConvertServiceTest, RefusalsAreMessagePages)
{
    std::ofstream(FServer->WebFolder() + "secret.qel") << "outside";
    for (const char *q : {"qel=../secret.qel&type=txt", "qel=..&type=txt", "qel=%2Fetc%2Fpasswd",
                          "qel=nothing.qel&type=txt"}) {
        THttpAnswer a = FServer->Get(AnsiString("/QelHtml.exe?") + q);
        EXPECT_EQ(a.Status, 200) << q;
        EXPECT_NE(a.Body.find("not exists"), AnsiString::npos) << q;
        EXPECT_EQ(a.Header("content-type"), "text/html; charset=utf-8");
    }
    EXPECT_TRUE(fs::exists(FServer->WebFolder() + "secret.qel"));
    THttpAnswer help = FServer->Get("/QelHtml.exe/help");
    EXPECT_NE(help.Body.find("Usage: http://Host/ScriptName/QelHtml.exe?qel=qelFileName.qel"),
              AnsiString::npos);
    THttpAnswer none = FServer->Get("/QelHtml.exe");
    EXPECT_NE(none.Body.find("Error Parameters,refer to"), AnsiString::npos);
    EXPECT_NE(none.Body.find("document.location.replace(\"QelHtml.exe/help\")"), AnsiString::npos);
}

TEST_F(ConvertServiceTest, HeadChangesNothing)
{
    AnsiString report = PutReport(3);
    THttpAnswer a = FServer->Request("/QelHtml.exe?qel=" + report + "&type=txt", {"--head"});
    EXPECT_EQ(a.Status, 200);
    EXPECT_TRUE(fs::exists(FServer->WebFolder() + "QelMeta/" + report));
}

TEST_F(ConvertServiceTest, ParallelConversionsNeverShareAFile)
{
    std::vector<AnsiString> reports;
    for (int i = 0; i < 12; ++i)
        reports.push_back(PutReport(100 + i));
    std::vector<std::future<THttpAnswer>> answers;
    for (const auto &r : reports)
        answers.push_back(std::async(std::launch::async, [r] {
            return FServer->Get("/QelHtml.exe?qel=" + r + "&type=txt");
        }));
    std::set<AnsiString> locations;
    for (auto &a : answers) {
        THttpAnswer answer = a.get();
        EXPECT_EQ(answer.Status, 302) << answer.Body;
        locations.insert(answer.Header("location"));
    }
    EXPECT_EQ(locations.size(), reports.size());
    for (const auto &l : locations)
        EXPECT_GT(fs::file_size(FServer->WebFolder() + l), 0u) << l;
}

} // namespace qel::testing

namespace qel::testing
{

// Every choice of the form through the server, each result checked by a real reader.
TEST_F(ConvertServiceTest, EveryTypeIsReadByItsReader)
{
    struct Case {
        const char *type;
        std::vector<AnsiString> reader; // the result's path is appended; must exit 0
    } cases[] = {
        {"txt", {"grep", "-q", "page 3"}},
        {"excel", {"/usr/bin/python3", "-c",
                   "import sys, xlrd; b = xlrd.open_workbook(sys.argv[1]); "
                   "s = b.sheet_by_index(0); "
                   "assert any('page 3' in str(c.value) for r in range(s.nrows) for c in s.row(r))"}},
        {"gif", {"/usr/bin/python3", "-c",
                 "import sys; from PIL import Image; i = Image.open(sys.argv[1]); i.load(); "
                 "assert i.format == 'GIF' and i.size[0] > 100"}},
        {"jpg", {"/usr/bin/python3", "-c",
                 "import sys; from PIL import Image; i = Image.open(sys.argv[1]); i.load(); "
                 "assert i.format == 'JPEG' and i.size[0] > 100"}},
        {"bmp", {"/usr/bin/python3", "-c",
                 "import sys; from PIL import Image; i = Image.open(sys.argv[1]); i.load(); "
                 "assert i.format == 'BMP' and i.size[0] > 100"}},
        {"emp", {"/usr/bin/python3", "-c",
                 "import sys; from PIL import Image; i = Image.open(sys.argv[1]); "
                 "assert i.format == 'WMF' and i.size[0] > 100"}},
        {"wmp", {"/usr/bin/python3", "-c",
                 "import sys; from PIL import Image; i = Image.open(sys.argv[1]); "
                 "assert i.format == 'WMF' and i.size[0] > 100"}},
        {"rtf", {"grep", "-q", "page 3"}},
    };
    std::vector<AnsiString> reports;
    std::vector<std::future<THttpAnswer>> answers;
    for (size_t i = 0; i < std::size(cases); ++i) {
        reports.push_back(PutReport(200 + int(i)));
        answers.push_back(std::async(std::launch::async, [r = reports.back(), t = cases[i].type] {
            return FServer->Get("/QelHtml.exe?qel=" + r + "&type=" + t);
        }));
    }
    for (size_t i = 0; i < std::size(cases); ++i) {
        THttpAnswer a = answers[i].get();
        ASSERT_EQ(a.Status, 302) << cases[i].type << ": " << a.Body;
        THttpAnswer file = FServer->Get("/" + a.Header("location"));
        ASSERT_EQ(file.Status, 200) << cases[i].type;
        AnsiString copy = FServer->WebFolder() + "../result-" + cases[i].type;
        std::ofstream(copy, std::ios::binary) << file.Body;
        std::vector<AnsiString> argv = cases[i].reader;
        argv.push_back(copy);
        int status = -1;
        RunProgram(argv, &status);
        EXPECT_EQ(status, 0) << cases[i].type << " not read by " << argv[0];
        EXPECT_FALSE(fs::exists(FServer->WebFolder() + "QelMeta/" + reports[i]));
    }
}

} // namespace qel::testing
