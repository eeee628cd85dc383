// The whole service as a person uses it, under lighttpd: qelweb's /run records the sample
// report into QelMeta and redirects to QelHtml (or to QelPack.dll for the report file itself),
// QelHtml converts and redirects to the result. Both redirects are followed with curl and every
// result is read by its reader. These need the report engine linked into qelweb: until then
// /run answers with its error page and they are skipped.
#include "platform/rtl/Files.h"
#include "report/format/QelQelFile.h"
#include "web/e2e/Readers.h"
#include "web/e2e/WebServer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <regex>
#include <set>
#include <sstream>

namespace qel::testing
{

namespace fs = std::filesystem;

namespace
{

AnsiString ReadAll(const AnsiString &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// What the sample report shows of its table (biolife's first species, the labels).
const std::vector<AnsiString> SampleTexts = {"Clown Triggerfish", "Length"};

class RoundTripTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        FServer = new TWebServer();
        if (FServer->Running())
            FEngine = Run("qel").Status == 302;
    }
    static void TearDownTestSuite()
    {
        delete FServer;
        FServer = nullptr;
    }
    void SetUp() override
    {
        ASSERT_TRUE(FServer->Running()) << "lighttpd did not start";
        if (!FEngine)
            GTEST_SKIP() << "the report engine is not linked into qelweb yet";
    }

    // Requests that may wait: a run and its conversions take seconds each under the sanitizers,
    // and many at once share a few cores.
    static THttpAnswer Get(const AnsiString &path)
    {
        return FServer->Request(path, {"--max-time", "600"});
    }
    static THttpAnswer Run(const AnsiString &choice)
    {
        return FServer->Request("/qelweb/run",
                                {"--max-time", "600", "--data-raw", "rptType=" + choice});
    }

    // A path of the server from a redirect relative to the program folder ("../X" or "X").
    static AnsiString FromRedirect(const AnsiString &location)
    {
        return "/" + (location.compare(0, 3, "../") == 0 ? location.substr(3) : location);
    }

    static TWebServer *FServer;
    static bool FEngine;
};

TWebServer *RoundTripTest::FServer = nullptr;
bool RoundTripTest::FEngine = false;

} // namespace

// Every choice of the form: POST to /run, both redirects followed, the result read by its
// reader, the report file gone after its conversion; "qel" downloads the report file byte for
// byte and it loads with the pages the table needs.
TEST_F(RoundTripTest, EveryFormChoice)
{
    const char *choices[] = {"qel", "html", "rtf", "pdf", "txt", "excel",
                             "gif", "jpg",  "bmp", "emp", "wmp"};
    const AnsiString meta = FServer->WebFolder() + "QelMeta/";
    const AnsiString results = FServer->WebFolder() + "../round-trip/";
    fs::create_directories(results);
    // The three answers of each choice: /run, the reader it leads to, and
    // (for a conversion) the result; the report file's presence after the second.
    struct TTrip {
        THttpAnswer Run, Reader, Result;
        AnsiString Report;
        bool ReportLeft = false;
    };
    // One choice at a time: the page images of the whole sample take seconds each under the
    // sanitizers, and a request must not wait behind the others for its time limit.
    std::vector<std::future<TTrip>> trips;
    for (const AnsiString choice : choices)
        trips.push_back(std::async(std::launch::deferred, [choice, meta] {
            TTrip t;
            t.Run = Run(choice);
            const AnsiString location = t.Run.Header("location");
            t.Report = location.substr(location.find("qel=") + 4, 36);
            if (t.Run.Status != 302)
                return t;
            if (choice == "qel") // the report file before the download
                t.Result.Body = ReadAll(meta + t.Report);
            t.Reader = Get(FromRedirect(location));
            t.ReportLeft = fs::exists(meta + t.Report);
            if (choice != "qel" && t.Reader.Status == 302)
                t.Result = Get("/" + t.Reader.Header("location"));
            return t;
        }));
    for (size_t i = 0; i < std::size(choices); ++i) {
        const AnsiString choice = choices[i];
        SCOPED_TRACE(choice);
        TTrip t = trips[i].get();
        ASSERT_EQ(t.Run.Status, 302) << t.Run.Body;
        const std::string location = t.Run.Header("location");
        if (choice == "qel") {
            EXPECT_TRUE(std::regex_match(
                location, std::regex("\\.\\./QelPack\\.dll\\?qel=[0-9A-F]{32}\\.qel")))
                << location;
            EXPECT_EQ(t.Reader.Status, 200);
            EXPECT_EQ(t.Reader.Header("content-type"), "application/x-qel");
            EXPECT_EQ(t.Reader.Body, t.Result.Body) << "not byte-identical";
            TQelQelFile doc;
            doc.LoadFromFile(meta + t.Report);
            EXPECT_GE(doc.PageCount(), 2); // 31 species with their notes
            continue;
        }
        EXPECT_TRUE(std::regex_match(
            location, std::regex("\\.\\./QelHtml\\.exe\\?qel=[0-9A-F]{32}\\.qel&type=" + choice)))
            << location;
        ASSERT_EQ(t.Reader.Status, 302) << t.Reader.Body;
        EXPECT_FALSE(t.ReportLeft) << "the report file is still there";
        ASSERT_EQ(t.Result.Status, 200) << t.Reader.Header("location");
        const AnsiString copy = results + choice + ExtractFileExt(t.Reader.Header("location"));
        std::ofstream(copy, std::ios::binary) << t.Result.Body;
        ExpectReadByReader(choice, copy, SampleTexts);
    }
    if (!HaveProgram("libreoffice"))
        GTEST_SKIP() << "libreoffice is not installed; the RTF is not laid out by it";
    ASSERT_TRUE(LibreOfficeToPdf(results, {"rtf.rtf"}));
    EXPECT_NE(PdfText(results + "rtf.pdf").find(SampleTexts[0]), AnsiString::npos);
}

// 50 runs at once: 50 distinct report files, each complete.
TEST_F(RoundTripTest, FiftyParallelRuns)
{
    std::vector<std::future<THttpAnswer>> answers;
    for (int i = 0; i < 50; ++i)
        answers.push_back(std::async(std::launch::async, [] { return Run("qel"); }));
    std::set<AnsiString> names;
    for (auto &a : answers) {
        THttpAnswer answer = a.get();
        ASSERT_EQ(answer.Status, 302) << answer.Body;
        names.insert(answer.Header("location"));
    }
    ASSERT_EQ(names.size(), 50u);
    int pages = -1;
    for (const AnsiString &location : names) {
        const AnsiString name = location.substr(location.find('=') + 1);
        TQelQelFile doc;
        doc.LoadFromFile(FServer->WebFolder() + "QelMeta/" + name);
        if (pages < 0)
            pages = doc.PageCount();
        EXPECT_EQ(doc.PageCount(), pages) << name;
    }
    EXPECT_GE(pages, 2);
}

// Headless Chromium uses the real form: a page of QelMeta shows the form in a frame, picks a
// choice and submits it; the frame lands on the converted result through both redirects and
// the page reports where (the test waits for that report, bounded). The HTML result is
// screenshot for a person to look at.
TEST_F(RoundTripTest, BrowserFormToHtmlAndPdf)
{
    const AnsiString meta = FServer->WebFolder() + "QelMeta/";
    auto page = [&](const AnsiString &choice) {
        const AnsiString name = "form-" + choice + ".html";
        std::ofstream(meta + name)
            << "<html><body style=\"margin:0\">"
               "<iframe id=\"f\" src=\"../qelweb/form\" width=\"840\" height=\"1100\" "
               "style=\"border:0\"></iframe><script>" +
                   AnsiString(BrowserReportScript) +
                   "var f = document.getElementById('f'), step = 0;"
                   "f.onload = function() { var d = f.contentDocument;"
                   " if (step++ == 0) { d.querySelector('input[value=" +
                   choice +
                   "]').checked = true;"
                   " d.forms[0].submit(); return; }"
                   " qelReport([f.contentWindow.location.href,"
                   " d.contentType, d.body ? d.body.innerText : ''].join('|')); };"
                   "</script></body></html>";
        return FServer->Url("/QelMeta/" + name);
    };
    AnsiString html = BrowserReport(page("html"));
    EXPECT_TRUE(std::regex_search(html, std::regex("/QelMeta/[0-9A-F]{32}\\.html\\|text/html\\|")))
        << html;
    for (const AnsiString &text : SampleTexts)
        EXPECT_NE(WithBlanks(html).find(text), AnsiString::npos) << text << " not in\n" << html;

    AnsiString pdf = BrowserReport(page("pdf"));
    EXPECT_TRUE(
        std::regex_search(pdf, std::regex("/QelMeta/[0-9A-F]{32}\\.pdf\\|application/pdf\\|")))
        << pdf;

    // The HTML result as a person sees it (its load event comes when it is all there).
    fs::create_directories(QEL_BINARY_DIR "/demo");
    const AnsiString shot = QEL_BINARY_DIR "/demo/web-run-html.png";
    fs::remove(shot);
    RunChromium({"--screenshot=" + shot, "--window-size=860,1140", html.substr(0, html.find('|'))});
    ASSERT_TRUE(fs::exists(shot));
    EXPECT_GT(fs::file_size(shot), 10000u);
}

} // namespace qel::testing
