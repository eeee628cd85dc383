/*
 * Builds, in code, the reports and data that the engine tests run. FreshFolder and MakeDatabase
 * prepare an empty per-test folder and one SQLite file per table. TTestReport creates a report, a
 * group page, an optional table with its data source, and five bands with their levels, all owned
 * by one form component; its New helpers add further parts parented to the page or a band. Each
 * band made by NewBand or NewAttached is watched, so every print appends to Trace. RunToFile runs
 * to a file and loads the result, and DumpDocument replays each page through a filter that writes
 * one text line per drawing record.
 */
#include "report/engine/tests/EngineFixture.h"

#include "report/format/QelIgnoreDrawing.h"
#include "report/format/QelXport.h"
#include "platform/gdi/RecordingDC.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <sstream>
#include <stdexcept>

namespace qel::test
{

// The folder is QEL_BINARY_DIR/engine_runs/<suite>.<test>/<name>/, with "any" in place of the test
// outside a running test. It is removed and recreated, so a second call with the same name in one
// test wipes the first call's files.
std::string FreshFolder(const std::string &name)
{
    // Tests run in parallel processes: each test gets folders of its own.
    std::string test = "any";
    if (const ::testing::TestInfo *info = ::testing::UnitTest::GetInstance()->current_test_info())
        test = std::string(info->test_suite_name()) + "." + info->name();
    std::string folder = std::string(QEL_BINARY_DIR) + "/engine_runs/" + test + "/" + name + "/";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

void MakeDatabase(const std::string &folder, const std::string &table, const std::string &sql)
{
    sqlite3 *db = nullptr;
    // Opens, or creates, folder + table + ".db", the file that TTestReport's connection string and
    // table name point to.
    if (sqlite3_open((folder + table + ".db").c_str(), &db) != SQLITE_OK)
        throw std::runtime_error("cannot open the test database");
    char *error = nullptr;
    // sqlite3_exec runs every statement in the text in turn. For "CREATE TABLE items...;INSERT
    // ...;" all inserts land in the one file.
    int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
    // The message is copied before sqlite3_free releases it, and the database is closed before the
    // throw, so a failing script leaves no open handle.
    std::string message = error ? error : "";
    sqlite3_free(error);
    sqlite3_close(db);
    if (rc != SQLITE_OK)
        throw std::runtime_error("test SQL failed: " + message);
}

// Every component is created by Form, which owns it; the raw pointers stay valid only while this
// TTestReport and its Form live. With an empty table name no table or data source is made, and the
// page gets none.
TTestReport::TTestReport(const std::string &folder, const std::string &table) : Form(std::make_unique<TComponent>())
{
    Report = Form->Create<TVynReport>();
    Report->SetName("Report");
    Report->PixelsPerInch = 96;
    Report->Prompt = false;
    Report->SuppressStatus = true;
    Page = Form->Create<TVynGrouppage>();
    Page->SetName("Page");
    Page->SetParent(Report);
    // File is the default destination; tests that need a printer or the screen set it again
    // afterwards.
    Page->PageSetup().Destination = destFile;
    if (!table.empty()) {
        Table = Form->Create<TADOTable>();
        Table->SetName("Table");
        Table->SetConnectionString("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + folder + ";");
        Table->SetTableName(table);
        Source = Form->Create<TDataSource>();
        Source->SetName("Source");
        Source->SetDataSet(Table);
        Page->SetDataSource(Source);
    }
    // The report header has height 0 and is hidden. The header levels are marked IsHeader only for
    // the report header and page header.
    Head = NewBand("ReportHeader", 0, NewLevel("HeadLevel", true));
    Head->Visible = false;
    PageHead = NewBand("PageHeader", 20, NewLevel("PageHeadLevel", true));
    Detail = NewBand("Detail", 20, NewLevel("DetailLevel"));
    PageFoot = NewBand("PageFooter", 20, NewLevel("PageFootLevel"));
    Foot = NewBand("ReportFooter", 20, NewLevel("FootLevel"));
    Page->Head = Head;
    Page->PageHead = PageHead;
    Page->Detail = Detail;
    Page->PageFoot = PageFoot;
    Page->Foot = Foot;
}

TVynLevel *TTestReport::NewLevel(const std::string &name, bool header)
{
    // Each level is parented to the page; the band that uses it is connected in NewBand.
    auto *level = Form->Create<TVynLevel>();
    level->SetName(name);
    level->IsHeader = header;
    level->SetParent(Page);
    return level;
}

TVynBand *TTestReport::NewBand(const std::string &name, int height, TVynLevel *level)
{
    auto *band = Form->Create<TVynBand>();
    band->SetName(name);
    // BandName is set to the component name because Trace records BandName.
    band->BandName = name;
    band->Height = height;
    band->SetUpdatelevel(level);
    band->SetParent(Page);
    Watch(band);
    return band;
}

// Replaces any earlier OnBeforePrint handler of the band. Each print appends the page number, band
// name and the page's current Y as "page:band@y", for example "1:Detail@" followed by the Y before
// the band. The lambda captures this, so the TTestReport must outlive every run of its report.
void TTestReport::Watch(TVynBand *band)
{
    band->OnBeforePrint = [this](TVynBand *b) {
        Trace.push_back(std::to_string(b->Page()->PageNumber) + ":" + b->BandName + "@" +
                        std::to_string(b->Page()->Y));
    };
}

TVynDBVar *TTestReport::NewField(const std::string &name, const std::string &field, TVynLevel *level)
{
    auto *v = Form->Create<TVynDBVar>();
    v->SetName(name);
    // Source is null for a report built without a table.
    v->SetDataSource(Source);
    v->SetDataField(field);
    v->SetUpdateLevel(level);
    v->SetParent(Page);
    return v;
}

TVynTextLabel *TTestReport::NewText(TVynBand *band, const std::string &caption, int left, int top)
{
    auto *l = Form->Create<TVynTextLabel>();
    l->Caption = caption;
    l->Left = left;
    l->Top = top;
    l->SetParent(band);
    return l;
}

TVynvarlabel *TTestReport::NewVarLabel(TVynBand *band, TVynVar *v, int left, int top)
{
    auto *l = Form->Create<TVynvarlabel>();
    l->SetVariable(v);
    l->Left = left;
    l->Top = top;
    l->SetParent(band);
    return l;
}

TVynGroup *TTestReport::NewGroup(const std::string &name, TVynVar *v, TVynBand *header, TVynBand *footer)
{
    auto *g = Form->Create<TVynGroup>();
    g->SetParent(Page);
    g->SetVariable(v);
    g->SetHeader(header);
    g->SetFooter(footer);
    g->SetName(name);
    // The level number is the count of the page's groups, taken after this group is parented to
    // the page, so it depends on the calls before it.
    g->LevelNumber = static_cast<int>(Page->Groups().size());
    return g;
}

// Forces the file destination and the given file name, then runs. When no file was written, a
// document that was never loaded is returned instead of an error.
std::unique_ptr<TQelQelFile> TTestReport::RunToFile(const std::string &file)
{
    Page->QelFileName = file;
    Page->PageSetup().Destination = destFile;
    Report->Run();
    auto document = std::make_unique<TQelQelFile>();
    if (std::filesystem::exists(file))
        document->LoadFromFile(file);
    return document;
}

namespace
{
// Text as ASCII: other bytes (Big5 characters) as \xHH.
std::string Escaped(const char *data, size_t size)
{
    // Each byte outside printable ASCII (0x20 to 0x7E) becomes \x plus two uppercase hex digits: a
    // line feed becomes "\x0A" and a byte 0xA4 becomes "\xA4".
    static const char hex[] = "0123456789ABCDEF";
    std::string s;
    for (size_t i = 0; i < size; ++i) {
        auto c = static_cast<unsigned char>(data[i]);
        if (c >= 0x20 && c < 0x7F) {
            s += static_cast<char>(c);
        } else {
            s += "\\x";
            s += hex[c >> 4];
            s += hex[c & 15];
        }
    }
    return s;
}

// An export filter whose document, page and export hooks do nothing, while each text, fill, line
// and bar-code call adds one line to Out. Other drawing calls are left to the TQelIgnoreDrawing
// base.
class TDumpFilter : public TQelIgnoreDrawing<TQelExportFilter>
{
public:
    std::ostringstream Out;
    void ExportToFile(TStream &, const AnsiString &, int) override {}
    void ExportToStream(TStream &, TStream &, int) override {}
    void BeginDoc() override {}
    void EndDoc() override {}
    void BeginPage() override {}
    void EndPage() override {}
    void TextOut(int x, int y, ByteView text) override
    {
        Out << "text " << x << ' ' << y << " '" << Escaped(text.data(), text.size()) << "'\n";
    }
    void TextRect(const TRect &r, int x, int y, ByteView text) override
    {
        Out << "textrect " << r.Left << ' ' << r.Top << ' ' << r.Right << ' ' << r.Bottom << ' ' << x << ' ' << y
            << " '" << Escaped(text.data(), text.size()) << "'\n";
    }
    // The clip rectangles and the flag are not written, so the dump does not depend on them.
    void TextRectAligned(const TRect &, int x, int y, ByteView text, bool, const TRect &) override
    {
        Out << "line " << x << ' ' << y << " '" << Escaped(text.data(), text.size()) << "'\n";
    }
    void TextOutLen(int x, int y, const char *text, int count) override
    {
        Out << "text " << x << ' ' << y << " '" << Escaped(text, static_cast<size_t>(count)) << "'\n";
    }
    void FillRect(const TRect &r) override
    {
        Out << "fill " << r.Left << ' ' << r.Top << ' ' << r.Right << ' ' << r.Bottom << '\n';
    }
    void MoveTo(int x, int y) override { Out << "move " << x << ' ' << y << '\n'; }
    void LineTo(int x, int y) override { Out << "lineto " << x << ' ' << y << '\n'; }
    void BarCode3of9(int x, int y, int, int, int, int, bool, bool, ByteView text) override
    {
        Out << "code39 " << x << ' ' << y << " '" << Escaped(text.data(), text.size()) << "'\n";
    }
};
} // namespace

// Routes the document's drawing through the local filter while each page plays on a recording
// device context. Pages count from 1, and a "page n" line precedes each page's records. The filter
// pointer is cleared afterwards, so the document keeps no pointer to the local filter.
std::string DumpDocument(TQelQelFile &document)
{
    TDumpFilter filter;
    document.UseExportFilter = true;
    document.ExportFilter = &filter;
    TRecordingDeviceContext dc;
    for (int page = 1; page <= document.PageCount(); ++page) {
        filter.Out << "page " << page << '\n';
        document.PlayPage(dc, page);
    }
    document.UseExportFilter = false;
    document.ExportFilter = nullptr;
    return filter.Out.str();
}

} // namespace qel::test
