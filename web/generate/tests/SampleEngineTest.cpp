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

// Streams the file's buffer into a string in binary mode, so the SQL script arrives byte for byte;
// a file that cannot be opened gives an empty string.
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
    // Each call starts from an empty folder (remove_all, then create), so nothing left by an
    // earlier run carries over, such as an old out.qel or a definition another test deleted.
    std::string folder = std::string(QEL_BINARY_DIR) + "/sample_engine/" + name + "/";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    // The definition goes beside the database because Run is given only this folder; the
    // empty-table test later deletes this copy to make the run fail.
    std::filesystem::copy_file(std::string(QEL_SOURCE_DIR) + "/web/generate/sample/Rbio.dfm", folder + "Rbio.dfm");
    sqlite3 *db = nullptr;
    // sqlite3_open creates biolife.db. sqlite3_exec runs every statement of the script in turn,
    // which the long-note test relies on: one CREATE and two INSERTs in a single string.
    sqlite3_open((folder + "biolife.db").c_str(), &db);
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    return folder;
}

// Gathers only the text the pages draw, one line per text call, so a test can search all pages at
// once. Bar codes get a "bar code " prefix so their digits are told apart from printed text. The
// document and page brackets do nothing.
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

// Every drawing operation of the pages played, one line each: "op x1 y1 ... [text]", in
// pixels of a 96-pixel-per-inch display.
class TDrawingLog : public TQelIgnoreDrawing<TQelExportFilter>
{
public:
    std::vector<std::string> Ops;
    void ExportToFile(TStream &, const AnsiString &, int) override {}
    void ExportToStream(TStream &, TStream &, int) override {}
    void BeginDoc() override {}
    void EndDoc() override {}
    void BeginPage() override {}
    void EndPage() override {}
    // Builds "op v1 v2 ... text", adding the text only when it is not empty; Add("FillRect", {48,
    // 48, 768, 49}) gives "FillRect 48 48 768 49". Text may hold blanks and always comes last,
    // which is why TextOf skips a fixed count of blanks.
    void Add(const char *op, std::initializer_list<int> values, ByteView text = {})
    {
        std::string line = op;
        for (int v : values)
            line += " " + std::to_string(v);
        if (!text.empty())
            line += " " + std::string(text);
        Ops.push_back(line);
    }
    void TextOut(int x, int y, ByteView text) override { Add("TextOut", {x, y}, text); }
    void TextRect(const TRect &r, int x, int y, ByteView text) override
    {
        Add("TextRect", {r.Left, r.Top, r.Right, r.Bottom, x, y}, text);
    }
    void TextRectAligned(const TRect &r, int x, int y, ByteView text, bool, const TRect &) override
    {
        Add("TextRectAligned", {r.Left, r.Top, r.Right, r.Bottom, x, y}, text);
    }
    void MoveTo(int x, int y) override { Add("MoveTo", {x, y}); }
    void LineTo(int x, int y) override { Add("LineTo", {x, y}); }
    void Rectangle(int x1, int y1, int x2, int y2) override { Add("Rectangle", {x1, y1, x2, y2}); }
    void FillRect(const TRect &r) override { Add("FillRect", {r.Left, r.Top, r.Right, r.Bottom}); }
    // Only position, length and height are logged; the other numbers and both flags are dropped,
    // so the expected line is "BarCode3of9 566 176 0 27 90020".
    void BarCode3of9(int x, int y, int l, int h, int, int, bool, bool, ByteView text) override
    {
        Add("BarCode3of9", {x, y, l, h}, text);
    }
};

// The drawing operations of one page of a report file.
std::vector<std::string> PageOps(TQelQelFile &doc, int page)
{
    // The log serves as the export filter for this one PlayPage only, and both settings are reset
    // before returning, because the log is a local; the recording context is just the play's
    // target, and the lines come from the filter.
    TDrawingLog log;
    doc.UseExportFilter = true;
    doc.ExportFilter = &log;
    TRecordingDeviceContext dc;
    doc.PlayPage(dc, page);
    doc.UseExportFilter = false;
    doc.ExportFilter = nullptr;
    return log.Ops;
}

class SampleEngine : public ::testing::Test
{
protected:
    // Runs before each test; TearDown clears the factory, so no engine remains installed after
    // this suite.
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
    // Each fragment is searched for in the text of all pages together, so the page it lands on is
    // not fixed; "bar code 90020" checks that a species number reached the bar code.
    for (const char *part : {"Clown Triggerfish", "Length", "CM", "50.00", "ADO with no Fish", "bar code 90020"})
        EXPECT_NE(filter.Text.find(part), std::string::npos) << part;
    doc.UseExportFilter = false;
    doc.ExportFilter = nullptr;
    // Page 1 is also drawn at 816 x 1056 pixels (8.5 x 11 inches at 96 per inch) with real fonts
    // and saved as a PNG to look at; nothing is asserted on the image.
    const std::string demo = std::string(QEL_BINARY_DIR) + "/demo/engine/";
    std::filesystem::create_directories(demo);
    TRasterDeviceContext raster(816, 1056);
    raster.SetFakeFonts(false);
    doc.PlayPage(raster, 1);
    raster.SaveToPng(demo + "sample_biolife_p1.png");
}

TEST_F(SampleEngine, EmptyTableGivesOneFramedPageAndMissingTableAFailure)
{
    // A table with its columns but no rows still gives exactly one page.
    std::string folder = ProgramFolder("empty", "CREATE TABLE biolife(\"Species No\" REAL, \"Category\" VARCHAR(15), "
                                                "\"Common_Name\" VARCHAR(30), \"Species Name\" VARCHAR(40), "
                                                "\"Length (cm)\" REAL, \"Length_In\" REAL, \"Notes\" TEXT);");
    CreateSampleReport()->Run(folder, folder + "empty.qel");
    TQelQelFile doc;
    doc.LoadFromFile(folder + "empty.qel");
    EXPECT_EQ(doc.PageCount(), 1);

    // Without the definition the run raises and writes nothing.
    std::filesystem::remove(folder + "Rbio.dfm");
    // Run throws Exception without Rbio.dfm, and no output file may exist afterwards.
    EXPECT_THROW(CreateSampleReport()->Run(folder, folder + "none.qel"), Exception);
    EXPECT_FALSE(std::filesystem::exists(folder + "none.qel"));
}

namespace
{

// The same columns as the empty-table test; tests append INSERT statements to it.
const char *const BiolifeTable = "CREATE TABLE biolife(\"Species No\" REAL, \"Category\" VARCHAR(15), "
                                 "\"Common_Name\" VARCHAR(30), \"Species Name\" VARCHAR(40), "
                                 "\"Length (cm)\" REAL, \"Length_In\" REAL, \"Notes\" TEXT);";

// The frame around the printable area: 7.5 x 9.75 inches inside 0.5-inch margins and a
// 0.75-inch bottom margin, at 96 pixels per inch; one-pixel edges drawn as filled rectangles.
const std::vector<std::string> PageFrame = {"FillRect 48 48 768 49", "FillRect 767 48 768 984",
                                            "FillRect 48 48 49 984", "FillRect 48 984 768 985"};

// The text of a logged TextRectAligned: what follows its name and six numbers.
std::string TextOf(const std::string &op)
{
    // Skips seven blanks, one after the name and one after each of six numbers. For
    // "TextRectAligned 66 58 202 75 66 58 Clown Triggerfish" the seventh blank is the one before
    // "Clown", giving "Clown Triggerfish". A line with fewer blanks gives an empty string.
    size_t at = 0;
    for (int blanks = 0; blanks < 7 && at != std::string::npos; ++blanks)
        at = op.find(' ', at + 1);
    return at == std::string::npos ? std::string() : op.substr(at + 1);
}

// Matches whole logged lines exactly.
bool Has(const std::vector<std::string> &ops, const std::string &op)
{
    return std::find(ops.begin(), ops.end(), op) != ops.end();
}

} // namespace

TEST_F(SampleEngine, EveryPageIsFramedAndPageOneHoldsTheLabelsWhereTheDefinitionPutsThem)
{
    std::string folder = ProgramFolder("layout", ReadFile(std::string(QEL_SOURCE_DIR) + "/web/generate/sample/biolife.sql"));
    CreateSampleReport()->Run(folder, folder + "out.qel");
    TQelQelFile doc;
    doc.LoadFromFile(folder + "out.qel");
    ASSERT_GE(doc.PageCount(), 3);
    // The first four operations of every page must be the frame in this order, so the frame is
    // drawn before any band.
    for (int p = 1; p <= doc.PageCount(); ++p) {
        std::vector<std::string> ops = PageOps(doc, p);
        ASSERT_GE(ops.size(), 4u);
        EXPECT_EQ(std::vector<std::string>(ops.begin(), ops.begin() + 4), PageFrame) << "page " << p;
    }
    // Page 1 as recorded: the first detail band at the top of the printable area (48, 48), its
    // labels at their places in the band.
    const std::vector<std::string> page1 = PageOps(doc, 1);
    // Each line is looked for anywhere on page 1, in no fixed order. "FillRect 48 48 768 49" is
    // both the frame's top edge and the band's top, so it repeats here. The band is 211 - 48 = 163
    // high.
    for (const char *op : {
             "FillRect 48 48 768 49", "FillRect 48 211 768 212", // the band's frame, 163 high
             "FillRect 64 56 317 84",                            // common name: yellow box
             "TextRectAligned 66 58 202 75 66 58 Clown Triggerfish",
             "FillRect 64 56 318 57", "FillRect 64 85 318 86", // and its frame
             "TextOut 566 69 Length", "TextOut 721 72 50.00", "TextOut 730 71 CM",
             "FillRect 548 48 549 211", // the vertical divider
             "BarCode3of9 566 176 0 27 90020",
             "FillRect 66 90 538 91", "FillRect 66 209 538 210", // the notes' frame
             "TextRectAligned 68 92 535 107 68 92 Also known as the big spotted triggerfish. "
             "Inhabits outer reef areas and feeds ",
             "TextOut 570 111 ADO with no Fish",
             "FillRect 48 211 768 212", "FillRect 64 219 317 247", // the second record's band
         })
        EXPECT_TRUE(Has(page1, op)) << op;
}

TEST_F(SampleEngine, ALongChineseNoteContinuesOnTheNextPageInsideItsBand)
{
    // 400 numbered pieces make a note too long for what remains of page 1's band.
    std::string note;
    for (int i = 1; i <= 400; ++i) {
        char piece[64];
        std::snprintf(piece, sizeof piece, "第%03d段：筆記長文。", i);
        note += piece;
    }
    // A short record comes first, so the long note starts part way down page 1.
    std::string folder = ProgramFolder("long_note", std::string(BiolifeTable) +
                                                        "INSERT INTO biolife VALUES (1, 'c', 'Before', 's', 1, 1, 'short');"
                                                        "INSERT INTO biolife VALUES (2, 'c', 'Long note', 's', 1, 1, '" +
                                                        note + "');");
    CreateSampleReport()->Run(folder, folder + "out.qel");
    TQelQelFile doc;
    doc.LoadFromFile(folder + "out.qel");
    // Exactly two pages: the note runs onto page 2 and no further.
    ASSERT_EQ(doc.PageCount(), 2);
    // The note's lines (left edge 68), read page after page, are the whole note in order; page
    // 1 holds its beginning, page 2 the rest, in the band that goes on from the top of page 2.
    std::string lines[2];
    // rfind(prefix, 0) == 0 tests for a prefix. Lines starting "TextRectAligned 68 " are note
    // text. Page 1 begins with the first record's "short", hence the substr(0, 5) and substr(5)
    // below.
    for (int p = 1; p <= 2; ++p)
        for (const std::string &op : PageOps(doc, p))
            if (op.rfind("TextRectAligned 68 ", 0) == 0)
                lines[p - 1] += TextOf(op);
    EXPECT_EQ(lines[0].substr(0, 5), "short");
    // The drawn text is in the ANSI code page; converting it back to UTF-8 must give the note
    // exactly, so no character is lost or repeated at the page break.
    EXPECT_EQ(AnsiToUtf8(lines[0].substr(5) + lines[1]), note);
    // Each page carries over 1000 bytes of the note, so the break falls well inside it.
    EXPECT_GT(lines[0].size(), 5u + 1000u);
    EXPECT_GT(lines[1].size(), 1000u);
    const std::vector<std::string> page2 = PageOps(doc, 2);
    EXPECT_EQ(std::vector<std::string>(page2.begin(), page2.begin() + 4), PageFrame);
    EXPECT_TRUE(Has(page2, "FillRect 48 48 768 49"));   // the band's frame from the top
    // The notes' frame goes on at y 49, just under the band's top edge.
    EXPECT_TRUE(Has(page2, "FillRect 66 49 538 50"));   // the notes' frame going on
    EXPECT_FALSE(Has(page2, "TextOut 566 69 Length")); // not a new record
}

TEST_F(SampleEngine, AMissingTableOrDatabaseFailsNamingThemAndWritesNothing)
{
    // Two failures: a database holding only table "other", and no database file at all.
    for (const char *what : {"table", "database"}) {
        SCOPED_TRACE(what);
        std::string folder = ProgramFolder(std::string("missing_") + what, "CREATE TABLE other(a);");
        if (std::string(what) == "database")
            std::filesystem::remove(folder + "biolife.db");
        try {
            CreateSampleReport()->Run(folder, folder + "out.qel");
            // Reached only if Run returns instead of throwing.
            ADD_FAILURE() << "the run did not fail";
        } catch (const Exception &e) {
            // The message must name biolife and the folder, and must not contain "closed dataset".
            EXPECT_NE(e.Message().find("biolife"), std::string::npos) << e.Message();
            EXPECT_NE(e.Message().find(folder), std::string::npos) << e.Message();
            EXPECT_EQ(e.Message().find("closed dataset"), std::string::npos) << e.Message();
        }
        EXPECT_FALSE(std::filesystem::exists(folder + "out.qel"));
        // The run must not create a database; one exists only in the table case, where
        // ProgramFolder made it.
        EXPECT_EQ(std::filesystem::exists(folder + "biolife.db"), std::string(what) == "table");
    }
}
