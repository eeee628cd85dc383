// Memo text layout with the fake font (12 points at 96 pixels per inch: a 16-pixel cell and
// 8 pixels a character): wrapped lines, paragraph ends, blank-line removal, tab pieces, the
// records a drawn memo leaves, and degenerate widths and resolutions.
#include "report/format/QelMemo.h"
#include "report/format/QelOutput.h"
#include "report/format/tests/OutputRecords.h"

#include "platform/gdi/FontEngine.h"

#include <gtest/gtest.h>

using namespace qel;
using namespace qel::test;

namespace
{

// The fake font gives a 16-pixel cell and 8 pixels per character at 12 points and 96 pixels per
// inch, so every width below is a count of characters times 8.
class MemoLayoutTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetFakeFontsDefault(true);
        TFont font;
        font.SetName(kFakeFontFace);
        font.SetSize(12);
        Memo.PixelsPerInch = 96;
        Memo.SetFont(font);
        Memo.Width = 80; // ten characters
    }
    void Load(const std::string &text)
    {
        TMemoryStream s;
        s.WriteBuffer(text.data(), static_cast<int64_t>(text.size()));
        Memo.LoadFromStream(s);
    }
    std::vector<AnsiString> Drawn() const
    {
        // Lines() can hold more entries than are laid out, so only the first LineCount() are
        // taken.
        return {Memo.Lines().begin(), Memo.Lines().begin() + Memo.LineCount()};
    }
    // Draws the memo into a recording document and returns its drawing records.
    std::vector<std::string> DrawRecords(int x, int y)
    {
        TQelOutput out;
        out.SetOutputMode(omDocument);
        out.BeginDoc();
        Memo.Draw(out.Canvas(), x, y);
        out.EndDoc();
        std::vector<std::string> lines;
        // Only the text-drawing records are kept; alignment and font records are dropped so the
        // expectations list just the lines.
        for (const std::string &line : RecordLines(*out.Document()))
            if (line.rfind("Justified", 0) == 0 || line.rfind("TextOut", 0) == 0)
                lines.push_back(line);
        return lines;
    }

    TQelMemo Memo;
};

TEST_F(MemoLayoutTest, WrapsParagraphsIntoLines)
{
    struct Case {
        const char *text;
        bool wrapText, blank, white;
        std::vector<AnsiString> lines;
    };
    // With ten characters a line, "one two " (8) fits but adding "three" would make 13, and the
    // trailing blank stays on the first line. A word of 14 with no blank is split at 10.
    // SuppressWhiteSpace drops only leading and trailing empty lines, SuppressBlankLines drops
    // every empty line, and with neither all six lines are kept.
    const Case cases[] = {
        {"", true, false, false, {}},
        {"one two three", true, false, false, {"one two ", "three"}},
        {"one\r\ntwo\r\n", true, false, false, {"one", "two"}}, // no extra empty last line
        {"one\ntwo", true, false, false, {"one", "two"}},
        {"ab\rcd", true, false, false, {"ab\rcd"}}, // a lone CR is no paragraph end
        {"abcdefghijklmn", true, false, false, {"abcdefghij", "klmn"}}, // a word split
        {"one two three four", false, false, false, {"one two "}},      // only the first line
        {"\r\n\r\na\r\n\r\nb\r\n\r\n", true, false, true, {"a", "", "b"}},
        {"\r\n\r\na\r\n\r\nb\r\n\r\n", true, true, false, {"a", "b"}},
        {"\r\n\r\na\r\n\r\nb\r\n\r\n", true, false, false, {"", "", "a", "", "b", ""}},
        {"\r\n\r\n", true, false, true, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        Memo.WrapText = c.wrapText;
        Memo.SuppressBlankLines = c.blank;
        Memo.SuppressWhiteSpace = c.white;
        Load(c.text);
        Memo.WrapLines();
        EXPECT_EQ(Drawn(), c.lines);
        // Line height does not depend on the text or the flags.
        EXPECT_EQ(Memo.LineHeight(), 16);
    }
}

TEST_F(MemoLayoutTest, ParagraphEndsFollowRemovedLines)
{
    struct Case {
        const char *text;
        bool blank, white;
        std::vector<int32_t> ends;
    };
    // Entries are indices of lines that end a paragraph. The third text lays out as "", "one two
    // ", "three", "", "four", so the ends are 0, 2, 3, 4; removing the leading empty line shifts
    // them to 1, 2, 3.
    const Case cases[] = {
        {"one two three\r\nfour", false, false, {1, 2}},
        {"one two three\r\nfour\r\n", false, false, {1, 2}},
        {"\r\none two three\r\n\r\nfour\r\n", false, false, {0, 2, 3, 4}},
        {"\r\none two three\r\n\r\nfour\r\n", false, true, {1, 2, 3}},
        {"\r\none two three\r\n\r\nfour\r\n", true, false, {1, 2}},
    };
    Memo.Alignment = maJustify;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        Memo.SuppressBlankLines = c.blank;
        Memo.SuppressWhiteSpace = c.white;
        Load(c.text);
        Memo.WrapLines();
        EXPECT_EQ(Memo.ParagraphEnds(), c.ends);
    }
    // With any alignment but justify, WrapLines leaves the list empty.
    Memo.Alignment = maLeft; // only kept for justification
    Memo.WrapLines();
    EXPECT_TRUE(Memo.ParagraphEnds().empty());
}

TEST_F(MemoLayoutTest, JustifiesAllButTheLastLineOfEveryParagraph)
{
    Memo.Alignment = maJustify;
    Load("aa bb cc dd\r\nee ff gg hh");
    // Lines: "aa bb cc " "dd" | "ee ff gg " "hh"
    const auto records = DrawRecords(10, 100);
    // Each record holds the box, the reference point, the text, a flag and the clip rectangle.
    // Justified lines use flag 0 and fill the full 80-pixel width (10 to 90), while a paragraph's
    // last line uses flag 1 and ends at its text: "dd" is 16 wide, so its right edge is 26.
    const std::vector<std::string> expected = {
        "Justified(10,100,90,116,10,100,\"aa bb cc \",0,10,100,90,116)",
        "Justified(10,116,26,132,10,116,\"dd\",1,10,116,90,132)",
        "Justified(10,132,90,148,10,132,\"ee ff gg \",0,10,132,90,148)",
        "Justified(10,148,26,164,10,148,\"hh\",1,10,148,90,164)",
    };
    EXPECT_EQ(records, expected);

    // Only "hh", the memo's final line, is stretched; "dd" still ends a paragraph and stays
    // unjustified.
    Memo.JustifyLastLine = true; // the text's last line only
    const auto last = DrawRecords(10, 100);
    ASSERT_EQ(last.size(), 4u);
    EXPECT_EQ(last[1], expected[1]);
    EXPECT_EQ(last[3], "Justified(10,148,90,164,10,148,\"hh\",0,10,148,90,164)");
}

TEST_F(MemoLayoutTest, AlignsPiecesAndSelectsTheTextAlignment)
{
    struct Case {
        uint8_t alignment;
        const char *align;
        const char *record;
    };
    // "abc" is 24 wide in an 80-pixel line: 56 pixels of room.
    const Case cases[] = {
        {maLeft, "TextAlign(0)", "Justified(0,0,24,16,0,0,\"abc\",1,0,0,80,16)"},
        {maCenter, "TextAlign(6)", "Justified(0,0,52,16,40,0,\"abc\",1,0,0,80,16)"},
        {maRight, "TextAlign(2)", "Justified(0,0,80,16,80,0,\"abc\",1,0,0,80,16)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.align);
        Memo.Alignment = c.alignment;
        Load("abc");
        TQelOutput out;
        out.SetOutputMode(omDocument);
        out.BeginDoc();
        Memo.Draw(out.Canvas(), 0, 0);
        out.EndDoc();
        const auto lines = RecordLines(*out.Document());
        EXPECT_EQ(LinesStarting(lines, "TextAlign"), std::vector<std::string>{c.align});
        EXPECT_EQ(LinesStarting(lines, "Justified"), std::vector<std::string>{c.record});
    }
}

// Centring halves the free room and the piece's width each towards zero: with a 7-pixel font
// "abc" is 21 wide, so both halves are odd, and a line narrower than its text has negative room.
TEST_F(MemoLayoutTest, CentringWithOddAndNegativeFreeRoom)
{
    TFont font;
    font.SetName(kFakeFontFace);
    // 14 points at 72 pixels per inch gives a 14-pixel cell.
    font.SetPixelsPerInch(72);
    font.SetSize(14);
    Memo.PixelsPerInch = 72;
    Memo.SetFont(font);
    Memo.Alignment = maCenter;
    Load("abc");
    Memo.WrapLines();
    struct Case {
        int width;
        const char *record;
    };
    const Case cases[] = {
        // Room 59: x = 59 div 2 + 21 div 2 = 39, right = 39 + 10.
        {80, "Justified(0,0,49,14,39,0,\"abc\",1,0,0,80,14)"},
        // Room -11: x = -5 + 10 = 5, right = 15.
        {10, "Justified(0,0,15,14,5,0,\"abc\",1,0,0,10,14)"},
        // Room -1: x = 0 + 10.
        {20, "Justified(0,0,20,14,10,0,\"abc\",1,0,0,20,14)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.width);
        Memo.Width = c.width;
        TQelOutput out;
        out.SetOutputMode(omDocument);
        out.BeginDoc();
        Memo.DrawLine(out.Canvas(), "abc", 0, Rect(0, 0, c.width, 14));
        out.EndDoc();
        EXPECT_EQ(LinesStarting(RecordLines(*out.Document()), "Justified"),
                  std::vector<std::string>{c.record});
    }
}

TEST_F(MemoLayoutTest, TextDriverCompatibilityWritesPlainTextOut)
{
    Memo.TextDriverCompatibility = true;
    Memo.Alignment = maJustify;
    Load("ab\tcd\r\nef gh ij kl");
    // No justification records are written here, only TextOut. "cd" moves to the first tab stop, 5
    // + 48 = 53, and lines step 16 pixels from y = 7.
    EXPECT_EQ(DrawRecords(5, 7),
              (std::vector<std::string>{"TextOut(5,7,\"ab\")", "TextOut(53,7,\"cd\")",
                                        "TextOut(5,23,\"ef gh ij \")", "TextOut(5,39,\"kl\")"}));
}

TEST_F(MemoLayoutTest, TabsStopEveryHalfInch)
{
    struct Case {
        const char *line;
        std::vector<int32_t> positions;
        int32_t lineWidth;
    };
    // Stops fall every half inch, 48 pixels at 96 ppi, and a piece always moves to the next stop
    // after its end. A trailing tab adds no piece and no width, and two tabs in a row leave an
    // empty piece at 48, putting "b" at 96 and the line width at 104.
    const Case cases[] = {
        {"ab\tcd", {0, 48}, 64},
        {"abcdef\tcd", {0, 96}, 112}, // a 48-pixel piece moves the next one to 96
        {"\tx", {0, 48}, 56},
        {"x\t", {0}, 8},
        {"a\t\tb", {0, 48, 96}, 104},
        {"", {}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        Memo.WrapLines();
        Memo.SplitTabs(c.line);
        std::vector<int32_t> positions;
        for (const auto &piece : Memo.TabPieces())
            positions.push_back(piece.Position);
        EXPECT_EQ(positions, c.positions);
        EXPECT_EQ(Memo.LineWidth(), c.lineWidth);
    }
}

TEST_F(MemoLayoutTest, DrawsTheChosenRangeOfLines)
{
    Load("l0\r\nl1\r\nl2\r\nl3\r\nl4");
    Memo.FirstLine = 2;
    Memo.LastLine = 99;
    EXPECT_EQ(DrawRecords(0, 200),
              (std::vector<std::string>{"Justified(0,200,16,216,0,200,\"l2\",1,0,200,80,216)",
                                        "Justified(0,216,16,232,0,216,\"l3\",1,0,216,80,232)",
                                        "Justified(0,232,16,248,0,232,\"l4\",1,0,232,80,248)"}));
    Memo.FirstLine = -5;
    Memo.LastLine = 1;
    EXPECT_EQ(DrawRecords(0, 0).size(), 2u);

    Load("");
    EXPECT_TRUE(DrawRecords(0, 0).empty());
    EXPECT_EQ(Memo.LineCount(), 0);
}

TEST_F(MemoLayoutTest, LineSpacingScalesTheCellHeight)
{
    Load("a");
    // The cell height is scaled by the percentage: 16 × 150 / 100 = 24, and 16 × 75 / 100 = 12.
    for (auto [percent, height] : {std::pair{100, 16}, {150, 24}, {0, 0}, {75, 12}}) {
        Memo.WrapHeightPercent = percent;
        Memo.WrapLines();
        EXPECT_EQ(Memo.LineHeight(), height) << percent;
    }
}

TEST_F(MemoLayoutTest, FontFollowsThePixelsPerInch)
{
    // At 192 ppi the font doubles to a 32-pixel cell and 16 pixels per character, so 160 pixels
    // still holds ten characters and the half-inch tab stop moves to 96.
    Memo.PixelsPerInch = 192;
    Memo.Width = 160;
    Load("abcdefghijklmnop");
    Memo.WrapLines();
    EXPECT_EQ(Memo.LineHeight(), 32);
    EXPECT_EQ(Drawn(), (std::vector<AnsiString>{"abcdefghij", "klmnop"}));
    Memo.SplitTabs("ab\tc");
    EXPECT_EQ(Memo.TabPieces().back().Position, 96);
}

TEST_F(MemoLayoutTest, DegenerateWidthsAndResolutionsEnd)
{
    Load("ab cd\tef");
    for (int width : {0, -50, 1}) {
        SCOPED_TRACE(width);
        Memo.Width = width;
        Memo.WrapLines(); // at least one character a line, never an endless wrap
        // "ab cd\tef" has eight characters, so a line count between 4 and 8 shows the wrap kept
        // moving forward.
        EXPECT_GE(Memo.LineCount(), 4);
        EXPECT_LE(Memo.LineCount(), 8);
        EXPECT_FALSE(DrawRecords(0, 0).empty());
    }
    // Below two pixels per inch there is no half-inch tab grid: a tab is as wide as a blank.
    Memo.Width = 1000;
    for (int ppi : {1, 0, -96}) {
        SCOPED_TRACE(ppi);
        Memo.PixelsPerInch = ppi;
        Memo.WrapLines();
        Memo.SplitTabs("ab\tcd\t\tx");
        ASSERT_EQ(Memo.TabPieces().size(), 4u);
        // The pieces are "ab", "cd", "" and "x". The gap between the end of "cd" and the empty
        // piece is the width one tab advances, and "cd" must start that same width after "ab".
        const int32_t blank =
            Memo.TabPieces()[2].Position - Memo.TabPieces()[1].Position - Memo.TabPieces()[1].Width;
        EXPECT_EQ(Memo.TabPieces()[1].Position, Memo.TabPieces()[0].Width + blank);
        EXPECT_GE(blank, 0);
    }
}

} // namespace
