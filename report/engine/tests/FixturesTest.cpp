// Stored report definitions of our own, run against their SQLite tables: the page records are
// compared with golden text, and every page is drawn into a PNG for a person to look at
// (build tree, demo/engine). Set QEL_UPDATE_GOLDEN=1 to write the golden files afresh.
#include "report/engine/tests/EngineFixture.h"

#include "platform/classes/Definition.h"
#include "platform/gdi/RasterDC.h"
#include "platform/rtl/CodePage.h"
#include "report/engine/VynApp.h"
#include "report/format/tests/TestPrinters.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

using namespace qel;
using namespace qel::test;

namespace
{

// A bare TComponent registered as "TReportForm" so a stored definition whose top object has that
// class can be created. StaticClassInfo below builds it as creatable and derived from TComponent.
class TReportForm : public TComponent
{
    QEL_CLASS_INFO()
public:
    using TComponent::TComponent;
};

const std::string Fixtures = std::string(QEL_SOURCE_DIR) + "/report/engine/tests/fixtures/";

// Reads the whole file as bytes; a file that cannot be opened reads as an empty string.
std::string ReadFile(const std::string &file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The search resumes after the text just inserted, so a replacement that contains `from` is not
// replaced again. Replacing "a" with "aa" in "a" gives "aa": the next search starts at 2 and finds
// nothing.
void Replace(std::string &s, const std::string &from, const std::string &to)
{
    for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
        s.replace(at, from.size(), to);
}

// SetUp prepares the code page, the fake printers and class registration, and collects reported
// engine exceptions in Reports. TearDown removes that reporter because its lambda captures this
// fixture.
class Fixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetAnsiCodePage(950);
        InstallFakePrinters();
        RegisterVynClasses();
        RegisterClass(TReportForm::StaticClassInfo());
        SetVynExceptionReporter([this](const std::string &m) { Reports.push_back(m); });
    }
    void TearDown() override { SetVynExceptionReporter(nullptr); }

    // Loads fixture `name` over a fresh folder whose tables (one file each) are made by `sql`.
    TComponent &Load(const std::string &name, const std::string &sql, std::vector<std::string> tables)
    {
        // Each listed table gets its own .db file made from the same SQL file. Masterdetail runs
        // "orders.sql" into both customers.db and orders.db.
        Folder = FreshFolder("fixture_" + name);
        for (const std::string &table : tables)
            MakeDatabase(Folder, table, ReadFile(Fixtures + sql));
        std::string text = ReadFile(Fixtures + name + ".dfm");
        // %FOLDER% in the definition becomes the fresh folder, so its tables and outputs point
        // there.
        Replace(text, "%FOLDER%", Folder);
        TReadOptions options;
        // Tests add their handlers to Methods before calling Load, because the options point at
        // that table while the definition is read.
        options.Methods = &Methods;
        Form = CreateFromDefinition(text, options);
        // The definitions are expected to name their report "Report" and their page "Page".
        Report = dynamic_cast<TVynReport *>(Form->FindComponent("Report"));
        Page = dynamic_cast<TVynGrouppage *>(Form->FindComponent("Page"));
        EXPECT_TRUE(Report && Page);
        return *Form;
    }

    // Only the file name is set here; the destination is whatever the definition says.
    std::unique_ptr<TQelQelFile> Run(const std::string &file)
    {
        Page->QelFileName = Folder + file;
        Report->Run();
        auto document = std::make_unique<TQelQelFile>();
        document->LoadFromFile(Folder + file);
        return document;
    }

    // Compares the dump with the golden file and draws the pages as PNG files.
    void Check(TQelQelFile &document, const std::string &golden, double widthInches, double heightInches)
    {
        const std::string dump = DumpDocument(document);
        const std::string file = Fixtures + golden + ".golden";
        // Any value of QEL_UPDATE_GOLDEN, even an empty one, rewrites the golden file before the
        // comparison, which then passes.
        if (std::getenv("QEL_UPDATE_GOLDEN"))
            std::ofstream(file, std::ios::binary) << dump;
        EXPECT_EQ(dump, ReadFile(file)) << golden;
        const std::string demo = std::string(QEL_BINARY_DIR) + "/demo/engine/";
        std::filesystem::create_directories(demo);
        for (int page = 1; page <= document.PageCount(); ++page) {
            // The raster is sized at 96 pixels per inch: 8.5 by 5.5 inches gives 816 by 528
            // pixels.
            TRasterDeviceContext dc(static_cast<int>(widthInches * 96), static_cast<int>(heightInches * 96));
            dc.SetFakeFonts(false);
            document.PlayPage(dc, page);
            dc.SaveToPng(demo + golden + "_p" + std::to_string(page) + ".png");
        }
    }

    TMethodTable Methods;
    std::unique_ptr<TComponent> Form;
    TVynReport *Report = nullptr;
    TVynGrouppage *Page = nullptr;
    std::string Folder;
    std::vector<std::string> Reports;
};

} // namespace

const TClassInfo &TReportForm::StaticClassInfo()
{
    static const TClassInfo info =
        TClassBuilder<TReportForm>("TReportForm", &TComponent::StaticClassInfo()).Creatable().Build();
    return info;
}

TEST_F(Fixture, GroupedInvoiceLines)
{
    Load("invoice", "lines.sql", {"lines"});
    auto doc = Run("invoice.qel");
    EXPECT_TRUE(Reports.empty()) << Reports.front();
    EXPECT_GE(doc->PageCount(), 3);
    Check(*doc, "invoice", 8.5, 5.5);
}

TEST_F(Fixture, TwoPassesKnowTheTotalOnEveryPage)
{
    // The handler writes "Page n of m" from TotalPages, which the definition is expected to know
    // on every page; the dump must hold that text for each page.
    Methods.Add("PageOfTotal", TVynLabelPrintEvent([](TVynLabel *label) {
                    TVynPage *page = label->Page();
                    label->Caption = "Page " + AnsiString(std::to_string(page->PageNumber)) + " of " +
                                     AnsiString(std::to_string(page->TotalPages));
                }));
    Load("twopass", "lines.sql", {"lines"});
    auto doc = Run("twopass.qel");
    const int pages = doc->PageCount();
    ASSERT_GE(pages, 3);
    const std::string dump = DumpDocument(*doc);
    for (int p = 1; p <= pages; ++p)
        EXPECT_NE(dump.find("'Page " + std::to_string(p) + " of " + std::to_string(pages) + "'"), std::string::npos)
            << dump;
    Check(*doc, "twopass", 5, 3);
}

TEST_F(Fixture, AutoRunRunsOnceTheFormHasLoaded)
{
    // The label's text is not checked here, so its handler does nothing.
    Methods.Add("PageOfTotal", TVynLabelPrintEvent([](TVynLabel *) {}));
    Folder = FreshFolder("fixture_autorun");
    MakeDatabase(Folder, "lines", ReadFile(Fixtures + "lines.sql"));
    std::string text = ReadFile(Fixtures + "twopass.dfm");
    Replace(text, "%FOLDER%", Folder);
    // Both insertions depend on the exact lines and indentation in twopass.dfm; if they differ,
    // Replace changes nothing and the output file is never written.
    Replace(text, "    Prompt = False\n", "    Prompt = False\n    AutoRun = True\n");
    Replace(text, "      TwoPass = True\n", "      TwoPass = True\n      QelFileName = '" + Folder + "auto.qel'\n");
    TReadOptions options;
    options.Methods = &Methods;
    Form = CreateFromDefinition(text, options);
    // Creating the form alone must not run the report; RunAutoReports must.
    EXPECT_FALSE(std::filesystem::exists(Folder + "auto.qel"));
    RunAutoReports(*Form);
    EXPECT_TRUE(std::filesystem::exists(Folder + "auto.qel"));

    // A program loading the form runs it once the form has loaded.
    std::filesystem::remove(Folder + "auto.qel");
    TReportForm loaded;
    ReadReportForm(text, loaded, options);
    EXPECT_TRUE(std::filesystem::exists(Folder + "auto.qel"));
}

TEST_F(Fixture, MasterDetailWithSubDataBand)
{
    TDataSet *customers = nullptr, *orders = nullptr;
    // Accepts an order only when its customer equals the current customer's id. The pointers are
    // captured by reference and filled after Load, before the run calls the filter.
    Methods.Add("OrderOfCustomer", TVynDataFilterEvent([&](TObject *, bool &result) {
                    result = orders->FieldByName("customer")->AsInteger() ==
                             customers->FieldByName("id")->AsInteger();
                }));
    Load("masterdetail", "orders.sql", {"customers", "orders"});
    customers = dynamic_cast<TDataSet *>(Form->FindComponent("Customers"));
    orders = dynamic_cast<TDataSet *>(Form->FindComponent("Orders"));
    auto doc = Run("orders.qel");
    const std::string dump = DumpDocument(*doc);
    // Birch has no orders: neither the head nor the foot band of the orders prints for it.
    size_t acme = dump.find("'Acme'"), birch = dump.find("'Birch'"), cobalt = dump.find("'Cobalt'");
    ASSERT_TRUE(acme != std::string::npos && birch != std::string::npos && cobalt != std::string::npos) << dump;
    const std::string forBirch = dump.substr(birch, cobalt - birch);
    EXPECT_EQ(forBirch.find("'Item'"), std::string::npos) << forBirch;
    EXPECT_NE(dump.substr(acme, birch - acme).find("'37'"), std::string::npos) << dump; // 10 + 20 + 7
    EXPECT_NE(dump.substr(cobalt).find("'8'"), std::string::npos) << dump;             // 5 + 3
    Check(*doc, "masterdetail", 5, 5);
}

TEST_F(Fixture, MemoStretchesAcrossThreePages)
{
    int before = 0, after = 0;
    // The counters show that a memo stretching over three pages still fires the band's before- and
    // after-print handlers only once.
    Methods.Add("CountBefore", TVynBandPrintEvent([&](TVynBand *) { ++before; }));
    Methods.Add("CountAfter", TVynBandPrintEvent([&](TVynBand *) { ++after; }));
    Load("memo", "notes.sql", {"notes"});
    auto doc = Run("memo.qel");
    EXPECT_EQ(doc->PageCount(), 3);
    EXPECT_EQ(before, 1);
    EXPECT_EQ(after, 1);
    Check(*doc, "memo", 5, 5);
}

TEST_F(Fixture, PageRangeAndRichTextOfTheGroupedReport)
{
    Load("invoice", "lines.sql", {"lines"});
    // Pages 2 to 3 of the grouped report give a two-page document.
    Page->PageSetup().RangeStart = 2;
    Page->PageSetup().RangeEnd = 3;
    auto doc = Run("range.qel");
    EXPECT_EQ(doc->PageCount(), 2);
    Check(*doc, "invoice_range", 8.5, 5.5);

    // Zero for both ends gives the whole report again; the output then switches to rich text.
    Page->PageSetup().RangeStart = 0;
    Page->PageSetup().RangeEnd = 0;
    Page->OutputType = otRichText;
    Page->RtfFile = Folder + "invoice.rtf";
    Report->Run();
    const std::string rtf = ReadFile(Folder + "invoice.rtf");
    // rfind at position 0 checks that the file begins with the RTF header.
    ASSERT_EQ(rtf.rfind("{\\rtf1", 0), 0u);
    if (std::system("command -v libreoffice >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "libreoffice is not installed; the RTF is not opened";
    // HOME is set to the test folder so LibreOffice writes its profile there. timeout stops the
    // conversion after 300 seconds.
    const std::string cmd = "cd '" + Folder + "' && HOME='" + Folder +
                            "' timeout 300 libreoffice --headless --norestore --convert-to txt:Text invoice.rtf "
                            ">/dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    const std::string text = ReadFile(Folder + "invoice.txt");
    size_t at = 0;
    for (const char *part : {"Invoice lines by customer", "Acme", "A-101", "Item 01", "Customer total", "Birch",
                             "Cobalt", "Grand total"}) {
        // Each part is searched from where the previous one was found, so the parts must appear in
        // this order. A part that is missing leaves the position where it was.
        size_t found = text.find(part, at);
        EXPECT_NE(found, std::string::npos) << part << " in\n" << text;
        if (found != std::string::npos)
            at = found;
    }
}

// The RTF output's failures, from the stored definitions that showed them: a run without data
// writes nothing, a no-data handler that raises and a file that cannot be written at the end fail
// the run; an earlier out.rtf keeps every byte and no working file is left beside it.
TEST_F(Fixture, RichTextOutputThatFailsKeepsAnEarlierFile)
{
    // An empty message means Run must return normally. Otherwise the caught Exception's message
    // must match exactly, with %FOLDER% replaced by the fixture's folder.
    struct Case {
        const char *name, *definition, *sql;
        bool raisingNoData, targetIsFolder;
        std::string message; // empty: Run returns; %FOLDER%: the fixture's folder
    } cases[] = {
        {"no data, the page quits", "rtf_nodataquit", "t_empty.sql", false, false, ""},
        {"no data, the no-data handler raises", "rtf_nodataquit", "t_empty.sql", true, false,
         "nothing to report"},
        {"out.rtf is a folder", "rtf_target_dir", "t_rows.sql", false, true,
         "Cannot create file \"%FOLDER%out.rtf\". It is not a regular file"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Load(c.definition, c.sql, {"t"});
        const std::string file = Folder + "out.rtf";
        // A folder at out.rtf makes the final write fail. Otherwise an earlier file with known
        // content is written, and it must survive byte for byte.
        if (c.targetIsFolder)
            std::filesystem::create_directory(file);
        else
            std::ofstream(file, std::ios::binary) << "{\\rtf1 earlier}";
        if (c.raisingNoData) {
            // The handler's throw must come out of Run with its message unchanged.
            Page->NoDataQuit = false;
            Page->OnNoData = [](TObject *) { throw Exception("nothing to report"); };
        }
        std::string message = c.message;
        Replace(message, "%FOLDER%", Folder);
        try {
            Report->Run();
            EXPECT_TRUE(message.empty()) << "the run reported no failure";
        } catch (const Exception &e) {
            EXPECT_EQ(e.Message(), message);
        }
        if (c.targetIsFolder) {
            EXPECT_TRUE(std::filesystem::is_directory(file) && std::filesystem::is_empty(file));
        } else {
            EXPECT_EQ(ReadFile(file), "{\\rtf1 earlier}");
        }
        // Load made a fresh folder for this case, so any entry other than out.rtf and t.db is a
        // file the failed run left behind.
        for (const auto &entry : std::filesystem::directory_iterator(Folder))
            EXPECT_TRUE(entry.path().filename() == "out.rtf" || entry.path().filename() == "t.db")
                << entry.path();
        EXPECT_FALSE(Report->Running);
        // The failures must reach the caller as exceptions, not through the exception reporter.
        EXPECT_TRUE(Reports.empty());
    }
}
