// Headless Chromium against the web service: the form as a person sees it (a screenshot in the
// build tree's demo folder), submitted conversion forms that land on the converted report (text
// and HTML, the HTML page's screenshot beside the form's), and a PDF the browser is served.
//
// A page that submits a form reports what it landed on through qelReport when it has landed;
// the test waits for that report (bounded), never for a fixed time.
#include "export/tests/ReportFixtures.h"
#include "web/convert/tests/ServiceReports.h"
#include "web/e2e/Readers.h"
#include "web/e2e/WebServer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>

namespace qel::testing
{

namespace fs = std::filesystem;

namespace
{

// A page of QelMeta (so that the browser treats the service as its own origin) whose form posts
// a conversion of report to type into a frame as soon as it loads; when the frame has the
// result, the page reports "address|content type|" and the result's markup.
AnsiString SubmitPage(const TWebServer &server, const AnsiString &report, const AnsiString &type)
{
    const AnsiString page = "submit-" + type + "-" + report + ".html";
    std::ofstream(server.WebFolder() + "QelMeta/" + page)
        << "<html><body><iframe name=\"result\" id=\"f\" width=\"800\" height=\"600\"></iframe>"
           "<form method=\"post\" action=\"../QelHtml.exe\" target=\"result\">"
           "<input name=\"qel\" value=\"" +
               report + "\"><input name=\"type\" value=\"" + type +
               "\"></form><script>" + BrowserReportScript +
               "var f = document.getElementById('f');"
               "window.onload = function() {"
               " f.onload = function() { var d = f.contentDocument;"
               "  qelReport([f.contentWindow.location.href, d.contentType,"
               "             d.documentElement.outerHTML].join('|')); };"
               " document.forms[0].submit(); };"
               "</script></body></html>";
    return server.Url("/QelMeta/" + page);
}

// The address a report begins with.
AnsiString ReportedAddress(const AnsiString &report)
{
    return report.substr(0, report.find('|'));
}

} // namespace

TEST(BrowserTest, FormScreenshotAndASubmittedConversion)
{
    TWebServer server;
    ASSERT_TRUE(server.Running());
    fs::create_directories(QEL_BINARY_DIR "/demo");
    AnsiString shot = QEL_BINARY_DIR "/demo/web-form.png";
    fs::remove(shot);
    RunChromium({"--screenshot=" + shot, "--window-size=900,200", server.Url("/qelweb/form")});
    ASSERT_TRUE(fs::exists(shot));
    EXPECT_GT(fs::file_size(shot), 1000u);

    // The conversion form posted as a browser does, the redirect followed to the text.
    const AnsiString report = "00000000000000000000000000000ABC.qel";
    NumberedReport(2)->SaveToFile(server.WebFolder() + "QelMeta/" + report);
    AnsiString landed = BrowserReport(SubmitPage(server, report, "txt"));
    EXPECT_TRUE(std::regex_search(landed, std::regex("^" + server.Url("/QelMeta/") +
                                                     "WBX[0-9A-F]{8}\\.txt\\|text/plain\\|")))
        << landed;
    EXPECT_NE(landed.find("page 2"), AnsiString::npos) << landed;
    EXPECT_FALSE(fs::exists(server.WebFolder() + "QelMeta/" + report));
}

TEST(BrowserTest, ConversionFormsToHtmlAndPdf)
{
    TWebServer server;
    ASSERT_TRUE(server.Running());
    const AnsiString meta = server.WebFolder() + "QelMeta/";

    // HTML: the browser follows the redirect and shows page 1 of the report, Chinese included.
    const AnsiString html = "00000000000000000000000000000D01.qel";
    ServiceReport()->SaveToFile(meta + html);
    AnsiString landed = BrowserReport(SubmitPage(server, html, "html"));
    AnsiString dom = WithBlanks(landed);
    EXPECT_TRUE(std::regex_search(landed, std::regex("^" + server.Url("/QelMeta/") +
                                                     "[0-9A-F]{32}\\.html\\|text/html\\|")))
        << landed.substr(0, 200);
    for (const char *text : {"Price list", "Fish 5", "page 1 of 3", ServiceReportChineseUtf8()})
        EXPECT_NE(dom.find(text), AnsiString::npos) << text << " not in\n" << dom;
    EXPECT_EQ(dom.find("Fish 6"), AnsiString::npos); // page 2 is behind the navigator
    EXPECT_FALSE(fs::exists(meta + html));

    // The page landed on, as a person sees it (its load event comes when it is all there).
    AnsiString shot = QEL_BINARY_DIR "/demo/web-html-page1.png";
    fs::remove(shot);
    RunChromium({"--screenshot=" + shot, "--window-size=840,1100", ReportedAddress(landed)});
    ASSERT_TRUE(fs::exists(shot));
    EXPECT_GT(fs::file_size(shot), 10000u);

    // PDF: the browser posts the form, follows the redirect and is served the document; the
    // page's script reports where it landed, what it got and how the document begins.
    const AnsiString pdf = "00000000000000000000000000000D03.qel";
    ServiceReport()->SaveToFile(meta + pdf);
    std::ofstream(meta + "fetch-pdf.html")
        << "<html><body><script>" + AnsiString(BrowserReportScript) +
               "fetch('../QelHtml.exe', {method: 'POST', headers: {'Content-Type': "
               "'application/x-www-form-urlencoded'}, body: 'qel=" +
               pdf +
               "&type=pdf'})"
               ".then(r => r.arrayBuffer().then(b => qelReport("
               "[r.status, r.redirected, r.url, r.headers.get('Content-Type'), b.byteLength, "
               "String.fromCharCode(...new Uint8Array(b.slice(0, 8)))].join('|'))),"
               " e => qelReport('failed|' + e));"
               "</script></body></html>";
    const std::string out = BrowserReport(server.Url("/QelMeta/fetch-pdf.html"));
    EXPECT_TRUE(std::regex_match(out, std::regex("200\\|true\\|" + server.Url("/QelMeta/") +
                                                 "[0-9A-F]{32}\\.pdf\\|application/pdf\\|"
                                                 "[0-9]{4,}\\|%PDF-1\\.3")))
        << out;
    EXPECT_FALSE(fs::exists(meta + pdf));
}

} // namespace qel::testing
