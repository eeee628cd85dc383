/*
 * Writes a character range of a TRichDocument as RTF in two passes over a single TRtfWriter.
 * CollectTables first registers every font and colour used by the runs in the range, with the
 * range's starting font as entry 0. Write then walks the characters: it emits paragraph formatting
 * when a paragraph starts with a different format, and character formatting at run boundaries as
 * the difference from what was last written, building the body in FBody. Only after that does it
 * assemble the header, font table, colour table and body. Tables are written last, so any entry
 * that FontIndex or ColorIndex adds while the body is built still appears in them.
 */
#include "platform/text/RtfWriter.h"

#include "platform/gdi/GdiConsts.h"
#include "platform/rtl/CodePage.h"

#include <algorithm>
#include <cstdio>

namespace qel
{

namespace
{

// RTF readers ignore CR and LF in the text, so these line ends only lay out the output and add no
// content.
constexpr const char *kLineEnd = "\r\n";

// Two fonts are one table entry only when face, charset and pitch/family all match; the same face
// in two charsets gets two entries.
struct TFontKey {
    std::string Face;
    uint8_t Charset;
    uint8_t PitchAndFamily;
    bool operator==(const TFontKey &) const = default;
};

// Where a character of this charset goes as bytes: a code page of its own, or 0 when the
// text is better written as \uN (ANSI, default and symbol charsets, whose bytes readers take
// by differing code pages).
int ByteCodePage(uint8_t charset)
{
    if (charset == ANSI_CHARSET || charset == DEFAULT_CHARSET || charset == SYMBOL_CHARSET)
        return 0;
    return CharsetToCodePage(charset);
}

// Writes a byte as a \'hh escape with lowercase hex; '{' (0x7B) becomes \'7b.
void AppendHex(AnsiString &out, uint8_t b)
{
    static const char kDigits[] = "0123456789abcdef";
    out += "\\'";
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
}

// Appends the number right after the word with no delimiter, so "\\fs" and 24 give \fs24 and
// negative values keep their minus sign. Callers add a space or another control word before any
// text follows.
void AppendNumber(AnsiString &out, const char *word, long long value)
{
    out += word;
    out += std::to_string(value);
}

// One character (or surrogate pair) as RTF text.
void AppendChar(AnsiString &out, std::u16string_view ch, int codePage)
{
    char16_t c = ch[0];
    // A single unit below 0x80 is plain ASCII. Backslash and braces are escaped so the text never
    // opens a group or a control word. Other control characters and DEL produce nothing.
    if (ch.size() == 1 && c < 0x80) {
        if (c == '\\' || c == '{' || c == '}')
            AppendHex(out, static_cast<uint8_t>(c));
        else if (c >= 0x20 && c < 0x7F)
            out += static_cast<char>(c);
        return;
    }
    if (codePage != 0) {
        AnsiString bytes = Utf16ToAnsi(ch, codePage, cmReplace);
        if (bytes != "?") {
            for (char b : bytes)
                AppendHex(out, static_cast<uint8_t>(b));
            return;
        }
    }
    for (char16_t unit : ch) {
        // \uN takes a signed 16-bit number.
        AppendNumber(out, "\\u", unit > 0x7FFF ? static_cast<int>(unit) - 0x10000 : unit);
        out += '?';
    }
}

void AppendFaceName(AnsiString &out, const std::string &faceUtf8, uint8_t charset)
{
    int cp = charset == SYMBOL_CHARSET ? 0 : CharsetToCodePage(charset);
    std::u16string face = AnsiToUtf16(faceUtf8, CP_UTF8);
    for (size_t i = 0; i < face.size(); ++i) {
        // A high surrogate with a following unit is taken together with that unit as one character
        // (n = 2). A lone high surrogate at the end is taken on its own.
        size_t n = face[i] >= 0xD800 && face[i] < 0xDC00 && i + 1 < face.size() ? 2 : 1;
        std::u16string_view ch(face.data() + i, n);
        // In the font table a ';' ends the entry, so a semicolon inside a face name is written as
        // \'3b.
        if (ch.size() == 1 && face[i] == u';')
            AppendHex(out, ';');
        else
            AppendChar(out, ch, cp);
        i += n - 1;
    }
}

// Chooses the word from the family bits in the high nibble; FF_DONTCARE and any unlisted value
// give \fnil.
const char *FamilyWord(uint8_t pitchAndFamily)
{
    switch (pitchAndFamily & 0xF0) {
    case FF_ROMAN:
        return "\\froman";
    case FF_SWISS:
        return "\\fswiss";
    case FF_MODERN:
        return "\\fmodern";
    case FF_SCRIPT:
        return "\\fscript";
    case FF_DECORATIVE:
        return "\\fdecor";
    default:
        return "\\fnil";
    }
}

const char *AlignmentWord(TParaAlignment a)
{
    switch (a) {
    case paRight:
        return "\\qr";
    case paCenter:
        return "\\qc";
    case paJustify:
        return "\\qj";
    default:
        return "\\ql";
    }
}

// Holds the state of one conversion. Write is meant to be called once per instance, because the
// tables and FBody keep growing.
class TRtfWriter
{
public:
    TRtfWriter(const TRichDocument &doc, TCharRange range) : FDoc(doc), FRange(doc.Normalize(range))
    {
    }
    AnsiString Write();

private:
    size_t FontIndex(const TCharFormat &f);
    size_t ColorIndex(TColorRef c);
    void CollectTables();
    void WriteParagraphFormat(const TParaFormat &p);
    void WriteCharFormat(const TCharFormat &f);

    const TRichDocument &FDoc;
    TCharRange FRange;
    std::vector<TFontKey> FFonts;
    std::vector<TColorRef> FColors; // entries 1.. of the table
    AnsiString FBody;
    // what the body has set so far
    bool FFirstFormat = true;
    TCharFormat FCurrent;
    size_t FCurrentFont = 0;
};

// A linear search, so indices follow first use. An unknown font is appended, which means calling
// this also registers the font.
size_t TRtfWriter::FontIndex(const TCharFormat &f)
{
    TFontKey key{f.FaceName, f.Charset, f.PitchAndFamily};
    auto it = std::find(FFonts.begin(), FFonts.end(), key);
    if (it != FFonts.end())
        return static_cast<size_t>(it - FFonts.begin());
    FFonts.push_back(key);
    return FFonts.size() - 1;
}

// Indices start at 1, because entry 0 is the automatic colour, written as the lone ';' at the head
// of \colortbl. The first distinct colour gets 1, the next 2, and so on.
size_t TRtfWriter::ColorIndex(TColorRef c)
{
    auto it = std::find(FColors.begin(), FColors.end(), c);
    if (it != FColors.end())
        return static_cast<size_t>(it - FColors.begin()) + 1;
    FColors.push_back(c);
    return FColors.size();
}

void TRtfWriter::CollectTables()
{
    // The default font is font 0 even when the range is empty or starts in another font.
    FontIndex(FDoc.Effective(FDoc.CharFormatAt(FRange.Min)));
    if (FRange.Min >= FRange.Max)
        return;
    const auto &runs = FDoc.Runs();
    // Runs start at the one containing Min and stop at the first run that starts at or after Max.
    for (size_t i = FDoc.RunIndexAt(FRange.Min); i < runs.size() && runs[i].Start < FRange.Max;
         ++i) {
        TCharFormat f = FDoc.Effective(runs[i].Format);
        FontIndex(f);
        if (!f.AutoColor)
            ColorIndex(f.Color);
        if (!f.AutoBackColor)
            ColorIndex(f.BackColor);
    }
}

void TRtfWriter::WriteParagraphFormat(const TParaFormat &p)
{
    // \pard resets paragraph formatting, so only values that differ from the defaults follow.
    FBody += "\\pard";
    if (p.Alignment != paLeft)
        FBody += AlignmentWord(p.Alignment);
    if (p.LeftIndent)
        AppendNumber(FBody, "\\li", p.LeftIndent);
    if (p.RightIndent)
        AppendNumber(FBody, "\\ri", p.RightIndent);
    if (p.FirstIndent)
        AppendNumber(FBody, "\\fi", p.FirstIndent);
    if (p.SpaceBefore)
        AppendNumber(FBody, "\\sb", p.SpaceBefore);
    if (p.SpaceAfter)
        AppendNumber(FBody, "\\sa", p.SpaceAfter);
    if (p.LineSpacing) {
        AppendNumber(FBody, "\\sl", p.LineSpacing);
        AppendNumber(FBody, "\\slmult", p.LineSpacingMultiple ? 1 : 0);
    }
    for (int tab : p.Tabs)
        AppendNumber(FBody, "\\tx", tab);
    // The space ends the last control word, so text that follows is not read as part of its name
    // or number.
    FBody += ' ';
}

void TRtfWriter::WriteCharFormat(const TCharFormat &f)
{
    size_t font = FontIndex(f);
    const TCharFormat &c = FCurrent;
    bool first = FFirstFormat;
    size_t before = FBody.size();
    // The first call always writes font and size, but writes the flags only when they are on,
    // since the reader starts from plain formatting. Later calls write only what changed since
    // FCurrent.
    if (first || font != FCurrentFont)
        AppendNumber(FBody, "\\f", static_cast<long long>(font));
    if (first || f.Size != c.Size)
        AppendNumber(FBody, "\\fs", f.Size);
    if (first ? f.Bold : f.Bold != c.Bold)
        FBody += f.Bold ? "\\b" : "\\b0";
    if (first ? f.Italic : f.Italic != c.Italic)
        FBody += f.Italic ? "\\i" : "\\i0";
    if (first ? f.Underline : f.Underline != c.Underline)
        FBody += f.Underline ? "\\ul" : "\\ulnone";
    if (first ? f.StrikeOut : f.StrikeOut != c.StrikeOut)
        FBody += f.StrikeOut ? "\\strike" : "\\strike0";
    // An automatic colour is index 0, so switching from a real colour back to automatic writes
    // \cf0.
    size_t color = f.AutoColor ? 0 : ColorIndex(f.Color);
    size_t oldColor = c.AutoColor ? 0 : ColorIndex(c.Color);
    if (first ? color != 0 : color != oldColor)
        AppendNumber(FBody, "\\cf", static_cast<long long>(color));
    size_t back = f.AutoBackColor ? 0 : ColorIndex(f.BackColor);
    size_t oldBack = c.AutoBackColor ? 0 : ColorIndex(c.BackColor);
    if (first ? back != 0 : back != oldBack)
        AppendNumber(FBody, "\\highlight", static_cast<long long>(back));
    // Superscript, subscript and offset are written as a group: \nosupersub clears the old state,
    // then the new one is set. An offset of -4 half-points gives \dn4.
    if (first ? (f.SuperSub != ssNone || f.Offset != 0)
              : (f.SuperSub != c.SuperSub || f.Offset != c.Offset)) {
        FBody += "\\nosupersub";
        if (f.SuperSub == ssSuperscript)
            FBody += "\\super";
        else if (f.SuperSub == ssSubscript)
            FBody += "\\sub";
        if (f.Offset > 0)
            AppendNumber(FBody, "\\up", f.Offset);
        else if (f.Offset < 0)
            AppendNumber(FBody, "\\dn", -static_cast<long long>(f.Offset));
    }
    if (first ? f.Hidden : f.Hidden != c.Hidden)
        FBody += f.Hidden ? "\\v" : "\\v0";
    // The delimiting space is added only when something was written, so an unchanged format adds
    // nothing to the body.
    if (FBody.size() != before)
        FBody += ' ';
    FCurrent = f;
    FCurrentFont = font;
    FFirstFormat = false;
}

AnsiString TRtfWriter::Write()
{
    CollectTables();
    FBody = "\\viewkind4\\uc1";
    const std::u16string &text = FDoc.Text();
    bool paraStart = true;
    const TParaFormat *lastPara = nullptr;
    const auto &runs = FDoc.Runs();
    size_t runIndex = FDoc.RunIndexAt(FRange.Min);
    int32_t runEnd = runs.empty() ? FDoc.TextLength() : FDoc.RunEnd(runIndex);
    int codePage = 0;
    for (int32_t i = FRange.Min; i < FRange.Max; ++i) {
        if (paraStart) {
            const TParaFormat &p = FDoc.Paragraphs()[FDoc.ParagraphIndexAt(i)].Format;
            // Formats are compared by value, so consecutive paragraphs with equal formats share
            // one \pard.
            if (!lastPara || !(*lastPara == p))
                WriteParagraphFormat(p);
            lastPara = &p;
            paraStart = false;
        }
        if (i == FRange.Min || i >= runEnd) {
            // Advances past every run that ends at or before i, including empty ones, but never
            // beyond the last run.
            while (i >= runEnd && runIndex + 1 < runs.size())
                runEnd = FDoc.RunEnd(++runIndex);
            TCharFormat f = FDoc.Effective(runs[runIndex].Format);
            WriteCharFormat(f);
            codePage = ByteCodePage(f.Charset);
        }
        char16_t c = text[static_cast<size_t>(i)];
        switch (c) {
        case kParagraphEnd:
            FBody += "\\par";
            FBody += kLineEnd;
            paraStart = true;
            continue;
        case u'\t':
            FBody += "\\tab ";
            continue;
        case kLineBreak:
            FBody += "\\line ";
            continue;
        // A no-break space, soft hyphen and non-breaking hyphen have RTF control symbols of their
        // own.
        case 0x00A0:
            FBody += "\\~";
            continue;
        case 0x00AD:
            FBody += "\\-";
            continue;
        case 0x2011:
            FBody += "\\_";
            continue;
        // An object character with an object attached is replaced by the object's stored RTF.
        // Without one, it falls through and is written as an ordinary character.
        case kObjectChar:
            if (const TEmbeddedObject *o = FDoc.ObjectAt(i)) {
                FBody += o->Rtf;
                continue;
            }
            break;
        default:
            break;
        }
        size_t n = c >= 0xD800 && c < 0xDC00 && i + 1 < FRange.Max ? 2 : 1;
        AppendChar(FBody, std::u16string_view(text.data() + i, n), codePage);
        i += static_cast<int32_t>(n) - 1;
    }
    if (FFirstFormat) // an empty range still names its font
        WriteCharFormat(FDoc.Effective(FDoc.CharFormatAt(FRange.Min)));

    AnsiString out = "{\\rtf1\\ansi";
    AppendNumber(out, "\\ansicpg", AnsiCodePage());
    out += "\\deff0";
    // \deftab is written only when the document's tab width differs from kDefaultTabTwips.
    if (FDoc.DefaultTabTwips() != kDefaultTabTwips)
        AppendNumber(out, "\\deftab", FDoc.DefaultTabTwips());
    out += "{\\fonttbl";
    for (size_t k = 0; k < FFonts.size(); ++k) {
        AppendNumber(out, "{\\f", static_cast<long long>(k));
        out += FamilyWord(FFonts[k].PitchAndFamily);
        // The low two bits of the pitch/family byte are the pitch, written as \fprq only when they
        // are nonzero.
        if (FFonts[k].PitchAndFamily & 0x03)
            AppendNumber(out, "\\fprq", FFonts[k].PitchAndFamily & 0x03);
        AppendNumber(out, "\\fcharset", FFonts[k].Charset);
        out += ' ';
        AppendFaceName(out, FFonts[k].Face, FFonts[k].Charset);
        out += ";}";
    }
    out += "}";
    out += kLineEnd;
    out += "{\\colortbl ;";
    for (TColorRef c : FColors) {
        AppendNumber(out, "\\red", GetRValue(c));
        AppendNumber(out, "\\green", GetGValue(c));
        AppendNumber(out, "\\blue", GetBValue(c));
        out += ';';
    }
    out += "}";
    out += kLineEnd;
    out += FBody;
    out += "}";
    out += kLineEnd;
    return out;
}

} // namespace

// Each call builds a fresh writer, so no table state carries over between calls.
AnsiString StreamOutRtf(const TRichDocument &doc, TCharRange range)
{
    TRtfWriter writer(doc, range);
    return writer.Write();
}

} // namespace qel
