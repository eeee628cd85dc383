#include "export/HtmlText.h"

#include "platform/rtl/CodePage.h"
#include "platform/rtl/MathUtil.h"

#include <charconv>

namespace qel
{

namespace
{

// Bytes of the character at text[i]. A lead byte takes its follower only when that is no ASCII
// byte below 0x40: a lone lead byte before "<" must not hide the "<" from escaping, since a
// browser's decoder gives such a byte back as markup.
size_t CharBytes(ByteView text, size_t i)
{
    const size_t n = CharLength(text, i);
    for (size_t j = 1; j < n; ++j)
        if (static_cast<unsigned char>(text[i + j]) < 0x40)
            return 1;
    return n;
}

// Appends text with its markup characters escaped; spaces become "&nbsp;" when asked.
void AppendEscaped(AnsiString &out, ByteView text, bool keepSpaces)
{
    const size_t n = text.size();
    size_t i = 0;
    size_t plain = 0; // start of the run of bytes not yet copied
    while (i < n) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80) {
            const size_t bytes = CharBytes(text, i);
            if (bytes == 1 && IsLeadByte(c)) { // a lead byte alone: no character
                out.append(text.data() + plain, i - plain);
                plain = i + 1;
            }
            i += bytes; // a double-byte character is copied whole
            continue;
        }
        const char *entity = nullptr;
        switch (c) {
        case '&':
            entity = "&amp;";
            break;
        case '<':
            entity = "&lt;";
            break;
        case '>':
            entity = "&gt;";
            break;
        case '"':
            entity = "&quot;";
            break;
        case ' ':
            if (keepSpaces)
                entity = "&nbsp;";
            break;
        default:
            break;
        }
        if (entity) {
            out.append(text.data() + plain, i - plain);
            out += entity;
            plain = i + 1;
        }
        ++i;
    }
    if (plain < n)
        out.append(text.data() + plain, n - plain);
}

bool IsUrlSafe(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~' || c == '/';
}

} // namespace

AnsiString HtmlEscape(ByteView text)
{
    AnsiString out;
    out.reserve(text.size());
    AppendEscaped(out, text, false);
    return out;
}

void AppendHtmlEscaped(AnsiString &out, ByteView text)
{
    AppendEscaped(out, text, false);
}

void AppendHtmlEscapedKeepSpaces(AnsiString &out, ByteView text)
{
    AppendEscaped(out, text, true);
}

AnsiString HtmlUrlPath(ByteView path)
{
    static const char hex[] = "0123456789ABCDEF";
    AnsiString out;
    out.reserve(path.size());
    for (char ch : path) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (IsUrlSafe(c)) {
            out += ch;
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

AnsiString CssFontFamily(ByteView name)
{
    // Filtered as the browser decodes it: a byte pair that is no character of the code page
    // gives its second byte back as ASCII, which could be a brace or a backslash.
    const std::u32string wide = Utf8ToUtf32(AnsiToUtf8(name));
    std::u32string kept;
    kept.reserve(wide.size());
    for (char32_t c : wide) {
        if (c < 0x20 || c == 0x7F || c == 0xFFFD)
            continue;
        switch (c) {
        case U'{':
        case U'}':
        case U';':
        case U':':
        case U'"':
        case U'\'':
        case U'<':
        case U'>':
        case U'\\':
        case U'&':
            continue;
        default:
            kept += c;
        }
    }
    AnsiString family = "'";
    family += Utf8ToAnsi(Utf32ToUtf8(kept));
    family += '\'';
    return family;
}

void AppendHtmlNumber(AnsiString &out, double value)
{
    char buf[32];
    const auto result =
        std::to_chars(buf, buf + sizeof buf, static_cast<long long>(RoundHalfEven(value)));
    out.append(buf, size_t(result.ptr - buf));
}

AnsiString HtmlNumber(double value)
{
    AnsiString out;
    AppendHtmlNumber(out, value);
    return out;
}

AnsiString CharsetNameForCodePage(int codePage)
{
    switch (codePage) {
    case 874:
        return "ISO-8859-11";
    case 932:
        return "Windows-932";
    case 936:
        return "gb2312-80";
    case 949:
        return "Windows-949";
    case 950:
        return "csbig5";
    case 1200:
        return "ISO-10646";
    case 1250:
        return "ISO-8859-2";
    case 1251:
        return "ISO-8859-5";
    case 1252:
        return "ISO-8859-1";
    case 1253:
        return "ISO-8859-7";
    case 1254:
        return "ISO-8859-9";
    case 1255:
        return "ISO-8859-8";
    case 1256:
        return "ISO-8859-6";
    case 1257:
        return "ISO-8859-13";
    default:
        return AnsiString();
    }
}

AnsiString HtmlEncodingForCodePage(int codePage)
{
    switch (codePage) {
    case 874:
        return "windows-874";
    case 932:
        return "shift_jis";
    case 936:
        return "gbk";
    case 949:
        return "euc-kr";
    case 950:
        return "big5";
    case 1250:
    case 1251:
    case 1252:
    case 1253:
    case 1254:
    case 1255:
    case 1256:
    case 1257:
    case 1258:
        return "windows-" + std::to_string(codePage);
    case 65001:
        return "utf-8";
    default:
        return AnsiString();
    }
}

} // namespace qel
