/*
 * Writes the PDF syntax pieces as byte strings: numbers rounded to four decimals through an
 * integer path with std::to_chars as the fallback, short numbers trimmed from that output,
 * colours, dash and painting operators, escaped literal text and names, information dictionary
 * strings and dates. Each function appends to or returns an AnsiString and keeps no state between
 * calls.
 */
#include "export/PdfFormat.h"

#include "platform/rtl/CodePage.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace qel
{

namespace
{

// Ten-thousandths of value rounded as its exact decimal rounds, when the scaled double lies far
// enough from a tie: below 2^40 it is within 2^-13 of the exact product, so a fraction more than
// 0.001 from a half rounds the same way. False leaves the rounding to the decimal conversion.
bool RoundedTenThousandths(double value, int64_t &result)
{
    const double scaled = value * 10000.0;
    // The negated test also sends NaN to the fallback; below 1e12 the integer part of the result
    // stays under 1e8.
    if (!(std::abs(scaled) < 1e12))
        return false;
    const double whole = std::floor(scaled);
    const double fraction = scaled - whole; // exact
    // A fraction this close to a half may be a rounding artefact of the multiplication, so
    // to_chars decides from the exact value.
    if (std::abs(fraction - 0.5) < 0.001)
        return false;
    // For example 1.23456 scales to 12345.6, whole 12345, fraction 0.6, giving 12346 and "1.2346";
    // -0.00004 scales to -0.4, floor -1, fraction 0.6, giving 0, so no minus sign is written.
    result = int64_t(whole) + (fraction > 0.5 ? 1 : 0);
    return true;
}

} // namespace

void AppendPdfNumber(AnsiString &out, double value)
{
    // Infinities and NaN are written as 0.0000.
    if (!std::isfinite(value))
        value = 0;
    // Most numbers of a page take the integer path: the decimal conversion is the writer's
    // largest cost.
    int64_t q;
    if (RoundedTenThousandths(value, q)) {
        // The sign is written apart so that q / 10000 and q % 10000 are non-negative: -12.5 gives
        // q = -125000, then "-", 12 and 5000, "-12.5000".
        if (q < 0) {
            out += '-';
            q = -q;
        }
        char buf[32];
        auto [end, ec] = std::to_chars(buf, buf + sizeof buf, q / 10000);
        (void)ec;
        const int decimals = int(q % 10000);
        *end++ = '.';
        *end++ = char('0' + decimals / 1000);
        *end++ = char('0' + decimals / 100 % 10);
        *end++ = char('0' + decimals / 10 % 10);
        *end++ = char('0' + decimals % 10);
        out.append(buf, size_t(end - buf));
        return;
    }
    char buf[64];
    // Fixed format with precision 4 rounds the exact decimal value of the double, which also
    // settles the near-ties sent here.
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 4);
    if (ec != std::errc()) { // beyond any page: written as the largest integer a reader takes
        out += value < 0 ? "-32767.0000" : "32767.0000";
        return;
    }
    const size_t n = size_t(end - buf);
    // A negative value whose nearest four-decimal figure is zero comes out as "-0.0000"; dropping
    // its sign keeps zero unsigned.
    if (n == 7 && std::char_traits<char>::compare(buf, "-0.0000", 7) == 0) {
        out.append(buf + 1, n - 1);
        return;
    }
    out.append(buf, n);
}

AnsiString PdfNumber(double value)
{
    AnsiString s;
    AppendPdfNumber(s, value);
    return s;
}

void AppendPdfShortNumber(AnsiString &out, double value)
{
    const size_t start = out.size();
    AppendPdfNumber(out, value);
    // The search starts at this call's text, so points already in out are not taken.
    const size_t point = out.find('.', start);
    if (point == AnsiString::npos)
        return;
    size_t end = out.size();
    // Trailing zeros go, and then a bare point: "12.5000" becomes "12.5", "3.0000" becomes "3".
    while (end > point + 1 && out[end - 1] == '0')
        --end;
    if (end == point + 1)
        --end;
    out.resize(end);
}

void AppendPdfInt(AnsiString &out, long long value)
{
    char buf[24];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    (void)ec;
    out.append(buf, size_t(end - buf));
}

void AppendPdfColor(AnsiString &out, TColor color, bool shortNumbers)
{
    // TColor holds red in the low byte, green in the next and blue in the third; the top byte is
    // dropped. 0x0080FF gives 255, 128, 0, written 1.0000 0.5020 0.0000 (128 / 255 = 0.50196).
    uint32_t rgb = color < 0 ? 0 : uint32_t(color) & 0xFFFFFF;
    const unsigned parts[3] = {rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF};
    for (int i = 0; i < 3; ++i) {
        if (i)
            out += ' ';
        if (shortNumbers)
            AppendPdfShortNumber(out, parts[i] / 255.0);
        else
            AppendPdfNumber(out, parts[i] / 255.0);
    }
}

AnsiString PdfColor(TColor color)
{
    AnsiString s;
    AppendPdfColor(s, color);
    return s;
}

const char *DashPattern(TPenStyle style)
{
    switch (style) {
    case psSolid:
        return "[]0 d\r";
    case psDash:
        return "[16 8]0 d\r";
    case psDot:
        return "[3 4]0 d\r";
    case psDashDot:
        return "[8 4 2 4]0 d\r";
    case psDashDotDot:
        return "[8 4 2 4 2 8]0 d\r";
    // Every other style, clear included, writes no dash operator.
    default:
        return "";
    }
}

const char *PaintOperator(const TPen *pen, const TBrush *brush)
{
    const bool hasBrush = brush && brush->Style() != bsClear;
    const bool hasPen = pen && pen->Style() != psClear;
    // "b*" closes, fills by the even-odd rule and strokes.
    if (hasBrush && hasPen)
        return "b*";
    if (hasBrush)
        return "f";
    if (hasPen)
        return "s";
    return "n";
}

void AppendPdfText(AnsiString &out, ByteView text)
{
    for (char ch : text) {
        const auto b = static_cast<unsigned char>(ch);
        // Bytes of 128 and above pass unchanged, so double-byte pairs stay whole; "\\%03o" gives a
        // backslash and three octal digits, "(" (40) as \050.
        if (b == '(' || b == ')' || b == '\\' || b < 32 || b == 127) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\%03o", b);
            out += buf;
        } else {
            out += ch;
        }
    }
}

namespace
{

bool RegularNameChar(unsigned char b)
{
    // The range leaves out the blank, control bytes, DEL and every byte above 126.
    if (b < 33 || b > 126)
        return false;
    switch (b) {
    case '#':
    case '(':
    case ')':
    case '<':
    case '>':
    case '[':
    case ']':
    case '{':
    case '}':
    case '/':
    case '%':
        return false;
    default:
        return true;
    }
}

} // namespace

AnsiString PdfName(ByteView key, bool allBytes)
{
    static const char hex[] = "0123456789ABCDEF";
    AnsiString out;
    out.reserve(key.size());
    for (char ch : key) {
        const auto b = static_cast<unsigned char>(ch);
        if (!allBytes && RegularNameChar(b)) {
            out += ch;
            continue;
        }
        // An escaped byte takes three characters, a blank becoming #20.
        out += '#';
        out += hex[b >> 4];
        out += hex[b & 15];
    }
    return out;
}

AnsiString EscapeInfoText(ByteView text)
{
    AnsiString out;
    out.reserve(text.size());
    for (char ch : text) {
        if (ch == '\\' || ch == '(' || ch == ')')
            out += '\\';
        out += ch;
    }
    return out;
}

AnsiString PdfInfoString(ByteView text)
{
    bool plain = true;
    for (char ch : text) {
        const auto b = static_cast<unsigned char>(ch);
        // One byte outside printable ASCII sends the whole string to the hexadecimal form.
        if (b < 32 || b > 126) {
            plain = false;
            break;
        }
    }
    if (plain) {
        AnsiString out = "(";
        out += EscapeInfoText(text);
        out += ')';
        return out;
    }
    static const char hex[] = "0123456789ABCDEF";
    AnsiString out = "<FEFF";
    // Each UTF-16 unit is four upper-case hexadecimal digits after the FEFF byte-order mark; a
    // character outside the basic plane is two units.
    for (char16_t c : AnsiToUtf16(text)) {
        const unsigned v = c;
        out += hex[(v >> 12) & 15];
        out += hex[(v >> 8) & 15];
        out += hex[(v >> 4) & 15];
        out += hex[v & 15];
    }
    out += '>';
    return out;
}

AnsiString PdfTimeZone(long utcOffsetSeconds)
{
    // Division truncates toward zero, dropping leftover seconds: -18000 gives -300 minutes,
    // magnitude 300, "-05'00'".
    const long minutes = utcOffsetSeconds / 60;
    const long magnitude = minutes < 0 ? -minutes : minutes;
    char buf[48];
    std::snprintf(buf, sizeof buf, "%c%.2ld'%.2ld'", minutes < 0 ? '-' : '+', magnitude / 60,
                  magnitude % 60);
    return buf;
}

AnsiString PdfDate(std::time_t t)
{
    std::tm local{};
    // tm_gmtoff of the local time includes daylight saving.
    localtime_r(&t, &local);
    char buf[96];
    // tm_year counts from 1900 and tm_mon from 0, hence the additions.
    std::snprintf(buf, sizeof buf, "D:%.4d%.2d%.2d%.2d%.2d%.2d", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return AnsiString(buf) + PdfTimeZone(local.tm_gmtoff);
}

} // namespace qel
