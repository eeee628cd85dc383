/*
 * Converts numbers to text and parses text into numbers. Every formatting path goes through
 * TDecimal, which holds a sign, a digit string and a decimal exponent. Doubles enter with 18
 * significant digits printed by snprintf, and 64-bit integers keep every digit, with the exact
 * flag telling the layouts not to cut them to the precision. Rounding works on the digit string,
 * half away from zero. The result is then laid out either by the FloatToStrF formats or by number
 * pictures, whose ';' sections choose between positive, negative and zero layouts. Case mapping,
 * SameText and Trim work on bytes, and case changes touch only single-byte characters as
 * CharLength reports them.
 */
#include "platform/rtl/NumberFormat.h"

#include "platform/rtl/CodePage.h"
#include "platform/rtl/Exceptions.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

namespace qel
{

namespace
{

// A decimal value 0.Digits x 10^Exponent; no digits is zero.
struct TDecimal {
    bool Negative = false;
    std::string Digits;
    // Value is 0.Digits × 10^Exponent: Digits "125" with Exponent 1 is 1.25, and with Exponent -1
    // it is 0.0125.
    int Exponent = 0;
};

// The value's 18 significant digits.
TDecimal ToDecimal(double v)
{
    TDecimal d;
    // signbit keeps -0.0 negative; the empty digit string still means zero, and RoundToDigits
    // clears the sign before anything is printed.
    d.Negative = std::signbit(v);
    v = std::fabs(v);
    if (v == 0)
        return d;
    char buf[64];
    // "%.17e" prints one digit, the point, 17 digits and the exponent: 1234.5 gives
    // "1.23450000000000000e+03", which becomes Digits "123450000000000000" and Exponent 3 + 1 = 4;
    // trailing zeros stay until rounding strips them.
    std::snprintf(buf, sizeof buf, "%.17e", v);
    const char *e = std::strchr(buf, 'e');
    d.Digits.push_back(buf[0]);
    d.Digits.append(buf + 2, static_cast<size_t>(e - (buf + 2)));
    d.Exponent = std::atoi(e + 1) + 1;
    return d;
}

// Every digit of a 64-bit integer (the lowest has no positive counterpart: it is built unsigned).
TDecimal ToDecimal(int64_t v)
{
    TDecimal d;
    d.Negative = v < 0;
    // Negating in unsigned arithmetic handles the lowest value: -9223372036854775808 gives u =
    // 9223372036854775808.
    uint64_t u = d.Negative ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
    if (u == 0)
        return d;
    d.Digits = std::to_string(u);
    d.Exponent = static_cast<int>(d.Digits.size());
    return d;
}

void StripTrailingZeros(TDecimal &d)
{
    while (!d.Digits.empty() && d.Digits.back() == '0')
        d.Digits.pop_back();
    // Zero always ends up as empty digits with exponent 0, whichever path produced it.
    if (d.Digits.empty())
        d.Exponent = 0;
}

// Keeps `count` leading digits, rounding half away from zero on the dropped ones.
void RoundToDigits(TDecimal &d, int count)
{
    // A negative count means the first digit lies beyond the rounding position: 0.004 (Exponent
    // -2) rounded to 1 decimal asks for -1 digits and becomes zero.
    if (count < 0) {
        d.Digits.clear();
    } else if (static_cast<size_t>(count) < d.Digits.size()) {
        // Only the first dropped digit decides, and the sign is left alone, so the rounding is
        // half away from zero for negatives too.
        bool up = d.Digits[static_cast<size_t>(count)] >= '5';
        d.Digits.resize(static_cast<size_t>(count));
        if (up) {
            int i = count - 1;
            // Carries through nines: "9995" with Exponent 3 (999.5) kept to 3 digits becomes
            // "000", then a leading '1' and Exponent 4, that is 1000.
            while (i >= 0 && d.Digits[static_cast<size_t>(i)] == '9')
                d.Digits[static_cast<size_t>(i--)] = '0';
            if (i >= 0) {
                ++d.Digits[static_cast<size_t>(i)];
            } else {
                d.Digits.insert(d.Digits.begin(), '1');
                ++d.Exponent;
            }
        }
    }
    StripTrailingZeros(d);
    // A value that rounds to zero loses its sign, so -0.001 at 0 decimals prints "0" rather than
    // "-0".
    if (d.Digits.empty())
        d.Negative = false;
}

void RoundToDecimals(TDecimal &d, int decimals)
{
    // The digit count is the integer digits plus the decimals: 1234.5 (Exponent 4) at 0 decimals
    // keeps 4 digits and gives 1235.
    RoundToDigits(d, d.Exponent + decimals);
}

char DigitAt(const TDecimal &d, int i) // i-th digit from the first, '0' past the end
{
    return i >= 0 && static_cast<size_t>(i) < d.Digits.size() ? d.Digits[static_cast<size_t>(i)]
                                                                : '0';
}

// A minus sign is always shown, a plus only when asked, and the number is zero-padded to
// minDigits: (5, 2, true) gives "+05".
AnsiString ExponentText(int exp, int minDigits, bool plusSign)
{
    AnsiString s = exp < 0 ? "-" : (plusSign ? "+" : "");
    AnsiString n = std::to_string(std::abs(exp));
    if (static_cast<int>(n.size()) < minDigits)
        n.insert(0, static_cast<size_t>(minDigits) - n.size(), '0');
    return s + n;
}

// Integer digits of d, with thousands separators when `sep` is not 0; "0" for none.
AnsiString IntegerPart(const TDecimal &d, char sep)
{
    // Digits past the stored ones read as '0', so 1200 stored as "12" with Exponent 4 prints
    // "1200", or "1,200" with a separator.
    AnsiString s;
    int n = std::max(d.Exponent, 0);
    for (int i = 0; i < n; ++i) {
        s.push_back(DigitAt(d, i));
        int left = n - 1 - i;
        if (sep && left > 0 && left % 3 == 0)
            s.push_back(sep);
    }
    return s.empty() ? AnsiString("0") : s;
}

AnsiString FractionPart(const TDecimal &d, int decimals)
{
    AnsiString s;
    // Fraction digits start at position Exponent: 0.05 ("5", Exponent -1) at 2 decimals reads
    // positions -1 and 0 and gives "05".
    for (int i = 0; i < decimals; ++i)
        s.push_back(DigitAt(d, d.Exponent + i));
    return s;
}

AnsiString General(TDecimal d, int precision, int digits, const TFormatSettings &fs)
{
    RoundToDigits(d, precision);
    if (d.Digits.empty())
        return "0";
    AnsiString sign = d.Negative ? "-" : "";
    int n = static_cast<int>(d.Digits.size());
    // Switches to scientific form when there are more integer digits than the precision or the
    // value is below 0.0001 (Exponent < -3): 1e20 at precision 15 gives "1E20", 0.00001 gives
    // "1E-5", and 0.0001 stays "0.0001".
    if (d.Exponent > precision || d.Exponent < -3) {
        AnsiString s = sign + d.Digits.substr(0, 1);
        if (n > 1)
            s += fs.DecimalSeparator + d.Digits.substr(1);
        return s + "E" + ExponentText(d.Exponent - 1, std::clamp(digits, 0, 4), false);
    }
    AnsiString s = sign + IntegerPart(d, 0);
    // A negative count (1200 as "12" with Exponent 4) means no fraction at all.
    int decimals = n - d.Exponent;
    if (decimals > 0)
        s += fs.DecimalSeparator + FractionPart(d, decimals);
    return s;
}

AnsiString Exponent(TDecimal d, int precision, int digits, const TFormatSettings &fs)
{
    RoundToDigits(d, precision);
    AnsiString s = d.Negative ? "-" : "";
    AnsiString all = d.Digits;
    // Scientific form always shows exactly precision digits, padded with zeros: 1234.5 at
    // precision 3 with 2 exponent digits gives "1.23E+03", and zero gives exponent 0.
    all.resize(static_cast<size_t>(precision), '0');
    s += all.substr(0, 1);
    if (precision > 1)
        s += fs.DecimalSeparator + all.substr(1);
    int exp = d.Digits.empty() ? 0 : d.Exponent - 1;
    return s + "E" + ExponentText(exp, std::clamp(digits, 0, 4), true);
}

// The number arrives without a sign, and the sign is placed by the format codes; codes outside the
// switches fall back to code 0. The Taiwan set (NegCurrFormat 1) turns -5 into "-NT$5.00".
AnsiString CurrencyText(const AnsiString &number, bool negative, const TFormatSettings &fs)
{
    const AnsiString &c = fs.CurrencyString;
    if (!negative) {
        switch (fs.CurrencyFormat) {
        case 1: return number + c;
        case 2: return c + " " + number;
        case 3: return number + " " + c;
        default: return c + number;
        }
    }
    switch (fs.NegCurrFormat) {
    case 1: return "-" + c + number;
    case 2: return c + "-" + number;
    case 3: return c + number + "-";
    case 4: return "(" + number + c + ")";
    case 5: return "-" + number + c;
    case 6: return number + "-" + c;
    case 7: return number + c + "-";
    case 8: return "-" + number + " " + c;
    case 9: return "-" + c + " " + number;
    case 10: return number + " " + c + "-";
    case 11: return c + " " + number + "-";
    case 12: return c + " -" + number;
    case 13: return number + "- " + c;
    case 14: return "(" + c + " " + number + ")";
    case 15: return "(" + number + " " + c + ")";
    default: return "(" + c + number + ")";
    }
}

} // namespace

namespace
{
// The formats of FloatToStrF on a decimal value; `exact` (an integer's every digit) keeps all
// integer digits where a float's would be rounded to `precision`.
AnsiString DecimalToStrF(const TDecimal &d, TFloatFormat format, int precision, int digits, bool exact,
                         const TFormatSettings &fs)
{
    // A double carries only 18 significant digits, so no precision beyond that is honoured.
    precision = std::clamp(precision, 1, 18);
    switch (format) {
    case ffExponent:
        return Exponent(d, precision, digits, fs);
    case ffFixed:
    case ffNumber:
    case ffCurrency: {
        TDecimal r = d;
        // A double is first rounded to the precision; if the integer part then needs more digits
        // than the precision, the general format is used instead: 1e20 in ffFixed at precision 15
        // gives "1E20".
        if (!exact) {
            RoundToDigits(r, precision);
            if (r.Exponent > precision)
                return General(d, precision, 0, fs);
        }
        digits = std::clamp(digits, 0, 18);
        // Then rounds to the decimals asked for: 1234.5678 with 2 digits gives 1234.57.
        RoundToDecimals(r, digits);
        AnsiString s = IntegerPart(r, format == ffFixed ? 0 : fs.ThousandSeparator);
        if (digits > 0)
            s += fs.DecimalSeparator + FractionPart(r, digits);
        if (format == ffCurrency)
            return CurrencyText(s, r.Negative, fs);
        return r.Negative ? "-" + s : s;
    }
    default:
        // An integer's general format uses at least as many digits as it has, so LargeIntToStrF of
        // 9223372036854775807 at precision 15 prints all 19 digits.
        return General(d, exact ? std::max(precision, d.Exponent) : precision, digits, fs);
    }
}
} // namespace

AnsiString FloatToStrF(double value, TFloatFormat format, int precision, int digits,
                       const TFormatSettings &fs)
{
    // NaN and infinity are caught first because snprintf would print them without digits for
    // ToDecimal to read.
    if (std::isnan(value))
        return "NAN";
    if (std::isinf(value))
        return value < 0 ? "-INF" : "INF";
    return DecimalToStrF(ToDecimal(value), format, precision, digits, false, fs);
}

AnsiString LargeIntToStrF(int64_t value, TFloatFormat format, int precision, int digits,
                          const TFormatSettings &fs)
{
    return DecimalToStrF(ToDecimal(value), format, precision, digits, true, fs);
}

AnsiString FloatToStr(double value, const TFormatSettings &settings)
{
    return FloatToStrF(value, ffGeneral, 15, 0, settings);
}

//----- number pictures

namespace
{

// Splits a picture at ';' outside quotes.
std::vector<AnsiString> PictureSections(const AnsiString &picture)
{
    // Starts with one empty section, so a picture without ';' gives exactly one section; quote
    // characters stay in the text for Analyse and ApplySection to read.
    std::vector<AnsiString> out(1);
    char quote = 0;
    for (char c : picture) {
        if (quote) {
            if (c == quote)
                quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == ';') {
            out.emplace_back();
            continue;
        }
        out.back().push_back(c);
    }
    return out;
}

struct TPictureLayout {
    int IntPlaces = 0;     // '0' and '#' before the decimal point
    int IntZeros = 0;      // places from the first '0' before the point to the point
    int FracPlaces = 0;    // '0' and '#' after the point
    int FracZeros = 0;     // places up to the last '0' after the point
    bool Thousands = false;
    bool Scientific = false;
    int ExpZeros = 0;
};

TPictureLayout Analyse(const AnsiString &s)
{
    TPictureLayout l;
    bool afterPoint = false;
    int firstZero = -1;
    char quote = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (quote) {
            if (c == quote)
                quote = 0;
            continue;
        }
        if (c == '"' || c == '\'') {
            quote = c;
        } else if ((c == 'E' || c == 'e') && i + 1 < s.size() && (s[i + 1] == '+' || s[i + 1] == '-')) {
            l.Scientific = true;
            i += 2;
            while (i < s.size() && s[i] == '0') {
                ++l.ExpZeros;
                ++i;
            }
            --i;
        } else if (c == '.') {
            afterPoint = true;
        } else if (c == ',') {
            // A ',' counts only after an integer placeholder, so "#,##0" turns thousands grouping
            // on and ",0" does not.
            if (!afterPoint && l.IntPlaces > 0)
                l.Thousands = true;
        } else if (c == '0' || c == '#') {
            if (afterPoint) {
                ++l.FracPlaces;
                if (c == '0')
                    l.FracZeros = l.FracPlaces;
            } else {
                if (c == '0' && firstZero < 0)
                    firstZero = l.IntPlaces;
                ++l.IntPlaces;
            }
        }
    }
    // For "#,##0" firstZero is 3 of 4 places, so IntZeros is 1 and at least one integer digit is
    // always printed.
    if (firstZero >= 0)
        l.IntZeros = l.IntPlaces - firstZero;
    return l;
}

AnsiString ApplySection(const AnsiString &s, TDecimal d, bool withSign, const TFormatSettings &fs)
{
    TPictureLayout l = Analyse(s);
    int exponent = 0;
    // Scientific pictures fix the integer digit count and move the rest into the exponent:
    // "0.00E+00" on 1234.5 rounds to "123", sets the exponent to 3 and gives "1.23E+03".
    if (l.Scientific) {
        int intPlaces = std::max(l.IntPlaces, 1);
        RoundToDigits(d, intPlaces + l.FracPlaces);
        if (!d.Digits.empty()) {
            exponent = d.Exponent - intPlaces;
            d.Exponent = intPlaces;
        }
    } else {
        // A double is first cut to its 18 significant digits (an integer keeps all of its digits),
        // then rounded to the picture's decimal places.
        RoundToDigits(d, std::max(18, static_cast<int>(d.Digits.size()))); // a float's 18, an integer's all
        RoundToDecimals(d, l.FracPlaces);
    }
    // Integer digits as text (no leading zeros) and the fraction after trimming optional places.
    AnsiString intDigits;
    for (int i = 0; i < d.Exponent; ++i)
        intDigits.push_back(DigitAt(d, i));
    AnsiString frac = FractionPart(d, l.FracPlaces);
    // Optional '#' decimals drop their trailing zeros down to the last '0' place: "0.0#" on 1.5
    // gives "1.5", not "1.50".
    while (static_cast<int>(frac.size()) > l.FracZeros && !frac.empty() && frac.back() == '0')
        frac.pop_back();
    int intCount = std::max(static_cast<int>(intDigits.size()), l.IntZeros);
    // Leading zeros are added up to the '0' places: "000" on 5 gives "005", and "0.00" on 0.5
    // gives "0.50".
    intDigits.insert(0, static_cast<size_t>(intCount) - intDigits.size(), '0');

    AnsiString out;
    // A minus sign is printed only when the section takes the sign and the value is still non-zero
    // after rounding.
    if (withSign && d.Negative && (!d.Digits.empty()))
        out.push_back('-');
    int place = 0;      // integer placeholders met so far
    size_t fracAt = 0;  // fraction digits written
    bool afterPoint = false;
    char quote = 0;
    auto putInt = [&](int pos) { // pos: digit position from the right, 1-based
        size_t i = static_cast<size_t>(intCount - pos);
        out.push_back(intDigits[i]);
        // A separator follows each digit whose place from the right, less one, is a multiple of 3:
        // position 4 of 1234 prints "1,".
        if (l.Thousands && pos > 1 && (pos - 1) % 3 == 0)
            out.push_back(fs.ThousandSeparator);
    };
    for (size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (quote) {
            if (c == quote)
                quote = 0;
            else
                out.push_back(c);
            continue;
        }
        if (c == '"' || c == '\'') {
            quote = c;
        } else if ((c == 'E' || c == 'e') && l.Scientific && i + 1 < s.size() &&
                   (s[i + 1] == '+' || s[i + 1] == '-')) {
            out.push_back(c);
            int zeros = 0;
            size_t j = i + 2;
            while (j < s.size() && s[j] == '0') {
                ++zeros;
                ++j;
            }
            out += ExponentText(exponent, zeros, s[i + 1] == '+');
            i = j - 1;
        } else if (c == '.') {
            // The decimal point is written only when fraction digits remain: "0.##" on 2 gives
            // "2".
            if (!afterPoint && !frac.empty())
                out.push_back(fs.DecimalSeparator);
            afterPoint = true;
        } else if (c == ',') {
            // placement of separators comes from the digits
        } else if (c == '0' || c == '#') {
            if (afterPoint) {
                if (fracAt < frac.size())
                    out.push_back(frac[fracAt++]);
            } else {
                int pos = l.IntPlaces - place; // position this placeholder stands for
                // The first integer placeholder also writes the digits that have no placeholder of
                // their own: "0" on 1234 writes 1, 2 and 3 here and 4 below.
                if (place == 0)
                    for (int p = intCount; p > pos; --p)
                        putInt(p);
                // A placeholder beyond the digits writes nothing: "##0" on 5 prints only "5".
                if (pos <= intCount)
                    putInt(pos);
                ++place;
            }
        } else {
            out.push_back(c);
        }
    }
    return out;
}

} // namespace

namespace
{
// A number picture on a decimal value; `general` is the value in the general format, for the
// pictures that fall back on it. A float of more than 18 integer digits has lost its lower
// digits and takes the general format too (unless the section is scientific); an integer keeps
// them all.
template <class TGeneral>
AnsiString FormatDecimal(const AnsiString &picture, TDecimal value, bool exact, TGeneral general,
                         const TFormatSettings &fs)
{
    if (picture.empty())
        return general();
    std::vector<AnsiString> sections = PictureSections(picture);
    auto present = [&](size_t i) { return i < sections.size() && !sections[i].empty(); };
    // An empty positive section means the general format; an empty negative or zero section
    // means the positive one.
    const AnsiString *section = &sections[0];
    bool withSign = true;
    // The sections are chosen on the unrounded value, so 0.001 with "0;-0;zero" uses the positive
    // section and prints "0".
    if (value.Digits.empty() && present(2)) {
        section = &sections[2];
        withSign = false;
    } else if (value.Negative && !value.Digits.empty() && present(1)) {
        // The negative section gets the magnitude with no automatic minus; the picture supplies
        // any sign, as "0;(0)" turns -5 into "(5)".
        section = &sections[1];
        value.Negative = false;
        withSign = false;
    }
    // Only an empty first section gets here, because empty negative or zero sections were skipped
    // by present.
    if (section->empty())
        return general();
    if (!exact && !Analyse(*section).Scientific && value.Exponent > 18)
        return general();
    return ApplySection(*section, value, withSign, fs);
}
} // namespace

AnsiString FormatFloat(const AnsiString &picture, double value, const TFormatSettings &fs)
{
    auto general = [&] { return FloatToStrF(value, ffGeneral, 15, 0, fs); };
    // The general format prints NaN and infinity as "NAN" and "INF", since no picture applies to
    // them.
    if (std::isnan(value) || std::isinf(value))
        return general();
    return FormatDecimal(picture, ToDecimal(value), false, general, fs);
}

AnsiString FormatLargeInt(const AnsiString &picture, int64_t value, const TFormatSettings &fs)
{
    // The integer's fallback uses LargeIntToStrF so that all of its digits survive.
    return FormatDecimal(picture, ToDecimal(value), true, [&] { return LargeIntToStrF(value, ffGeneral, 15, 0, fs); }, fs);
}

//----- integers and text

AnsiString IntToStr(int64_t value)
{
    return std::to_string(value);
}

bool TryStrToInt64(const AnsiString &text, int64_t &value)
{
    size_t i = 0;
    // Only leading spaces are skipped; trailing spaces or any other character make the parse fail.
    while (i < text.size() && text[i] == ' ')
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    int base = 10;
    // Hexadecimal comes after the sign as '$' or "0x": "-$FF" gives -255.
    if (i < text.size() && text[i] == '$') {
        base = 16;
        ++i;
    } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    // A sign or prefix with no digits after it, or empty text, fails.
    if (i >= text.size())
        return false;
    uint64_t acc = 0;
    // A negative number may reach magnitude 2^63, so "-9223372036854775808" parses while
    // "9223372036854775808" fails.
    const uint64_t limit = negative ? uint64_t(1) << 63 : (uint64_t(1) << 63) - 1;
    for (; i < text.size(); ++i) {
        char c = text[i];
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return false;
        // Tests acc * base + digit <= limit without overflowing 64 bits by dividing the limit
        // instead of multiplying acc.
        if (acc > (limit - static_cast<uint64_t>(digit)) / static_cast<uint64_t>(base))
            return false;
        acc = acc * static_cast<uint64_t>(base) + static_cast<uint64_t>(digit);
    }
    // For magnitude 2^63, 0 - acc wraps to the lowest int64 value.
    value = negative ? static_cast<int64_t>(0 - acc) : static_cast<int64_t>(acc);
    return true;
}

bool TryStrToInt(const AnsiString &text, int32_t &value)
{
    int64_t v;
    if (!TryStrToInt64(text, v) || v < std::numeric_limits<int32_t>::min() ||
        v > std::numeric_limits<int32_t>::max())
        return false;
    value = static_cast<int32_t>(v);
    return true;
}

int32_t StrToInt(const AnsiString &text)
{
    int32_t v;
    if (!TryStrToInt(text, v))
        throw EConvertError("'" + text + "' is not a valid integer value");
    return v;
}

bool TryStrToFloat(const AnsiString &text, double &value, const TFormatSettings &fs)
{
    // Unlike the integer parser, surrounding whitespace and control bytes on both sides are
    // accepted.
    AnsiString t = Trim(text);
    if (t.empty())
        return false;
    // The text is rebuilt with '.' in place of the settings' separator before strtod, and a
    // trailing "e" or "e+" without exponent digits is rejected.
    AnsiString c;
    size_t i = 0;
    if (t[i] == '+' || t[i] == '-')
        c.push_back(t[i++]);
    size_t mantissa = 0;
    for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i, ++mantissa)
        c.push_back(t[i]);
    if (i < t.size() && t[i] == fs.DecimalSeparator) {
        c.push_back('.');
        for (++i; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i, ++mantissa)
            c.push_back(t[i]);
    }
    // At least one mantissa digit is needed on either side of the separator: "5." and ".5" pass,
    // "." fails.
    if (mantissa == 0)
        return false;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        c.push_back('e');
        ++i;
        if (i < t.size() && (t[i] == '+' || t[i] == '-'))
            c.push_back(t[i++]);
        size_t expDigits = 0;
        for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i, ++expDigits)
            c.push_back(t[i]);
        if (expDigits == 0)
            return false;
    }
    if (i != t.size())
        return false;
    errno = 0;
    double v = std::strtod(c.c_str(), nullptr);
    // An out-of-range value such as "1e400" gives infinity and fails; a value that underflows is
    // accepted as the small or zero result strtod returns.
    if (std::isinf(v))
        return false;
    value = v;
    return true;
}

double StrToFloat(const AnsiString &text, const TFormatSettings &fs)
{
    double v;
    if (!TryStrToFloat(text, v, fs))
        throw EConvertError("'" + text + "' is not a valid floating point value");
    return v;
}

namespace
{
template <typename F> AnsiString MapLetters(const AnsiString &s, F f)
{
    AnsiString out = s;
    // The loop steps by CharLength, so bytes inside multi-byte characters are never changed, even
    // when they fall in the ASCII letter range.
    for (size_t i = 0; i < out.size(); i += CharLength(out, i))
        if (CharLength(out, i) == 1)
            out[i] = f(out[i]);
    return out;
}
} // namespace

AnsiString UpperCase(const AnsiString &s)
{
    return MapLetters(s, [](char c) { return c >= 'a' && c <= 'z' ? char(c - 32) : c; });
}

AnsiString LowerCase(const AnsiString &s)
{
    return MapLetters(s, [](char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; });
}

bool SameText(const AnsiString &a, const AnsiString &b)
{
    // Comparing sizes first skips both case conversions when the lengths differ.
    return a.size() == b.size() && UpperCase(a) == UpperCase(b);
}

AnsiString Trim(const AnsiString &s)
{
    size_t b = 0, e = s.size();
    // The unsigned cast treats bytes of 0x80 and above as text, so only spaces and control bytes
    // are trimmed.
    while (b < e && static_cast<unsigned char>(s[b]) <= ' ')
        ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ')
        --e;
    return s.substr(b, e - b);
}

AnsiString TrimRight(const AnsiString &s)
{
    size_t e = s.size();
    while (e > 0 && static_cast<unsigned char>(s[e - 1]) <= ' ')
        --e;
    return s.substr(0, e);
}

} // namespace qel
