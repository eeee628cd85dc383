/*
 * Tests the number formats against fixed expectations. It covers FloatToStrF in each format with
 * US (1252) and Taiwan (950) settings, FormatFloat pictures, and the integer forms on values a
 * double cannot hold exactly. It also covers parsing of integers and decimals, and the case
 * changes that skip double-byte characters. Us() and Tw() build their settings once and share
 * them.
 */
#include "platform/rtl/NumberFormat.h"

#include "platform/rtl/CodePage.h"
#include "platform/rtl/Exceptions.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace qel;

namespace
{
const TFormatSettings &Us()
{
    static TFormatSettings s = FormatSettingsFor(1252);
    return s;
}
const TFormatSettings &Tw()
{
    static TFormatSettings s = FormatSettingsFor(950);
    return s;
}
} // namespace

TEST(NumberFormat, FloatToStrFTable)
{
    // Worked rows: 123456789 at precision 4 has exponent 8, which passes 4, so it prints as
    // 1.235E8. 1.5e-7 shows that `digits` pads the exponent in the general format too. −0.001
    // fixed to 2 decimals rounds to zero and loses its sign. 1.23456 at precision 3 keeps 1.23 and
    // pads it to 4 decimals.
    struct Case {
        double v;
        TFloatFormat f;
        int precision, digits;
        const char *expected;
    } cases[] = {
        {0, ffGeneral, 15, 0, "0"},
        {1.5, ffGeneral, 15, 0, "1.5"},
        {-2.25, ffGeneral, 15, 0, "-2.25"},
        {0.1, ffGeneral, 15, 0, "0.1"},
        {1.0 / 3, ffGeneral, 15, 0, "0.333333333333333"},
        {123456789, ffGeneral, 4, 0, "1.235E8"},
        {1e20, ffGeneral, 15, 0, "1E20"},
        {0.0001, ffGeneral, 15, 0, "0.0001"},
        {0.00001, ffGeneral, 15, 0, "1E-5"},
        {1.5e-7, ffGeneral, 15, 2, "1.5E-07"},
        {1234.5, ffExponent, 5, 2, "1.2345E+03"},
        {1234.5, ffExponent, 3, 0, "1.23E+3"},
        {-0.5, ffExponent, 2, 3, "-5.0E-001"},
        {1234.5678, ffFixed, 15, 2, "1234.57"},
        {0.125, ffFixed, 15, 2, "0.13"},
        {-0.125, ffFixed, 15, 2, "-0.13"},
        {2.5, ffFixed, 15, 0, "3"},
        {-0.001, ffFixed, 15, 2, "0.00"},
        {1.23456, ffFixed, 3, 4, "1.2300"},
        {1e20, ffFixed, 15, 2, "1E20"},
        {1234567.891, ffNumber, 15, 2, "1,234,567.89"},
        {-999.999, ffNumber, 15, 2, "-1,000.00"},
        {100, ffNumber, 15, 0, "100"},
        {1234.5, ffCurrency, 15, 2, "$1,234.50"},
        {-1234.5, ffCurrency, 15, 2, "($1,234.50)"},
    };
    // More rows: 1e20 has too many digits for fixed and falls back to the general form. −999.999
    // rounds up into a new thousands group, giving −1,000.00. US currency shows a negative in
    // parentheses.
    for (const auto &c : cases)
        EXPECT_EQ(FloatToStrF(c.v, c.f, c.precision, c.digits, Us()), c.expected)
            << c.v << " format " << c.f;
    // NaN and the infinities come out as text, whatever the format.
    EXPECT_EQ(FloatToStrF(NAN, ffFixed, 15, 2, Us()), "NAN");
    EXPECT_EQ(FloatToStrF(-INFINITY, ffGeneral, 15, 2, Us()), "-INF");
}

TEST(NumberFormat, CurrencyInTaiwan)
{
    // Taiwan settings put "NT$" before the number and mark a negative with a leading minus instead
    // of parentheses.
    EXPECT_EQ(FloatToStrF(1234.5, ffCurrency, 15, 2, Tw()), "NT$1,234.50");
    EXPECT_EQ(FloatToStrF(-12, ffCurrency, 15, 0, Tw()), "-NT$12");
    EXPECT_EQ(Tw().CurrencyDecimals, 2);
}

TEST(NumberFormat, PictureTable)
{
    // Worked rows: in "###00" the zeros force two digits and the '#'s add digits only when they
    // exist, so 5 gives "05" and 12345 keeps all five. "#" on 0 gives an empty string. A picture
    // with no digit places, such as "hh:mm", prints as literal text. With an empty negative
    // section, the positive one is used and a minus sign is added (−1.5 gives "-1.50").
    struct Case {
        const char *picture;
        double v;
        const char *expected;
    } cases[] = {
        {"#,##0.00;(#,##0.00)", 1234.5, "1,234.50"},
        {"#,##0.00;(#,##0.00)", -1234.5, "(1,234.50)"},
        {"#,##0.00;(#,##0.00)", 0, "0.00"},
        {"#,##0.00;(#,##0.00);Zero", 0, "Zero"},
        {"#,##0", 1234567, "1,234,567"},
        {"0.##", 1, "1"},
        {"0.##", 1.5, "1.5"},
        {"0.##", 1.256, "1.26"},
        {"###00", 5, "05"},
        {"###00", 12, "12"},
        {"###00", 100, "100"},
        {"###00", 12345, "12345"},
        {"00", 7, "07"},
        {"0", -3.6, "-4"},
        {"#", 0, ""},
        {"0000", 42, "0042"},
        {"0.00E+00", 1234.5, "1.23E+03"},
        {"0.0e-0", 0.00042, "4.2e-4"},
        {"\"Total: \"0.0", 3.14, "Total: 3.1"},
        {"'$'#,##0", 5000, "$5,000"},
        {"hh:mm", 0.5, "hh:mm"},
        {"", 2.5, "2.5"},
        // An empty section: the positive one means the general format, the others the positive one.
        {";(0)", 5, "5"},
        {";(0)", 2.5, "2.5"},
        {";(0)", -5, "(5)"},
        {";(0)", 0, "0"},
        {"0.00;;Zero", -1.5, "-1.50"},
        {"0.00;;", 0, "0.00"},
        // More than 18 integer digits: the general format, unless the picture is scientific.
        {"0", 1.234e17, "123400000000000000"},
        {"#,##0", 1.234e18, "1.234E18"},
        {"0.00", -1e19, "-1E19"},
        {"0;(0)", -1e19, "-1E19"},
        {"0.00E+00", 1e19, "1.00E+19"},
    };
    // 1.234e17 has 18 integer digits and still uses the picture; 1.234e18 has 19 and drops to the
    // general form.
    for (const auto &c : cases)
        EXPECT_EQ(FormatFloat(c.picture, c.v, Us()), c.expected) << c.picture << " " << c.v;
}

// Integers keep every digit of their 64 bits where a double would round them.
TEST(NumberFormat, LargeIntegersFromTheirOwnDigits)
{
    // 9007199254740993 is 2^53 + 1, the first integer that a double cannot hold, so every digit
    // here must come from the integer itself.
    struct Case {
        int64_t v;
        TFloatFormat f;
        int precision, digits;
        const char *expected;
    } formats[] = {
        {9007199254740993, ffGeneral, 15, 0, "9007199254740993"},
        {INT64_MAX, ffGeneral, 15, 0, "9223372036854775807"},
        {INT64_MIN, ffGeneral, 15, 0, "-9223372036854775808"},
        {0, ffGeneral, 15, 0, "0"},
        {-42, ffGeneral, 15, 0, "-42"},
        {9007199254740993, ffFixed, 15, 2, "9007199254740993.00"},
        {INT64_MAX, ffNumber, 15, 0, "9,223,372,036,854,775,807"},
        {INT64_MIN, ffCurrency, 15, 2, "($9,223,372,036,854,775,808.00)"},
        {9007199254740993, ffExponent, 4, 2, "9.007E+15"},
    };
    // INT64_MIN in currency keeps all 19 digits inside the parentheses. The exponent form at
    // precision 4 keeps 9.007.
    for (const auto &c : formats)
        EXPECT_EQ(LargeIntToStrF(c.v, c.f, c.precision, c.digits, Us()), c.expected) << c.v << " format " << c.f;
    struct Picture {
        const char *picture;
        int64_t v;
        const char *expected;
    } pictures[] = {
        {"#,##0", 9007199254740993, "9,007,199,254,740,993"},
        {"0", INT64_MAX, "9223372036854775807"},
        {"0.00;(0.00)", INT64_MIN, "(9223372036854775808.00)"},
        {"0;;Zero", 0, "Zero"},
        {"", 9007199254740993, "9007199254740993"},
        {"0.00E+00", INT64_MAX, "9.22E+18"},
    };
    // The scientific picture is the one case that rounds an integer: INT64_MAX gives 9.22E+18.
    for (const auto &c : pictures)
        EXPECT_EQ(FormatLargeInt(c.picture, c.v, Us()), c.expected) << c.picture << " " << c.v;
}

TEST(NumberFormat, TextToNumbers)
{
    EXPECT_EQ(StrToInt("42"), 42);
    EXPECT_EQ(StrToInt("  -7"), -7);
    EXPECT_EQ(StrToInt("$FF"), 255);
    // −2147483648 is accepted although 2147483648 is refused, so the sign counts before the 32-bit
    // range check.
    EXPECT_EQ(StrToInt("-2147483648"), INT32_MIN);
    // Leading blanks are allowed but a trailing blank is not, as "12 " fails.
    for (const char *bad : {"", "abc", "12a", "2147483648", "1.5", "12 "}) {
        int32_t v;
        EXPECT_FALSE(TryStrToInt(bad, v)) << bad;
    }
    try {
        StrToInt("x1");
        FAIL();
    } catch (const EConvertError &e) {
        EXPECT_STREQ(e.what(), "'x1' is not a valid integer value");
    }
    // StrToFloat, unlike StrToInt, allows blanks at both ends.
    EXPECT_DOUBLE_EQ(StrToFloat(" 1.5e3 ", Us()), 1500);
    EXPECT_DOUBLE_EQ(StrToFloat("-.25", Us()), -0.25);
    // The rows refuse a thousands separator, a dangling exponent and an exponent past the double
    // range.
    for (const char *bad : {"", ".", "1,000", "1e", "abc", "1.2.3", "1e999"}) {
        double v;
        EXPECT_FALSE(TryStrToFloat(bad, v, Us())) << bad;
    }
    EXPECT_THROW(StrToFloat("five", Us()), EConvertError);
}

TEST(NumberFormat, CaseChangesLeaveDoubleByteCharactersAlone)
{
    // With 950 active, 0xA4 is a lead byte, so the 'a' after it is a trail byte and keeps its
    // case. The code page stays set for the rest of the process.
    SetAnsiCodePage(950);
    // 0xA4 0x61 is a Big5 character whose trail byte is 'a'.
    AnsiString s = "ab\xA4\x61z";
    EXPECT_EQ(UpperCase(s), "AB\xA4\x61Z");
    EXPECT_EQ(LowerCase("AB\xA4\x41Z"), "ab\xA4\x41z");
    EXPECT_TRUE(SameText("True", "TRUE"));
    EXPECT_EQ(Trim("  x y \t"), "x y");
}
