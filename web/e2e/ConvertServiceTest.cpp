// The conversion service under a real lighttpd: a report file of QelMeta converted and served,
// the refusals, and a HEAD request that changes nothing.
#include "export/tests/ReportFixtures.h"
#include "platform/rtl/Files.h"
#include "web/convert/tests/ServiceReports.h"
#include "web/e2e/Readers.h"
#include "web/e2e/WebServer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <map>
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

    // The same with the varied report of the service's tests.
    static AnsiString PutServiceReport(int n)
    {
        char name[40];
        std::snprintf(name, sizeof name, "%032X.qel", n);
        ServiceReport()->SaveToFile(FServer->WebFolder() + "QelMeta/" + name);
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
    EXPECT_TRUE(std::regex_match(location, std::regex("/QelMeta/WBX[0-9A-F]{8}\\.txt"))) << location;
    EXPECT_FALSE(fs::exists(FServer->WebFolder() + "QelMeta/" + report));
    THttpAnswer file = FServer->Get(location);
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
    EXPECT_NE(none.Body.find("document.location.replace(\"/QelHtml.exe/help\")"), AnsiString::npos);
}

TEST_F(ConvertServiceTest, LinksWorkUnderAPathInfo)
{
    // With a path info after the program's name, curl resolves the redirect as a browser does
    // and must end on the PDF itself, not on the converter again.
    AnsiString report = PutReport(4);
    THttpAnswer pdf = FServer->Request("/QelHtml.exe/default?qel=" + report + "&type=pdf",
                                       {"--location", "--max-redirs", "3"});
    EXPECT_EQ(pdf.Status, 200);
    EXPECT_EQ(pdf.Header("content-type"), "application/pdf");
    EXPECT_EQ(pdf.Body.substr(0, 8), "%PDF-1.3");

    // Without qel the page refreshes to the usage page, which is where it stays: no loop.
    for (const char *path : {"/QelHtml.exe/default", "/QelHtml.exe", "/QelHtml.exe/a/b"}) {
        THttpAnswer page = FServer->Get(path);
        std::smatch m;
        ASSERT_TRUE(std::regex_search(page.Body, m, std::regex("location\\.replace\\(\"([^\"]*)\"\\)")))
            << path << page.Body;
        // Resolved against the page's address as a browser does.
        const std::string target = m[1], at = path;
        const std::string resolved = target[0] == '/' ? target : at.substr(0, at.rfind('/') + 1) + target;
        THttpAnswer help = FServer->Get(resolved);
        EXPECT_NE(help.Body.find("Usage: http://Host/ScriptName/QelHtml.exe"), AnsiString::npos)
            << path << " refreshes to " << resolved;
        EXPECT_EQ(help.Body.find("location.replace"), AnsiString::npos) << "the help page moves on";
    }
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

// Every output type through the server, each result checked by a real reader: qpdf and
// poppler for PDF, xlrd for the spreadsheet, PIL for the page images, LibreOffice (one start)
// for the RTF, EMF and WMF, the served side files of HTML.
TEST_F(ConvertServiceTest, EveryTypeIsReadByItsReader)
{
    const char *types[] = {"txt", "excel", "gif", "jpg",  "bmp",      "emp",
                           "wmp", "rtf",   "pdf", "html", "htmlexcel"};
    const std::vector<AnsiString> texts = {"Price list", "Fish 1", "Fish 15", "page 3 of 3"};
    const AnsiString results = FServer->WebFolder() + "../results/";
    fs::create_directories(results);

    std::vector<AnsiString> reports;
    std::vector<std::future<THttpAnswer>> answers;
    for (size_t i = 0; i < std::size(types); ++i) {
        reports.push_back(PutServiceReport(200 + int(i)));
        answers.push_back(std::async(std::launch::async, [r = reports.back(), t = types[i]] {
            return FServer->Get("/QelHtml.exe?qel=" + r + "&type=" + t);
        }));
    }
    for (size_t i = 0; i < std::size(types); ++i) {
        const AnsiString type = types[i];
        SCOPED_TRACE(type);
        THttpAnswer a = answers[i].get();
        EXPECT_FALSE(fs::exists(FServer->WebFolder() + "QelMeta/" + reports[i]));
        if (type == "htmlexcel") {
            EXPECT_EQ(a.Status, 200);
            EXPECT_EQ(a.Header("content-type"), "application/vnd.ms-excel");
            const AnsiString copy = results + "result-htmlexcel.html";
            std::ofstream(copy, std::ios::binary) << a.Body;
            ExpectReadByReader(type, copy, texts);
            continue;
        }
        ASSERT_EQ(a.Status, 302) << a.Body;
        THttpAnswer file = FServer->Get(a.Header("location"));
        ASSERT_EQ(file.Status, 200);
        const AnsiString copy = results + "result-" + type + ExtractFileExt(a.Header("location"));
        std::ofstream(copy, std::ios::binary) << file.Body;
        // An HTML page file holds its own page alone.
        ExpectReadByReader(type, copy,
                           type == "html" ? std::vector<AnsiString>{"Price list", "page 1 of 3"}
                                          : texts);
        if (type == "pdf") {
            EXPECT_EQ(file.Header("content-type"), "application/pdf");
            EXPECT_NE(PdfText(copy).find(ServiceReportChineseUtf8()), AnsiString::npos);
        }
        if (type == "html") {
            // The page and what it links to in QelMeta (pages, style sheet, pictures) are served.
            EXPECT_EQ(file.Header("content-type"), "text/html; charset=big5");
            std::regex link("(HREF|href|SRC|src)=\"([0-9A-F]{32}[^\"]*)\"");
            int links = 0;
            for (std::sregex_iterator m(file.Body.begin(), file.Body.end(), link), end; m != end;
                 ++m, ++links)
                EXPECT_EQ(FServer->Get("/QelMeta/" + (*m)[2].str()).Status, 200) << (*m)[2];
            EXPECT_GE(links, 3); // style sheet, page 2, page 3 at least
        }
    }

    // LibreOffice lays out the RTF and draws both metafiles; poppler reads what it made.
    if (!HaveProgram("libreoffice"))
        GTEST_SKIP() << "libreoffice is not installed; RTF, EMF and WMF are not laid out by it";
    ASSERT_TRUE(LibreOfficeToPdf(results, {"result-rtf.rtf", "result-emp.emf", "result-wmp.wmf"}));
    ExpectReadByReader("pdf", results + "result-rtf.pdf", texts);
    for (const char *metafile : {"result-emp.pdf", "result-wmp.pdf"})
        EXPECT_NE(PdfText(results + metafile).find("Price list"), AnsiString::npos) << metafile;
}

} // namespace qel::testing
