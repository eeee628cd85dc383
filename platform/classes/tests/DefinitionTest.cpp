/*
 * Tests reading and writing of the component text notation. It uses a full definition that must
 * come back unchanged, a round trip compared value by value, and the rule that defaults are not
 * written. Parse errors are checked for their message and line, and integers for the range of
 * their field's type. The tests also cover identifiers that read as integers, a nesting limit,
 * strings with every byte, and floats that read back exactly.
 */
#include "DefinitionFixtures.h"
#include "platform/classes/Definition.h"
#include "platform/classes/DfmText.h"

#include <gtest/gtest.h>

using namespace qel;
using namespace qel::test;

namespace
{

// Written exactly as the writer emits it, so that reading and writing back gives the same text.
// Buddy = Inner refers to a component declared later, and Deep's Buddy = Form1 refers back to the
// root.
const char *const FullText = R"(object Form1: TTestThing
  Tag = 7
  Count = -3
  Ratio = 0.75
  Enabled = False
  Caption = 'It''s'#13#10'a '#164#164' test'
  Align = taClient
  Options = [toBold, toWide]
  Buddy = Inner
  OnClick = Clicked
  Setup.Align = taTop
  Setup.Height = 11.0
  Setup.Margin = 0.25
  Setup.Version = vQel1_0
  Setup.Data = {
    00FF10}
  Lines.Strings = (
    'one'
    'two')
  Columns = <
    item
      Width = 3
      Title = 'A'
    end
    item
      Width = 4
    end>
  object Inner: TTestThing
    Ratio = 1.5
    Setup.Height = 8.5
    Setup.Version = v1
    object Deep: TTestThing
      Ratio = 0.0
      Buddy = Form1
      Setup.Height = 11.0
      Setup.Version = v1
    end
  end
end
)";

struct Fixture {
    Fixture()
    {
        RegisterTestClasses();
        // The handler that "OnClick = Clicked" resolves to. It counts calls so the test can check
        // that the event really fires.
        methods.Add<TNotifyEvent>("Clicked", [this](TObject *) { ++clicks; });
        // options holds a pointer to this fixture's method table, so both are used together within
        // a test.
        options.Methods = &methods;
    }
    TMethodTable methods;
    TReadOptions options;
    int clicks = 0;
};

} // namespace

TEST(Definition, EveryPropertyKindReadsAndWritesBackToTheSameText)
{
    Fixture fx;
    TTestThing root(nullptr);
    ReadComponentText(FullText, root, fx.options);
    EXPECT_EQ(root.Name(), "Form1");
    EXPECT_EQ(root.Tag, 7);
    EXPECT_EQ(root.Count, -3);
    EXPECT_EQ(root.Ratio, 0.75);
    EXPECT_FALSE(root.Enabled);
    // A doubled quote reads as one quote, #13#10 gives CR LF, and each #164 is the single byte
    // 0xA4.
    EXPECT_EQ(root.Caption, "It's\r\na \xA4\xA4 test");
    EXPECT_EQ(root.Align, taClient);
    // The set holds one bit per enumerator, so [toBold, toWide] sets bits 0 and 2.
    EXPECT_EQ(root.Options, (1u << toBold) | (1u << toWide));
    EXPECT_EQ(root.Setup.Align, taTop);
    EXPECT_EQ(root.Setup.Margin, 0.25);
    EXPECT_EQ(root.Setup.Version, "vQel1_0");
    EXPECT_EQ(root.Setup.Data, (std::vector<uint8_t>{0, 255, 16}));
    ASSERT_EQ(root.Lines.Count(), 2);
    EXPECT_EQ(root.Lines[1], "two");
    ASSERT_EQ(root.Columns.Count(), 2);
    EXPECT_EQ(static_cast<TTestColumn *>(root.Columns.Items(0))->Title, "A");
    EXPECT_EQ(static_cast<TTestColumn *>(root.Columns.Items(1))->Width, 4);

    auto *inner = dynamic_cast<TTestThing *>(root.FindComponent("Inner"));
    // "deep" is found from the root even though it is nested under Inner, because the root owns
    // it, and the name is matched without case.
    auto *deep = dynamic_cast<TTestThing *>(root.FindComponent("deep"));
    ASSERT_TRUE(inner && deep);
    EXPECT_EQ(root.Buddy, inner);
    EXPECT_EQ(deep->Buddy, &root);
    EXPECT_EQ(deep->Parent, inner);
    EXPECT_EQ(deep->Owner(), &root);
    // Loaded runs once for each of the three components, and after reading the root no longer has
    // csLoading.
    EXPECT_EQ(root.LoadedCalls + inner->LoadedCalls + deep->LoadedCalls, 3);
    EXPECT_FALSE(root.ComponentState() & csLoading);

    ASSERT_TRUE(root.OnClick);
    root.OnClick(&root);
    EXPECT_EQ(fx.clicks, 1);

    EXPECT_EQ(WriteComponentText(root), FullText);
}

TEST(Definition, WrittenTreeReadsBackEqualPropertyByProperty)
{
    Fixture fx;
    TTestThing a(nullptr);
    ReadComponentText(FullText, a, fx.options);
    // Goes from component to tree, then printed text, then a new component, then a tree again.
    // Each property must match its counterpart in name and value.
    TDfmObject first = WriteComponentTree(a);
    std::unique_ptr<TComponent> b = CreateFromDefinition(PrintDfm(first), fx.options);
    TDfmObject second = WriteComponentTree(*b);
    ASSERT_EQ(first.Props.size(), second.Props.size());
    for (size_t i = 0; i < first.Props.size(); ++i) {
        EXPECT_EQ(first.Props[i].Name, second.Props[i].Name);
        EXPECT_TRUE(first.Props[i].V() == second.Props[i].V()) << first.Props[i].Name;
    }
}

TEST(Definition, DefaultsAreNotWritten)
{
    TTestThing root(nullptr);
    root.SetName("Plain");
    // Only values without a default or always written remain: Ratio and Setup.Height have no
    // default in their entries, and Setup.Version is always written.
    EXPECT_EQ(WriteComponentText(root), "object Plain: TTestThing\n  Ratio = 0.0\n  Setup.Height = 11.0\n"
                                        "  Setup.Version = v1\nend\n");
}

TEST(Definition, FaultsNameTheirLine)
{
    Fixture fx;
    struct Case {
        const char *text;
        // Each message names the line of the value or token it refuses.
        const char *message;
    } cases[] = {
        {"object A: TTestThing\n  Nonsense = 1\nend", "Line 2: property Nonsense of TTestThing does not exist"},
        {"object A: TTestThing\n  Count = 'x'\nend", "Line 2: invalid value for Count (a string)"},
        {"object A: TTestThing\n\n  Align = taMiddle\nend", "Line 3: 'taMiddle' is not a value of TTestAlign"},
        {"object A: TTestThing\n  Options = [toBold, toStrike]\nend", "Line 2: 'toStrike' is not a value of TTestOption"},
        {"object A: TTestThing\n  OnClick = Missing\nend", "Line 2: event handler 'Missing' for OnClick not found"},
        {"object A: TTestThing\n  Buddy = Nobody\nend", "Line 2: component Nobody for Buddy not found"},
        {"object A: TTestThing\n  Setup.Nothing = 1\nend", "Line 2: property Nothing of TTestSetup does not exist"},
        {"object A: TTestThing\n  Setup.Margin = abc\nend", "Line 2: error reading Margin: Invalid property value"},
        {"object A: TTestThing\n  object B: TNoSuchClass\n  end\nend", "Line 2: class TNoSuchClass not found"},
        {"object A: TTestThing\n  object B: TTestThing\n  end\n  object B: TTestThing\n  end\nend",
         "Line 4: A component named B already exists"},
        {"object A: TTestThing\n  object 1B: TTestThing\n  end\nend", "Line 2: invalid number '1B'"},
        {"object A: TTestThing\n  Caption = 'open\nend", "Line 2: unterminated string"},
        {"object A: TTestThing\n  Count = \nend", "Line 3: property name or 'end' expected"},
        {"object A: TTestThing\n  Count = 1\n", "Line 3: property name or 'end' expected"},
        {"object A: TTestThing\n  Setup.Data = {0F1}\nend", "Line 2: odd number of hexadecimal digits"},
        {"object A: TTestThing\nend\nend", "Line 3: text after the last 'end'"},
        {"thing A: TTestThing\nend", "Line 1: 'object' expected"},
        {"object A: TComponent\nend", "Line 1: definition of TComponent cannot be read into TTestThing"},
        {"object A: TTestThing\n  Count = 99999999999999999999\nend", "Line 2: integer out of range"},
    };
    for (const auto &c : cases) {
        TTestThing root(nullptr);
        try {
            ReadComponentText(c.text, root, fx.options);
            ADD_FAILURE() << "no error for: " << c.text;
        } catch (const Exception &e) {
            EXPECT_EQ(e.Message(), c.message) << c.text;
        }
    }
}

TEST(Definition, IntegersOutsideTheirTypeAreRefusedWithTheLine)
{
    Fixture fx;
    // The allowed range follows the field's C++ type: int and int32_t give this range, and uint8_t
    // gives 0 to 255.
    const std::string int32Range = "Value must be between -2147483648 and 2147483647";
    struct Case {
        std::string props, message;
    } cases[] = {
        {"  Count = 4294967297", "Line 2: error reading Count: " + int32Range},
        {"  Count = -2147483649", "Line 2: error reading Count: " + int32Range},
        {"  Count = -$8000000000000000", "Line 2: error reading Count: " + int32Range},
        {"  Tint = $FFFFFFFF", "Line 2: error reading Tint: " + int32Range},
        {"  Level = 256", "Line 2: error reading Level: Value must be between 0 and 255"},
        {"  Level = -1", "Line 2: error reading Level: Value must be between 0 and 255"},
        {"  Setup.Serial = 2147483648", "Line 2: error reading Serial: " + int32Range},
        {"  Columns = <\n    item\n      Width = 9999999999\n    end>", "Line 4: error reading Width: " + int32Range},
        {"  Tint = ttPurple", "Line 2: 'ttPurple' is not a value of TTestTint"},
    };
    for (const Case &c : cases) {
        TTestThing root(nullptr);
        try {
            ReadComponentText("object A: TTestThing\n" + c.props + "\nend\n", root, fx.options);
            ADD_FAILURE() << "no error for: " << c.props;
        } catch (const Exception &e) {
            EXPECT_EQ(e.Message(), c.message) << c.props;
        }
    }
    // The ends of each range read, and so does the whole 64-bit range of a 64-bit property.
    TTestThing root(nullptr);
    ReadComponentText("object A: TTestThing\n  Tag = -$8000000000000000\n  Count = -2147483648\n"
                      "  Level = 255\n  Setup.Serial = 2147483647\nend\n",
                      root, fx.options);
    EXPECT_EQ(root.Tag, INT64_MIN);
    EXPECT_EQ(root.Count, INT32_MIN);
    EXPECT_EQ(root.Level, 255);
    EXPECT_EQ(root.Setup.Serial, INT32_MAX);
    // The parser itself keeps 64 bits. The least value reads with a minus and hex, and
    // $FFFFFFFFFFFFFFFF wraps to -1.
    EXPECT_EQ(ParseDfm("object T\n  I = -$8000000000000000\nend").Props.at(0).V().Int, INT64_MIN);
    EXPECT_EQ(ParseDfm("object T\n  I = $FFFFFFFFFFFFFFFF\nend").Props.at(0).V().Int, -1);
    EXPECT_EQ(ParseDfm("object T\n  I = -$1\nend").Props.at(0).V().Int, -1);
}

TEST(Definition, IntegerIdentifiersReadAsTheirValues)
{
    Fixture fx;
    TTestThing root(nullptr);
    ReadComponentText("object A: TTestThing\n  Tint = ttRed\nend\n", root, fx.options);
    EXPECT_EQ(root.Tint, 255);
    // Identifiers are matched without case.
    ReadComponentText("object A: TTestThing\n  Tint = TTSYSTEM\nend\n", root, fx.options);
    EXPECT_EQ(root.Tint, -2147483643);
    ReadComponentText("object A: TTestThing\n  Tint = 7\nend\n", root, fx.options);
    EXPECT_EQ(root.Tint, 7);
    // Written as the number it holds; an identifier on a plain integer is refused.
    EXPECT_NE(WriteComponentText(root).find("  Tint = 7\n"), std::string::npos);
    TTestThing other(nullptr);
    // Count has no identifier map, so an identifier there is refused.
    EXPECT_THROW(ReadComponentText("object A: TTestThing\n  Count = ttRed\nend\n", other, fx.options), EParserError);
}

// Lists, collections and objects nest by recursion: a text nested deeper than any definition
// is refused at the line where it goes too deep, before it can exhaust the stack.
TEST(Definition, NestingTooDeepIsRefused)
{
    Fixture fx;
    // Three texts nested 5000 deep: parentheses in a list, object headers without an 'end', and
    // collections inside items.
    const std::string deepList = "object A: TTestThing\n  Tag = " + std::string(5000, '(') + "\nend";
    std::string deepObjects;
    for (int i = 0; i < 5000; ++i)
        deepObjects += "object O" + std::to_string(i) + ": TTestThing\n";
    std::string deepItems = "object A: TTestThing\n  Items = ";
    for (int i = 0; i < 5000; ++i)
        deepItems += "<item\n Items = ";
    for (const std::string &text : {deepList, deepObjects, deepItems}) {
        TTestThing root(nullptr);
        try {
            ReadComponentText(text, root, fx.options);
            ADD_FAILURE() << "no error";
        } catch (const Exception &e) {
            EXPECT_NE(e.Message().find("nesting too deep"), std::string::npos) << e.Message();
        }
    }
    // Nesting as deep as real definitions go still reads.
    const std::string nested = "object A: TTestThing\n  Tag = " + std::string(50, '(') + "1" +
                               std::string(50, ')') + "\nend";
    // Fifty levels, more than real definitions use, still parse.
    EXPECT_NO_THROW(ParseDfm(nested));
}

TEST(Definition, StringsRoundTripEveryByte)
{
    AnsiString all;
    for (int i = 0; i < 256; ++i)
        all.push_back(static_cast<char>(i));
    TDfmObject o;
    o.ClassName = "TTestThing";
    TDfmProperty p;
    p.Name = "Caption";
    p.Value.push_back(TPropValue::String(all));
    o.Props.push_back(p);
    // Every byte from 0 to 255 survives printing and parsing.
    TDfmObject back = ParseDfm(PrintDfm(o));
    EXPECT_EQ(back.Props.at(0).V().Str, all);
    EXPECT_EQ(QuoteDfmString("a'b"), "'a''b'");
    // A control byte is written as a # code rather than inside quotes.
    EXPECT_EQ(QuoteDfmString("\x01"), "#1");
    // Pieces joined by '+' across lines read as one string.
    TDfmObject joined = ParseDfm("object T\n  S = 'ab' +\n    'cd'#33\nend");
    EXPECT_EQ(joined.Props.at(0).V().Str, "abcd!");
}

TEST(Definition, FloatsReadBackExactly)
{
    for (double v : {0.1, 1.0 / 3, 11.0, -2.5e-300, 1e300, 215.9})
        EXPECT_EQ(ParseDfm("object T\n  F = " + DfmFloatText(v) + "\nend").Props.at(0).V().Float, v);
}
