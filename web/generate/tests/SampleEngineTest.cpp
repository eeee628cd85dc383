// The sample report run by the engine: the stored definition beside the program, its handlers
// bound by name, run against the biolife table into a report file.
#include "web/generate/SampleEngine.h"

#include "platform/rtl/CodePage.h"
#include "report/engine/VynCtrl.h"
#include "report/format/QelQelFile.h"
#include "report/format/QelXport.h"
#include "report/format/QelIgnoreDrawing.h"
#include "report/format/tests/TestPrinters.h"
#include "platform/gdi/RasterDC.h"
#include "platform/gdi/RecordingDC.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <sstream>

using namespace qel;

namespace
{

std::string ReadFile(const std::string &file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// A program folder with the stored definition and a biolife database made by `sql`.
std::string ProgramFolder(const std::string &name, const std::string &sql)
{
    std::string folder = std::string(QEL_BINARY_DIR) + "/sample_engine/" + name + "/";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(std::string(QEL_SOURCE_DIR) + "/web/generate/sample/Rbio.dfm", folder + "Rbio.dfm");
    sqlite3 *db = nullptr;
    sqlite3_open((folder + "biolife.db").c_str(), &db);
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    return folder;
}

class TTextFilter : public TQelIgnoreDrawing<TQelExportFilter>
{
public:
    std::string Text;
    void ExportToFile(TStream &, const AnsiString &, int) override {}
    void ExportToStream(TStream &, TStream &, int) override {}
    void BeginDoc() override {}
    void EndDoc() override {}
    void BeginPage() override {}
    void EndPage() override {}
    void TextOut(int, int, ByteView text) override { Text += std::string(text.data(), text.size()) + "\n"; }
    void TextRect(const TRect &, int, int, ByteView text) override
    {
        Text += std::string(text.data(), text.size()) + "\n";
    }
    void TextRectAligned(const TRect &, int, int, ByteView text, bool, const TRect &) override
    {
        Text += std::string(text.data(), text.size()) + "\n";
    }
    void BarCode3of9(int, int, int, int, int, int, bool, bool, ByteView text) override
    {
        Text += "bar code " + std::string(text.data(), text.size()) + "\n";
    }
};

class SampleEngine : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetAnsiCodePage(950);
        test::InstallFakePrinters();
        InstallSampleEngine();
    }
    void TearDown() override { SetSampleReportFactory(nullptr); }
};

} // namespace

TEST_F(SampleEngine, RunsTheStoredDefinitionAgainstBiolife)
{
    std::string folder = ProgramFolder("full", ReadFile(std::string(QEL_SOURCE_DIR) + "/web/generate/sample/biolife.sql"));
    const std::string file = folder + "out.qel";
    CreateSampleReport()->Run(folder, file);
    TQelQelFile doc;
    doc.LoadFromFile(file);
    ASSERT_GE(doc.PageCount(), 3);
    TTextFilter filter;
    doc.UseExportFilter = true;
    doc.ExportFilter = &filter;
    TRecordingDeviceContext dc;
    for (int p = 1; p <= doc.PageCount(); ++p)
        doc.PlayPage(dc, p);
    for (const char *part : {"Clown Triggerfish", "Length", "CM", "50.00", "ADO with no Fish", "bar code 90020"})
        EXPECT_NE(filter.Text.find(part), std::string::npos) << part;
    doc.UseExportFilter = false;
    doc.ExportFilter = nullptr;
    const std::string demo = std::string(QEL_BINARY_DIR) + "/demo/engine/";
    std::filesystem::create_directories(demo);
    TRasterDeviceContext raster(816, 1056);
    raster.SetFakeFonts(false);
    doc.PlayPage(raster, 1);
    raster.SaveToPng(demo + "sample_biolife_p1.png");
}

TEST_F(SampleEngine, EmptyTableGivesOneFramedPageAndMissingTableAFailure)
{
    std::string folder = ProgramFolder("empty", "CREATE TABLE biolife(\"Species No\" REAL, \"Category\" VARCHAR(15), "
                                                "\"Common_Name\" VARCHAR(30), \"Species Name\" VARCHAR(40), "
                                                "\"Length (cm)\" REAL, \"Length_In\" REAL, \"Notes\" TEXT);");
    CreateSampleReport()->Run(folder, folder + "empty.qel");
    TQelQelFile doc;
    doc.LoadFromFile(folder + "empty.qel");
    EXPECT_EQ(doc.PageCount(), 1);

    // Without the definition the run raises and writes nothing.
    std::filesystem::remove(folder + "Rbio.dfm");
    EXPECT_THROW(CreateSampleReport()->Run(folder, folder + "none.qel"), Exception);
    EXPECT_FALSE(std::filesystem::exists(folder + "none.qel"));
}
