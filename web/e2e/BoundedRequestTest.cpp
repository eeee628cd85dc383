// Every request under lighttpd ends within its processor-time bound, whatever its input: here
// with a tiny bound, on inputs that take far longer (a report file of 70,000 runs on one line
// made the spreadsheet writer spin; a table of many thousand records).
#include "platform/rtl/Files.h"
#include "web/e2e/WebServer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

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

} // namespace

TEST(BoundedRequestTest, AConversionPastTheBoundAnswersTheMessagePageAndLeavesNoOutput)
{
    TWebServer server({TinyBound});
    ASSERT_TRUE(server.Running());
    const AnsiString meta = server.WebFolder() + "QelMeta/";
    const AnsiString report = "000000000000000000000000000070E3.qel";
    fs::copy_file(QEL_SOURCE_DIR "/web/convert/tests/seeds/one-row-70000-runs.qel", meta + report);
    for (const char *type : {"excel", "pdf", "htmlexcel"}) {
        SCOPED_TRACE(type);
        THttpAnswer a = server.Request("/QelHtml.exe?qel=" + report + "&type=" + type,
                                       {"--max-time", "120"});
        EXPECT_EQ(a.Status, 200);
        EXPECT_EQ(a.Header("content-type"), "text/html; charset=utf-8");
        EXPECT_NE(a.Body.find("Error Occures:The request used more than 0.05 seconds of processor "
                              "time and was stopped."),
                  AnsiString::npos)
            << a.Body;
        EXPECT_EQ(Names(meta), std::vector<AnsiString>{report}); // the report stays, nothing else
    }
}

TEST(BoundedRequestTest, ARunPastTheBoundAnswersTheErrorPageAndWritesNothing)
{
    TWebServer server({TinyBound});
    ASSERT_TRUE(server.Running());
    // Many thousand records: far more work than the bound allows in any build.
    int status = -1;
    RunProgram({"sqlite3", server.WebFolder() + "biolife.db",
                "INSERT INTO biolife SELECT * FROM biolife; INSERT INTO biolife SELECT * FROM biolife;"
                "INSERT INTO biolife SELECT * FROM biolife; INSERT INTO biolife SELECT * FROM biolife;"
                "INSERT INTO biolife SELECT * FROM biolife; INSERT INTO biolife SELECT * FROM biolife;"
                "INSERT INTO biolife SELECT * FROM biolife; INSERT INTO biolife SELECT * FROM biolife;"},
               &status);
    ASSERT_EQ(status, 0);
    THttpAnswer a = server.Request("/qelweb/run", {"--max-time", "120", "--data-raw", "rptType=pdf"});
    EXPECT_EQ(a.Status, 200);
    EXPECT_EQ(a.Header("location"), "");
    EXPECT_EQ(a.Header("content-type"), "text/html; charset=utf-8");
    EXPECT_EQ(a.Body, "Error occured\rThe request used more than 0.05 seconds of processor time "
                      "and was stopped.");
    EXPECT_TRUE(fs::is_empty(server.WebFolder() + "QelMeta"));
}

} // namespace qel::testing
