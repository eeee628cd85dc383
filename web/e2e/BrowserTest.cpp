// Headless Chromium against the web service: the form as a person sees it (a screenshot in the
// build tree's demo folder), and a submitted form that lands on the converted report.
#include "export/tests/ReportFixtures.h"
#include "web/e2e/WebServer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace qel::testing
{

namespace fs = std::filesystem;

namespace
{

std::vector<AnsiString> Chromium(std::initializer_list<AnsiString> args)
{
    std::vector<AnsiString> argv = {"chromium", "--headless", "--no-sandbox", "--disable-gpu",
                                    "--no-first-run", "--user-data-dir=/tmp/qel-chromium-web"};
    argv.insert(argv.end(), args);
    return argv;
}

} // namespace

TEST(BrowserTest, FormScreenshotAndASubmittedConversion)
{
    TWebServer server;
    ASSERT_TRUE(server.Running());
    fs::create_directories(QEL_BINARY_DIR "/demo");
    AnsiString shot = QEL_BINARY_DIR "/demo/web-form.png";
    fs::remove(shot);
    RunProgram(Chromium({"--screenshot=" + shot, "--window-size=900,200",
                         server.Url("/qelweb/form")}));
    ASSERT_TRUE(fs::exists(shot));
    EXPECT_GT(fs::file_size(shot), 1000u);

    // A page that posts the conversion form as a browser would and follows the redirect.
    const AnsiString report = "00000000000000000000000000000ABC.qel";
    NumberedReport(2)->SaveToFile(server.WebFolder() + "QelMeta/" + report);
    AnsiString page = server.WebFolder() + "../submit.html";
    std::ofstream(page) << "<html><body onload=\"document.forms[0].submit()\"><form method=\"post\" "
                           "action=\"" + server.Url("/QelHtml.exe") + "\">"
                           "<input name=\"qel\" value=\"" + report + "\">"
                           "<input name=\"type\" value=\"txt\"></form></body></html>";
    AnsiString dom = RunProgram(Chromium({"--virtual-time-budget=10000", "--dump-dom",
                                          "file://" + fs::canonical(page).string()}));
    EXPECT_NE(dom.find("page 2"), AnsiString::npos) << dom;
    EXPECT_FALSE(fs::exists(server.WebFolder() + "QelMeta/" + report));
}

} // namespace qel::testing
