/*
 * Tests how TRichEdit::FormatRange lays out and draws rich text into a rectangle given in twips.
 * The helpers parse the ExtTextOut and SelectFont lines that a recording device context logs into
 * text, positions, clips, spacing arrays and font fields. Range builds a TFormatRange whose layout
 * rectangle and page are the same twips and whose target device is the one drawn on. The cases
 * cover paging by the returned position, scaling to the device's resolution, a zoomed mapping,
 * alignment, tabs, colours, hidden text, pictures, character sets, default attributes, device
 * state and streaming out a selection.
 */
#include "platform/text/RichEdit.h"

#include "platform/gdi/RasterDC.h"
#include "platform/gdi/RecordingDC.h"
#include "platform/rtl/CodePage.h"
#include "platform/text/RtfWriter.h"
#include "platform/text/TextFonts.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>

using namespace qel;

namespace
{

// One ExtTextOut line of a recording log.
struct TTextCall {
    int X = 0, Y = 0;
    std::string Clip; // "l,t,r,b" or "null"
    std::string Text; // bytes
    std::string Dx;   // "[..]" or "null"
};

// Undoes the log's text escapes (\" \\ \xHH).
std::string Unescape(const std::string &s)
{
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        // An \xHH escape needs the backslash, the x and two hex digits; those two digits become
        // one byte, and i moves to the last digit so the loop's ++i passes it.
        if (s[i] == '\\' && i + 1 < s.size() && s[i + 1] == 'x' && i + 3 < s.size()) {
            out += static_cast<char>(std::stoi(s.substr(i + 2, 2), nullptr, 16));
            i += 3;
        } else if (s[i] == '\\' && i + 1 < s.size()) {
            // Any other escaped character is kept without its backslash; a backslash as the last
            // character falls through to the plain branch and stays.
            out += s[++i];
        } else {
            out += s[i];
        }
    }
    return out;
}

std::vector<TTextCall> TextCalls(const TRecordingDeviceContext &dc)
{
    std::vector<TTextCall> calls;
    for (const std::string &line : dc.Log()) {
        // rfind from position 0 can only match at the start, so this is a prefix test.
        if (line.rfind("ExtTextOut(", 0) != 0)
            continue;
        size_t q1 = line.find('"');
        size_t q2 = line.rfind('"');
        // 11 is the length of "ExtTextOut(", so head holds the comma-separated fields before the
        // quoted text.
        std::string head = line.substr(11, q1 - 11); // x,y,options,clip...,
        TTextCall c;
        std::vector<std::string> f;
        std::stringstream ss(head);
        for (std::string item; std::getline(ss, item, ',');)
            f.push_back(item);
        c.X = std::stoi(f[0]);
        c.Y = std::stoi(f[1]);
        // A clip rectangle fills four fields after x, y and the options, giving seven or more
        // fields; a null clip fills one.
        c.Clip = f.size() >= 7 ? f[3] + "," + f[4] + "," + f[5] + "," + f[6] : f[3];
        c.Text = Unescape(line.substr(q1 + 1, q2 - q1 - 1));
        // The spacing field starts two characters after the closing quote, past its comma, and
        // stops before the closing parenthesis.
        c.Dx = line.substr(q2 + 2, line.size() - q2 - 3);
        calls.push_back(c);
    }
    return calls;
}

// The fields of the last SelectFont(Font(...)) before the n-th ExtTextOut.
std::vector<std::string> FontBeforeText(const TRecordingDeviceContext &dc, size_t n)
{
    std::string font;
    size_t seen = 0;
    for (const std::string &line : dc.Log()) {
        if (line.rfind("SelectFont(Font(", 0) == 0)
            font = line.substr(16, line.size() - 18);
        // The post-increment counts each text call once, so the loop stops at the n-th call (from
        // 0) with font holding the last selection logged before it.
        if (line.rfind("ExtTextOut(", 0) == 0 && seen++ == n)
            break;
    }
    std::vector<std::string> f;
    std::stringstream ss(font);
    for (std::string item; std::getline(ss, item, ',');)
        f.push_back(item);
    return f;
}

// DC also serves as TargetDC, so layout measures with the device it draws on; the default range
// {0, -1} takes all the text.
TFormatRange Range(TDeviceContext &dc, TRect twips, TCharRange chars = {0, -1})
{
    TFormatRange fr;
    fr.DC = &dc;
    fr.TargetDC = &dc;
    fr.Rc = twips;
    fr.RcPage = twips;
    fr.Chrg = chars;
    return fr;
}

// The fake font at 10 points and 96 pixels per inch is 13 units high: ascent 10, descent 3,
// 6 units a single-byte character.
const char *kTwoParagraphs = R"({\rtf1 Hello world\par Second line})";

} // namespace

TEST(RichEditDraw, DrawsTheRangeLineByLine)
{
    TRichEdit edit;
    edit.LoadFromBytes(kTwoParagraphs);
    // Each paragraph has 11 characters and the paragraph mark between them counts as one: 11 + 1 +
    // 11 = 23.
    ASSERT_EQ(edit.TextLength(), 23);
    TRecordingDeviceContext dc;
    TFormatRange fr = Range(dc, {0, 0, 1440, 1440});
    // FormatRange answers the position after the last character laid out, here the end of the
    // text.
    EXPECT_EQ(edit.FormatRange(&fr, true), 23);
    std::vector<TTextCall> calls = TextCalls(dc);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].Text, "Hello world");
    EXPECT_EQ(calls[0].X, 0);
    EXPECT_EQ(calls[0].Y, 10); // baseline
    // 1440 twips at 96 units per inch is 96 units, so the clip is the rectangle in device units.
    EXPECT_EQ(calls[0].Clip, "0,0,96,96");
    EXPECT_EQ(calls[0].Dx, "null");
    EXPECT_EQ(calls[1].Text, "Second line");
    // One line of 13 units below the first baseline: 13 + 10 = 23.
    EXPECT_EQ(calls[1].Y, 23);
    std::vector<std::string> font = FontBeforeText(dc, 0);
    ASSERT_GE(font.size(), 14u);
    // A negative height asks for a character height; 10 points is 10 × 96 / 72 = 13.3 units, so
    // 13.
    EXPECT_EQ(font[0], "-13");
    EXPECT_EQ(font[13], "\"Arial\"");
}

// A layout box spanning the whole coordinate range (a corrupt or unbounded rectangle) lays the
// text out as an unbounded box does.
TEST(RichEditDraw, ABoxAcrossTheWholeRangeTakesAllTheText)
{
    TRichEdit edit;
    edit.LoadFromBytes(kTwoParagraphs);
    TRecordingDeviceContext dc;
    // Even a box whose width and height overflow int as differences takes all 23 characters.
    TFormatRange fr = Range(dc, {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX});
    EXPECT_EQ(edit.FormatRange(&fr, false), 23);
}

TEST(RichEditDraw, OnlyTheRangesCharactersAreDrawn)
{
    TRichEdit edit;
    edit.LoadFromBytes(kTwoParagraphs);
    TRecordingDeviceContext dc;
    // Characters 6 to 18 (end excluded): "world", the paragraph mark at 11 and "Second" at 12 to
    // 17.
    TFormatRange fr = Range(dc, {0, 0, 1440, 1440}, {6, 18});
    EXPECT_EQ(edit.FormatRange(&fr, true), 18);
    std::vector<TTextCall> calls = TextCalls(dc);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].Text, "world"); // starts a line at the top of the rectangle
    EXPECT_EQ(calls[0].X, 0);
    EXPECT_EQ(calls[0].Y, 10);
    // The range ends inside the second paragraph, so only its first word is drawn.
    EXPECT_EQ(calls[1].Text, "Second");
}

TEST(RichEditDraw, StopsWhereTheRectangleIsFull)
{
    TRichEdit edit;
    edit.LoadFromBytes(kTwoParagraphs);
    TRecordingDeviceContext dc;
    // 20 units high: the first line (13) fits, the second would end at 26.
    TFormatRange fr = Range(dc, {0, 0, 1440, 300});
    // 12 is just past the first paragraph's mark, where the next page begins.
    EXPECT_EQ(edit.FormatRange(&fr, true), 12);
    ASSERT_EQ(TextCalls(dc).size(), 1u);
    // The next call goes on where the last one stopped.
    dc.ClearLog();
    fr.Chrg = {12, -1};
    EXPECT_EQ(edit.FormatRange(&fr, true), 23);
    ASSERT_EQ(TextCalls(dc).size(), 1u);
    EXPECT_EQ(TextCalls(dc)[0].Text, "Second line");
    // The new page starts at the top of the rectangle, so its baseline is again the ascent, 10.
    EXPECT_EQ(TextCalls(dc)[0].Y, 10);
    // Too small for any line: nothing drawn, the start comes back.
    dc.ClearLog();
    // 150 twips is 10 units, less than one 13-unit line.
    fr.Rc = fr.RcPage = {0, 0, 1440, 150};
    fr.Chrg = {0, -1};
    EXPECT_EQ(edit.FormatRange(&fr, true), 0);
    EXPECT_TRUE(TextCalls(dc).empty());
    // Measuring only draws nothing and answers the same.
    dc.ClearLog();
    // Only Rc goes back to 300 twips (RcPage stays at 150), and the answer matches the 300-twip
    // result.
    fr.Rc = {0, 0, 1440, 300};
    EXPECT_EQ(edit.FormatRange(&fr, false), 12);
    EXPECT_TRUE(TextCalls(dc).empty());
}

TEST(RichEditDraw, WrapsInANarrowRectangle)
{
    TRichEdit edit;
    edit.LoadFromBytes(kTwoParagraphs);
    TRecordingDeviceContext dc;
    // "Hello world" is 11 × 6 = 66 units, too wide, so each word gets a line.
    TFormatRange fr = Range(dc, {0, 0, 720, 1440}); // 48 units wide
    EXPECT_EQ(edit.FormatRange(&fr, true), 23);
    std::vector<TTextCall> calls = TextCalls(dc);
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0].Text, "Hello"); // the hanging blank is not drawn
    EXPECT_EQ(calls[1].Text, "world");
    EXPECT_EQ(calls[1].Y, 23);
    EXPECT_EQ(calls[3].Text, "line");
    // The fourth line's baseline is 10 + 3 × 13 = 49.
    EXPECT_EQ(calls[3].Y, 49);
    // Lines keeps the trailing blanks that drawing leaves out: "Hello " is 36 units, "Second " 42,
    // both within 48.
    EXPECT_EQ(edit.Lines(dc, 48), (std::vector<AnsiString>{"Hello ", "world", "Second ", "line"}));
}

TEST(RichEditDraw, TwipsBecomeUnitsOfTheDevice)
{
    TRichEdit edit;
    edit.LoadFromBytes(kTwoParagraphs);
    const TRect twips{1440, 720, 1440 + 2880, 720 + 1440};
    {
        TRecordingDeviceContext screen;
        TFormatRange fr = Range(screen, twips);
        edit.FormatRange(&fr, true);
        std::vector<TTextCall> calls = TextCalls(screen);
        ASSERT_FALSE(calls.empty());
        // At 96 per inch, 1440 twips is 96 units and 720 is 48.
        EXPECT_EQ(calls[0].X, 96);
        EXPECT_EQ(calls[0].Y, 48 + 10);
        EXPECT_EQ(calls[0].Clip, "96,48,288,144");
    }
    {
        TDeviceCaps caps;
        caps.Technology = DT_RASPRINTER;
        // At 600 per inch, 1440 twips is 600 units and a 10-point font is 10 × 600 / 72 = 83.3
        // units, so 83.
        caps.LogPixelsX = caps.LogPixelsY = 600;
        caps.HorzRes = 5100;
        caps.VertRes = 6600;
        TRecordingDeviceContext printer(caps);
        TFormatRange fr = Range(printer, twips);
        edit.FormatRange(&fr, true);
        std::vector<TTextCall> calls = TextCalls(printer);
        ASSERT_FALSE(calls.empty());
        EXPECT_EQ(calls[0].X, 600);
        EXPECT_EQ(calls[0].Y, 300 + 66); // a 83-unit font has an ascent of 66
        EXPECT_EQ(calls[0].Clip, "600,300,1800,900");
        EXPECT_EQ(FontBeforeText(printer, 0)[0], "-83");
    }
}

TEST(RichEditDraw, DeviceWithoutResolutionCountsAs96)
{
    TRichEdit edit;
    edit.LoadFromBytes(kTwoParagraphs);
    TDeviceCaps caps;
    // A resolution of 0 counts as 96, so the left edge of 1440 twips still lands at 96.
    caps.LogPixelsX = caps.LogPixelsY = 0;
    TRecordingDeviceContext dc(caps);
    TFormatRange fr = Range(dc, {1440, 0, 2880, 1440});
    EXPECT_EQ(edit.FormatRange(&fr, true), 23);
    ASSERT_FALSE(TextCalls(dc).empty());
    EXPECT_EQ(TextCalls(dc)[0].X, 96);
}

TEST(RichEditDraw, ZoomedDisplayScalesGlyphsInsideTheSameRectangle)
{
    // Ink of "H" drawn at the page's own scale and through a 200 % mapping, as page playback
    // sets it up for a zoomed preview.
    auto inkBox = [](bool zoomed) {
        TRasterDeviceContext dc(400, 200);
        dc.SetFakeFonts(true);
        if (zoomed) {
            dc.SetMapMode(MM_ANISOTROPIC);
            dc.SetWindowExtEx(dc.GetDeviceCaps(HORZRES), dc.GetDeviceCaps(VERTRES));
            // The viewport is twice the window extent, so each logical unit covers two pixels in
            // each direction.
            dc.SetViewportExtEx(2 * dc.GetDeviceCaps(HORZRES), 2 * dc.GetDeviceCaps(VERTRES));
        }
        TRichEdit edit;
        edit.LoadFromBytes(R"({\rtf1 H})");
        // A rectangle of 96 x 48 device pixels at the zoomed scale is 720 x 360 twips there.
        TRect twips = zoomed ? TRect{0, 0, 720, 360} : TRect{0, 0, 1440, 720};
        TFormatRange fr = Range(dc, twips);
        EXPECT_EQ(edit.FormatRange(&fr, true), 1);
        // The box starts inverted so the first inked pixel sets every side; a blank page leaves a
        // negative height.
        TRect box{1000, 1000, -1, -1};
        for (int y = 0; y < dc.Height(); ++y)
            for (int x = 0; x < dc.Width(); ++x)
                if (dc.GetPixel(x, y) != RGB(255, 255, 255)) {
                    box.Left = std::min(box.Left, x);
                    box.Top = std::min(box.Top, y);
                    box.Right = std::max(box.Right, x + 1);
                    box.Bottom = std::max(box.Bottom, y + 1);
                }
        return box;
    };
    TRect plain = inkBox(false);
    TRect zoomed = inkBox(true);
    ASSERT_GT(plain.Height(), 0);
    EXPECT_EQ(plain.Left, 0);
    EXPECT_EQ(zoomed.Left, 0);
    // The glyph doubles although its rectangle is half the twips; two pixels of slack absorb
    // rounding.
    EXPECT_NEAR(zoomed.Height(), 2 * plain.Height(), 2);
    EXPECT_NEAR(zoomed.Width(), 2 * plain.Width(), 2);
}

TEST(RichEditDraw, AlignmentIndentsAndTabs)
{
    // At 96 units and 6 a character, "ab" (12 units) centres at (96 − 12) / 2 = 42 and
    // right-aligns at 84, or at 36 with a 48-unit right indent; the hanging case fits 14
    // characters (84 units) at 0, then 8 characters in the 48 units left of the indent; a \tx300
    // stop is 20 units and later tabs fall on the 48-unit default; justified, "aa bb cc" is 48 of
    // 60 units, so the 12 spare units add 6 to each of its two blanks.
    struct TCase {
        const char *Rtf;
        std::vector<std::pair<std::string, int>> Runs; // text and x of each ExtTextOut
        // The spacing array each call logs, or "null" where text goes without one.
        std::vector<std::string> Dx;
    } cases[] = {
        {R"({\rtf1\qc ab})", {{"ab", 42}}, {"null"}},
        {R"({\rtf1\qr ab})", {{"ab", 84}}, {"null"}},
        {R"({\rtf1\li720 ab})", {{"ab", 48}}, {"null"}},
        {R"({\rtf1\li720\fi-720 ab ab ab ab ab ab ab ab})",
         {{"ab ab ab ab ab", 0}, {"ab ab ab", 48}},
         {"null", "null"}},
        {R"({\rtf1\qr\ri720 ab})", {{"ab", 36}}, {"null"}},
        {R"({\rtf1\tx1080 a\tab b})", {{"a", 0}, {"b", 72}}, {"null", "null"}},
        {R"({\rtf1\tx1440 a\tab b})",
         {{"a", 0}, {"b", 0}},
         {"null", "null"}}, // b would pass the edge
        {R"({\rtf1\tx300 a\tab b\tab c})",
         {{"a", 0}, {"b", 20}, {"c", 48}},
         {"null", "null", "null"}},
        {R"({\rtf1 a\tab b})", {{"a", 0}, {"b", 48}}, {"null", "null"}},
        // Justified: the room of every line but the last spreads over the blanks.
        {R"({\rtf1\qj aa bb cc dd})",
         {{"aa bb cc", 0}, {"dd", 0}},
         {"[6,6,12,6,6,12,6,6]", "null"}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Rtf);
        TRichEdit edit;
        edit.LoadFromBytes(c.Rtf);
        TRecordingDeviceContext dc;
        // 96 units wide (60 for the justified case)
        bool justified = std::string(c.Rtf).find("\\qj") != std::string::npos;
        TFormatRange fr = Range(dc, {0, 0, justified ? 900 : 1440, 2880});
        edit.FormatRange(&fr, true);
        std::vector<TTextCall> calls = TextCalls(dc);
        ASSERT_EQ(calls.size(), c.Runs.size());
        for (size_t i = 0; i < calls.size(); ++i) {
            EXPECT_EQ(calls[i].Text, c.Runs[i].first);
            EXPECT_EQ(calls[i].X, c.Runs[i].second);
            EXPECT_EQ(calls[i].Dx, c.Dx[i]);
        }
    }
}

TEST(RichEditDraw, FormatsColoursAndHiddenText)
{
    TRichEdit edit;
    edit.LoadFromBytes(
        R"({\rtf1{\colortbl;\red255\green0\blue0;\red0\green255\blue0;}a{\v hidden}{\cf1\b\ul r}{\highlight2 h}})");
    TRecordingDeviceContext dc;
    TFormatRange fr = Range(dc, {0, 0, 1440, 1440});
    edit.FormatRange(&fr, true);
    std::vector<TTextCall> calls = TextCalls(dc);
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].Text, "a");
    EXPECT_EQ(calls[1].Text, "r");
    // "r" follows "a" directly, at 6.
    EXPECT_EQ(calls[1].X, 6); // hidden text takes no room
    EXPECT_EQ(calls[2].Text, "h");
    std::vector<std::string> bold = FontBeforeText(dc, 1);
    // Field 4 is the weight, 700 for bold; field 6 is the underline flag.
    EXPECT_EQ(bold[4], "700");
    EXPECT_EQ(bold[6], "1"); // underline
    std::string log = dc.LogText();
    // A COLORREF keeps red in its low byte, so red from the colour table logs as 0x0000FF.
    EXPECT_NE(log.find("SetTextColor(0x0000FF)"), std::string::npos);
    // The highlight fills the cell of "h": x 12 after "a" and "r", 6 units wide and the full
    // 13-unit line high.
    EXPECT_NE(log.find("FillRect(12,0,18,13,Brush(0,0x00FF00,0))"), std::string::npos);
    // The hidden run's text never reaches the log at all.
    EXPECT_EQ(log.find("hidden"), std::string::npos);
}

TEST(RichEditDraw, ObjectsKeepTheirBox)
{
    TRichEdit edit;
    edit.LoadFromBytes(R"({\rtf1 a{\pict\wmetafile8\picwgoal1440\pichgoal720 00}b})");
    TRecordingDeviceContext dc;
    TFormatRange fr = Range(dc, {0, 0, 2880, 1440});
    // Three characters: "a", the picture counted as one, and "b".
    EXPECT_EQ(edit.FormatRange(&fr, true), 3);
    std::vector<TTextCall> calls = TextCalls(dc);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].Text, "b");
    // A picture width of 1440 twips is 96 units, after the 6 of "a".
    EXPECT_EQ(calls[1].X, 6 + 96);
    EXPECT_EQ(calls[1].Y, 48); // the picture's height sets the baseline
}

TEST(RichEditDraw, UnicodeTextGoesAsBytesOfAFittingCharacterSet)
{
    TRichEdit edit;
    edit.LoadFromBytes(
        R"({\rtf1\ansi\ansicpg950{\fonttbl{\f0\fnil\fcharset136 PMingLiU;}}\f0 \'a4\'a4 \u233?})");
    TRecordingDeviceContext dc;
    TFormatRange fr = Range(dc, {0, 0, 2880, 1440});
    edit.FormatRange(&fr, true);
    std::vector<TTextCall> calls = TextCalls(dc);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].Text, "\xa4\xa4 ");
    // Field 8 is the character set; the first run keeps the 136 of its font table entry.
    EXPECT_EQ(FontBeforeText(dc, 0)[8], "136");
    // é has no Big5 code: it is drawn in another character set that has it.
    int charset = std::stoi(FontBeforeText(dc, 1)[8]);
    EXPECT_NE(charset, 136);
    // The chosen set's code page must turn the logged bytes back into é.
    EXPECT_EQ(AnsiToUtf8(calls[1].Text, CharsetToCodePage(static_cast<uint8_t>(charset))),
              "\xC3\xA9");
    // In the fake font a double-byte character is 13 units wide and the blank 6.
    EXPECT_EQ(calls[1].X, 13 + 6); // after a double-byte character and a blank
}

TEST(RichEditDraw, DefaultAttributesApplyToTextWithoutItsOwn)
{
    TRichEdit edit;
    edit.LoadFromBytes("plain text");
    TCharFormat f;
    f.FaceName = "Times New Roman";
    // 24 half-points is 12 points, and 12 × 96 / 72 = 16 units, hence the -16 below.
    f.Size = 24;
    f.Bold = true;
    f.AutoColor = false;
    f.Color = RGB(0, 0, 255);
    // The loaded text sets none of these members itself, so the font and colour drawn come from
    // these defaults.
    edit.SetDefAttributes(f);
    TRecordingDeviceContext dc;
    TFormatRange fr = Range(dc, {0, 0, 2880, 1440});
    edit.FormatRange(&fr, true);
    std::vector<std::string> font = FontBeforeText(dc, 0);
    EXPECT_EQ(font[0], "-16");
    EXPECT_EQ(font[4], "700");
    EXPECT_EQ(font[13], "\"Times New Roman\"");
    // Blue sits in the high byte of a COLORREF, so it logs as 0xFF0000.
    EXPECT_NE(dc.LogText().find("SetTextColor(0xFF0000)"), std::string::npos);

    TFont vcl;
    vcl.SetName("Courier New");
    vcl.SetSize(12);
    vcl.SetStyle({fsItalic});
    // The size comes out in half-points: 12 points becomes 24.
    TCharFormat fromFont = CharFormatFromFont(vcl);
    EXPECT_EQ(fromFont.FaceName, "Courier New");
    EXPECT_EQ(fromFont.Size, 24);
    EXPECT_TRUE(fromFont.Italic);
    EXPECT_FALSE(fromFont.Bold);
}

TEST(RichEditDraw, LeavesTheDeviceAsItWas)
{
    TRichEdit edit;
    edit.LoadFromBytes(kTwoParagraphs);
    TRecordingDeviceContext dc;
    HFONT before = dc.GetCurrentFont();
    dc.SetTextAlign(TA_RIGHT);
    dc.SetTextColor(RGB(1, 2, 3));
    TFormatRange fr = Range(dc, {0, 0, 1440, 1440});
    edit.FormatRange(&fr, true);
    // Font, alignment and colour set before the call are all back afterwards.
    EXPECT_EQ(dc.GetCurrentFont(), before);
    EXPECT_EQ(dc.GetTextAlign(), TA_RIGHT);
    EXPECT_EQ(dc.GetTextColor(), RGB(1, 2, 3));
    // Nothing to draw: no device, an empty text, an empty range.
    EXPECT_EQ(edit.FormatRange(nullptr, true), 0);
    TFormatRange none = fr;
    none.DC = none.TargetDC = nullptr;
    EXPECT_EQ(edit.FormatRange(&none, true), 0);
    fr.Chrg = {5, 5};
    // An empty range answers its own start, 5.
    EXPECT_EQ(edit.FormatRange(&fr, true), 5);
    TRichEdit empty;
    fr.Chrg = {0, -1};
    EXPECT_EQ(empty.FormatRange(&fr, true), 0);
}

TEST(RichEditDraw, SelectionStreamsOut)
{
    TRichEdit edit;
    edit.LoadFromBytes(kTwoParagraphs);
    edit.SetSelection({6, 18});
    TMemoryStream out;
    edit.StreamOut(out, true);
    TRichEdit again;
    again.LoadFromStream(out);
    // The paragraph mark inside the selection reads back as a lone CR.
    EXPECT_EQ(again.GetTextRangeAnsi({0, -1}), "world\rSecond");
    // With false, the member streams out the same RTF as the whole document gives.
    EXPECT_EQ(edit.StreamOutRtf(false), StreamOutRtf(edit.Document()));
}
