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
        SetAnsiCodePage(950);
        Folder = std::string(QEL_BINARY_DIR) + "/data_tests/" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name() + "/";
        std::filesystem::remove_all(Folder);
        std::filesystem::create_directories(Folder);
    }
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
    void MakeFish()
    {
        Exec("fish", "CREATE TABLE fish(\"Species No\" FLOAT, Category VARCHAR(15), Notes MEMO, Flag BOOLEAN, "
                     "Born DATETIME, Count INTEGER, Pic GRAPHIC, Data BLOB);"
                     "INSERT INTO fish VALUES(90020, 'Triggerfish', 'Line one' || char(10) || 'line two', 1, "
                     "'2026-03-07 14:05:09', 7, x'424D00', x'00FF');"
                     "INSERT INTO fish VALUES(90030, '鯛魚', NULL, 0, 46000.5, NULL, NULL, NULL);"
                     "INSERT INTO fish VALUES(NULL, NULL, '', 'true', NULL, -3, NULL, x'');");
    }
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
    EXPECT_EQ(fieldLink.Field(), nullptr);

    table->Open();
    EXPECT_TRUE(table->Active());
    EXPECT_EQ(link.active, 2); // hooked up, opened
    ASSERT_EQ(table->FieldCount(), 8);
    struct Expect {
        const char *name;
        TFieldType type;
        int size;
    } fields[] = {{"Species No", ftFloat, 0}, {"Category", ftWideString, 15}, {"Notes", ftMemo, 0},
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
    EXPECT_EQ(fieldLink.Field(), table->FieldByName("Category"));

    EXPECT_EQ(table->FieldByName("Species No")->AsFloat(), 90020);
    EXPECT_EQ(table->FieldByName("Species No")->AsString(), "90020");
    EXPECT_EQ(table->FieldByName("Category")->AsString(), "Triggerfish");
    EXPECT_EQ(table->FieldByName("Notes")->AsString(), "Line one\nline two");
    EXPECT_TRUE(table->FieldByName("Flag")->AsBoolean());
    EXPECT_EQ(table->FieldByName("Flag")->AsString(), "True");
    EXPECT_DOUBLE_EQ(table->FieldByName("Born")->AsDateTime(), EncodeDate(2026, 3, 7) + EncodeTime(14, 5, 9, 0));
    EXPECT_EQ(table->FieldByName("Count")->AsInteger(), 7);
    TMemoryStream pic;
    table->FieldByName("Pic")->SaveToStream(pic);
    EXPECT_EQ(pic.Bytes(), (std::vector<uint8_t>{'B', 'M', 0}));
    TBookmark first = table->GetBookmark();

    table->Next();
    EXPECT_EQ(link.scrolled, 1);
    EXPECT_EQ(AnsiToUtf8(table->FieldByName("Category")->AsString()), "鯛魚");
    EXPECT_TRUE(table->FieldByName("Notes")->IsNull());
    EXPECT_EQ(table->FieldByName("Notes")->AsString(), "");
    EXPECT_DOUBLE_EQ(table->FieldByName("Born")->AsDateTime(), 46000.5);
    EXPECT_EQ(table->FieldByName("Count")->AsInteger(), 0);

    table->Next();
    EXPECT_TRUE(table->FieldByName("Species No")->IsNull());
    EXPECT_TRUE(table->FieldByName("Flag")->AsBoolean());
    EXPECT_FALSE(table->FieldByName("Notes")->IsNull());
    EXPECT_FALSE(table->Eof());
    table->Next();
    EXPECT_TRUE(table->Eof());
    EXPECT_EQ(table->RecNo(), 3);

    table->GotoBookmark(first);
    EXPECT_EQ(table->RecNo(), 1);
    EXPECT_THROW(table->GotoBookmark(99), EDatabaseError);
    table->First();
    EXPECT_EQ(link.changed, 1);

    table->Close();
    EXPECT_EQ(link.active, 3);
    EXPECT_EQ(table->FieldCount(), 0);
    EXPECT_EQ(fieldLink.Field(), nullptr);
    EXPECT_THROW(table->RecordCount(), EDatabaseError);
}

TEST_F(DataFolder, EmptyTableIsAtBothEnds)
{
    Exec("empty", "CREATE TABLE empty(a INTEGER)");
    auto table = Table("empty");
    table->Open();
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
        {"nothing", "Table 'nothing' not found in "},  // no database file
        {"../other", "Table '../other': not a table name"},
        {"", "tbl: Missing TableName property"},
    };
    for (const auto &c : cases) {
        auto table = Table(c.table);
        try {
            table->Open();
            ADD_FAILURE() << c.table;
        } catch (const EDatabaseError &e) {
            EXPECT_EQ(e.Message().substr(0, std::strlen(c.message)), c.message);
        }
        EXPECT_FALSE(table->Active());
        EXPECT_EQ(table->FieldCount(), 0);
    }
    // The database file exists but holds another table.
    std::filesystem::copy_file(Folder + "other.db", Folder + "wrong.db");
    auto wrong = Table("wrong");
    EXPECT_THROW(wrong->Open(), EDatabaseError);
    EXPECT_FALSE(wrong->Active());
    // A bad date in the data is a clear error too.
    Exec("dates", "CREATE TABLE dates(d DATETIME); INSERT INTO dates VALUES('yesterday')");
    auto dates = Table("dates");
    EXPECT_THROW(dates->Open(), EDatabaseError);
    EXPECT_FALSE(dates->Active());
}

TEST(DataSourceFolder, RelativeFoldersComeFromTheProgramFolder)
{
    EXPECT_EQ(DataSourceFolder("Provider=x;Data Source=.\\;Extended Properties=y", "/opt/prog/"), "/opt/prog/");
    EXPECT_EQ(DataSourceFolder("data source = data\\tables", "/opt/prog"), "/opt/prog/data/tables/");
    EXPECT_EQ(DataSourceFolder("Data Source=/srv/db", "/opt/prog/"), "/srv/db/");
    EXPECT_EQ(DataSourceFolder("Provider=x", "/opt/prog/"), "/opt/prog/");
    EXPECT_EQ(DataSourceFolder("Data Source=.\\"), ProgramFolder());
}

namespace
{
class TDataForm : public TComponent
{
    QEL_CLASS_INFO()
public:
    using TComponent::TComponent;
};
const TClassInfo &TDataForm::StaticClassInfo()
{
    static const TClassInfo info = TClassBuilder<TDataForm>("TDataForm", &TComponent::StaticClassInfo()).Build();
    return info;
}
} // namespace

TEST_F(DataFolder, PersistentFieldsFromADefinition)
{
    MakeFish();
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
    EXPECT_EQ(fish->FieldCount(), 2);
    fish->Open();
    EXPECT_EQ(fish->FieldCount(), 2); // persistent fields only
    EXPECT_EQ(fish->FieldByName("Category")->AsString(), "Triggerfish");
    EXPECT_EQ(dynamic_cast<TDataSource *>(form.FindComponent("fishSource"))->DataSet(), fish);
    fish->Close();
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
    EXPECT_EQ(n->AsInteger(), INT32_MIN);
    EXPECT_EQ(b->AsLargeInt(), INT64_MAX);
    EXPECT_EQ(b->AsString(), "9223372036854775807");
}
