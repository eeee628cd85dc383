// A stored report definition (data access, page, page setup, levels, variables, guide) loads
// into live components that read their table, and writes back to the same text.
#include "report/engine/VynCtrl.h"
#include "report/engine/VynPage.h"
#include "report/engine/VynRep.h"
#include "report/engine/VynVars.h"

#include "platform/classes/Definition.h"
#include "platform/data/Ado.h"
#include "platform/rtl/CodePage.h"
#include "report/format/tests/TestPrinters.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>

using namespace qel;

namespace
{

// A bare component class whose class info is registered, so the definition's root object
// "FishForm: TFishForm" can be created from its class name.
class TFishForm : public TComponent
{
    QEL_CLASS_INFO()
public:
    using TComponent::TComponent;
};

// The class info is built once as a function-local static, derived from TComponent and marked
// creatable. RegisterClass must receive it before CreateFromDefinition meets the name TFishForm.
const TClassInfo &TFishForm::StaticClassInfo()
{
    static const TClassInfo info =
        TClassBuilder<TFishForm>("TFishForm", &TComponent::StaticClassInfo()).Creatable().Build();
    return info;
}

// The folder is spliced into the table's connection string, so the round-trip check at the end of
// the test only holds when the same folder is used. The variables and guide refer to DetailLevel,
// ReportHeaderLevel and biolifeSource by object name, and those names must match for the
// references to bind on load.
AnsiString Definition(const std::string &folder)
{
    return "object FishForm: TFishForm\n"
           "  object biolife: TADOTable\n"
           "    ConnectionString = 'Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + folder + ";Extended Properties=Paradox 4.X'\n"
           "    CursorType = ctStatic\n"
           "    TableName = 'biolife'\n"
           "    object biolifeSpeciesNo: TFloatField\n"
           "      FieldName = 'Species No'\n"
           "    end\n"
           "    object biolifeCommon_Name: TWideStringField\n"
           "      FieldName = 'Common_Name'\n"
           "      Size = 30\n"
           "    end\n"
           "    object biolifeNotesField: TMemoField\n"
           "      FieldName = 'Notes'\n"
           "    end\n"
           "  end\n"
           "  object biolifeSource: TDataSource\n"
           "    DataSet = biolife\n"
           "  end\n"
           "  object TVynGrouppage1: TVynGrouppage\n"
           "    Left = 0\n    Top = 0\n    Width = 803\n    Height = 407\n"
           "    PageSetup.Orientation = poPortrait\n"
           "    PageSetup.Size = zqLetter\n"
           "    PageSetup.Source = zqUpper\n"
           "    PageSetup.Duplex = pdSimplex\n"
           "    PageSetup.Height = 11.0\n"
           "    PageSetup.Width = 8.5\n"
           "    PageSetup.PrintQuality = pqHigh\n"
           "    PageSetup.BottomMargin = 0.75\n"
           "    object ReportHeaderLevel: TVynLevel\n"
           "      Left = 0\n      Top = 0\n      Width = 0\n      Height = 0\n"
           "      IsHeader = True\n"
           "    end\n"
           "    object DetailLevel: TVynLevel\n"
           "      Left = 0\n      Top = 0\n      Width = 0\n      Height = 0\n"
           "      IsHeader = False\n"
           "    end\n"
           "    object biolifeSPECIES_NO: TVynDBVar\n"
           "      Left = 0\n      Top = 0\n      Width = 0\n      Height = 0\n"
           "      Visible = False\n"
           "      DataField = 'Species No'\n"
           "      DataSource = biolifeSource\n"
           "      UpdateLevel = DetailLevel\n"
           "      AutoVar = True\n"
           "      ID = vidAutoDataVar\n"
           "    end\n"
           "    object biolifeNOTES: TVynDBVar\n"
           "      Left = 0\n      Top = 0\n      Width = 0\n      Height = 0\n"
           "      Visible = False\n"
           "      DataField = 'Notes'\n"
           "      DataSource = biolifeSource\n"
           "      UpdateLevel = DetailLevel\n"
           "      AutoVar = True\n"
           "      ID = vidAutoDataVar\n"
           "    end\n"
           "    object svarDateTime: TVynDateTimeVar\n"
           "      Left = 0\n      Top = 0\n      Width = 0\n      Height = 0\n"
           "      Visible = False\n"
           "      UpdateLevel = ReportHeaderLevel\n"
           "      AutoVar = True\n"
           "      ID = vidDateTimeVar\n"
           "    end\n"
           "    object TVynDataSourceGuide1: TVynDataSourceGuide\n"
           "      Left = 0\n      Top = 0\n      Width = 0\n      Height = 0\n"
           "      Visible = False\n"
           "      DataSource = biolifeSource\n"
           "      UpdateLevel = DetailLevel\n"
           "    end\n"
           "  end\n"
           "end\n";
}

} // namespace

TEST(DefinitionLoad, SampleLikeDefinitionRunsItsVariables)
{
    SetAnsiCodePage(950);
    test::InstallFakePrinters();
    // Both the engine classes and TFishForm are registered before loading, because
    // CreateFromDefinition creates each object from its class name.
    RegisterVynClasses();
    RegisterClass(TFishForm::StaticClassInfo());
    std::string folder = std::string(QEL_BINARY_DIR) + "/engine_definition/";
    // Removing and recreating the folder keeps a database left by an earlier run from changing the
    // row read below.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    sqlite3 *db = nullptr;
    sqlite3_open((folder + "biolife.db").c_str(), &db);
    // Exactly one row is written, Species No 90020 with a note, so the first record read later is
    // known.
    sqlite3_exec(db,
                 "CREATE TABLE biolife(\"Species No\" FLOAT, Category VARCHAR(15), Common_Name VARCHAR(30),"
                 " \"Species Name\" VARCHAR(40), \"Length (cm)\" FLOAT, Length_In FLOAT, Notes MEMO);"
                 "INSERT INTO biolife VALUES(90020, 'Triggerfish', 'Clown Triggerfish', 'Ballistoides conspicillum',"
                 " 50, 19.6850393700787, 'Also known as the big spotted triggerfish.');",
                 nullptr, nullptr, nullptr);
    sqlite3_close(db);

    AnsiString text = Definition(folder);
    // The loaded form owns every child; the pointers taken below stay valid while form lives.
    std::unique_ptr<TComponent> form = CreateFromDefinition(text);
    auto *page = dynamic_cast<TVynGrouppage *>(form->FindComponent("TVynGrouppage1"));
    auto *table = dynamic_cast<TADOTable *>(form->FindComponent("biolife"));
    ASSERT_TRUE(page && table);
    // Loading alone leaves the table closed; the checks below expect it to open only once the
    // variables initialize.
    EXPECT_FALSE(table->Active());
    EXPECT_EQ(page->PageSetup().BottomMargin(), 0.75);
    // The page setup keeps a pointer back to the page that holds it.
    EXPECT_EQ(page->PageSetup().Page, page);
    // The children are kept by kind: two levels, three variables (two data variables and the
    // date-time variable) and one guide.
    ASSERT_EQ(page->Levels().size(), 2u);
    ASSERT_EQ(page->Variables().size(), 3u);
    ASSERT_EQ(page->Guides().size(), 1u);
    // The guide's UpdateLevel names DetailLevel, the second level in definition order.
    EXPECT_EQ(page->Guides()[0]->UpdateLevel(), page->Levels()[1]);

    // A pass as the page runs it: levels numbered, variables running and initialized.
    page->RenumberLevels();
    // Each variable is set running before Initialize, and the table is expected to be active once
    // all have initialized.
    for (TVynVar *v : page->Variables()) {
        v->SetRunning(true);
        v->Initialize();
    }
    EXPECT_TRUE(table->Active()); // opened through the page's manager
    table->First();
    // SavePrevious and clearing UpdateState are done for every variable after moving to the first
    // record and before any value is read.
    for (TVynVar *v : page->Variables()) {
        v->SavePrevious();
        v->UpdateState = 0;
    }
    auto *species = dynamic_cast<TVynDBVar *>(form->FindComponent("biolifeSPECIES_NO"));
    auto *notes = dynamic_cast<TVynDBVar *>(form->FindComponent("biolifeNOTES"));
    EXPECT_EQ(species->GetAsFloat(), 90020);
    TVynFormat fixed;
    fixed.SetFloatFormat(ffFixed);
    fixed.SetDigits(2);
    // DisplayData gives the variable's value as a TVynData so any format applies: fixed 2 digits
    // turns 90020 into "90020.00".
    EXPECT_EQ(species->DisplayData().Format(fixed), "90020.00");
    // The TMemoField behind Notes makes the variable a memo, and its text is expected with a CR LF
    // after the stored note.
    EXPECT_EQ(notes->DataType(), dtMemo);
    EXPECT_EQ(notes->GetAsString(), "Also known as the big spotted triggerfish.\r\n");
    for (TVynVar *v : page->Variables())
        v->SetRunning(false);
    page->DataSourceManager().CloseAll();
    EXPECT_FALSE(table->Active()); // the pass opened it, so it closes it

    // Writing the form back must reproduce the loaded text exactly, so the pass above must leave
    // every stored property as it was.
    EXPECT_EQ(WriteComponentText(*form), text);
}

// Definitions written by other tools name colours by identifier and set properties this system
// only keeps (a label's Align, a divider's colour, the page's colour and font flags).
TEST(DefinitionLoad, ColourIdentifiersAndPublishedPropertiesOfOtherTools)
{
    test::InstallFakePrinters();
    RegisterVynClasses();
    RegisterClass(TFishForm::StaticClassInfo());
    const AnsiString text = "object FishForm: TFishForm\n"
                            "  object Report: TVynReport\n"
                            "    object Page: TVynGrouppage\n"
                            "      Color = clYellow\n"
                            "      ParentColor = True\n"
                            "      ParentFont = False\n"
                            "      Font.Color = clNavy\n"
                            "      object Band: TVynBand\n"
                            "        Color = clWhite\n"
                            "        ParentColor = False\n"
                            "        object Text: TVynTextLabel\n"
                            "          Align = alClient\n"
                            "          Color = clBtnFace\n"
                            "          Font.Color = clRed\n"
                            "        end\n"
                            "        object Code: TVynBarCodeLabel\n"
                            "          Align = alTop\n"
                            "          Color = CLWINDOW\n"
                            "          BarCodeBrush.Color = clBlue\n"
                            "          BarCodeBrush.Style = bsCross\n"
                            "        end\n"
                            "        object Rule: TVynVerticalDivider\n"
                            "          Color = clSilver\n"
                            "          ParentColor = False\n"
                            "          DividerColor = clMaroon\n"
                            "        end\n"
                            "      end\n"
                            "    end\n"
                            "  end\n"
                            "end\n";
    std::unique_ptr<TComponent> form = CreateFromDefinition(text);
    auto *page = dynamic_cast<TVynGrouppage *>(form->FindComponent("Page"));
    auto *band = dynamic_cast<TVynBand *>(form->FindComponent("Band"));
    auto *label = dynamic_cast<TVynTextLabel *>(form->FindComponent("Text"));
    auto *code = dynamic_cast<TVynBarCodeLabel *>(form->FindComponent("Code"));
    auto *rule = dynamic_cast<TVynVerticalDivider *>(form->FindComponent("Rule"));
    ASSERT_TRUE(page && band && label && code && rule);
    // Each colour written as an identifier is read back as the matching colour constant.
    EXPECT_EQ(page->Color, clYellow);
    EXPECT_TRUE(page->ParentColor);
    EXPECT_FALSE(page->ParentFont);
    EXPECT_EQ(page->Font().Color(), clNavy);
    EXPECT_EQ(band->Color, clWhite);
    // Align is kept as a number: alClient reads as 5 and alTop as 1.
    EXPECT_EQ(label->Align, 5);
    EXPECT_EQ(label->Color, clBtnFace);
    EXPECT_EQ(label->LabelFont().Color(), clRed);
    EXPECT_EQ(code->Align, 1);
    // Colour identifiers match without regard to case: CLWINDOW reads as clWindow.
    EXPECT_EQ(code->Color, clWindow);
    EXPECT_EQ(code->BarCodeBrush.Brush.Color(), clBlue);
    EXPECT_EQ(code->BarCodeBrush.Brush.Style(), bsCross);
    EXPECT_EQ(rule->Color, clSilver);
    EXPECT_FALSE(rule->ParentColor);
    EXPECT_EQ(rule->DividerColor, clMaroon);

    // Written back (colours as numbers) and read again, every value stays.
    std::unique_ptr<TComponent> again = CreateFromDefinition(WriteComponentText(*form));
    EXPECT_EQ(WriteComponentText(*again), WriteComponentText(*form));
    // An identifier that names no colour is refused with its line.
    try {
        CreateFromDefinition("object FishForm: TFishForm\n  object Report: TVynReport\n    object Page: TVynGrouppage\n"
                             "      Color = clChartreuse\n    end\n  end\nend\n");
        // Reached only if the unknown colour was accepted; ADD_FAILURE records that and lets the
        // test go on.
        ADD_FAILURE();
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), "Line 4: 'clChartreuse' is not a value of TColor");
    }
}

// A band or label that takes its parent's colour fills with it: a band on a yellow page is
// yellow, a label on it too; on a white page neither fills.
TEST(DefinitionLoad, ParentColorTakesTheParentsColour)
{
    test::InstallFakePrinters();
    // Nothing is loaded, so objects are created directly under a plain owner and parented by hand.
    TComponent form;
    auto *page = form.Create<TVynGrouppage>();
    auto *band = form.Create<TVynBand>();
    band->SetParent(page);
    auto *label = form.Create<TVynTextLabel>();
    label->SetParent(band);
    auto *own = form.Create<TVynTextLabel>();
    own->SetParent(band);
    own->ParentColor = false;
    own->Color = clRed;
    // Before the page colour is set, both the band and the label resolve to white through the
    // parent chain.
    EXPECT_EQ(band->EffectiveColor(), clWhite);
    EXPECT_EQ(label->EffectiveColor(), clWhite);
    page->Color = clYellow;
    EXPECT_EQ(band->EffectiveColor(), clYellow);
    EXPECT_EQ(label->EffectiveColor(), clYellow);
    // own has ParentColor false, so its own red is used and the page's yellow is ignored.
    EXPECT_EQ(own->EffectiveColor(), clRed);
    band->ParentColor = false;
    band->Color = clAqua;
    // label still inherits, but the chain now stops at the band once the band keeps its own
    // colour.
    EXPECT_EQ(label->EffectiveColor(), clAqua);
}

// Stored integers beyond their property's type are refused with their line, published and
// custom properties alike (Copies = 4294967297 used to read as 1, Font.Charset = 256 as 0).
TEST(DefinitionLoad, IntegersBeyondTheirTypeAreRefusedWithTheLine)
{
    test::InstallFakePrinters();
    RegisterVynClasses();
    RegisterClass(TFishForm::StaticClassInfo());
    // Copies, PixelsPerInch, Order and Color share this 32-bit range message; Charset has its own
    // 0 to 255 range.
    const std::string range = "Value must be between -2147483648 and 2147483647";
    struct Case {
        std::string reportProps, pageProps, message;
    } cases[] = {
        {"", "      PageSetup.Copies = 4294967297\n", "Line 4: error reading Copies: " + range},
        {"    PixelsPerInch = 4294967392\n", "", "Line 3: error reading PixelsPerInch: " + range},
        {"", "      Order = -2147483649\n", "Line 4: error reading Order: " + range},
        {"", "      Color = -$8000000000000000\n", "Line 4: error reading Color: " + range},
        {"", "      Font.Charset = 256\n", "Line 4: error reading Charset: Value must be between 0 and 255"},
        {"", "      Font.Charset = -1\n", "Line 4: error reading Charset: Value must be between 0 and 255"},
    };
    for (const Case &c : cases) {
        try {
            // Every row must throw; a row that loads without error is reported through ADD_FAILURE
            // with the message it should have raised.
            CreateFromDefinition("object FishForm: TFishForm\n  object Report: TVynReport\n" + c.reportProps +
                                 "    object Page: TVynGrouppage\n" + c.pageProps + "    end\n  end\nend\n");
            ADD_FAILURE() << c.message;
        } catch (const Exception &e) {
            EXPECT_EQ(e.Message(), c.message);
        }
    }
}
