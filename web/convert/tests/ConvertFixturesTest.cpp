// Report files that made writers run away, converted through the web module as a request would:
// every conversion ends with its answer.
#include "web/convert/WebMain.h"

#include "export/tests/ExcelRecords.h"
#include "platform/rtl/tests/PeakMemory.h"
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

    // Converts the fixture (of the writers' corpus unless a folder of the source tree is given)
    // to type, as QelHtml.exe?qel=...&type=... does.
    TCgiAnswer Convert(const char *fixture, const char *type,
                       const char *folder = "/export/tests/corpus/writers/")
    {
        fs::copy_file(std::string(QEL_SOURCE_DIR) + folder + fixture, FRoot + "QelMeta/" + Report,
                      fs::copy_options::overwrite_existing);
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

// Reports whose pictures claim 8192 x 8192 pixels (one bitmap, ten bitmaps, an enhanced and a
// placeable metafile) convert through the library, without the web programs' bounds, to every
// type that draws pictures: each picture is refused before it is decoded or drawn and left out
// as an unreadable picture is, so no conversion holds or writes a quarter of a gigabyte for it.
TEST_F(ConvertFixtures, PicturesClaimingMorePixelsThanThePictureBoundAreLeftOut)
{
    constexpr int64_t MB = 1 << 20;
    for (const char *fixture : {"rle8-picture-8192x8192.qel", "pdf-ten-rle8-pictures.qel",
                                "emf-8192.qel", "wmf-8192.qel"})
        for (const char *type : {"gif", "jpg", "bmp", "emp", "wmp", "pdf", "rtf", "html"}) {
            SCOPED_TRACE(std::string(fixture) + " " + type);
            test::TPeakMemory peak;
            TCgiAnswer a = Convert(fixture, type, "/web/convert/tests/seeds/");
            EXPECT_LT(peak.Growth(), 128 * MB) << peak.Growth() / MB << " MB";
            EXPECT_EQ(a.Status, 302) << a.Body.substr(0, 400);
            for (const auto &e : fs::recursive_directory_iterator(FRoot + "QelMeta")) {
                if (e.is_regular_file()) {
                    EXPECT_LT(e.file_size(), uintmax_t(4 * MB)) << e.path(); // a page's pixels
                }
            }
            fs::remove_all(FRoot + "QelMeta");
            fs::create_directories(FRoot + "QelMeta");
        }
}

} // namespace qel
