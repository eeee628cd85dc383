/*
 * Checks the report engine's typed value classes against fixed expectations: conversions between
 * text, 32- and 64-bit integers, floats, dates, booleans, memos and streams, the running totals a
 * float keeps, copying with Assign, and formatting through TVynFormat. Every test uses the
 * TwSettings fixture, which sets the ANSI code page before each test so every case runs under the
 * same settings. The two table tests run each case through Outcome, which turns an EAbstractError
 * or EConvertError into a short word. An expected error is therefore compared just like an
 * expected text.
 */
#include "report/engine/VynData.h"

#include "platform/rtl/CodePage.h"

#include <gtest/gtest.h>

#include <functional>

using namespace qel;

namespace
{
struct TwSettings : ::testing::Test {
    // SetUp runs before each TEST_F body, so every test here sees code page 950 whatever an
    // earlier test in the same process set.
    void SetUp() override { SetAnsiCodePage(950); }
};

// What a call on a value gives: its text, or the kind of error it raises.
template <class F> std::string Outcome(F f)
{
    // Only these two error kinds become words; any other exception escapes and fails the test. A
    // call that throws before producing text yields its word, so GetAsInteger on "4x" gives
    // "convert".
    try {
        return f();
    } catch (const EAbstractError &) {
        return "abstract";
    } catch (const EConvertError &) {
        return "convert";
    }
}
} // namespace

// Each case builds its own value inside its lambda, so no state carries from one row to the next.
// Worked rows: "1900/1/1" reads as date 2; the text of a date drops its time part
// (EncodeDate(2026,3,7)+0.5 gives "2026/3/7"); a float becomes an integer by truncating toward
// zero (-2.9 gives -2); and 1e19 lies beyond the 64-bit range, so it raises convert while 1e12
// fits.
TEST_F(TwSettings, ScalarConversionTable)
{
    // what names the row in a failure message, run returns the text to compare or throws, and
    // expected holds either that text or an error word.
    struct Case {
        const char *what;
        std::function<std::string()> run;
        const char *expected;
    } cases[] = {
        // strings
        {"string int", [] { TVynString v; v.SetAsString("42"); return std::to_string(v.GetAsInteger()); }, "42"},
        {"string int bad", [] { TVynString v; v.SetAsString("4x"); return std::to_string(v.GetAsInteger()); }, "convert"},
        {"string float bad", [] { TVynString v; v.SetAsString("abc"); return FloatToStr(v.GetAsFloat()); }, "0"},
        {"string float", [] { TVynString v; v.SetAsString("2.5"); return FloatToStr(v.GetAsFloat()); }, "2.5"},
        {"string date bad", [] { TVynString v; v.SetAsString("never"); return FloatToStr(v.GetAsDateTime()); }, "convert"},
        {"string date", [] { TVynString v; v.SetAsString("1900/1/1"); return FloatToStr(v.GetAsDateTime()); }, "2"},
        {"string from float", [] { TVynString v; v.SetAsFloat(1.0 / 3); return v.GetAsString(); }, "0.333333333333333"},
        {"string from date", [] { TVynString v; v.SetAsDateTime(EncodeDate(2026, 3, 7) + 0.5); return v.GetAsString(); }, "2026/3/7"},
        {"string from bool", [] { TVynString v; v.SetAsBoolean(true); return v.GetAsString(); }, "True"},
        // integers
        {"int text", [] { TVynInteger v; v.SetAsInteger(-7); return v.GetAsString(); }, "-7"},
        {"int from text bad", [] { TVynInteger v; v.SetAsString("1.5"); return v.GetAsString(); }, "convert"},
        {"int from float", [] { TVynInteger v; v.SetAsFloat(-2.9); return v.GetAsString(); }, "-2"},
        {"int from large float", [] { TVynInteger v; v.SetAsFloat(1e12); return v.GetAsString(); }, "1000000000000"},
        {"int from huge float", [] { TVynInteger v; v.SetAsFloat(1e19); return v.GetAsString(); }, "convert"},
        {"int 64-bit", [] { TVynInteger v; v.SetAsLargeInt(5000000000); return v.GetAsString(); }, "5000000000"},
        {"int 64-bit float", [] { TVynInteger v; v.SetAsLargeInt(-5000000000); return FloatToStr(v.GetAsFloat()); }, "-5000000000"},
        {"int 64-bit as 32", [] { TVynInteger v; v.SetAsLargeInt(5000000000); return std::to_string(v.GetAsInteger()); }, "convert"},
        {"int 64-bit text", [] { TVynInteger v; v.SetAsString("-9223372036854775808"); return std::to_string(v.GetAsLargeInt()); }, "-9223372036854775808"},
        {"int 64-bit copy", [] { TVynInteger a, b; a.SetAsLargeInt(5000000000); b.Assign(a); return b.GetAsString(); }, "5000000000"},
        {"int copy of text", [] { TVynString a; a.SetAsString("5000000000"); TVynInteger b; b.Assign(a); return b.GetAsString(); }, "5000000000"},
        {"string 64-bit", [] { TVynString v; v.SetAsLargeInt(-5000000000); return std::to_string(v.GetAsLargeInt()); }, "-5000000000"},
        {"string 64-bit as 32", [] { TVynString v; v.SetAsString("5000000000"); return std::to_string(v.GetAsInteger()); }, "convert"},
        {"float 64-bit", [] { TVynFloat v; v.SetAsLargeInt(5000000000); return std::to_string(v.GetAsLargeInt()); }, "5000000000"},
        {"bool 64-bit", [] { TVynBoolean v; v.SetAsLargeInt(4294967296); return v.GetAsString(); }, "True"},
        {"date 64-bit", [] { TVynDateTime v; v.SetAsLargeInt(1); return v.GetAsString(); }, "abstract"},
        {"int date", [] { TVynInteger v; return FloatToStr(v.GetAsDateTime()); }, "abstract"},
        {"int bool", [] { TVynInteger v; v.SetAsBoolean(true); return v.GetAsString(); }, "1"},
        // floats
        {"float text", [] { TVynFloat v; v.SetAsString("1.25"); return v.GetAsString(); }, "1.25"},
        {"float text bad", [] { TVynFloat v; v.SetAsString("x"); return v.GetAsString(); }, "convert"},
        {"float int", [] { TVynFloat v; v.SetAsFloat(-3.7); return std::to_string(v.GetAsInteger()); }, "-3"},
        {"float date", [] { TVynFloat v; v.SetAsDateTime(1); return v.GetAsString(); }, "abstract"},
        {"float bool", [] { TVynFloat v; v.SetAsBoolean(true); return v.GetAsString(); }, "1"},
        // date-times
        {"date zero", [] { TVynDateTime v; return v.GetAsString(); }, ""},
        {"date null", [] { TVynDateTime v; v.SetAsDateTime(5); v.IsNull = true; return v.GetAsString(); }, ""},
        {"date text", [] { TVynDateTime v; v.SetAsDateTime(EncodeDate(2026, 12, 14) + 0.75); return v.GetAsString(); }, "2026/12/14"},
        {"date from text bad", [] { TVynDateTime v; v.SetAsString("soon"); return v.GetAsString(); }, "convert"},
        {"date int", [] { TVynDateTime v; return std::to_string(v.GetAsInteger()); }, "abstract"},
        {"date bool", [] { TVynDateTime v; v.SetAsDateTime(3); return std::string(v.GetAsBoolean() ? "T" : "F"); }, "F"},
        {"date set bool", [] { TVynDateTime v; v.SetAsBoolean(true); return v.GetAsString(); }, "abstract"},
        // booleans
        {"bool TRUE", [] { TVynBoolean v; v.SetAsString("TRUE"); return v.GetAsString(); }, "True"},
        {"bool Yes", [] { TVynBoolean v; v.SetAsString("Yes"); return v.GetAsString(); }, "False"},
        {"bool float", [] { TVynBoolean v; v.SetAsFloat(0.5); return std::to_string(v.GetAsInteger()); }, "1"},
        {"bool date", [] { TVynBoolean v; return FloatToStr(v.GetAsDateTime()); }, "abstract"},
        // stream values
        {"blob text", [] { TVynBlob v; return v.GetAsString(); }, "convert"},
        {"graphic text", [] { TVynGraphic v; return v.GetAsString(); }, "convert"},
        {"unknown text", [] { TVynUnknown v; return v.GetAsString(); }, "Unknown type, check to see if field exists."},
        {"memo text", [] { TVynMemo v; v.SetAsString("a\r\nb"); return v.GetAsString(); }, "a\r\nb"},
        {"memo int", [] { TVynMemo v; return std::to_string(v.GetAsInteger()); }, "abstract"},
        {"string set stream", [] { TVynString v; TMemoryStream s; v.SetAsStream(s); return v.GetAsString(); }, "abstract"},
    };
    // Streaming the row name into the message identifies which case failed, since all rows share
    // this one check. The table expects a bad number text to give 0 from GetAsFloat but convert
    // from GetAsInteger.
    for (const auto &c : cases)
        EXPECT_EQ(Outcome(c.run), c.expected) << c.what;
}

// A string read as a boolean is not judged by number: "false", "no", "1" and the empty string give
// false, while "yes", "T" and "Yup" give true. By contrast, the table above expects a TVynBoolean
// set from "Yes" to read False.
TEST_F(TwSettings, StringsAsBooleans)
{
    struct Case {
        const char *text;
        bool expected;
    } cases[] = {{"false", false}, {"no", false}, {"1", false}, {"", false}, {"yes", true}, {"T", true}, {"Yup", true}};
    for (const auto &c : cases) {
        // A fresh value per text keeps an earlier row from affecting the next.
        TVynString v;
        v.SetAsString(c.text);
        EXPECT_EQ(v.GetAsBoolean(), c.expected) << c.text;
    }
}

// A float holds its latest number and also feeds every SetValue into Calc's totals. After 3, 5, 1
// the value is 1, the last one set, with Sum 9, Count 3, Minimum 1, Maximum 5 and Average 9 / 3 =
// 3.
TEST_F(TwSettings, FloatCalculatorKeepsEveryNumber)
{
    TVynFloat v;
    for (double x : {3.0, 5.0, 1.0})
        v.SetValue(x);
    EXPECT_EQ(v.GetAsFloat(), 1);
    EXPECT_EQ(v.Calc().Sum, 9);
    EXPECT_EQ(v.Calc().Count, 3);
    EXPECT_EQ(v.Calc().Minimum, 1);
    EXPECT_EQ(v.Calc().Maximum, 5);
    EXPECT_EQ(v.Calc().Average(), 3);
    TVynFloat copy;
    // copy starts null and v is made non-null, so the check below shows Assign overwrites IsNull
    // with the source's flag as well as copying the totals.
    copy.IsNull = true;
    v.IsNull = false;
    copy.Assign(v);
    EXPECT_FALSE(copy.IsNull);
    EXPECT_EQ(copy.Calc().Sum, 9);
    // Clear resets the totals and the held value together; the five fields are summed and checked
    // against 0 in one expression.
    v.Clear();
    EXPECT_EQ(v.Calc().Sum + v.Calc().Count + v.Calc().Minimum + v.Calc().Maximum + v.GetAsFloat(), 0);
    // A float takes a copy only of another float.
    TVynString s;
    EXPECT_THROW(v.Assign(s), EConvertError);
}

// Assign copies both the text and the IsNull flag, and the text stays readable while IsNull is
// set.
TEST_F(TwSettings, AssignCopiesTheNullFlag)
{
    TVynString a;
    a.SetAsString("x");
    a.IsNull = true;
    TVynString b;
    b.Assign(a);
    EXPECT_TRUE(b.IsNull);
    EXPECT_EQ(b.GetAsString(), "x");
    // Clear resets IsNull to false as well as the value.
    b.Clear();
    EXPECT_FALSE(b.IsNull);
    TVynMemo m;
    m.SetAsString("memo");
    TVynBlob blob;
    // A blob accepts a memo, taking its four characters as four stream bytes, but refuses a plain
    // string with EConvertError.
    blob.Assign(m);
    EXPECT_EQ(blob.GetAsStream().Size(), 4);
    EXPECT_THROW(blob.Assign(a), EConvertError);
}

TEST_F(TwSettings, MemoLinesAndStreams)
{
    TVynMemo m;
    TStringList lines;
    lines.Add("one");
    lines.Add("two");
    // Setting a memo from a list ends every line with CR LF, the last included, so two lines give
    // "one\r\ntwo\r\n". Reading it back yields 2 lines, the trailing break adding no empty one.
    m.SetAsStrings(lines);
    EXPECT_EQ(m.GetAsString(), "one\r\ntwo\r\n");
    EXPECT_EQ(m.GetAsStrings().Count(), 2);
    TVynString s;
    s.SetAsString("abc");
    // A plain string also exposes its text as a stream rewound to position 0, three bytes for
    // "abc", and as a one-line list.
    TMemoryStream &st = s.GetAsStream();
    EXPECT_EQ(st.Size(), 3);
    EXPECT_EQ(st.Position(), 0);
    EXPECT_EQ(s.GetAsStrings()[0], "abc");
}

// Each row builds a fresh TVynFormat, applies its setup and formats a freshly built value, so no
// setting leaks between rows. Worked rows: fixed with 2 digits rounds 12.345 to "12.35"; a width
// of 3 alone gives 123456 as "1.23E5", three significant digits; HH:MM counts hours past 24, so
// 1.25 days is 30 hours and 0.0625 days is 1.5 hours, "01:30"; lower-case "hh:mm" is not a time
// picture and comes back literally.
TEST_F(TwSettings, FormatTable)
{
    struct Case {
        const char *what;
        // value returns a pointer to the base TVynData, so rows can mix integer, float, boolean,
        // date and string values.
        std::function<std::unique_ptr<TVynData>()> value;
        std::function<void(TVynFormat &)> setup;
        const char *expected;
    } cases[] = {
        {"general", [] { auto v = std::make_unique<TVynFloat>(); v->SetAsFloat(1234.5); return v; }, [](TVynFormat &) {}, "1234.5"},
        {"fixed 2", [] { auto v = std::make_unique<TVynFloat>(); v->SetAsFloat(12.345); return v; },
         [](TVynFormat &f) { f.SetFloatFormat(ffFixed); f.SetDigits(2); }, "12.35"},
        {"width as precision", [] { auto v = std::make_unique<TVynFloat>(); v->SetAsFloat(123456); return v; },
         [](TVynFormat &f) { f.SetWidth(3); }, "1.23E5"},
        {"currency decimals", [] { auto v = std::make_unique<TVynInteger>(); v->SetAsInteger(-5); return v; },
         [](TVynFormat &f) { f.SetFloatFormat(ffCurrency); f.SetUseCurrencyDecimals(true); }, "-NT$5.00"},
        {"currency digits", [] { auto v = std::make_unique<TVynInteger>(); v->SetAsInteger(5); return v; },
         [](TVynFormat &f) { f.SetFloatFormat(ffCurrency); }, "NT$5"},
        {"picture", [] { auto v = std::make_unique<TVynFloat>(); v->SetAsFloat(-1234.5); return v; },
         [](TVynFormat &f) { f.SetDisplayFormat("#,##0.00;(#,##0.00)"); }, "(1,234.50)"},
        {"HH:MM half day", [] { auto v = std::make_unique<TVynFloat>(); v->SetAsFloat(0.5); return v; },
         [](TVynFormat &f) { f.SetDisplayFormat("HH:MM"); }, "12:00"},
        {"HH:MM", [] { auto v = std::make_unique<TVynFloat>(); v->SetAsFloat(1.25); return v; },
         [](TVynFormat &f) { f.SetDisplayFormat("HH:MM"); }, "30:00"},
        {"HH:MM two days", [] { auto v = std::make_unique<TVynInteger>(); v->SetAsInteger(2); return v; },
         [](TVynFormat &f) { f.SetDisplayFormat("HH:MM"); }, "48:00"},
        {"HH:MM minutes", [] { auto v = std::make_unique<TVynFloat>(); v->SetAsFloat(0.0625); return v; },
         [](TVynFormat &f) { f.SetDisplayFormat("HH:MM"); }, "01:30"},
        {"hh:mm is a number picture", [] { auto v = std::make_unique<TVynFloat>(); v->SetAsFloat(0.5); return v; },
         [](TVynFormat &f) { f.SetDisplayFormat("hh:mm"); }, "hh:mm"},
        {"blank picture", [] { auto v = std::make_unique<TVynFloat>(); v->SetAsFloat(2); return v; },
         [](TVynFormat &f) { f.SetDisplayFormat("   "); }, "2"},
        {"bool Yes", [] { auto v = std::make_unique<TVynBoolean>(); v->SetAsBoolean(true); return v; },
         [](TVynFormat &f) { f.SetDisplayFormat("Yes;No"); }, "Yes"},
        {"bool No", [] { auto v = std::make_unique<TVynBoolean>(); return v; },
         [](TVynFormat &f) { f.SetDisplayFormat("Yes;No"); }, "No"},
        {"bool ;Off true", [] { auto v = std::make_unique<TVynBoolean>(); v->SetAsBoolean(true); return v; },
         [](TVynFormat &f) { f.SetDisplayFormat(";Off"); }, ""},
        {"bool ;Off false", [] { auto v = std::make_unique<TVynBoolean>(); return v; },
         [](TVynFormat &f) { f.SetDisplayFormat(";Off"); }, "Off"},
        {"bool no separator", [] { auto v = std::make_unique<TVynBoolean>(); return v; },
         [](TVynFormat &f) { f.SetDisplayFormat("On"); }, ""},
        {"date picture", [] { auto v = std::make_unique<TVynDateTime>(); v->SetAsDateTime(EncodeDate(2026, 3, 7)); return v; },
         [](TVynFormat &f) { f.SetDisplayFormat("yyyy-mm-dd"); }, "2026-03-07"},
        {"string mask", [] { auto v = std::make_unique<TVynString>(); v->SetAsString("ab12"); return v; },
         [](TVynFormat &f) { f.SetDisplayFormat(">LL-00;0"); }, "AB-12"},
        {"upper", [] { auto v = std::make_unique<TVynString>(); v->SetAsString("Fish"); return v; },
         [](TVynFormat &f) { f.SetTextCase(tcUpper); }, "FISH"},
        {"lower", [] { auto v = std::make_unique<TVynString>(); v->SetAsString("Fish"); return v; },
         [](TVynFormat &f) { f.SetTextCase(tcLower); }, "fish"},
        {"suppressed null", [] { auto v = std::make_unique<TVynString>(); v->SetAsString("x"); v->IsNull = true; return v; },
         [](TVynFormat &f) { f.SetSuppressNulls(true); f.SetTextCase(tcUpper); }, ""},
        {"null not suppressed", [] { auto v = std::make_unique<TVynString>(); v->SetAsString("x"); v->IsNull = true; return v; },
         [](TVynFormat &f) { f.SetTextCase(tcUpper); }, "X"},
    };
    // A boolean picture splits on ';' into the true and false texts: "Yes;No" gives Yes or No,
    // ";Off" gives an empty true text, and a picture with no ';' gives empty for false.
    for (const auto &c : cases) {
        TVynFormat f;
        c.setup(f);
        auto v = c.value();
        // With SetSuppressNulls a null value formats as empty even when a text case is set;
        // without it a null string still formats its text, "x" becoming "X".
        EXPECT_EQ(v->Format(f), c.expected) << c.what;
    }
}

// OnChange is expected to fire only when a setting changes value: two SetDigits(2) calls and one
// SetFloatFormat give 2 notices, the repeated digits not counting.
TEST_F(TwSettings, FormatToStreamAndChangeNotice)
{
    TVynFormat f;
    int changes = 0;
    f.OnChange = [&] { ++changes; };
    f.SetDigits(2);
    f.SetDigits(2);
    f.SetFloatFormat(ffFixed);
    EXPECT_EQ(changes, 2);
    TVynFloat v;
    v.SetAsFloat(3);
    // FormatToStream returns a stream reference rewound to 0 holding only the formatted bytes: 3
    // with fixed 2 digits gives the four bytes "3.00".
    TMemoryStream &s = f.FormatToStream(v);
    EXPECT_EQ(s.Position(), 0);
    EXPECT_EQ(std::string(s.Bytes().begin(), s.Bytes().end()), "3.00");
}
