/*
 * Tests the ADO-style table data set over SQLite files. Each fixture test gets a fresh folder
 * under the build directory, with one .db file per table, and opens tables through TADOTable,
 * whose connection string names that folder. Data sources and data links are hooked to the table
 * to check which notifications arrive and when a field link finds its field. The tests cover the
 * mapping of declared types to fields, value conversion, moves and bookmarks, and error messages.
 * They also cover open file handles, persistent fields read from component text, and table names
 * that read as SQL.
 */
#include "platform/classes/Definition.h"
#include "platform/data/Ado.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Files.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstring>
#include <filesystem>

using namespace qel;

namespace
{

// A folder with one SQLite table file, made fresh per test.
class DataFolder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Text comes back from the data set in the ANSI code page, so the second fish record's
        // Category is turned back to UTF-8 with AnsiToUtf8 before it is compared; that only
        // round-trips with a code page that holds those characters.
        SetAnsiCodePage(950);
        // Each test has its own folder, named after the test; it is removed and made again, so
        // files left by an earlier run never leak into a test.
        Folder = std::string(QEL_BINARY_DIR) + "/data_tests/" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name() + "/";
        std::filesystem::remove_all(Folder);
        std::filesystem::create_directories(Folder);
    }
    // Opens, or creates, the file <table>.db in the folder and runs the SQL in it. On failure it
    // reports SQLite's own message. A failed open returns from this helper only, not from the
    // calling test.
    void Exec(const std::string &table, const std::string &sql)
    {
        sqlite3 *db = nullptr;
        ASSERT_EQ(sqlite3_open((Folder + table + ".db").c_str(), &db), SQLITE_OK);
        char *err = nullptr;
        int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err);
        EXPECT_EQ(rc, SQLITE_OK) << (err ? err : "");
        sqlite3_free(err);
        sqlite3_close(db);
    }
    // Three records: the first fills every column, the second holds nulls, a Chinese name and a
    // real number as a date, and the third holds a null number, an empty memo, 'true' as text and
    // an empty blob.
    void MakeFish()
    {
        Exec("fish", "CREATE TABLE fish(\"Species No\" FLOAT, Category VARCHAR(15), Notes MEMO, Flag BOOLEAN, "
                     "Born DATETIME, Count INTEGER, Pic GRAPHIC, Data BLOB);"
                     "INSERT INTO fish VALUES(90020, 'Triggerfish', 'Line one' || char(10) || 'line two', 1, "
                     "'2026-03-07 14:05:09', 7, x'424D00', x'00FF');"
                     "INSERT INTO fish VALUES(90030, '鯛魚', NULL, 0, 46000.5, NULL, NULL, NULL);"
                     "INSERT INTO fish VALUES(NULL, NULL, '', 'true', NULL, -3, NULL, x'');");
    }
    // The data set is named "tbl" because that name starts the "Missing TableName property"
    // message. Only Data Source picks the folder; Provider and Extended Properties are left as
    // they stand, as the DataSourceFolder test shows.
    std::unique_ptr<TADOTable> Table(const std::string &name)
    {
        auto t = std::make_unique<TADOTable>();
        t->SetName("tbl");
        t->SetConnectionString("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + Folder + ";Extended Properties=Paradox 4.X");
        t->SetTableName(name);
        return t;
    }
    std::string Folder;
};

// Counts each notification a data source passes to a plain link, so the tests can check exactly
// which of Open, Next, First and Close send which one.
struct TCountingLink : TDataLink {
    int active = 0, changed = 0, scrolled = 0;
    void ActiveChanged() override { ++active; }
    void DataSetChanged() override { ++changed; }
    void DataSetScrolled() override { ++scrolled; }
};

} // namespace

TEST_F(DataFolder, EveryFieldTypeReadsThroughADataSource)
{
    MakeFish();
    auto table = Table("fish");
    TDataSource source;
    source.SetDataSet(table.get());
    TCountingLink link;
    link.SetDataSource(&source);
    TFieldDataLink fieldLink;
    fieldLink.SetFieldName("category");
    fieldLink.SetDataSource(&source);
    // The name is given in another case than the column's; while the table is closed there is no
    // field to find.
    EXPECT_EQ(fieldLink.Field(), nullptr);

    table->Open();
    EXPECT_TRUE(table->Active());
    // The links are hooked up before Open so that they see it; Close later raises this count to 3.
    EXPECT_EQ(link.active, 2); // hooked up, opened
    ASSERT_EQ(table->FieldCount(), 8);
    // The expected mapping of declared types: FLOAT to ftFloat, VARCHAR(15) to ftString of size
    // 15, MEMO to ftMemo, GRAPHIC to ftGraphic, and so on. Only the string field has a size.
    struct Expect {
        const char *name;
        TFieldType type;
        int size;
    } fields[] = {{"Species No", ftFloat, 0}, {"Category", ftString, 15}, {"Notes", ftMemo, 0},
                  {"Flag", ftBoolean, 0},     {"Born", ftDateTime, 0},         {"Count", ftInteger, 0},
                  {"Pic", ftGraphic, 0},      {"Data", ftBlob, 0}};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(table->Fields(i)->FieldName(), fields[i].name);
        EXPECT_EQ(table->Fields(i)->DataType(), fields[i].type) << fields[i].name;
        EXPECT_EQ(table->Fields(i)->Size(), fields[i].size) << fields[i].name;
        EXPECT_EQ(table->Fields(i)->Index(), i);
    }
    EXPECT_EQ(table->FieldDefs().size(), 8u);
    EXPECT_EQ(table->RecordCount(), 3);
    EXPECT_TRUE(table->Bof());
    EXPECT_FALSE(table->Eof());
    // The field link now resolves "category" to the Category field, so names match regardless of
    // case.
    EXPECT_EQ(fieldLink.Field(), table->FieldByName("Category"));

    EXPECT_EQ(table->FieldByName("Species No")->AsFloat(), 90020);
    // A whole float reads as text without a decimal part: 90020, not 90020.0.
    EXPECT_EQ(table->FieldByName("Species No")->AsString(), "90020");
    EXPECT_EQ(table->FieldByName("Category")->AsString(), "Triggerfish");
    EXPECT_EQ(table->FieldByName("Notes")->AsString(), "Line one\nline two");
    EXPECT_TRUE(table->FieldByName("Flag")->AsBoolean());
    EXPECT_EQ(table->FieldByName("Flag")->AsString(), "True");
    // The text '2026-03-07 14:05:09' is read as a date and time, equal to the encoded date plus
    // the encoded time.
    EXPECT_DOUBLE_EQ(table->FieldByName("Born")->AsDateTime(), EncodeDate(2026, 3, 7) + EncodeTime(14, 5, 9, 0));
    EXPECT_EQ(table->FieldByName("Count")->AsInteger(), 7);
    TMemoryStream pic;
    table->FieldByName("Pic")->SaveToStream(pic);
    // A GRAPHIC column saves its raw bytes to a stream: the blob x'424D00' gives 'B', 'M', 0.
    EXPECT_EQ(pic.Bytes(), (std::vector<uint8_t>{'B', 'M', 0}));
    // The bookmark of the first record is kept for the GotoBookmark checks further down.
    TBookmark first = table->GetBookmark();

    table->Next();
    EXPECT_EQ(link.scrolled, 1);
    EXPECT_EQ(AnsiToUtf8(table->FieldByName("Category")->AsString()), "鯛魚");
    EXPECT_TRUE(table->FieldByName("Notes")->IsNull());
    // A null memo is IsNull but reads as an empty string, and a null integer below reads as 0.
    EXPECT_EQ(table->FieldByName("Notes")->AsString(), "");
    EXPECT_DOUBLE_EQ(table->FieldByName("Born")->AsDateTime(), 46000.5);
    EXPECT_EQ(table->FieldByName("Count")->AsInteger(), 0);

    table->Next();
    EXPECT_TRUE(table->FieldByName("Species No")->IsNull());
    EXPECT_TRUE(table->FieldByName("Flag")->AsBoolean());
    // An empty string is a value, not a null.
    EXPECT_FALSE(table->FieldByName("Notes")->IsNull());
    EXPECT_FALSE(table->Eof());
    table->Next();
    EXPECT_TRUE(table->Eof());
    // Moving past the last record sets Eof but stays on record 3.
    EXPECT_EQ(table->RecNo(), 3);

    table->GotoBookmark(first);
    EXPECT_EQ(table->RecNo(), 1);
    // No record has rowid 99, so the move is refused.
    EXPECT_THROW(table->GotoBookmark(99), EDatabaseError);
    table->First();
    // First sends DataSetChanged, not DataSetScrolled: the changed count is 1 while scrolled stays
    // at the one Next that was counted.
    EXPECT_EQ(link.changed, 1);

    table->Close();
    EXPECT_EQ(link.active, 3);
    // Closing drops the fields made from the columns, so the field link loses its field and the
    // record count is refused.
    EXPECT_EQ(table->FieldCount(), 0);
    EXPECT_EQ(fieldLink.Field(), nullptr);
    EXPECT_THROW(table->RecordCount(), EDatabaseError);
}

TEST_F(DataFolder, EmptyTableIsAtBothEnds)
{
    Exec("empty", "CREATE TABLE empty(a INTEGER)");
    auto table = Table("empty");
    table->Open();
    // With no records, Bof and Eof are both set; the field still exists and reads as null, and
    // Next leaves Eof set.
    EXPECT_TRUE(table->Bof() && table->Eof());
    EXPECT_EQ(table->RecordCount(), 0);
    EXPECT_TRUE(table->Fields(0)->IsNull());
    table->Next();
    EXPECT_TRUE(table->Eof());
}

TEST_F(DataFolder, MissingTablesAreErrorsThatLeaveNothingOpen)
{
    Exec("other", "CREATE TABLE other(a INTEGER)");
    struct Case {
        const char *table;
        const char *message;
    } cases[] = {
        {"nothing", "Table 'nothing': database not found: "}, // no database file
        {"../other", "Table '../other': not a table name"},
        {"", "tbl: Missing TableName property"},
    };
    // The missing file case ends its message with the database file's path. "../other" is refused
    // as a table name before any file is named, and an empty name fails before any file is looked
    // at. After each case the table is closed and has no fields.
    for (const auto &c : cases) {
        auto table = Table(c.table);
        try {
            table->Open();
            ADD_FAILURE() << c.table;
        } catch (const EDatabaseError &e) {
            EXPECT_EQ(e.Message().substr(0, std::strlen(c.message)), c.message);
            // Only a name that is neither empty nor starts with a dot gets a file path in its
            // message, so only those are compared in full.
            if (c.table[0] && c.table[0] != '.') {
                EXPECT_EQ(e.Message(), c.message + Folder + c.table + ".db"); // the database file
            }
        }
        EXPECT_FALSE(table->Active());
        EXPECT_EQ(table->FieldCount(), 0);
    }
    // The database file exists but holds another table.
    std::filesystem::copy_file(Folder + "other.db", Folder + "wrong.db");
    auto wrong = Table("wrong");
    try {
        wrong->Open();
        ADD_FAILURE() << "wrong";
    } catch (const EDatabaseError &e) {
        // The file wrong.db exists but holds only the table other, so the message names the table
        // and the file.
        EXPECT_EQ(e.Message(), "Table 'wrong' not found in " + Folder + "wrong.db");
    }
    EXPECT_FALSE(wrong->Active());
    // A bad date in the data is a clear error too.
    Exec("dates", "CREATE TABLE dates(d DATETIME); INSERT INTO dates VALUES('yesterday')");
    auto dates = Table("dates");
    // Opening reads the first record, so a bad date in it makes Open itself fail, and the table is
    // left closed.
    EXPECT_THROW(dates->Open(), EDatabaseError);
    EXPECT_FALSE(dates->Active());
}

TEST_F(DataFolder, TheDatabaseFileIsOpenOnlyWhileTheTableIs)
{
    MakeFish();
    Exec("dates", "CREATE TABLE dates(d DATETIME); INSERT INTO dates VALUES('yesterday')");
    // Counts the entries of /proc/self/fd, the descriptors the process has open, which ties this
    // test to Linux.
    auto openFiles = [] {
        int n = 0;
        for (const auto &entry : std::filesystem::directory_iterator("/proc/self/fd"))
            n += entry.is_symlink() ? 1 : 0;
        return n;
    };
    const int before = openFiles();
    auto fish = Table("fish");
    fish->Open();
    fish->RecordCount(); // the count and the seeks use the same open file
    fish->Last();
    // While open, the table holds at least one more descriptor, for the database file.
    EXPECT_GT(openFiles(), before);
    fish->Close();
    EXPECT_EQ(openFiles(), before);
    // A failed open must not keep a file open, whether the failure comes from the first record,
    // from a missing table or from a missing file.
    for (const char *name : {"dates", "wrong", "nothing"}) { // a bad first record, no table, no file
        if (std::string(name) == "wrong")
            std::filesystem::copy_file(Folder + "dates.db", Folder + "wrong.db");
        auto table = Table(name);
        EXPECT_THROW(table->Open(), EDatabaseError) << name;
        EXPECT_EQ(openFiles(), before) << name;
    }
    fish->Open();
    // Destroying a table that is still open must close its file too.
    fish.reset(); // freed while open
    EXPECT_EQ(openFiles(), before);
}

TEST(DataSourceFolder, RelativeFoldersComeFromTheProgramFolder)
{
    // Backslashes become slashes and a trailing slash is added; a relative folder is joined to the
    // given program folder; the key matches in any case and with spaces around '='; without a Data
    // Source the program folder is answered; with no second argument ProgramFolder() is used.
    EXPECT_EQ(DataSourceFolder("Provider=x;Data Source=.\\;Extended Properties=y", "/opt/prog/"), "/opt/prog/");
    EXPECT_EQ(DataSourceFolder("data source = data\\tables", "/opt/prog"), "/opt/prog/data/tables/");
    EXPECT_EQ(DataSourceFolder("Data Source=/srv/db", "/opt/prog/"), "/srv/db/");
    EXPECT_EQ(DataSourceFolder("Provider=x", "/opt/prog/"), "/opt/prog/");
    EXPECT_EQ(DataSourceFolder("Data Source=.\\"), ProgramFolder());
}

namespace
{
// A bare component class with class info, so that component text can make the root "object Form:
// TDataForm".
class TDataForm : public TComponent
{
    QEL_CLASS_INFO()
public:
    using TComponent::TComponent;
};
const TClassInfo &TDataForm::StaticClassInfo()
{
    // The class info is built once, on first use, with TComponent's info as its parent.
    static const TClassInfo info = TClassBuilder<TDataForm>("TDataForm", &TComponent::StaticClassInfo()).Build();
    return info;
}
} // namespace

TEST_F(DataFolder, PersistentFieldsFromADefinition)
{
    MakeFish();
    // Registers the data classes so that component text can make TADOTable, TFloatField,
    // TWideStringField and TDataSource by name.
    RegisterDataClasses();
    AnsiString text = "object Form: TDataForm\n"
                      "  object fish: TADOTable\n"
                      "    ConnectionString = 'Data Source=" + Folder + "'\n"
                      "    CursorType = ctStatic\n"
                      "    TableName = 'fish'\n"
                      "    object fishSpeciesNo: TFloatField\n"
                      "      FieldName = 'Species No'\n"
                      "    end\n"
                      "    object fishCategory: TWideStringField\n"
                      "      FieldName = 'Category'\n"
                      "      Size = 15\n"
                      "    end\n"
                      "  end\n"
                      "  object fishSource: TDataSource\n"
                      "    DataSet = fish\n"
                      "  end\n"
                      "end\n";
    TDataForm form(nullptr);
    ReadComponentText(text, form);
    auto *fish = dynamic_cast<TADOTable *>(form.FindComponent("fish"));
    ASSERT_TRUE(fish);
    EXPECT_EQ(fish->CursorType(), ctStatic);
    // The persistent fields exist before Open, and opening adds none for the other six columns.
    EXPECT_EQ(fish->FieldCount(), 2);
    fish->Open();
    EXPECT_EQ(fish->FieldCount(), 2); // persistent fields only
    EXPECT_EQ(fish->FieldByName("Category")->AsString(), "Triggerfish");
    EXPECT_EQ(dynamic_cast<TDataSource *>(form.FindComponent("fishSource"))->DataSet(), fish);
    fish->Close();
    // Writing the form back gives exactly the text it was read from.
    EXPECT_EQ(WriteComponentText(form), text);

    // A persistent field without a column: a clear error, the table stays closed.
    auto *ghost = form.Create<TFloatField>();
    ghost->SetFieldName("Ghost");
    ghost->SetDataSet(fish);
    EXPECT_THROW(fish->Open(), EDatabaseError);
    EXPECT_FALSE(fish->Active());
}

TEST_F(DataFolder, IntegersKeepSixtyFourBits)
{
    Exec("big", "CREATE TABLE big(n INTEGER, b BIGINT, s SMALLINT);"
                "INSERT INTO big VALUES(5000000000, -9223372036854775808, 7);"
                "INSERT INTO big VALUES(-2147483648, 9223372036854775807, -7);");
    auto table = Table("big");
    table->Open();
    TField *n = table->FieldByName("n"), *b = table->FieldByName("b"), *s = table->FieldByName("s");
    EXPECT_EQ(n->DataType(), ftInteger);
    EXPECT_EQ(b->DataType(), ftLargeint);
    // An INTEGER column keeps 64 bits: 5000000000 reads back whole as a large integer, as text and
    // as a float.
    EXPECT_EQ(n->AsLargeInt(), 5000000000);
    EXPECT_EQ(n->AsString(), "5000000000");
    EXPECT_EQ(n->AsFloat(), 5e9);
    EXPECT_EQ(b->AsLargeInt(), INT64_MIN);
    EXPECT_EQ(s->AsLargeInt(), 7);
    EXPECT_EQ(s->AsInteger(), 7);
    // A value that a 32-bit integer cannot hold is a conversion error, never a wrapped number.
    EXPECT_THROW(n->AsInteger(), EConvertError);
    EXPECT_THROW(b->AsInteger(), EConvertError);
    table->Next();
    // The 32-bit limit itself still converts: -2147483648 is INT32_MIN.
    EXPECT_EQ(n->AsInteger(), INT32_MIN);
    EXPECT_EQ(b->AsLargeInt(), INT64_MAX);
    EXPECT_EQ(b->AsString(), "9223372036854775807");
}

TEST_F(DataFolder, CellsThatDoNotConvertAreErrorsOfTheirRecord)
{
    // The bad cell sits in the third record: opening and the first move read good records, the
    // move that reaches it fails naming the field and the record, and the data set stays on the
    // record before.
    struct Case {
        const char *declared;
        const char *good; // SQL literal
        const char *bad;
        const char *message;
    } cases[] = {
        {"FLOAT", "1.5", "'abc'", "Table 't', record 3: 'abc' in field 'v' is not a valid floating point value"},
        {"BOOLEAN", "'true'", "'yes'", "Table 't', record 3: 'yes' in field 'v' is not a valid boolean value"},
        // A real number that is no whole number, in a boolean column as in an integer column.
        {"BOOLEAN", "1", "0.5",
         "Table 't', record 3: '0.5' in field 'v' is not a valid boolean value"},
        {"BOOLEAN", "0", "2.7",
         "Table 't', record 3: '2.7' in field 'v' is not a valid boolean value"},
        {"INTEGER", "12", "'12a'", "Table 't', record 3: '12a' in field 'v' is not a valid integer value"},
        {"BIGINT", "12", "'x'", "Table 't', record 3: 'x' in field 'v' is not a valid integer value"},
        // A real number that no 64-bit integer holds as it is.
        {"INTEGER", "12", "2.5", "Table 't', record 3: '2.5' in field 'v' is not a valid integer value"},
        {"BIGINT", "-12", "1e20", "Table 't', record 3: '1.0e+20' in field 'v' is not a valid integer value"},
        {"INTEGER", "9.2e18", "9223372036854775808.0",
         "Table 't', record 3: '9.22337203685478e+18' in field 'v' is not a valid integer value"},
        {"CURRENCY", "2", "''", "Table 't', record 3: '' in field 'v' is not a valid floating point value"},
        {"DATETIME", "'2026-01-02'", "'yesterday'", "Table 't', record 3: 'yesterday' in field 'v' is not a valid date and time"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.declared);
        // The file is removed first, so each case creates its table anew rather than failing on an
        // existing one.
        std::filesystem::remove(Folder + "t.db");
        Exec("t", std::string("CREATE TABLE t(id INTEGER, v ") + c.declared + ");" + "INSERT INTO t VALUES(1, " + c.good +
                      "); INSERT INTO t VALUES(2, " + c.good + "); INSERT INTO t VALUES(3, " + c.bad + ");");
        auto table = Table("t");
        // Opening reads record 1 and the first Next reads record 2; only the second Next reaches
        // the bad cell.
        table->Open();
        table->Next();
        try {
            table->Next();
            ADD_FAILURE() << "no error";
        } catch (const Exception &e) {
            EXPECT_EQ(e.Message(), c.message);
            // Dates raise EDatabaseError and the other types raise EConvertError, so either class
            // passes.
            const bool conversion = dynamic_cast<const EConvertError *>(&e) || dynamic_cast<const EDatabaseError *>(&e);
            EXPECT_TRUE(conversion);
        }
        // After the failed move the data set still stands on record 2 with its values intact.
        EXPECT_EQ(table->RecNo(), 2);
        EXPECT_EQ(table->FieldByName("id")->AsInteger(), 2);
        EXPECT_FALSE(table->Eof());
    }
    // Texts a boolean column takes, in any case.
    std::filesystem::remove(Folder + "t.db");
    // 'TRUE', 'False', '1', 0 and NULL read as T, F, T, F and null: text is matched in any case,
    // and numbers as 1 or 0.
    Exec("t", "CREATE TABLE t(v BOOLEAN); INSERT INTO t VALUES('TRUE'); INSERT INTO t VALUES('False');"
              "INSERT INTO t VALUES('1'); INSERT INTO t VALUES(0); INSERT INTO t VALUES(NULL);");
    auto table = Table("t");
    table->Open();
    std::string seen;
    for (; !table->Eof(); table->Next())
        seen += table->Fields(0)->IsNull() ? 'n' : table->Fields(0)->AsBoolean() ? 'T' : 'F';
    EXPECT_EQ(seen, "TFTFn");
}

TEST_F(DataFolder, BookmarksAreRowidsAndMovesKeepThemInOrder)
{
    // The rowids are inserted as 30, -5 and 10 but are read back as -5, 10 and 30, and each one is
    // its record's bookmark.
    Exec("gaps", "CREATE TABLE gaps(name VARCHAR(10));"
                 "INSERT INTO gaps(rowid, name) VALUES(30, 'c'); INSERT INTO gaps(rowid, name) VALUES(-5, 'a');"
                 "INSERT INTO gaps(rowid, name) VALUES(10, 'b');");
    auto table = Table("gaps");
    table->Open();
    TField *name = table->Fields(0);
    EXPECT_EQ(name->AsString(), "a"); // rowid order
    EXPECT_EQ(table->GetBookmark(), TBookmark(-5));
    table->Next();
    const TBookmark b = table->GetBookmark();
    EXPECT_EQ(b, TBookmark(10));
    table->Last();
    EXPECT_EQ(name->AsString(), "c");
    // Last sets Eof while standing on the last record.
    EXPECT_TRUE(table->Eof());
    EXPECT_EQ(table->RecNo(), 3);
    table->Prior();
    EXPECT_EQ(name->AsString(), "b");
    EXPECT_EQ(table->RecNo(), 2);
    table->Prior();
    table->Prior();
    // From record 2 the first Prior reaches record 1 and the second sets Bof; the data set stays
    // on record 1.
    EXPECT_TRUE(table->Bof());
    EXPECT_EQ(name->AsString(), "a");

    table->GotoBookmark(b);
    EXPECT_EQ(name->AsString(), "b");
    EXPECT_EQ(table->RecNo(), 2);
    table->Next(); // the walk goes on from the bookmark
    EXPECT_EQ(name->AsString(), "c");
    EXPECT_FALSE(table->Eof());
    // Past the end the data set stays on the last record however often it is moved (stepping
    // a finished statement again would start it over).
    for (int i = 0; i < 3; ++i)
        table->Next();
    EXPECT_TRUE(table->Eof());
    EXPECT_EQ(name->AsString(), "c");
    EXPECT_EQ(table->RecNo(), 3);

    // Rowid 11 falls between 10 and 30 but no record has it; a null bookmark is never valid.
    EXPECT_FALSE(table->BookmarkValid(TBookmark(11)));
    EXPECT_FALSE(table->BookmarkValid(std::nullopt));
    EXPECT_THROW(table->GotoBookmark(TBookmark(11)), EDatabaseError);
    EXPECT_EQ(name->AsString(), "c");
    table->Close();
    // After Close no bookmark is valid and there is no current bookmark.
    EXPECT_FALSE(table->BookmarkValid(b));
    EXPECT_EQ(table->GetBookmark(), std::nullopt);
}

TEST_F(DataFolder, SourcesWithoutAUsableRowidWalkByPosition)
{
    struct Case {
        const char *what, *sql;
    } cases[] = {
        {"view", "CREATE TABLE base(k INTEGER, name TEXT(5)); CREATE VIEW src AS SELECT name FROM base ORDER BY k;"
                 "INSERT INTO base VALUES(2, 'b'); INSERT INTO base VALUES(1, 'a'); INSERT INTO base VALUES(3, 'c');"},
        {"without rowid", "CREATE TABLE src(name TEXT(5) PRIMARY KEY) WITHOUT ROWID;"
                          "INSERT INTO src VALUES('b'); INSERT INTO src VALUES('c'); INSERT INTO src VALUES('a');"},
        // Columns named like every alias of the rowid: their values are data, not keys.
        {"shadowed", "CREATE TABLE src(rowid INTEGER, _rowid_ INTEGER, oid INTEGER, name TEXT(5));"
                     "INSERT INTO src VALUES(9, 9, 9, 'a'); INSERT INTO src VALUES(9, 9, 9, 'b');"
                     "INSERT INTO src VALUES(9, 9, 9, 'c');"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(Folder + "src.db");
        Exec("src", c.sql);
        auto table = Table("src");
        table->Open();
        TField *name = table->FieldByName("name");
        EXPECT_EQ(table->RecordCount(), 3);
        table->Next();
        const TBookmark b = table->GetBookmark();
        // The second record's bookmark is its position 2, and position 4 is past the three
        // records.
        EXPECT_EQ(b, TBookmark(2));
        EXPECT_EQ(name->AsString(), "b");
        table->Last();
        EXPECT_EQ(name->AsString(), "c");
        table->GotoBookmark(b);
        EXPECT_EQ(name->AsString(), "b");
        table->Prior();
        EXPECT_EQ(name->AsString(), "a");
        EXPECT_FALSE(table->BookmarkValid(TBookmark(4)));
        table->First();
        table->Next();
        table->Next();
        table->Next();
        EXPECT_TRUE(table->Eof());
        EXPECT_EQ(name->AsString(), "c");
    }
    // A shadowing column still reads as the table's own data.
    auto shadowed = Table("src");
    shadowed->Open();
    EXPECT_EQ(shadowed->FieldByName("rowid")->AsInteger(), 9);
}

TEST_F(DataFolder, TableNamesAreOnlyEverIdentifiers)
{
    // A table file whose name reads as SQL: quoted as an identifier it names that table and
    // nothing else (the other table of the file is never read).
    const std::string name = "t\" WHERE 0 UNION SELECT secret FROM other; --";
    // Inside the quoted identifier each " in the name is doubled, so the whole text names a single
    // table; the table other sits in the same file.
    Exec(name, "CREATE TABLE \"t\"\" WHERE 0 UNION SELECT secret FROM other; --\"(v VARCHAR(10));"
               "INSERT INTO \"t\"\" WHERE 0 UNION SELECT secret FROM other; --\" VALUES('mine');"
               "CREATE TABLE other(secret VARCHAR(10)); INSERT INTO other VALUES('theirs');");
    auto table = Table(name);
    table->Open();
    EXPECT_EQ(table->RecordCount(), 1);
    EXPECT_EQ(table->Fields(0)->AsString(), "mine");
    table->Next();
    EXPECT_TRUE(table->Eof());
    // At Eof the data set stays on its one record, so that record's bookmark is still valid.
    EXPECT_TRUE(table->BookmarkValid(table->GetBookmark()));
    table->Last();
    EXPECT_EQ(table->Fields(0)->AsString(), "mine");
}

TEST_F(DataFolder, FieldLinksKeepTheirFieldUntilTheFieldsChange)
{
    MakeFish();
    RegisterDataClasses();
    TComponent form(nullptr);
    auto *fish = form.Create<TADOTable>();
    fish->SetConnectionString("Data Source=" + Folder);
    fish->SetTableName("fish");
    auto *category = form.Create<TWideStringField>();
    category->SetFieldName("Category");
    category->SetDataSet(fish);
    auto *count = form.Create<TIntegerField>();
    count->SetFieldName("Count");
    count->SetDataSet(fish);
    TDataSource source;
    source.SetDataSet(fish);
    TFieldDataLink link;
    link.SetDataSource(&source);
    link.SetFieldName("count");
    // While the table is closed there is no field to find, even with a persistent field of that
    // name.
    EXPECT_EQ(link.Field(), nullptr); // closed
    fish->Open();
    EXPECT_EQ(link.Field(), count);
    EXPECT_EQ(link.Field()->AsInteger(), 7);
    count->SetFieldName("Category"); // renamed: the link looks again and finds the first of that name
    // The link's name is still "count" and no field has that name any more, so it answers none.
    EXPECT_EQ(link.Field(), nullptr);
    link.SetFieldName("Category");
    EXPECT_EQ(link.Field(), category);
    fish->Close();
    EXPECT_EQ(link.Field(), nullptr);
    form.Free(category); // freed while closed: never answered again
    count->SetFieldName("Count");
    fish->Open();
    // The link still asks for "Category", and that field was freed, so nothing is found until the
    // name is set again.
    EXPECT_EQ(link.Field(), nullptr);
    link.SetFieldName("Count");
    EXPECT_EQ(link.Field(), count);
    fish->Close();
    // Another data set behind the same source.
    auto other = Table("fish");
    // When the source gets another data set, the link finds its field there, among fields made
    // from the columns.
    source.SetDataSet(other.get());
    other->Open();
    EXPECT_EQ(link.Field(), other->FieldByName("Count"));
}
