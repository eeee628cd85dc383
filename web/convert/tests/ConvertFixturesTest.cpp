// Report files that made writers run away, converted through the web module as a request would:
// every conversion ends with its answer.
#include "web/convert/WebMain.h"

#include "export/tests/ExcelRecords.h"
#include "platform/web/WebApplication.h"
#include "platform/web/tests/CgiAnswer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace qel
{

namespace fs = std::filesystem;
using testing::RunCgi;
using testing::TCgiAnswer;

namespace
{

const AnsiString Report = "0123456789ABCDEF0123456789ABCDEF.qel";

std::string ReadAll(const std::string &name)
{
    std::ifstream in(name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class ConvertFixtures : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/qel-fixtures-XXXXXX";
        FRoot = std::string(::mkdtemp(tmpl)) + "/";
        fs::create_directories(FRoot + "QelMeta");
    }
    void TearDown() override { fs::remove_all(FRoot); }

    // Converts the fixture to type, as QelHtml.exe?qel=...&type=... does.
    TCgiAnswer Convert(const char *fixture, const char *type)
    {
        fs::copy_file(std::string(QEL_SOURCE_DIR) + "/export/tests/corpus/writers/" + fixture,
                      FRoot + "QelMeta/" + Report, fs::copy_options::overwrite_existing);
        TWebApplication app;
        app.CreateModule(std::make_unique<Twebmain>(
            FRoot, "QelHtml.exe", [](const AnsiString &, std::vector<AnsiString>) {}));
        const AnsiString query = "qel=" + Report + "&type=" + type;
        return RunCgi(
            app,
            {{"REQUEST_METHOD", "GET"}, {"SCRIPT_NAME", "/QelHtml.exe"}, {"QUERY_STRING", query}});
    }

    std::string FRoot;
};

} // namespace

TEST_F(ConvertFixtures, SeventyThousandRunsOnOneLineConvertToASpreadsheet)
{
    // The row holds 65,536 cells; the rest is left out and the sheet still comes back.
    TCgiAnswer a = Convert("one-row-70000-runs.qel", "excel");
    ASSERT_EQ(a.Status, 302) << a.Body;
    const std::string sheet = ReadAll(FRoot + a.Header("Location"));
    EXPECT_EQ(testing::CellsOf(sheet).size(), 65536u);
    // Streamed back as HTML for the spreadsheet program: every run a text of its own.
    a = Convert("one-row-70000-runs.qel", "htmlexcel");
    ASSERT_EQ(a.Status, 200) << a.Body.substr(0, 400);
    EXPECT_EQ(a.Header("Content-Type"), "application/vnd.ms-excel");
    EXPECT_NE(a.Body.rfind("</HTML>"), std::string::npos);
}

} // namespace qel
