/*
 * Tests how a page opens data sets through its data source manager, and how field variables read
 * typed values from them. Each test gets a fresh SQLite database holding a fish table with one
 * filled row and one all-null row, plus a page, an ADO table and a data source built on it. Tests
 * either call the manager's Open and CloseAll directly or go through page->OpenDataSource, and
 * drive variables through SetRunning, Initialize, UpdateState and Update. The manager keeps one
 * entry per source and closes only what it opened itself, so each loop case calls CloseAll and the
 * next Initialize opens the table again.
 */
#include "report/engine/VynApp.h"
#include "report/engine/VynPage.h"
#include "report/engine/VynVars.h"

#include "platform/data/Ado.h"
#include "platform/rtl/CodePage.h"
#include "report/format/tests/TestPrinters.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>

using namespace qel;

namespace
{

// A page whose detail band's level is a given level.
class TTestPage : public TVynGrouppage
{
public:
    using TVynGrouppage::TVynGrouppage;
    // Set by a test. DefaultLevel returns it only for dlDetail and null otherwise, and a guide
    // with no update level of its own falls back to it.
    TVynLevel *Detail = nullptr;
    TVynLevel *DefaultLevel(TVynDefaultLevel which) const override { return which == dlDetail ? Detail : nullptr; }
};

struct Sources : ::testing::Test {
    void SetUp() override
    {
        SetAnsiCodePage(950);
        test::InstallFakePrinters();
        // Named after the running test and wiped before being recreated, so no database left by an
        // earlier run is ever read.
        folder = std::string(QEL_BINARY_DIR) + "/engine_ds/" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name() + "/";
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        sqlite3 *db = nullptr;
        sqlite3_open((folder + "fish.db").c_str(), &db);
        // The second row is null in every column, so First then Next gives each test one valued
        // record followed by one null record. Notes gets a real line feed through char(10).
        sqlite3_exec(db,
                     "CREATE TABLE fish(\"Species No\" FLOAT, Category VARCHAR(15), Notes MEMO, Count INTEGER,"
                     " Flag BOOLEAN, Born DATE, Pic GRAPHIC);"
                     "INSERT INTO fish VALUES(90020, 'Shark', 'one' || char(10) || 'two', 3, 1, '2026-03-07', x'010002');"
                     "INSERT INTO fish VALUES(NULL, NULL, NULL, NULL, NULL, NULL, NULL);",
                     nullptr, nullptr, nullptr);
        sqlite3_close(db);
        page = form.Create<TTestPage>();
        page->SetName("Page");
        table = Table("fish", "fishTable");
        source = form.Create<TDataSource>();
        source->SetName("fishSource");
        source->SetDataSet(table);
    }
    TADOTable *Table(const char *tableName, const char *name)
    {
        auto *t = form.Create<TADOTable>();
        t->SetName(name);
        // The data source is the folder, so pointing at a folder that does not exist makes the
        // database unavailable.
        t->SetConnectionString("Data Source=" + folder);
        t->SetTableName(tableName);
        return t;
    }
    std::string folder;
    TComponent form;
    TTestPage *page = nullptr;
    TADOTable *table = nullptr;
    TDataSource *source = nullptr;
};

} // namespace

TEST_F(Sources, ManagerClosesOnlyWhatItOpened)
{
    TQelDataSourceManager &m = page->DataSourceManager();
    // Opening no source fails.
    EXPECT_FALSE(m.Open(nullptr));
    EXPECT_TRUE(page->OpenDataSource(source));
    EXPECT_TRUE(table->Active());
    // Opening the same source again still returns true and adds no second entry.
    EXPECT_TRUE(page->OpenDataSource(source)); // the same source: one entry
    EXPECT_EQ(m.Entries().size(), 1u);
    m.CloseAll();
    EXPECT_FALSE(table->Active());

    // A table that was already open before the manager reached it is left open by CloseAll.
    table->Open(); // open before the run: left open
    EXPECT_TRUE(page->OpenDataSource(source));
    m.CloseAll();
    EXPECT_TRUE(table->Active());
    table->Close();

    // Closed by someone else after the manager opened it: not opened again until CloseAll.
    EXPECT_TRUE(page->OpenDataSource(source));
    // Once someone else has closed it, the manager reports failure and does not reopen it; only
    // CloseAll clears that state.
    table->Close();
    EXPECT_FALSE(page->OpenDataSource(source));
    EXPECT_FALSE(table->Active());
    m.CloseAll();
    EXPECT_TRUE(page->OpenDataSource(source));
    m.CloseAll();
}

TEST_F(Sources, MissingTableFailsQuietlyAndLeavesNothingOpen)
{
    TADOTable *missing = Table("nothing", "missing");
    auto *ms = form.Create<TDataSource>();
    ms->SetDataSet(missing);
    TQelDataSourceManager &m = page->DataSourceManager();
    // A failed open still leaves an entry, marked Failed.
    EXPECT_FALSE(page->OpenDataSource(ms));
    ASSERT_EQ(m.Entries().size(), 1u);
    EXPECT_TRUE(m.Entries()[0]->Failed);
    EXPECT_FALSE(missing->Active());
    EXPECT_FALSE(page->OpenDataSource(ms)); // not tried again
    // This is the error a later move raises; AFailedOpenRaisesItsRealCause checks that DataStart
    // does not report this one.
    EXPECT_THROW(missing->First(), EDatabaseError);
    // CloseAll drops failed entries as well as opened ones.
    m.CloseAll();
    EXPECT_TRUE(m.Entries().empty());
}

TEST_F(Sources, AFailedOpenRaisesItsRealCause)
{
    // The table and the database are missing: the page's data start raises why the data set
    // did not open (naming the table and where it was looked for), not a later move in it.
    for (const char *tableName : {"nothing", "fish"}) {
        // Two ways to fail: a missing table in a folder that exists, and a known table name in a
        // folder that is gone.
        SCOPED_TRACE(tableName);
        TADOTable *missing = Table(tableName, (std::string("missing_") + tableName).c_str());
        if (std::string(tableName) == "fish")
            missing->SetConnectionString("Data Source=" + folder + "gone/");
        auto *ms = form.Create<TDataSource>();
        ms->SetDataSet(missing);
        page->SetDataSource(ms);
        std::string raised;
        try {
            page->DataStart();
            ADD_FAILURE() << "no failure";
        } catch (const EDatabaseError &e) {
            raised = e.Message();
        }
        EXPECT_NE(raised.find(tableName), std::string::npos) << raised;
        EXPECT_NE(raised.find(folder), std::string::npos) << raised;
        EXPECT_EQ(raised.find("closed dataset"), std::string::npos) << raised;
        ASSERT_EQ(page->DataSourceManager().Entries().size(), 1u);
        // The entry keeps the same message that DataStart raised.
        EXPECT_EQ(page->DataSourceManager().Entries()[0]->Error, raised);
        page->DataSourceManager().CloseAll();
        // Cleared so the next case starts with no entry and no page source.
        page->SetDataSource(nullptr);
    }
}

TEST_F(Sources, FreedSourcesAreForgotten)
{
    EXPECT_TRUE(page->OpenDataSource(source));
    form.Free(source);
    // Freeing the source removes its entry, so the table it opened stays active.
    page->DataSourceManager().CloseAll(); // must not reach the freed source
    EXPECT_TRUE(table->Active());
}

TEST_F(Sources, GuidesOnlyOnGroupPagesAndFallBackToTheDetailLevel)
{
    auto *detail = form.Create<TVynLevel>();
    detail->SetParent(page);
    page->Detail = detail;
    auto *other = form.Create<TVynLevel>();
    other->SetParent(page);
    auto *guide = form.Create<TVynDataSourceGuide>();
    auto *plain = form.Create<TVynPage>();
    // A guide accepts only a group page as its parent.
    guide->SetParent(plain); // refused silently
    EXPECT_EQ(guide->Parent(), nullptr);
    guide->SetParent(page);
    EXPECT_EQ(page->Guides().size(), 1u);
    guide->SetDataSource(source);
    EXPECT_EQ(guide->GetDataSource(), source);
    guide->SetUpdateLevel(other);
    EXPECT_EQ(guide->UpdateLevel(), other);
    // With no level of its own, the guide reads the page's DefaultLevel(dlDetail).
    guide->SetUpdateLevel(nullptr);
    EXPECT_EQ(guide->UpdateLevel(), detail);
    guide->SetUpdateLevel(other);
    // Freeing the chosen level brings back the same fallback.
    form.Free(other);
    EXPECT_EQ(guide->UpdateLevel(), detail);
    EXPECT_TRUE(guide->CreateVariables());
}

TEST_F(Sources, FieldVariablesReadEveryType)
{
    struct Case {
        const char *field;
        TVynDataType type;
        const char *first;
    } cases[] = {
        {"Species No", dtFloat, "90020"}, {"Category", dtString, "Shark"}, {"Notes", dtMemo, "one\r\ntwo\r\n"},
        {"Count", dtInteger, "3"},        {"Flag", dtBoolean, "True"},        {"Born", dtDateTime, "2026/3/7"},
    };
    // For each column, the first record gives the expected text and the null record makes IsNull
    // true. Memo text comes back with CRLF line ends and a trailing CRLF, and the date comes back
    // as year/month/day without padding.
    for (const auto &c : cases) {
        auto *v = form.Create<TVynDBVar>();
        v->SetParent(page);
        v->SetDataSource(source);
        v->SetDataField(c.field);
        v->SetRunning(true);
        v->Initialize(); // opens the table through the page's manager
        ASSERT_TRUE(table->Active());
        EXPECT_TRUE(v->IsValid());
        EXPECT_EQ(v->DataType(), c.type) << c.field;
        table->First();
        v->UpdateState = 0;
        EXPECT_EQ(v->GetAsString(), c.first) << c.field;
        EXPECT_FALSE(v->IsNull());
        table->Next();
        v->UpdateState = 0;
        v->Update();
        EXPECT_TRUE(v->IsNull()) << c.field;
        page->DataSourceManager().CloseAll();
        EXPECT_FALSE(table->Active());
        v->SetRunning(false);
    }
    auto *pic = form.Create<TVynDBVar>();
    pic->SetParent(page);
    pic->SetDataSource(source);
    pic->SetDataField("Pic");
    pic->SetRunning(true);
    pic->Initialize();
    pic->UpdateState = 0;
    EXPECT_EQ(pic->DataType(), dtGraphic);
    // A graphic field reads as a stream holding the column's three bytes, and reading it as a
    // string raises EConvertError.
    EXPECT_EQ(pic->GetAsStream().Size(), 3);
    EXPECT_THROW(pic->GetAsString(), EConvertError);
    page->DataSourceManager().CloseAll();
}

// Integers keep their 64 bits, BIGINT columns are integers, and a date the calendar cannot show
// (seconds read as days) is a conversion error.
TEST_F(Sources, FieldValuesKeepSixtyFourBitsAndConversionErrorsSaySo)
{
    sqlite3 *db = nullptr;
    // A second database in the same folder, so the fixture's fish table stays untouched.
    sqlite3_open((folder + "big.db").c_str(), &db);
    sqlite3_exec(db,
                 "CREATE TABLE big(n INTEGER, b BIGINT, d DATE);"
                 "INSERT INTO big VALUES(5000000000, -5000000000, 1700000000);",
                 nullptr, nullptr, nullptr);
    sqlite3_close(db);
    TADOTable *big = Table("big", "bigTable");
    auto *bigSource = form.Create<TDataSource>();
    bigSource->SetDataSet(big);
    // 5000000000 is above 2147483647, the largest 32-bit value, so only GetAsLargeInt and
    // GetAsFloat hold it. Column d stores the integer 1700000000 in a DATE column, and read as
    // days it falls outside the calendar.
    struct Case {
        const char *field;
        TVynDataType type;
        const char *text; // nullptr: reading the value is a conversion error
    } cases[] = {
        {"n", dtInteger, "5000000000"},
        {"b", dtInteger, "-5000000000"},
        {"d", dtDateTime, nullptr},
    };
    for (const auto &c : cases) {
        auto *v = form.Create<TVynDBVar>();
        v->SetParent(page);
        v->SetDataSource(bigSource);
        v->SetDataField(c.field);
        v->SetRunning(true);
        v->Initialize();
        EXPECT_EQ(v->DataType(), c.type) << c.field;
        big->First();
        v->UpdateState = 0;
        if (c.text) {
            EXPECT_EQ(v->GetAsString(), c.text) << c.field;
            EXPECT_EQ(v->GetAsLargeInt(), std::stoll(c.text)) << c.field;
            EXPECT_EQ(v->GetAsFloat(), std::stod(c.text)) << c.field;
            EXPECT_THROW(v->GetAsInteger(), EConvertError) << c.field; // no 32-bit integer holds it
        } else {
            EXPECT_THROW(v->GetAsString(), EConvertError) << c.field;
        }
        page->DataSourceManager().CloseAll();
        v->SetRunning(false);
    }
}

TEST_F(Sources, MissingFieldGivesAClearedUnknownValue)
{
    auto *v = form.Create<TVynDBVar>();
    v->SetParent(page);
    v->SetDataSource(source);
    v->SetDataField("Nothing");
    // The type comes from the field definitions without opening the table; an unknown name gives
    // ftUnknown.
    EXPECT_EQ(v->FieldDataType(), ftUnknown);
    v->SetDataField("Count");
    EXPECT_EQ(v->FieldDataType(), ftInteger); // from the field definitions, table closed
    v->SetDataField("Nothing");
    v->SetRunning(true);
    v->Initialize();
    // After Initialize, a missing field has index -1 and type dtUnknown, and its string value is a
    // fixed message rather than an exception.
    EXPECT_EQ(v->FieldIndex, -1);
    EXPECT_EQ(v->DataType(), dtUnknown);
    v->UpdateState = 0;
    EXPECT_EQ(v->GetAsString(), "Unknown type, check to see if field exists.");
    page->DataSourceManager().CloseAll();
}

TEST_F(Sources, DisplayTextIsTheFieldsTextAtTheLastUpdate)
{
    // The text is formatted when asked, from the value the update read: moving the data set
    // since, or an update that found a null, leaves it as it was.
    struct Case {
        const char *field, *text;
    } cases[] = {{"Species No", "90020"}, {"Category", "Shark"}, {"Notes", "one\ntwo"}, {"Count", "3"},
                 {"Flag", "True"},          {"Born", "2026/3/7"}, {"Pic", ""}}; // a picture's bytes are no text
    // DisplayText gives Notes with a plain line feed, unlike GetAsString, and gives an empty
    // string for the picture.
    for (const auto &c : cases) {
        auto *v = form.Create<TVynDBVar>();
        v->SetParent(page);
        v->SetDataSource(source);
        v->SetDataField(c.field);
        v->SetRunning(true);
        v->Initialize();
        // Before the first Update there is nothing to show.
        EXPECT_EQ(v->DisplayText(), "") << c.field; // no update yet
        table->First();
        v->UpdateState = 0;
        v->Update();
        table->Next(); // the null record, not yet read by the variable
        EXPECT_EQ(v->DisplayText(), c.text) << c.field;
        v->UpdateState = 0;
        v->Update();
        EXPECT_TRUE(v->IsNull());
        // Updating on the null record leaves the text from the last non-null read.
        EXPECT_EQ(v->DisplayText(), c.text) << c.field;
        page->DataSourceManager().CloseAll();
        v->SetRunning(false);
    }
}
