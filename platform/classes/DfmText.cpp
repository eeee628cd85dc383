/*
 * A hand-written lexer turns definition text into tokens (identifiers with dotted paths, integers,
 * floats, decoded strings, binary blocks and single-character symbols), each tagged with the line
 * it starts on. Recursive-descent functions build a TDfmObject tree from them: ParseObject reads
 * headers and nests children until 'end', ParseProperties reads name/value pairs and ParseValue
 * handles each value form. The lexer keeps one token of lookahead; Peek shows it and Take returns
 * it and reads the next. Open objects, lists and collections are counted in the lexer's Depth
 * through TNesting guards. The Print functions walk a tree back into text, using QuoteDfmString
 * and DfmFloatText for strings and floats.
 */
#include "platform/classes/DfmText.h"

#include "platform/classes/Persistent.h"
#include "platform/rtl/CodePage.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace qel
{

namespace
{

// tkEnd marks the end of the text; tkSymbol is any single character that starts no other kind of
// token.
enum TTokenKind { tkEnd, tkIdent, tkInteger, tkFloat, tkString, tkBinary, tkSymbol };

// Line is taken after blanks are skipped, so it is the line where the token starts; Text holds
// decoded string bytes or binary bytes, not the raw text.
struct TToken {
    TTokenKind Kind = tkEnd;
    AnsiString Text; // identifier, string bytes or symbol
    int64_t Int = 0;
    double Float = 0;
    int Line = 1;
};

bool IdentStart(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}
bool IdentChar(char c)
{
    return IdentStart(c) || (c >= '0' && c <= '9');
}
bool Digit(char c)
{
    return c >= '0' && c <= '9';
}
int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Folds only ASCII A-Z in `a`, so `b` must be given in lower case: "END" and "End" both match
// "end".
bool SameWord(const AnsiString &a, const char *b)
{
    size_t n = std::char_traits<char>::length(b);
    if (a.size() != n)
        return false;
    for (size_t i = 0; i < n; ++i) {
        char x = a[i];
        if (x >= 'A' && x <= 'Z')
            x = char(x + 32);
        if (x != b[i])
            return false;
    }
    return true;
}

// S is a reference, so the text must outlive the lexer; the constructor reads the first token so
// that Peek is valid at once.
class TLexer
{
public:
    explicit TLexer(const AnsiString &text) : S(text) { Next(); }
    const TToken &Peek() const { return Tok; }
    // Returns a copy because Next overwrites Tok, and any reference obtained from Peek then shows
    // the following token.
    TToken Take()
    {
        TToken t = Tok;
        Next();
        return t;
    }
    [[noreturn]] void Fail(const AnsiString &what, int line) const
    {
        throw EParserError("Line " + std::to_string(line) + ": " + what);
    }
    [[noreturn]] void Fail(const AnsiString &what) const { Fail(what, Tok.Line); }
    bool IsSymbol(char c) const { return Tok.Kind == tkSymbol && Tok.Text.size() == 1 && Tok.Text[0] == c; }
    void Expect(char c)
    {
        if (!IsSymbol(c))
            Fail(AnsiString("'") + c + "' expected");
        Next();
    }
    // Lists, collections and objects are read by recursion; real definitions nest a few levels,
    // so a bound far above them keeps a hostile text from exhausting the stack.
    static constexpr int MaxNesting = 200;
    // Count of TNesting guards currently open on this lexer.
    int Depth = 0;

private:
    // The checks run in order, so a leading letter or underscore always makes an identifier and a
    // character matching no other case becomes a one-character symbol.
    void Next()
    {
        SkipBlanks();
        Tok = TToken();
        Tok.Line = Line;
        if (P >= S.size())
            return;
        char c = S[P];
        if (IdentStart(c)) {
            size_t b = P;
            // A dot belongs to the identifier only when a letter or underscore follows it:
            // "PageSetup.Size" is one token, while in "Size." the dot becomes a symbol.
            while (P < S.size() && (IdentChar(S[P]) || (S[P] == '.' && P + 1 < S.size() && IdentStart(S[P + 1]))))
                ++P;
            Tok.Kind = tkIdent;
            Tok.Text = S.substr(b, P - b);
        } else if (Digit(c) || ((c == '-' || c == '+') && P + 1 < S.size() && (Digit(S[P + 1]) || S[P + 1] == '$')) ||
                   c == '$') {
            Number();
        } else if (c == '\'' || c == '#') {
            String();
        } else if (c == '{') {
            // Skips the '{', so Binary starts at the first digit.
            ++P;
            Binary();
        } else {
            Tok.Kind = tkSymbol;
            Tok.Text = AnsiString(1, c);
            ++P;
        }
    }
    // Binary data: hexadecimal digit pairs up to '}', blanks and line ends between them.
    void Binary()
    {
        // Newlines inside the braces are counted here, since SkipBlanks never sees them; the
        // token's Line stays at the '{'. Blanks may fall even between the two digits of a pair,
        // the first digit being the high half: "{ 1F 2 0 }" gives bytes 31 and 32.
        Tok.Kind = tkBinary;
        int high = -1;
        for (;;) {
            if (P >= S.size())
                Fail("'}' expected", Line);
            char c = S[P++];
            if (c == '}')
                break;
            if (c == '\n') {
                ++Line;
                continue;
            }
            if (c == ' ' || c == '\r' || c == '\t')
                continue;
            int h = HexValue(c);
            if (h < 0)
                Fail("invalid binary value", Line);
            if (high < 0) {
                high = h;
            } else {
                Tok.Text.push_back(static_cast<char>(high * 16 + h));
                high = -1;
            }
        }
        if (high >= 0)
            Fail("odd number of hexadecimal digits", Line);
    }
    // Only spaces, tabs, CR and LF are skipped; the notation has no comment syntax here.
    void SkipBlanks()
    {
        while (P < S.size()) {
            char c = S[P];
            if (c == '\n')
                ++Line;
            else if (c != ' ' && c != '\t' && c != '\r')
                break;
            ++P;
        }
    }
    void Number()
    {
        // b includes any sign, so strtoll and strtod see "-12" whole.
        size_t b = P;
        bool negative = false;
        if (S[P] == '-' || S[P] == '+')
            negative = S[P++] == '-';
        if (P < S.size() && S[P] == '$') {
            ++P;
            uint64_t v = 0;
            size_t digits = 0;
            while (P < S.size() && HexValue(S[P]) >= 0) {
                // Leading zeros count toward the 16 digits, so a 17-digit "$0000000000000000F"
                // fails even though its value is small. "$FFFFFFFFFFFFFFFF" is accepted and
                // becomes -1 through the cast.
                if (++digits > 16)
                    Fail("integer out of range");
                v = v * 16 + static_cast<uint64_t>(HexValue(S[P++]));
            }
            if (!digits)
                Fail("invalid number");
            // Hexadecimal is a 64-bit pattern; negated in unsigned arithmetic, so that
            // -$8000000000000000 is the smallest integer and no signed overflow.
            Tok.Kind = tkInteger;
            Tok.Int = static_cast<int64_t>(negative ? uint64_t(0) - v : v);
            return;
        }
        bool isFloat = false;
        while (P < S.size() && Digit(S[P]))
            ++P;
        // A dot is taken only when a digit follows it, so "1." stays the integer 1 followed by the
        // symbol '.'.
        if (P < S.size() && S[P] == '.' && P + 1 < S.size() && Digit(S[P + 1])) {
            isFloat = true;
            ++P;
            while (P < S.size() && Digit(S[P]))
                ++P;
        }
        // An 'e' counts as an exponent only with digits after it (an optional sign between); for
        // "1e" the check below then fails with "invalid number '1e'".
        if (P < S.size() && (S[P] == 'e' || S[P] == 'E')) {
            size_t q = P + 1;
            if (q < S.size() && (S[q] == '+' || S[q] == '-'))
                ++q;
            if (q < S.size() && Digit(S[q])) {
                isFloat = true;
                P = q;
                while (P < S.size() && Digit(S[P]))
                    ++P;
            }
        }
        AnsiString text = S.substr(b, P - b);
        // Rejects a number run directly into a letter or underscore, such as "12px".
        if (P < S.size() && IdentChar(S[P]))
            Fail("invalid number '" + text + S[P] + "'");
        if (isFloat) {
            Tok.Kind = tkFloat;
            Tok.Float = std::strtod(text.c_str(), nullptr);
            // strtod returns infinity on overflow, so "1e999" fails here.
            if (!std::isfinite(Tok.Float))
                Fail("float out of range");
        } else {
            // errno is cleared first because strtoll only sets it on failure; 9223372036854775808
            // gives ERANGE, while -9223372036854775808 still fits.
            errno = 0;
            Tok.Kind = tkInteger;
            Tok.Int = std::strtoll(text.c_str(), nullptr, 10);
            if (errno == ERANGE)
                Fail("integer out of range");
        }
    }
    // Quoted pieces and #codes are read while they follow each other with no blank between, so
    // 'a'#13#10'b' is one token; a blank ends it, and joining across blanks with '+' is left to
    // ParseValue.
    void String()
    {
        Tok.Kind = tkString;
        while (P < S.size() && (S[P] == '\'' || S[P] == '#')) {
            if (S[P] == '\'') {
                ++P;
                for (;;) {
                    // A quoted piece may not run across a line end.
                    if (P >= S.size() || S[P] == '\n' || S[P] == '\r')
                        Fail("unterminated string");
                    if (S[P] == '\'') {
                        if (P + 1 < S.size() && S[P + 1] == '\'') {
                            Tok.Text.push_back('\'');
                            P += 2;
                            continue;
                        }
                        ++P;
                        break;
                    }
                    Tok.Text.push_back(S[P++]);
                }
            } else {
                ++P;
                uint32_t v = 0;
                size_t digits = 0;
                // At most eight digits are consumed for one code.
                while (P < S.size() && Digit(S[P]) && digits < 8) {
                    v = v * 10 + static_cast<uint32_t>(S[P++] - '0');
                    ++digits;
                }
                if (!digits)
                    Fail("invalid character code");
                // Codes below 256 are stored as that byte with no code-page conversion; 256 up to
                // 0x10FFFF go through UTF-8 into the ANSI code page, and higher codes fail.
                if (v < 256) {
                    Tok.Text.push_back(static_cast<char>(v));
                } else if (v <= 0x10FFFF) {
                    // a wide character: into the ANSI code page
                    Tok.Text += Utf8ToAnsi(Utf32ToUtf8(std::u32string(1, static_cast<char32_t>(v))));
                } else {
                    Fail("invalid character code");
                }
            }
        }
    }

    const AnsiString &S;
    size_t P = 0;
    int Line = 1;
    TToken Tok;
};

// Declared early because lists and collections recurse back into it.
TPropValue ParseValue(TLexer &lx);

// One level of nesting while it is read.
class TNesting
{
public:
    // The decrement is in the destructor, so the depth is restored when the nested parse returns
    // or an exception unwinds past the guard.
    explicit TNesting(TLexer &lx) : Lx(lx)
    {
        if (++Lx.Depth > TLexer::MaxNesting)
            Lx.Fail("nesting too deep");
    }
    ~TNesting() { --Lx.Depth; }
    TNesting(const TNesting &) = delete;
    TNesting &operator=(const TNesting &) = delete;

private:
    TLexer &Lx;
};

// Reads "Name = value" pairs and returns at the first stop word, leaving it for the caller to
// take. Outside a collection item, 'object', 'inherited' and 'inline' also stop it, so child
// objects can follow; inside an item only 'end' does, and 'object' there is read as a property
// name. Each property gets exactly one value.
std::vector<TDfmProperty> ParseProperties(TLexer &lx, bool inItem)
{
    std::vector<TDfmProperty> props;
    for (;;) {
        const TToken &t = lx.Peek();
        if (t.Kind != tkIdent)
            lx.Fail("property name or 'end' expected");
        // The stop words are matched without regard to case, so no property can be named "End" or
        // "Object".
        if (SameWord(t.Text, "end") || (!inItem && (SameWord(t.Text, "object") || SameWord(t.Text, "inherited") ||
                                                    SameWord(t.Text, "inline"))))
            return props;
        TDfmProperty p;
        p.Line = t.Line;
        p.Name = lx.Take().Text;
        lx.Expect('=');
        p.Value.push_back(ParseValue(lx));
        props.push_back(std::move(p));
    }
}

// Scalar tokens become values directly; the symbols '[', '(' and '<' open a set, a list or a
// collection, and any other token fails. Words such as True, False or nil come back as vaIdent.
TPropValue ParseValue(TLexer &lx)
{
    TPropValue v;
    const TToken &t = lx.Peek();
    v.Line = t.Line;
    switch (t.Kind) {
    case tkInteger:
        v.Kind = TPropValue::vaInteger;
        v.Int = lx.Take().Int;
        return v;
    case tkFloat:
        v.Kind = TPropValue::vaFloat;
        v.Float = lx.Take().Float;
        return v;
    case tkString:
        v.Kind = TPropValue::vaString;
        v.Str = lx.Take().Text;
        // "'ab' + 'cd'" reads as "abcd"; a '+' followed by anything other than a string fails.
        while (lx.IsSymbol('+')) {
            lx.Take();
            if (lx.Peek().Kind != tkString)
                lx.Fail("string expected after '+'");
            v.Str += lx.Take().Text;
        }
        return v;
    case tkIdent:
        v.Kind = TPropValue::vaIdent;
        v.Str = lx.Take().Text;
        return v;
    case tkBinary: {
        v.Kind = TPropValue::vaBinary;
        AnsiString bytes = lx.Take().Text;
        v.Bytes.assign(bytes.begin(), bytes.end());
        return v;
    }
    case tkEnd:
        lx.Fail("value expected");
    case tkSymbol:
        break;
    }
    // "[]" gives an empty set, and "[a, b]" gives {"a", "b"}; after a comma an identifier must
    // follow, so "[a,]" fails.
    if (lx.IsSymbol('[')) {
        lx.Take();
        v.Kind = TPropValue::vaSet;
        if (lx.IsSymbol(']')) {
            lx.Take();
            return v;
        }
        for (;;) {
            if (lx.Peek().Kind != tkIdent)
                lx.Fail("identifier expected in set");
            v.Set.push_back(lx.Take().Text);
            if (lx.IsSymbol(']')) {
                lx.Take();
                return v;
            }
            lx.Expect(',');
        }
    }
    // List elements are written with no separators and may be of any value form, nested lists
    // included.
    if (lx.IsSymbol('(')) {
        TNesting nest(lx);
        lx.Take();
        v.Kind = TPropValue::vaList;
        while (!lx.IsSymbol(')')) {
            if (lx.Peek().Kind == tkEnd)
                lx.Fail("')' expected");
            v.List.push_back(ParseValue(lx));
        }
        lx.Take();
        return v;
    }
    // ParseProperties with inItem stops only at 'end', so the Take after it consumes that 'end'.
    if (lx.IsSymbol('<')) {
        TNesting nest(lx);
        lx.Take();
        v.Kind = TPropValue::vaCollection;
        while (!lx.IsSymbol('>')) {
            if (lx.Peek().Kind != tkIdent || !SameWord(lx.Peek().Text, "item"))
                lx.Fail("'item' expected");
            lx.Take();
            TDfmItem item;
            item.Props = ParseProperties(lx, true);
            lx.Take(); // end
            v.Items.push_back(std::move(item));
        }
        lx.Take();
        return v;
    }
    lx.Fail("invalid property value '" + t.Text + "'");
}

// The header words 'object', 'inherited' and 'inline' are read alike and are not kept. "Name:
// Class" sets both fields; a lone identifier is the class name and leaves Name empty. When the
// children loop meets anything other than 'end' or a header word, the nested call fails with
// "'object' expected", which is also the error at the end of the text.
TDfmObject ParseObject(TLexer &lx)
{
    TNesting nest(lx);
    TDfmObject o;
    const TToken &head = lx.Peek();
    if (head.Kind != tkIdent || !(SameWord(head.Text, "object") || SameWord(head.Text, "inherited") ||
                                  SameWord(head.Text, "inline")))
        lx.Fail("'object' expected");
    o.Line = head.Line;
    lx.Take();
    if (lx.Peek().Kind != tkIdent)
        lx.Fail("name expected");
    AnsiString first = lx.Take().Text;
    if (lx.IsSymbol(':')) {
        lx.Take();
        if (lx.Peek().Kind != tkIdent)
            lx.Fail("class name expected");
        o.Name = first;
        o.ClassName = lx.Take().Text;
    } else {
        o.ClassName = first;
    }
    o.Props = ParseProperties(lx, false);
    while (!SameWord(lx.Peek().Text, "end"))
        o.Children.push_back(ParseObject(lx));
    lx.Take();
    return o;
}

void PrintValue(AnsiString &out, const TPropValue &v, const AnsiString &indent);

// Writes one line per property at the given indent; nested values indent from it.
void PrintProps(AnsiString &out, const std::vector<TDfmProperty> &props, const AnsiString &indent)
{
    for (const TDfmProperty &p : props) {
        out += indent + p.Name + " = ";
        PrintValue(out, p.V(), indent);
        out += "\n";
    }
}

// List elements and collection items each go on a new line, two spaces deeper, and the closing
// bracket stays on the last line, as in the header example.
void PrintValue(AnsiString &out, const TPropValue &v, const AnsiString &indent)
{
    switch (v.Kind) {
    case TPropValue::vaInteger: out += std::to_string(v.Int); break;
    case TPropValue::vaFloat: out += DfmFloatText(v.Float); break;
    case TPropValue::vaString: out += QuoteDfmString(v.Str); break;
    case TPropValue::vaIdent: out += v.Str; break;
    case TPropValue::vaSet: {
        out += "[";
        for (size_t i = 0; i < v.Set.size(); ++i)
            out += (i ? ", " : "") + v.Set[i];
        out += "]";
        break;
    }
    case TPropValue::vaList: {
        out += "(";
        for (const TPropValue &e : v.List) {
            out += "\n" + indent + "  ";
            PrintValue(out, e, indent + "  ");
        }
        out += ")";
        break;
    }
    case TPropValue::vaCollection: {
        out += "<";
        for (const TDfmItem &item : v.Items) {
            out += "\n" + indent + "  item\n";
            PrintProps(out, item.Props, indent + "    ");
            out += indent + "  end";
        }
        out += ">";
        break;
    }
    case TPropValue::vaBinary: {
        // Each byte is written as two upper-case hexadecimal digits, high half first, with a new
        // line every 32 bytes.
        static const char hex[] = "0123456789ABCDEF";
        out += "{";
        for (size_t i = 0; i < v.Bytes.size(); ++i) {
            if (i % 32 == 0)
                out += "\n" + indent + "  ";
            out.push_back(hex[v.Bytes[i] >> 4]);
            out.push_back(hex[v.Bytes[i] & 15]);
        }
        out += "}";
        break;
    }
    case TPropValue::vaNull: out += "nil"; break;
    }
}

// Always writes the 'object' keyword, and a tree read from 'inherited' or 'inline' comes back with
// it too; the name is left out when it is empty.
void PrintObject(AnsiString &out, const TDfmObject &o, const AnsiString &indent)
{
    out += indent + "object " + (o.Name.empty() ? o.ClassName : o.Name + ": " + o.ClassName) + "\n";
    PrintProps(out, o.Props, indent + "  ");
    for (const TDfmObject &c : o.Children)
        PrintObject(out, c, indent + "  ");
    out += indent + "end\n";
}

} // namespace

// The text must hold exactly one root object; any token after its final 'end' fails.
TDfmObject ParseDfm(const AnsiString &text)
{
    TLexer lx(text);
    TDfmObject o = ParseObject(lx);
    if (lx.Peek().Kind != tkEnd)
        lx.Fail("text after the last 'end'");
    return o;
}

AnsiString PrintDfm(const TDfmObject &object)
{
    AnsiString out;
    PrintObject(out, object, "");
    return out;
}

// Bytes 32 to 126 go inside quotes (a quote doubled), and every other byte is written as #n in
// decimal, with quote runs opened and closed as needed: "It's" gives 'It''s', "a\r\nb" gives
// 'a'#13#10'b'. Bytes are read as unsigned char, so 200 gives #200, which the lexer reads back as
// the same byte.
AnsiString QuoteDfmString(const AnsiString &s)
{
    if (s.empty())
        return "''";
    AnsiString out;
    bool inQuote = false;
    for (char ch : s) {
        auto c = static_cast<unsigned char>(ch);
        if (c >= 32 && c < 127) {
            if (!inQuote) {
                out += '\'';
                inQuote = true;
            }
            out += ch;
            if (ch == '\'')
                out += '\'';
        } else {
            if (inQuote) {
                out += '\'';
                inQuote = false;
            }
            out += "#" + std::to_string(c);
        }
    }
    if (inQuote)
        out += '\'';
    return out;
}

AnsiString DfmFloatText(double v)
{
    char buf[40];
    // Tries 15, 16 and then 17 significant digits and keeps the first text that strtod reads back
    // exactly; 0.1 stops at 15 as "0.1". NaN never compares equal, so it leaves the 17-digit
    // attempt in buf.
    for (int precision = 15; precision <= 17; ++precision) {
        std::snprintf(buf, sizeof buf, "%.*g", precision, v);
        if (std::strtod(buf, nullptr) == v)
            break;
    }
    AnsiString s = buf;
    // "3" becomes "3.0" so that it reads back as a float and not an integer; "1e+20" is kept as it
    // is.
    if (s.find_first_of(".eEn") == AnsiString::npos) // n: inf and nan
        s += ".0";
    return s;
}

} // namespace qel
