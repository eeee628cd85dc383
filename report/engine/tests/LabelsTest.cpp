// Report labels as a run draws them: borders, repeated values, bar codes without a variable,
// vertical alignment, dividers and labels kept out of RTF output.
#include "report/engine/tests/EngineFixture.h"

#include "platform/rtl/CodePage.h"
#include "report/format/tests/TestPrinters.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using namespace qel;
using namespace qel::test;

namespace
{

class Labels : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetAnsiCodePage(950);
        InstallFakePrinters();
        RegisterVynClasses();
        Folder = FreshFolder("labels");
        MakeDatabase(Folder, "items",
                     "CREATE TABLE items(code FLOAT, city VARCHAR(10));"
                     "INSERT INTO items VALUES(1,'Aa');INSERT INTO items VALUES(1,'Bb');"
                     "INSERT INTO items VALUES(2,'Bb');");
        R = std::make_unique<TTestReport>(Folder, "items");
        R->PageHead->Visible = false;
        R->PageFoot->Visible = false;
        R->Foot->Visible = false;
        Code = R->NewField("Code", "code", R->Detail->Updatelevel());
    }
    std::string Run()
    {
        auto doc = R->RunToFile(Folder + "labels.qel");
        return DumpDocument(*doc);
    }
    static int Count(const std::string &s, const std::string &part)
    {
        int n = 0;
        for (size_t at = s.find(part); at != std::string::npos; at = s.find(part, at + 1))
            ++n;
        return n;
    }
    std::string Folder;
    std::unique_ptr<TTestReport> R;
    TVynDBVar *Code = nullptr;
};

} // namespace

TEST_F(Labels, BordersAreBlackOnePixelRowsAndColumns)
{
    auto *single = R->NewText(R->Detail, "single", 10, 0);
    single->BorderType = btSingle;
    auto *under = R->NewText(R->Detail, "under", 100, 0);
    under->BorderType = btUnderLine;
    R->Page->DataRange = drSingleRecord;
    const std::string dump = Run();
    // Detail at (48, 48): the single label's box runs from (58, 48) to (123, 65) inclusive.
    for (const char *fill : {"fill 58 48 124 49", "fill 123 48 124 65", "fill 58 48 59 65", "fill 58 65 124 66"})
        EXPECT_NE(dump.find(fill), std::string::npos) << fill << "\n" << dump;
    EXPECT_NE(dump.find("fill 148 65 214 66"), std::string::npos) << dump;
    EXPECT_EQ(Count(dump, "fill 148 "), 1) << dump; // underline: the bottom row alone
}

TEST_F(Labels, StringFieldsPrintOnOneLineAndMemoFieldsAsLines)
{
    // A sized text column is a one-line string field: its label draws one text record at its
    // anchor, as a number's label does, never a memo's laid-out lines; a memo column's label
    // lays its text out line by line.
    MakeDatabase(Folder, "notes",
                 "CREATE TABLE notes(title VARCHAR(20), body MEMO);"
                 "INSERT INTO notes VALUES('Aa', 'one' || char(10) || 'two');");
    R = std::make_unique<TTestReport>(Folder, "notes");
    R->PageHead->Visible = false;
    R->PageFoot->Visible = false;
    R->Foot->Visible = false;
    R->Page->DataRange = drSingleRecord;
    TVynLevel *detail = R->Detail->Updatelevel();
    TVynDBVar *title = R->NewField("Title", "title", detail), *body = R->NewField("Body", "body", detail);
    R->NewVarLabel(R->Detail, title, 10, 0);
    R->NewVarLabel(R->Detail, body, 200, 0);
    const std::string dump = Run();
    EXPECT_EQ(title->FieldDataType(), ftString);
    EXPECT_EQ(body->FieldDataType(), ftMemo);
    EXPECT_NE(dump.find("text 60 63 'Aa'"), std::string::npos) << dump; // left + 2, bottom - 2
    EXPECT_EQ(dump.find("line 60 "), std::string::npos) << dump;
    EXPECT_NE(dump.find("line 250 50 'one'"), std::string::npos) << dump; // the memo's first line
}

TEST_F(Labels, SuppressedRepeatsLeaveTheirAreaUntouched)
{
    auto *label = R->NewVarLabel(R->Detail, Code, 10, 0);
    label->SuppressRepeats = true;
    label->BorderType = btSingle;
    const std::string dump = Run();
    EXPECT_EQ(Count(dump, "text 60 "), 2) << dump;  // 1, (1 suppressed), 2
    EXPECT_EQ(Count(dump, "fill "), 2 * 4) << dump; // the four edges of the two printed, none else
}

TEST_F(Labels, BarCodeWithoutVariableAndCentredTextAndDividerEvents)
{
    auto *bar = R->Form->Create<TVynBarCodeLabel>();
    bar->Left = 10;
    bar->SetParent(R->Detail);
    auto *centred = R->NewText(R->Detail, "mid", 200, 0);
    centred->AlignVertical = laCenterVert;
    centred->FontProperty().SetHeight(-12);
    auto *divider = R->Form->Create<TVynVerticalDivider>();
    divider->Left = 300;
    divider->SetParent(R->Detail);
    std::string events;
    divider->LabelPrintWhen = [&](TVynLabel *, bool &result) {
        events += "w";
        result = true;
    };
    divider->OnBeforePrint = [&](TVynLabel *) { events += "b"; };
    divider->OnAfterPrint = [&](TVynLabel *) { events += "a"; };
    R->Page->DataRange = drSingleRecord;
    const std::string dump = Run();
    EXPECT_NE(dump.find("'Fill in variable.'"), std::string::npos) << dump;
    EXPECT_NE(dump.find("text 250 48 'mid'"), std::string::npos) << dump; // 48 + (17 - 16) div 2
    EXPECT_EQ(events, "wba");
    EXPECT_NE(dump.find("fill 348 48 349 68"), std::string::npos) << dump; // over the band's 20 pixels
}

TEST_F(Labels, LabelsOutOfRtfTakeNoPart)
{
    R->NewText(R->Detail, "kept", 10, 0);
    R->NewText(R->Detail, "dropped", 100, 0)->RtfPrint = false;
    R->Page->OutputType = otRichText;
    R->Page->RtfFile = Folder + "labels.rtf";
    R->Report->Run();
    std::ifstream in(Folder + "labels.rtf", std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    EXPECT_EQ(Count(s.str(), "kept"), 3) << s.str();
    EXPECT_EQ(s.str().find("dropped"), std::string::npos) << s.str();
}

// A total shows its figure on one line and as wrapped text alike, with every bit of a 64-bit
// source: 5,000,000,000 + 2 is 5000000002, not the variable's name nor a wrapped 32-bit sum.
TEST_F(Labels, TotalsShowTheirFigureOnOneLineAndWrapped)
{
    MakeDatabase(Folder, "big", "CREATE TABLE big(n INTEGER);INSERT INTO big VALUES(5000000000);"
                                "INSERT INTO big VALUES(2);");
    R = std::make_unique<TTestReport>(Folder, "big");
    R->PageHead->Visible = false;
    R->PageFoot->Visible = false;
    TVynDBVar *n = R->NewField("N", "n", R->Detail->Updatelevel());
    R->NewVarLabel(R->Detail, n, 10, 0);
    auto *total = R->Form->Create<TVynTotalvar>();
    total->SetName("Total");
    total->SetVariable(n);
    total->SetUpdateLevel(R->Detail->Updatelevel());
    total->SetParent(R->Page);
    R->Foot->Height = 60;
    R->NewVarLabel(R->Foot, total, 10, 0);
    auto *wrapped = R->NewVarLabel(R->Foot, total, 10, 20);
    wrapped->Width = 200;
    wrapped->SetWrapText(true);
    const std::string dump = Run();
    EXPECT_NE(dump.find("'5000000000'"), std::string::npos) << dump;
    EXPECT_EQ(Count(dump, "'5000000002'"), 2) << dump;
    EXPECT_EQ(dump.find("'Total'"), std::string::npos) << dump;
}

// Integers print every digit of their 64 bits in a detail label (default format and a picture)
// and in a total summed as an integer; a total that leaves the 64-bit range fails the run and
// names itself (by its class when it has no name).
TEST_F(Labels, IntegersPrintEveryDigitAndTheirTotalsAreExact)
{
    struct Case {
        const char *rows;   // INSERT values
        const char *label;  // detail label, default format
        const char *picture; // detail label, picture "#,##0"
        const char *total;
        const char *name = "Sum";
    } cases[] = {
        {"(9007199254740993)", "9007199254740993", "9,007,199,254,740,993", "9007199254740993"},
        {"(9223372036854775807)", "9223372036854775807", "9,223,372,036,854,775,807",
         "9223372036854775807"},
        {"(9007199254740993),(-9007199254740992)", "-9007199254740992", "-9,007,199,254,740,992",
         "1"},
        {"(9223372036854775807),(1)", nullptr, nullptr, nullptr}, // the sum overflows
        {"(9223372036854775807),(1)", nullptr, nullptr, nullptr, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.rows);
        MakeDatabase(Folder, "big", std::string("DROP TABLE IF EXISTS big;CREATE TABLE big(n BIGINT);"
                                                "INSERT INTO big VALUES") + c.rows + ";");
        R = std::make_unique<TTestReport>(Folder, "big");
        R->PageHead->Visible = false;
        R->PageFoot->Visible = false;
        TVynDBVar *n = R->NewField("N", "n", R->Detail->Updatelevel());
        R->NewVarLabel(R->Detail, n, 10, 0)->Width = 250;
        auto *pictured = R->NewVarLabel(R->Detail, n, 300, 0);
        pictured->Width = 250;
        pictured->DataFormat().SetDisplayFormat("#,##0");
        auto *total = R->Form->Create<TVynTotalvar>();
        total->SetName(c.name);
        total->SetVariable(n);
        total->SetUpdateLevel(R->Detail->Updatelevel());
        total->SetParent(R->Page);
        R->NewVarLabel(R->Foot, total, 10, 0)->Width = 250;
        if (!c.total) {
            try {
                Run();
                ADD_FAILURE() << "the run went on past the overflow";
            } catch (const EIntOverflow &e) {
                EXPECT_EQ(e.Message(),
                          "Total " + std::string(*c.name ? "'Sum'" : "(unnamed TVynTotalvar)") +
                              " leaves the 64-bit integer range");
            }
            continue;
        }
        const std::string dump = Run();
        EXPECT_NE(dump.find("'" + std::string(c.label) + "'"), std::string::npos) << dump;
        EXPECT_NE(dump.find("'" + std::string(c.picture) + "'"), std::string::npos) << dump;
        EXPECT_NE(dump.find("'" + std::string(c.total) + "'"), std::string::npos) << dump;
    }
}

// A memo that spans a hundred pages is wrapped once per record: every page part draws from the
// lines kept since the record's print started (wrapping it again for each part cost time
// quadratic in the text).
TEST_F(Labels, ALongMemoIsWrappedOncePerRecord)
{
    class TCountingLabel : public TVynvarlabel
    {
    public:
        using TVynvarlabel::TVynvarlabel;
        int Wraps = 0;
        void BuildText() override
        {
            ++Wraps;
            TVynvarlabel::BuildText();
        }
    };
    MakeDatabase(Folder, "notes",
                 "CREATE TABLE notes(body MEMO);"
                 "INSERT INTO notes VALUES(replace(hex(zeroblob(8000)), '00', 'line' || char(10)) || 'last');"
                 "INSERT INTO notes VALUES('short');");
    R = std::make_unique<TTestReport>(Folder, "notes");
    R->PageHead->Visible = false;
    R->PageFoot->Visible = false;
    R->Foot->Visible = false;
    R->Detail->Stretch = true;
    auto *label = R->Form->Create<TCountingLabel>();
    label->SetVariable(R->NewField("Body", "body", R->Detail->Updatelevel()));
    label->Width = 200;
    label->SetWrapText(true);
    label->SetParent(R->Detail);
    const std::string dump = Run();
    EXPECT_GE(R->Page->TotalPages, 100);
    EXPECT_EQ(label->Wraps, 2); // one per record
    EXPECT_EQ(Count(dump, "'line'"), 8000);
    EXPECT_NE(dump.find("'last'"), std::string::npos);
    EXPECT_NE(dump.find("'short'"), std::string::npos);
}
