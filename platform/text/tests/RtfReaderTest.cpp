/*
 * Each test loads RTF text into a TRichDocument through LoadRtf and checks the resulting UTF-16
 * text and the character and paragraph formats at given positions. Paragraph ends appear as '\r',
 * soft breaks as '\v' and pictures as U+FFFC. Most cases come from a table of snippets, each with
 * its expected text after Shown and an optional check run on the loaded document. The other tests
 * cover paragraph formats, position counting, ANSI extraction, merging with a default format, deep
 * nesting, plain-text loading and detection, and two word-processor files read from the source
 * tree.
 */
#include "platform/text/RtfReader.h"

#include "platform/classes/Stream.h"
#include "platform/gdi/GdiTypes.h"
#include "platform/rtl/CodePage.h"

#include <gtest/gtest.h>

#include <functional>

using namespace qel;

namespace
{

// Converts the document's UTF-16 text to UTF-8 so it can be compared with the UTF-8 literals the
// tests expect.
std::string Utf8(const std::u16string &s)
{
    return Utf16ToAnsi(s, CP_UTF8);
}

// Each call builds a fresh document. The result of LoadRtf is ignored, so a failed load shows up
// only as wrong text or formats.
TRichDocument Load(std::string_view rtf)
{
    TRichDocument doc;
    LoadRtf(doc, rtf);
    return doc;
}

// The paragraph ends shown as '|' and soft line breaks as '/', so expectations stay readable.
std::string Shown(const TRichDocument &doc)
{
    // The replacement works byte by byte on UTF-8 because '\r' and '\v' are single ASCII bytes
    // that never occur inside a multi-byte sequence.
    std::string s = Utf8(doc.Text());
    for (char &c : s) {
        if (c == '\r')
            c = '|';
        else if (c == '\v')
            c = '/';
    }
    return s;
}

// One table-driven case: Rtf is the input, Text the expected Shown output, and Check, when not
// null, receives the loaded document for format assertions.
struct TSnippet {
    const char *Name;
    const char *Rtf;
    const char *Text; // UTF-8, paragraph ends as '|'
    std::function<void(const TRichDocument &)> Check;
};

} // namespace

TEST(RtfReader, SnippetsLoadToTextAndFormats)
{
    // Positions passed to EffectiveCharFormatAt are indexes into the loaded text. For example, in
    // "xboldyzw" index 5 is 'y', just after the bold group closes.
    const TSnippet snippets[] = {
        {"plain group", R"({\rtf1\ansi Hello world})", "Hello world", nullptr},
        {"final par is the last mark", R"({\rtf1 one\par two\par})", "one|two", nullptr},
        {"empty paragraphs kept", R"({\rtf1 a\par\par b})", "a||b", nullptr},
        {"bold and reset", R"({\rtf1 x{\b bold}\b0 y\b z\plain w})", "xboldyzw",
         [](const TRichDocument &d) {
             EXPECT_FALSE(d.EffectiveCharFormatAt(0).Bold);
             EXPECT_TRUE(d.EffectiveCharFormatAt(1).Bold);
             EXPECT_FALSE(d.EffectiveCharFormatAt(5).Bold); // group ended
             EXPECT_TRUE(d.EffectiveCharFormatAt(6).Bold);
             EXPECT_FALSE(d.EffectiveCharFormatAt(7).Bold); // \plain
         }},
        {"italic underline strike", R"({\rtf1 {\i a}{\ul b\ulnone c}{\uldb d}{\strike e}{\ul0 f}})",
         "abcdef",
         [](const TRichDocument &d) {
             EXPECT_TRUE(d.EffectiveCharFormatAt(0).Italic);
             EXPECT_TRUE(d.EffectiveCharFormatAt(1).Underline);
             EXPECT_FALSE(d.EffectiveCharFormatAt(2).Underline);
             EXPECT_TRUE(d.EffectiveCharFormatAt(3).Underline);
             EXPECT_TRUE(d.EffectiveCharFormatAt(4).StrikeOut);
             EXPECT_FALSE(d.EffectiveCharFormatAt(5).Underline);
         }},
        {"font table, sizes and default font",
         R"({\rtf1\ansi\deff1{\fonttbl{\f0\froman\fcharset0 Times New Roman;}{\f1\fswiss Arial;}}
a\f0\fs36 b\fs0 c})",
         "abc",
         [](const TRichDocument &d) {
             // With \deff1, 'a' takes Arial before any \f. 'b' uses \f0, whose family nibble 0x10
             // comes from \froman. \fs36 is in half points, so 18 points.
             TCharFormat a = d.EffectiveCharFormatAt(0), b = d.EffectiveCharFormatAt(1);
             EXPECT_EQ(a.FaceName, "Arial"); // \deff applies to text without \f
             EXPECT_EQ(b.FaceName, "Times New Roman");
             EXPECT_EQ(b.Charset, 0);
             EXPECT_EQ(b.PitchAndFamily & 0xF0, 0x10);
             EXPECT_EQ(b.Size, 36);
             EXPECT_EQ(d.EffectiveCharFormatAt(2).Size, 24); // \fs0: RTF's default 12 points
         }},
        {"unbraced font table entries",
         R"({\rtf1{\fonttbl\f0\fswiss Helvetica;\f1\fmodern Courier;}\f1 x})", "x",
         [](const TRichDocument &d) { EXPECT_EQ(d.EffectiveCharFormatAt(0).FaceName, "Courier"); }},
        {"colour table and highlight",
         R"({\rtf1{\colortbl;\red255\green0\blue0;\red0\green0\blue255;}a\cf1 b\cf2\highlight1 c\cf0 d\cf9 e})",
         "abcde",
         [](const TRichDocument &d) {
             // Index 0 is the empty first colortbl entry, so text without \cf and text with \cf0
             // stay automatic. \highlight1 takes red, the first real entry.
             EXPECT_TRUE(d.EffectiveCharFormatAt(0).AutoColor);
             EXPECT_EQ(d.EffectiveCharFormatAt(1).Color, RGB(255, 0, 0));
             EXPECT_EQ(d.EffectiveCharFormatAt(2).Color, RGB(0, 0, 255));
             EXPECT_FALSE(d.EffectiveCharFormatAt(2).AutoBackColor);
             EXPECT_EQ(d.EffectiveCharFormatAt(2).BackColor, RGB(255, 0, 0));
             EXPECT_TRUE(d.EffectiveCharFormatAt(3).AutoColor);
             EXPECT_TRUE(d.EffectiveCharFormatAt(4).AutoColor); // index past the table
         }},
        {"unicode with default skip", R"({\rtf1 \u20013?\u25991?!})", "中文!", nullptr},
        {"unicode with uc2 and Big5 fallback",
         R"({\rtf1\ansi\ansicpg950\uc2 \u20013\'a4\'a4x{\uc0\u25991}y})", "中x文y", nullptr},
        {"negative unicode and surrogate pair", R"({\rtf1 \u-1?\u-10179?\u-8704?})",
         "\xEF\xBF\xBF\xF0\x9F\x98\x80", nullptr},
        {"skip ends at group end", R"({\rtf1 {\uc3\u65 }bc})", "Abc", nullptr},
        {"hex bytes in Big5 by ansicpg", R"({\rtf1\ansi\ansicpg950 \'a4\'a4\'a4\'e5})", "中文",
         nullptr},
        {"hex bytes by the font's charset",
         R"({\rtf1\ansi\ansicpg1252{\fonttbl{\f0\fcharset0 Arial;}{\f1\fnil\fcharset136 \'b7\'73\'b2\'d3\'a9\'fa\'c5\'e9;}}\f0 caf\'e9 \f1\'a4\'a4\'a4\'e5})",
         "café 中文",
         [](const TRichDocument &d) {
             // The face name's bytes are decoded in the font's own charset 136, Big5, rather than
             // in the document's \ansicpg1252.
             EXPECT_EQ(d.EffectiveCharFormatAt(5).FaceName, "新細明體");
             EXPECT_EQ(d.EffectiveCharFormatAt(5).Charset, 136);
         }},
        {"Big5 trail byte written as escaped backslash", R"({\rtf1\ansi\ansicpg950 \'b3\\})", "許",
         nullptr},
        {"raw high bytes decode like hex", "{\\rtf1\\ansi\\ansicpg950 \xa4\xa4}", "中", nullptr},
        {"nested groups restore state", R"({\rtf1 a{\b b{\i c{\ul d}e}f}g})", "abcdefg",
         [](const TRichDocument &d) {
             EXPECT_TRUE(d.EffectiveCharFormatAt(3).Underline);
             EXPECT_TRUE(d.EffectiveCharFormatAt(3).Italic);
             EXPECT_TRUE(d.EffectiveCharFormatAt(3).Bold);
             EXPECT_FALSE(d.EffectiveCharFormatAt(4).Underline);
             EXPECT_TRUE(d.EffectiveCharFormatAt(4).Italic);
             EXPECT_FALSE(d.EffectiveCharFormatAt(5).Italic);
             EXPECT_FALSE(d.EffectiveCharFormatAt(6).Bold);
         }},
        {"ignorable destinations skipped",
         R"({\rtf1{\*\generator Riched20;}{\*\unknowndest junk {nested junk}}a{\*\bkmkstart x}b})",
         "ab", nullptr},
        {"unshown destinations skipped",
         R"({\rtf1{\stylesheet{\s0 Normal;}}{\info{\title T}{\author A}}{\header H}{\footnote F}a})",
         "a", nullptr},
        {"unknown control words ignored", R"({\rtf1 a\foo b\bar42 c\qqq-7 d})", "abcd", nullptr},
        {"field shows its result",
         R"({\rtf1 see {\field{\*\fldinst HYPERLINK "http://x"}{\fldrslt link}} here})",
         "see link here", nullptr},
        {"field instruction without star", R"({\rtf1{\field{\fldinst PAGE}{\fldrslt 7}}})", "7",
         nullptr},
        {"list text shown, numbering destination skipped",
         R"({\rtf1{\*\pn\pnlvlblt{\pntxtb B}}{\pntext *\tab}item})", "*\titem", nullptr},
        {"special characters",
         R"({\rtf1 a\~b\-c\_d\emdash\endash\bullet\lquote\rquote\ldblquote\rdblquote\{\}\\})",
         "a\xC2\xA0"
         "b\xC2\xAD"
         "c\xE2\x80\x91"
         "d—–•‘’“”{}\\",
         nullptr},
        {"tab, line and paragraph", R"({\rtf1 a\tab b\line c\par d})", "a\tb/c|d", nullptr},
        {"backslash before a line end is a paragraph", "{\\rtf1 a\\\r\nb}", "a|b", nullptr},
        {"line ends in the source are not text", "{\\rtf1 a\r\nb\nc}", "abc", nullptr},
        {"tables degrade to tabs and paragraphs",
         R"({\rtf1\trowd\cellx1000\cellx2000 a\cell b\cell\row c})", "a\tb\t|c", nullptr},
        {"picture kept as one object character",
         R"({\rtf1 a{\pict\wmetafile8\picw2540\pich1270\picwgoal1440\pichgoal720 0102abcd}b})",
         "a\xEF\xBF\xBC"
         "b",
         [](const TRichDocument &d) {
             // Position 1 is the object character after 'a'. The size comes from \picwgoal and
             // \pichgoal (1440 x 720 twips), not \picw and \pich, and Rtf keeps the whole \pict
             // group text.
             ASSERT_EQ(d.Objects().size(), 1u);
             const TEmbeddedObject &o = d.Objects()[0];
             EXPECT_EQ(o.Position, 1);
             EXPECT_EQ(o.WidthTwips, 1440);
             EXPECT_EQ(o.HeightTwips, 720);
             EXPECT_EQ(o.Rtf.substr(0, 6), "{\\pict");
             EXPECT_EQ(o.Rtf.back(), '}');
         }},
        {"picture size from its extent and scale",
         R"({\rtf1{\pict\pngblip\picw100\pich50\picscalex50\picscaley200 00}})", "\xEF\xBF\xBC",
         [](const TRichDocument &d) {
             ASSERT_EQ(d.Objects().size(), 1u);
             // Worked numbers: 100 pixels at 15 twips each is 1500, and \picscalex50 gives 750.
             // Likewise 50 pixels is 750 twips, and \picscaley200 gives 1500.
             EXPECT_EQ(d.Objects()[0].WidthTwips, 750);
             EXPECT_EQ(d.Objects()[0].HeightTwips, 1500);
         }},
        {"binary data is not text", "{\\rtf1 a{\\pict\\bin5 }}}{{b}c}",
         "a\xEF\xBF\xBC"
         "c",
         nullptr},
        {"shape picture duplicates skipped",
         R"({\rtf1{\*\shppict{\pict\pngblip 00}}{\nonshppict{\pict\wmetafile8 00}}})",
         "\xEF\xBF\xBC", nullptr},
        {"object shows its result",
         R"({\rtf1{\object\objemb{\*\objclass Paint}{\*\objdata 0102}{\result{\pict\wmetafile8 00}}}})",
         "\xEF\xBF\xBC", nullptr},
        {"text after the document is ignored", R"({\rtf1 a}b{c})", "a", nullptr},
        {"missing closing braces", R"({\rtf1 a{\b b{\i c)", "abc", nullptr},
        {"stray closing braces", R"(}}{\rtf1 a}})", "a", nullptr},
        {"truncated escapes", "{\\rtf1 a\\'4", "a", nullptr},
        {"lone backslash at the end", "{\\rtf1 a\\", "a", nullptr},
        {"huge parameters clamp", R"({\rtf1\fs99999999999\li-99999999999\fi99999 a})", "a",
         [](const TRichDocument &d) {
             // \fs stops at kMaxFontHalfPoints, and \li stops at -(1 << 20), that is -1048576
             // twips.
             EXPECT_EQ(d.EffectiveCharFormatAt(0).Size, kMaxFontHalfPoints);
             EXPECT_EQ(d.Paragraphs()[0].Format.LeftIndent, -(1 << 20));
         }},
        {"super, sub and offsets", R"({\rtf1 a{\super b}{\sub c}{\up4 d}{\dn e}})", "abcde",
         [](const TRichDocument &d) {
             EXPECT_EQ(d.EffectiveCharFormatAt(1).SuperSub, ssSuperscript);
             EXPECT_EQ(d.EffectiveCharFormatAt(2).SuperSub, ssSubscript);
             EXPECT_EQ(d.EffectiveCharFormatAt(3).Offset, 4);
             EXPECT_EQ(d.EffectiveCharFormatAt(4).Offset, -6);
         }},
        {"hidden text counted", R"({\rtf1 a{\v b}c})", "abc",
         [](const TRichDocument &d) { EXPECT_TRUE(d.EffectiveCharFormatAt(1).Hidden); }},
    };
    // SCOPED_TRACE adds the snippet's name to every failure, including those raised inside Check.
    for (const TSnippet &s : snippets) {
        SCOPED_TRACE(s.Name);
        TRichDocument doc = Load(s.Rtf);
        EXPECT_EQ(Shown(doc), s.Text);
        if (s.Check)
            s.Check(doc);
    }
}

TEST(RtfReader, ParagraphFormats)
{
    // \sl-300 with \slmult0 gives an exact spacing of 300 kept as -300. The second \pard resets
    // the indents, so paragraph two has LeftIndent 0. \qj without \pard changes only alignment,
    // and the final \pard returns to left alignment.
    TRichDocument doc =
        Load(R"({\rtf1\pard\qc\li720\ri360\fi-180\sb120\sa240\sl-300\slmult0\tx1440\tx720 a\par)"
             R"(\pard\qr b\par\qj c\par\pard d})");
    ASSERT_EQ(doc.Paragraphs().size(), 4u);
    const TParaFormat &a = doc.Paragraphs()[0].Format;
    EXPECT_EQ(a.Alignment, paCenter);
    EXPECT_EQ(a.LeftIndent, 720);
    EXPECT_EQ(a.RightIndent, 360);
    EXPECT_EQ(a.FirstIndent, -180);
    EXPECT_EQ(a.SpaceBefore, 120);
    EXPECT_EQ(a.SpaceAfter, 240);
    EXPECT_EQ(a.LineSpacing, -300);
    // The stops were written as 1440 then 720 but are stored in ascending order.
    EXPECT_EQ(a.Tabs, (std::vector<int>{720, 1440}));
    EXPECT_EQ(doc.Paragraphs()[1].Format.Alignment, paRight);
    EXPECT_EQ(doc.Paragraphs()[1].Format.LeftIndent, 0);
    EXPECT_EQ(doc.Paragraphs()[2].Format.Alignment, paJustify);
    EXPECT_EQ(doc.Paragraphs()[3].Format.Alignment, paLeft); // the unterminated last paragraph
}

TEST(RtfReader, CharacterPositionsCountParagraphEndsOnce)
{
    // The positions are a0 b1 \r2 c3 d4 \v5 e6 \t7 f8 \r9 \r10 g11. \line and \tab each take one
    // position, and the empty paragraph starts at 10.
    TRichDocument doc = Load(R"({\rtf1 ab\par cd\line e\tab f\par\par g})");
    // a b | c d / e \t f | | g
    EXPECT_EQ(doc.TextLength(), 12);
    EXPECT_EQ(doc.ParagraphIndexAt(2), 0u); // the end mark belongs to its paragraph
    EXPECT_EQ(doc.ParagraphIndexAt(3), 1u);
    EXPECT_EQ(doc.Paragraphs()[2].Start, 10);
    EXPECT_EQ(doc.ParagraphIndexAt(11), 3u);
    EXPECT_EQ(Utf8(doc.TextRange({3, 5})), "cd");
    // Max -1 means to the end of the text, so positions 9 through 11 give two paragraph ends and
    // 'g'.
    EXPECT_EQ(Utf8(doc.TextRange({9, -1})), "\r\rg");
    EXPECT_EQ(Utf8(doc.TextRange({5, 2})), "");   // Max below Min: empty
    EXPECT_EQ(Utf8(doc.TextRange({-4, 1})), "a"); // clamped
    EXPECT_EQ(Utf8(doc.TextRange({11, 99})), "g");
    // Characters outside the basic plane count two positions, as UTF-16 does.
    EXPECT_EQ(Load(R"({\rtf1 \u-10179?\u-8704?x})").TextLength(), 3);
}

TEST(RtfReader, TextRangeAsAnsiBytes)
{
    TRichDocument doc = Load(R"({\rtf1\ansi\ansicpg950 A\'a4\'a4\par \u233?})");
    // In code page 950, 'A' is one byte, 中 is A4 A4 and the paragraph end is '\r'. Position 3 is
    // é, which has no Big5 code and becomes '?'; in code page 1252 the same é is byte E9.
    EXPECT_EQ(doc.TextRangeAnsi({0, -1}, 950), "A\xA4\xA4\r?"); // é has no Big5 code
    EXPECT_EQ(doc.TextRangeAnsi({3, -1}, 1252), "\xE9");
}

TEST(RtfReader, DefaultFormatAppliesWhereTheTextSetsNothing)
{
    TRichDocument doc = Load(
        R"({\rtf1{\fonttbl{\f0 Courier New;}}{\colortbl;\red1\green2\blue3;}a\f0\fs40 b\cf1 c})");
    // The default fills only what the text leaves unset. 'a' comes before \f0 and \fs40, so it
    // takes face and size from the default. 'c' keeps Courier New, size 40 and \cf1. Bold comes
    // from the default everywhere because no \b appears.
    TCharFormat def;
    def.FaceName = "Times New Roman";
    def.Size = 30;
    def.Bold = true;
    doc.SetDefaultCharFormat(def);
    TCharFormat a = doc.EffectiveCharFormatAt(0);
    EXPECT_EQ(a.FaceName, "Times New Roman");
    EXPECT_EQ(a.Size, 30);
    EXPECT_TRUE(a.Bold);
    TCharFormat c = doc.EffectiveCharFormatAt(2);
    EXPECT_EQ(c.FaceName, "Courier New");
    EXPECT_EQ(c.Size, 40);
    EXPECT_TRUE(c.Bold);
    EXPECT_EQ(c.Color, RGB(1, 2, 3));
}

TEST(RtfReader, DeepNestingAndLongInputStayBounded)
{
    // This builds 100000 nested bold groups around 'x'. The document closes all of them before
    // 'y', so 'y' must not be bold, which shows that group state is restored even at this depth.
    std::string deep = "{\\rtf1 ";
    for (int i = 0; i < 100000; ++i)
        deep += "{\\b ";
    deep += "x";
    for (int i = 0; i < 100000; ++i)
        deep += "}";
    deep += "y}";
    TRichDocument doc = Load(deep);
    EXPECT_EQ(Shown(doc), "xy");
    EXPECT_TRUE(doc.EffectiveCharFormatAt(0).Bold);
    EXPECT_FALSE(doc.EffectiveCharFormatAt(1).Bold);
}

TEST(RtfReader, PlainTextAndDetection)
{
    // Leading whitespace before "{\rtf" is accepted, while a truncated "{\rt" and text without a
    // brace are rejected.
    EXPECT_TRUE(LooksLikeRtf(" \r\n{\\rtf1 x}"));
    EXPECT_FALSE(LooksLikeRtf("{\\rt"));
    EXPECT_FALSE(LooksLikeRtf("plain"));
    TRichDocument doc;
    // CRLF, a lone LF and a lone CR each end a paragraph, giving four paragraphs. The bytes A4 A4
    // are decoded with code page 950 as 中, and the tab is kept as text.
    LoadPlainText(doc, "a\r\nb\nc\rd\xa4\xa4\t", 950);
    EXPECT_EQ(Shown(doc), "a|b|c|d中\t");
    EXPECT_EQ(doc.Paragraphs().size(), 4u);
    // Loading again into the same document replaces its earlier text. Unlike RTF, the final line
    // end is kept as a paragraph mark.
    LoadPlainText(doc, "x\r\n", 950);
    EXPECT_EQ(Shown(doc), "x|"); // plain text keeps its last line end
}

TEST(RtfReader, WordProcessorDocuments)
{
    // Files are read from the corpus directory under QEL_SOURCE_DIR. The string_view points into
    // the stream's memory, which lives until Load has copied the text out.
    auto loadFile = [](const char *name) {
        TMemoryStream s;
        s.LoadFromFile(std::string(QEL_SOURCE_DIR) + "/platform/text/tests/corpus/rtf/" + name);
        return Load(std::string_view(reinterpret_cast<const char *>(s.Memory()),
                                     static_cast<size_t>(s.Size())));
    };
    // A word processor's document: style sheet, info, revision tables, associated fonts,
    // Big5 text in a font whose own charset is Western, \uc2 fallbacks, a hyperlink field.
    TRichDocument word = loadFile("word.rtf");
    // Positions: 'H' is 0, 中 is 6, the quotes hold indexes 8 to 15, the paragraph end is 16 and
    // "link" starts at 17.
    EXPECT_EQ(Shown(word), "Hello 中文“quoted”|link");
    EXPECT_EQ(word.EffectiveCharFormatAt(0).FaceName, "Times New Roman");
    EXPECT_EQ(word.EffectiveCharFormatAt(0).Size, 24);
    EXPECT_EQ(word.EffectiveCharFormatAt(6).Color, RGB(255, 0, 0));
    EXPECT_TRUE(word.EffectiveCharFormatAt(17).Underline);
    EXPECT_EQ(word.EffectiveCharFormatAt(17).Color, RGB(0, 0, 255));
    EXPECT_EQ(word.Paragraphs()[0].Format.Alignment, paJustify);
    // The default tab width of 480 twips is read from the file.
    EXPECT_EQ(word.DefaultTabTwips(), 480);

    // A rich edit control's document.
    TRichDocument pad = loadFile("wordpad.rtf");
    // Index 6 is 'w' of "world" and index 12 is 中, just after the paragraph end at 11.
    EXPECT_EQ(Shown(pad), "Hello world|中文");
    EXPECT_TRUE(pad.EffectiveCharFormatAt(6).Bold);
    EXPECT_EQ(pad.EffectiveCharFormatAt(12).FaceName, "PMingLiU");
    EXPECT_EQ(pad.Paragraphs()[0].Format.SpaceAfter, 200);
    // The space after and the multiple line spacing come from the first paragraph's \pard settings
    // in the file.
    EXPECT_TRUE(pad.Paragraphs()[0].Format.LineSpacingMultiple);
}
