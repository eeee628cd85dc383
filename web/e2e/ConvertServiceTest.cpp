// The conversion service under a real lighttpd: a report file of QelMeta converted and served,
// the refusals, and a HEAD request that changes nothing.
#include "export/tests/ReportFixtures.h"
#include "platform/rtl/Files.h"
#include "web/convert/tests/ServiceReports.h"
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

namespace
{

bool Have(const char *program)
{
    int status = -1;
    RunProgram({"sh", "-c", AnsiString("command -v ") + program + " >/dev/null"}, &status);
    return status == 0;
}

// The text poppler reads from a PDF file, empty when it is not a PDF qpdf accepts.
AnsiString PdfText(const AnsiString &pdf)
{
    int status = -1;
    RunProgram({"qpdf", "--check", pdf}, &status);
    if (status != 0)
        return {};
    return RunProgram({"pdftotext", "-layout", pdf, "-"});
}

// Checks the texts of the service report; HTML's non-breaking blanks count as blanks.
void ExpectReportText(AnsiString text, const AnsiString &what)
{
    for (size_t at; (at = text.find("&nbsp;")) != AnsiString::npos;)
        text.replace(at, 6, " ");
    for (const char *part : {"Price list", "Fish 1", "Fish 15", "page 3 of 3"})
        EXPECT_NE(text.find(part), AnsiString::npos) << part << " not in the " << what << ":\n"
                                                     << text;
}

} // namespace

// Every output type through the server, each result checked by a real reader: qpdf and
// poppler for PDF, xlrd for the spreadsheet, PIL for the page images, LibreOffice (one start)
// for the RTF, EMF and WMF, the served side files of HTML.
TEST_F(ConvertServiceTest, EveryTypeIsReadByItsReader)
{
    const char *types[] = {"txt", "excel", "gif", "jpg",  "bmp",      "emp",
                           "wmp", "rtf",   "pdf", "html", "htmlexcel"};
    const AnsiString py = "/usr/bin/python3";
    const AnsiString image = "import sys; from PIL import Image; i = Image.open(sys.argv[1]); ";
    const std::map<AnsiString, std::vector<AnsiString>> readers = {
        {"excel",
         {py, "-c",
          "import sys, xlrd; b = xlrd.open_workbook(sys.argv[1]); "
          "s = b.sheet_by_index(0); t = [str(c.value) for r in range(s.nrows) "
          "for c in s.row(r)]; assert 'Price list' in t and 'Fish 15' in t, t"}},
        {"gif", {py, "-c", image + "i.load(); assert i.format == 'GIF' and i.size[0] > 100"}},
        {"jpg", {py, "-c", image + "i.load(); assert i.format == 'JPEG' and i.size[0] > 100"}},
        {"bmp", {py, "-c", image + "i.load(); assert i.format == 'BMP' and i.size[0] > 100"}},
        {"emp", {py, "-c", image + "assert i.format == 'WMF' and i.size[0] > 100"}},
        {"wmp", {py, "-c", image + "assert i.format == 'WMF' and i.size[0] > 100"}},
    };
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
    std::map<AnsiString, AnsiString> copies; // type -> the result as served
    for (size_t i = 0; i < std::size(types); ++i) {
        const AnsiString type = types[i];
        SCOPED_TRACE(type);
        THttpAnswer a = answers[i].get();
        EXPECT_FALSE(fs::exists(FServer->WebFolder() + "QelMeta/" + reports[i]));
        if (type == "htmlexcel") {
            EXPECT_EQ(a.Status, 200);
            EXPECT_EQ(a.Header("content-type"), "application/vnd.ms-excel");
            ExpectReportText(a.Body, type);
            continue;
        }
        ASSERT_EQ(a.Status, 302) << a.Body;
        THttpAnswer file = FServer->Get("/" + a.Header("location"));
        ASSERT_EQ(file.Status, 200);
        const AnsiString copy = results + "result-" + type + ExtractFileExt(a.Header("location"));
        std::ofstream(copy, std::ios::binary) << file.Body;
        copies[type] = copy;
        if (type == "txt")
            ExpectReportText(file.Body, type);
        if (type == "pdf") {
            EXPECT_EQ(file.Header("content-type"), "application/pdf");
            AnsiString text = PdfText(copy);
            ExpectReportText(text, type);
            EXPECT_NE(text.find(ServiceReportChineseUtf8()), AnsiString::npos) << text;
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
        auto reader = readers.find(type);
        if (reader != readers.end()) {
            std::vector<AnsiString> argv = reader->second;
            argv.push_back(copy);
            int status = -1;
            RunProgram(argv, &status);
            EXPECT_EQ(status, 0) << "not read by " << argv[0];
        }
    }

    // LibreOffice lays out the RTF and draws both metafiles; poppler reads what it made.
    if (!Have("libreoffice"))
        GTEST_SKIP() << "libreoffice is not installed; RTF, EMF and WMF are not laid out by it";
    int status = -1;
    RunProgram({"sh", "-c",
                "cd '" + results + "' && HOME='" + results +
                    "' timeout 300 libreoffice --headless --norestore --convert-to pdf "
                    "result-rtf.rtf result-emp.emf result-wmp.wmf >/dev/null 2>&1"},
               &status);
    ASSERT_EQ(status, 0);
    ExpectReportText(PdfText(results + "result-rtf.pdf"), "RTF");
    for (const char *metafile : {"result-emp.pdf", "result-wmp.pdf"})
        EXPECT_NE(PdfText(results + metafile).find("Price list"), AnsiString::npos) << metafile;
}

} // namespace qel::testing
