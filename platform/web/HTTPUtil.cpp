/*
 * Implements the URL, HTML and host-header helpers of the CGI framework as pure functions over
 * byte views. The local helpers classify characters by explicit ASCII ranges, so results never
 * depend on the C locale, and bytes above 127 are never letters, digits or hex digits.
 * ParseFormFields splits a text on "&" and "=" and hands each part to HTTPDecode before storing it
 * in TWebFields. SameText is the one case-insensitive comparison: field lookup here uses it, and
 * so do action dispatch and custom-header replacement. IsValidHost splits a host header into name
 * and port and passes each part to its own validator.
 */
#include "platform/web/HTTPUtil.h"

namespace qel
{

namespace
{

// Gives the digit's value 0..15, or -1 for any other byte; callers use a negative result as the
// "not a hex digit" test, e.g. 'b' gives 11 and 'g' gives -1.
int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

char LowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

bool IsAlnum(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsValidHostName(ByteView name)
{
    // Labels of letters, digits, "-" and "_", separated by single dots; a trailing dot is fine.
    if (name.empty() || name.size() > 253)
        return false;
    // Length of the current label; it is zero at the start and right after each dot, so a leading
    // dot, ".." or "a..b" fails at the dot test.
    size_t label = 0;
    for (size_t i = 0; i < name.size(); ++i) {
        char c = name[i];
        if (c == '.') {
            if (label == 0)
                return false;
            label = 0;
            continue;
        }
        if (!IsAlnum(c) && c != '-' && c != '_')
            return false;
        if (++label > 63)
            return false;
    }
    // A last label of length zero can only follow a trailing dot, which is accepted, e.g.
    // "example.com.".
    return true;
}

bool IsValidIPv6Literal(ByteView inner)
{
    // Only the length and the character set are checked, not the group layout: "::1" passes, and
    // "zz" fails on 'z'.
    if (inner.size() < 2 || inner.size() > 45)
        return false;
    for (char c : inner)
        if (HexValue(c) < 0 && c != ':' && c != '.')
            return false;
    return true;
}

bool IsValidPort(ByteView port)
{
    // At most five digits keeps value below 100000, so it cannot overflow. Leading zeros pass, so
    // "00080" is port 80.
    if (port.empty() || port.size() > 5)
        return false;
    unsigned value = 0;
    for (char c : port) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + unsigned(c - '0');
    }
    return value <= 65535;
}

} // namespace

AnsiString HTTPDecode(ByteView s)
{
    AnsiString out;
    // Decoded text is never longer than its input, so this reserve is enough.
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        // A '%' decodes only when two hex digits follow it; otherwise the '%' is copied and the
        // next bytes are handled on their own, e.g. "%4" stays "%4" and "%41" becomes "A".
        if (c == '+') {
            out.push_back(' ');
        } else if (c == '%' && i + 2 < s.size() && HexValue(s[i + 1]) >= 0 &&
                   HexValue(s[i + 2]) >= 0) {
            out.push_back(char(HexValue(s[i + 1]) * 16 + HexValue(s[i + 2])));
            // Skips the two digits just used; the loop's ++i then moves past them.
            i += 2;
        } else {
            out.push_back(c);
        }
    }
    return out;
}

AnsiString HTTPEncode(ByteView s)
{
    static const char hex[] = "0123456789ABCDEF";
    AnsiString out;
    for (char c : s) {
        if (IsAlnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out.push_back(c);
        } else if (c == ' ') {
            out.push_back('+');
        } else {
            // Works on the unsigned byte so the shift gives the high nibble 0..15 even for bytes
            // above 127; e.g. '&' (0x26) becomes "%26".
            auto b = static_cast<unsigned char>(c);
            out.push_back('%');
            out.push_back(hex[b >> 4]);
            out.push_back(hex[b & 15]);
        }
    }
    return out;
}

AnsiString HTMLEncode(ByteView s)
{
    AnsiString out;
    // Only a lower bound, since each escape grows the text.
    out.reserve(s.size());
    for (char c : s) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out.push_back(c);
        }
    }
    return out;
}

bool SameText(ByteView a, ByteView b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (LowerAscii(a[i]) != LowerAscii(b[i]))
            return false;
    return true;
}

void TWebFields::Add(AnsiString name, AnsiString value)
{
    FItems.emplace_back(std::move(name), std::move(value));
}

bool TWebFields::Has(ByteView name) const
{
    // A linear scan in insertion order, so Has and Value both find the first field of a name.
    for (const auto &item : FItems)
        if (SameText(item.first, name))
            return true;
    return false;
}

AnsiString TWebFields::Value(ByteView name) const
{
    for (const auto &item : FItems)
        if (SameText(item.first, name))
            return item.second;
    return {};
}

TWebFields ParseFormFields(ByteView text)
{
    TWebFields fields;
    size_t start = 0;
    // "<=" visits the piece after a trailing "&" and the single piece of an empty text; both are
    // empty and skipped. After the last piece, start passes size() and the loop ends.
    while (start <= text.size()) {
        size_t end = text.find('&', start);
        if (end == ByteView::npos)
            end = text.size();
        ByteView piece = text.substr(start, end - start);
        if (!piece.empty()) {
            // The piece is split at its first '=' before decoding, so an encoded "%3D" stays
            // inside the name, and "a=b=c" gives the value "b=c".
            size_t eq = piece.find('=');
            if (eq == ByteView::npos)
                fields.Add(HTTPDecode(piece), AnsiString());
            else
                fields.Add(HTTPDecode(piece.substr(0, eq)), HTTPDecode(piece.substr(eq + 1)));
        }
        start = end + 1;
    }
    return fields;
}

bool IsValidHost(ByteView host)
{
    if (host.empty())
        return false;
    ByteView name = host;
    ByteView port;
    bool hasPort = false;
    // After the closing bracket only nothing or ":port" may follow, so "[::1]x" fails; "[::1"
    // fails for lack of ']'.
    if (host.front() == '[') {
        size_t close = host.find(']');
        if (close == ByteView::npos || !IsValidIPv6Literal(host.substr(1, close - 1)))
            return false;
        ByteView rest = host.substr(close + 1);
        if (rest.empty())
            return true;
        if (rest.front() != ':')
            return false;
        return IsValidPort(rest.substr(1));
    }
    // The first colon splits name and port, so "host:80:80" leaves port "80:80", which fails the
    // digit test.
    size_t colon = host.find(':');
    if (colon != ByteView::npos) {
        name = host.substr(0, colon);
        port = host.substr(colon + 1);
        hasPort = true;
    }
    if (hasPort && !IsValidPort(port))
        return false;
    // An empty name, as in ":80", fails here through the empty check.
    return IsValidHostName(name);
}

bool IsSafeHeaderValue(ByteView value)
{
    for (char c : value)
        if (c == '\r' || c == '\n' || c == '\0')
            return false;
    return true;
}

} // namespace qel
