// Headless Chromium against the web service: the form as a person sees it (a screenshot in the
// build tree's demo folder), submitted conversion forms that land on the converted report (text
// and HTML, the HTML page's screenshot beside the form's), and a PDF the browser is served.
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

    // A page that posts the conversion form as a browser would and follows the redirect.
    const AnsiString report = "00000000000000000000000000000ABC.qel";
    NumberedReport(2)->SaveToFile(server.WebFolder() + "QelMeta/" + report);
    AnsiString page = server.WebFolder() + "../submit.html";
    std::ofstream(page)
        << "<html><body onload=\"document.forms[0].submit()\"><form method=\"post\" "
           "action=\"" +
               server.Url("/QelHtml.exe") +
               "\">"
               "<input name=\"qel\" value=\"" +
               report +
               "\">"
               "<input name=\"type\" value=\"txt\"></form></body></html>";
    AnsiString dom = RunChromium(
        {"--virtual-time-budget=10000", "--dump-dom", "file://" + fs::canonical(page).string()});
    EXPECT_NE(dom.find("page 2"), AnsiString::npos) << dom;
    EXPECT_FALSE(fs::exists(server.WebFolder() + "QelMeta/" + report));
}

namespace
{

// A page of QelMeta (so that the browser treats the service as its own origin) whose form posts
// a conversion of report to type as soon as it loads.
AnsiString SubmitPage(const TWebServer &server, const AnsiString &report, const AnsiString &type)
{
    const AnsiString page = "submit-" + type + ".html";
    std::ofstream(server.WebFolder() + "QelMeta/" + page)
        << "<html><body onload=\"document.forms[0].submit()\"><form method=\"post\" "
           "action=\"../QelHtml.exe\"><input name=\"qel\" value=\"" +
               report +
               "\">"
               "<input name=\"type\" value=\"" +
               type + "\"></form></body></html>";
    return server.Url("/QelMeta/" + page);
}

} // namespace

TEST(BrowserTest, ConversionFormsToHtmlAndPdf)
{
    TWebServer server;
    ASSERT_TRUE(server.Running());
    const AnsiString meta = server.WebFolder() + "QelMeta/";

    // HTML: the browser follows the redirect and shows page 1 of the report, Chinese included.
    const AnsiString html = "00000000000000000000000000000D01.qel";
    ServiceReport()->SaveToFile(meta + html);
    AnsiString dom = RunChromium(
        {"--virtual-time-budget=10000", "--dump-dom", SubmitPage(server, html, "html")});
    dom = WithBlanks(dom);
    for (const char *text : {"Price list", "Fish 5", "page 1 of 3", ServiceReportChineseUtf8()})
        EXPECT_NE(dom.find(text), AnsiString::npos) << text << " not in\n" << dom;
    EXPECT_EQ(dom.find("Fish 6"), AnsiString::npos); // page 2 is behind the navigator
    EXPECT_FALSE(fs::exists(meta + html));

    // The same as a person sees it.
    const AnsiString shown = "00000000000000000000000000000D02.qel";
    ServiceReport()->SaveToFile(meta + shown);
    AnsiString shot = QEL_BINARY_DIR "/demo/web-html-page1.png";
    fs::remove(shot);
    RunChromium({"--virtual-time-budget=10000", "--screenshot=" + shot, "--window-size=840,1100",
                 SubmitPage(server, shown, "html")});
    ASSERT_TRUE(fs::exists(shot));
    EXPECT_GT(fs::file_size(shot), 10000u);
    EXPECT_FALSE(fs::exists(meta + shown));

    // PDF: the browser posts the form, follows the redirect and is served the document; the
    // page's script reports where it landed, what it got and how the document begins.
    const AnsiString pdf = "00000000000000000000000000000D03.qel";
    ServiceReport()->SaveToFile(meta + pdf);
    std::ofstream(meta + "fetch-pdf.html")
        << "<html><body><pre id=\"out\"></pre><script>"
           "fetch('../QelHtml.exe', {method: 'POST', headers: {'Content-Type': "
           "'application/x-www-form-urlencoded'}, body: 'qel=" +
               pdf +
               "&type=pdf'})"
               ".then(r => r.arrayBuffer().then(b => { document.getElementById('out').textContent "
               "= "
               "[r.status, r.redirected, r.url, r.headers.get('Content-Type'), b.byteLength, "
               "String.fromCharCode(...new Uint8Array(b.slice(0, 8)))].join('|'); }));"
               "</script></body></html>";
    dom = RunChromium(
        {"--virtual-time-budget=10000", "--dump-dom", server.Url("/QelMeta/fetch-pdf.html")});
    std::smatch m;
    ASSERT_TRUE(std::regex_search(dom, m, std::regex("<pre id=\"out\">([^<]*)</pre>"))) << dom;
    const std::string out = m[1];
    EXPECT_TRUE(std::regex_match(out, std::regex("200\\|true\\|" + server.Url("/QelMeta/") +
                                                 "[0-9A-F]{32}\\.pdf\\|application/pdf\\|"
                                                 "[0-9]{4,}\\|%PDF-1\\.3")))
        << out;
    EXPECT_FALSE(fs::exists(meta + pdf));
}

} // namespace qel::testing
