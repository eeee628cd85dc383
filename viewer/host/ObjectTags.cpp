/*
 * Finds OBJECT elements with a class identifier in HTML text and gathers the PARAM elements that
 * follow each one. ReadObjectTags scans the text and skips comments, and ReadTag parses one tag
 * into a lower-case name and attributes whose values have their character references decoded
 * through DecodeEntities and AppendUtf8. ReadObjectTags keeps a pointer to the object still open,
 * so PARAMs attach to it until an end tag, another OBJECT or the end of the text. ResolveUrl,
 * separate from the scan, joins a written reference to the page URL by plain string work.
 */
#include "viewer/host/ObjectTags.h"

#include "platform/rtl/Exceptions.h"

#include <cctype>

namespace qel
{

namespace
{

// ASCII case-insensitive comparison through tolower; strings of different lengths never match.
bool IEquals(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Replaces NUL, values above 0x10FFFF and surrogates with U+FFFD, then writes one to four bytes:
// 0xE9 gives C3 A9, and 0x20AC gives E2 82 AC.
void AppendUtf8(std::string &out, uint32_t c)
{
    if (c == 0 || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        c = 0xFFFD;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::string DecodeEntities(std::string_view s)
{
    static const std::pair<const char *, char> named[] = {
        {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}};
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '&') {
            out += s[i];
            continue;
        }
        size_t semi = s.find(';', i);
        // The ';' must lie at most ten characters on, so a reference name has at most nine
        // characters; otherwise the '&' is kept as text and scanning goes on after it.
        if (semi == std::string_view::npos || semi - i > 10) {
            out += '&';
            continue;
        }
        std::string_view name = s.substr(i + 1, semi - i - 1);
        bool done = false;
        if (!name.empty() && name[0] == '#') {
            bool hex = name.size() > 1 && (name[1] == 'x' || name[1] == 'X');
            std::string_view digits = name.substr(hex ? 2 : 1);
            uint32_t v = 0;
            bool ok = !digits.empty();
            for (char c : digits) {
                // Lower-case hex digits follow from tolower: "&#x4A;" yields 4*16+10 = 74, the
                // letter J.
                int d = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                        : hex && std::isxdigit(static_cast<unsigned char>(c))
                            ? std::tolower(static_cast<unsigned char>(c)) - 'a' + 10
                            : -1;
                // The bound is checked before each multiply, so v stays below 0x10FFFF*16+16 and
                // cannot overflow 32 bits; a larger final value still becomes U+FFFD in
                // AppendUtf8.
                if (d < 0 || v > 0x10FFFF) {
                    ok = false;
                    break;
                }
                v = v * (hex ? 16 : 10) + static_cast<uint32_t>(d);
            }
            if (ok) {
                AppendUtf8(out, v);
                done = true;
            }
        } else {
            // The five names differ, so at most one matches; matching ignores case, so "&AMP;"
            // also decodes.
            for (const auto &[n, c] : named)
                if (IEquals(name, n)) {
                    out += c;
                    done = true;
                }
        }
        // An unknown or empty name, or "&#;", writes only the '&', and the rest, such as "foo;" in
        // "&foo;", is then copied as it stands.
        if (done)
            i = semi;
        else
            out += '&';
    }
    return out;
}

struct TTag {
    std::string Name; // lower case; "/object" for an end tag
    std::vector<std::pair<std::string, std::string>> Attributes;
};

// Reads the tag at html[i] == '<'; i ends after it. False when it is not a tag.
bool ReadTag(std::string_view html, size_t &i, TTag &tag)
{
    // The '/' is kept in the name, so "</OBJECT>" reads as "/object"; "< " and "</>" are not tags.
    size_t p = i + 1;
    size_t start = p;
    if (p < html.size() && html[p] == '/')
        ++p;
    while (p < html.size() && std::isalnum(static_cast<unsigned char>(html[p])))
        ++p;
    if (p == start || (p == start + 1 && html[start] == '/'))
        return false;
    tag.Name.clear();
    for (size_t k = start; k < p; ++k)
        tag.Name += static_cast<char>(std::tolower(static_cast<unsigned char>(html[k])));
    tag.Attributes.clear();
    // Skips '/' too, so a self-closing "<param name=a value=b/>" reads its attributes and ends
    // normally.
    auto space = [&] {
        while (p < html.size() && (std::isspace(static_cast<unsigned char>(html[p])) || html[p] == '/'))
            ++p;
    };
    for (;;) {
        space();
        // A tag cut off by the end of the text still counts, with the attributes read so far.
        if (p >= html.size()) {
            i = p;
            return true;
        }
        if (html[p] == '>') {
            i = p + 1;
            return true;
        }
        size_t n = p;
        while (p < html.size() && !std::isspace(static_cast<unsigned char>(html[p])) &&
               html[p] != '=' && html[p] != '>' && html[p] != '/')
            ++p;
        std::string name(html.substr(n, p - n));
        for (char &c : name)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // Only '=' can stop the name at once here, since blanks and '/' were skipped and '>' ends
        // the tag; that stray '=' is dropped.
        if (p == n) { // a stray character
            ++p;
            continue;
        }
        while (p < html.size() && std::isspace(static_cast<unsigned char>(html[p])))
            ++p;
        std::string value;
        // An attribute with no '=' gets an empty value.
        if (p < html.size() && html[p] == '=') {
            ++p;
            while (p < html.size() && std::isspace(static_cast<unsigned char>(html[p])))
                ++p;
            if (p < html.size() && (html[p] == '"' || html[p] == '\'')) {
                char q = html[p++];
                size_t e = html.find(q, p);
                // An unclosed quote takes the rest of the text as the value.
                if (e == std::string_view::npos)
                    e = html.size();
                value = DecodeEntities(html.substr(p, e - p));
                p = e < html.size() ? e + 1 : e;
            } else {
                size_t v = p;
                while (p < html.size() && !std::isspace(static_cast<unsigned char>(html[p])) &&
                       html[p] != '>')
                    ++p;
                value = DecodeEntities(html.substr(v, p - v));
            }
        }
        tag.Attributes.emplace_back(std::move(name), std::move(value));
    }
}

// Names are already lower case; the first of duplicate attributes wins.
const std::string *Attribute(const TTag &tag, const char *name)
{
    for (const auto &[n, v] : tag.Attributes)
        if (n == name)
            return &v;
    return nullptr;
}

// Accepts "clsid:" in any case after leading blanks and trailing blanks; a GUID without braces is
// wrapped in them before StringToGuid, which throws on malformed text.
bool ParseClassID(const std::string &value, TGuid &guid)
{
    std::string v = value;
    while (!v.empty() && std::isspace(static_cast<unsigned char>(v.back())))
        v.pop_back();
    size_t b = v.find_first_not_of(" \t\r\n");
    // For a value shorter than six characters substr yields fewer, and the comparison fails on
    // length.
    if (b == std::string::npos || !IEquals(std::string_view(v).substr(b, 6), "clsid:"))
        return false;
    std::string g = v.substr(b + 6);
    if (g.empty())
        return false;
    if (g.front() != '{')
        g = "{" + g + "}";
    try {
        guid = StringToGuid(g);
        return true;
    } catch (const Exception &) {
        return false;
    }
}

// Reads only the leading digits: "320px" gives 320, "50%" gives 50, "abc" gives 0; anything above
// 100000 gives 0, stopping the int before it can overflow.
int Dimension(const std::string *v)
{
    if (!v)
        return 0;
    int n = 0;
    for (char c : *v) {
        if (!std::isdigit(static_cast<unsigned char>(c)))
            break;
        n = n * 10 + (c - '0');
        if (n > 100000)
            return 0;
    }
    return n;
}

} // namespace

const std::string *TObjectTag::Param(std::string_view name) const
{
    for (const auto &[n, v] : Params)
        if (IEquals(n, name))
            return &v;
    return nullptr;
}

std::vector<TObjectTag> ReadObjectTags(std::string_view html)
{
    std::vector<TObjectTag> tags;
    TObjectTag *open = nullptr;
    TTag tag;
    size_t i = 0;
    while (i < html.size()) {
        // A comment is skipped whole, tags inside it included; an unclosed one hides the rest of
        // the text.
        if (html.compare(i, 4, "<!--") == 0) {
            size_t e = html.find("-->", i + 4);
            i = e == std::string_view::npos ? html.size() : e + 3;
            continue;
        }
        if (html[i] != '<') {
            ++i;
            continue;
        }
        size_t at = i;
        // Text that is not a tag is passed one character at a time.
        if (!ReadTag(html, i, tag)) {
            i = at + 1;
            continue;
        }
        if (tag.Name == "object") {
            TObjectTag t;
            const std::string *clsid = Attribute(tag, "classid");
            if (clsid && ParseClassID(*clsid, t.ClassID)) {
                if (const std::string *id = Attribute(tag, "id"))
                    t.Id = *id;
                t.Width = Dimension(Attribute(tag, "width"));
                t.Height = Dimension(Attribute(tag, "height"));
                tags.push_back(std::move(t));
                // The pointer is replaced each time a new element is added, so it never points
                // into storage that push_back has moved.
                open = &tags.back();
            } else {
                // An OBJECT without a usable class identifier also closes the one before it, so
                // its PARAMs are not attached to that earlier object.
                open = nullptr;
            }
        } else if (tag.Name == "/object") {
            open = nullptr;
        } else if (tag.Name == "param" && open) {
            const std::string *name = Attribute(tag, "name");
            const std::string *value = Attribute(tag, "value");
            // A PARAM without a name is ignored; one without a value gets an empty string.
            if (name)
                open->Params.emplace_back(*name, value ? *value : std::string());
        }
    }
    return tags;
}

std::string ResolveUrl(const std::string &pageUrl, const std::string &ref)
{
    // A colon counts as a scheme only after two or more characters and before any '/', '?' or '#',
    // so "C:x" and "a/b:c" are resolved against the page.
    size_t colon = ref.find(':');
    if (colon != std::string::npos && colon > 1 &&
        ref.find_first_of("/?#") > colon) // a scheme of its own (one letter would be a drive)
        return ref;
    std::string base = pageUrl.substr(0, pageUrl.find_first_of("?#"));
    size_t scheme = base.find("://");
    size_t pathStart = scheme == std::string::npos ? 0 : base.find('/', scheme + 3);
    if (pathStart == std::string::npos) {
        base += "/";
        pathStart = base.size() - 1;
    }
    if (ref.rfind("//", 0) == 0)
        return base.substr(0, scheme == std::string::npos ? 0 : scheme + 1) + ref;
    if (!ref.empty() && ref[0] == '/')
        return base.substr(0, pathStart) + ref;
    if (!ref.empty() && (ref[0] == '?' || ref[0] == '#'))
        return base + ref;
    return base.substr(0, base.rfind('/') + 1) + ref;
}

} // namespace qel
