#include "platform/text/WordWrap.h"

#include "platform/gdi/RecordingDC.h"

#include <gtest/gtest.h>

using namespace qel;

namespace
{

// A recording device context with the fake font 20 units high: a single-byte character is 10
// units wide, a double-byte character 20.
class WordWrapTest : public testing::Test
{
protected:
    void SetUp() override
    {
        TLogFont lf;
        lf.lfHeight = -20;
        lf.lfCharSet = CHINESEBIG5_CHARSET;
        lf.lfFaceName = kFakeFontFace;
        FFont = CreateFontIndirect(lf);
        FDC.SelectFont(FFont);
    }

    std::vector<AnsiString> Wrap(ByteView text, int width, int tab = 0, bool trailing = false)
    {
        TWrapOptions o;
        o.Width = width;
        o.TabDistance = tab;
        o.CodePage = 950;
        o.TrailingEmptyLine = trailing;
        return WrapText(FDC, text, o);
    }

    TRecordingDeviceContext FDC;
    HFONT FFont;
};

using TLines = std::vector<AnsiString>;

} // namespace

TEST_F(WordWrapTest, BreaksAfterBlanksAndSplitsLongWords)
{
    struct TCase {
        const char *Text;
        int Width;
        TLines Lines;
    } cases[] = {
        {"aaa bbb ccc", 75, {"aaa bbb ", "ccc"}},
        {"aaa bbb ccc", 110, {"aaa bbb ccc"}},
        {"aaa bbb", 70, {"aaa bbb"}},                   // exactly the width fits
        {"aaaa     bbbb", 50, {"aaaa     ", "bbbb"}},   // a run of blanks hangs, never wraps
        {"abcdefghij", 35, {"abc", "def", "ghi", "j"}}, // a word wider than the line
        {"ab abcdefgh", 40, {"ab ", "abcd", "efgh"}},
        {"", 50, {}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(Wrap(c.Text, c.Width), c.Lines);
    }
}

TEST_F(WordWrapTest, KeepsBig5PairsTogether)
{
    // 中 = A4 A4, 文 = A4 E5, 許 = B3 5C (its trail byte is a backslash)
    struct TCase {
        const char *Text;
        int Width;
        TLines Lines;
    } cases[] = {
        {"\xa4\xa4\xa4\xe5\xa4\xa4", 50, {"\xa4\xa4\xa4\xe5", "\xa4\xa4"}},
        {"\xa4\xa4\xa4\xe5", 25, {"\xa4\xa4", "\xa4\xe5"}},
        {"\xa4\xa4\xa4\xe5", 10, {"\xa4\xa4", "\xa4\xe5"}}, // wider than the line: still whole
        {"ab\xa4\xa4\xa4\xe5", 50, {"ab\xa4\xa4", "\xa4\xe5"}},
        {"ab cd\xa4\xa4", 55, {"ab cd", "\xa4\xa4"}}, // a double-byte character may start a line
        {"\xb3\x5c\xb3\x5c", 30, {"\xb3\x5c", "\xb3\x5c"}},
        {"\xa4\r\nb", 50, {"\xa4", "b"}}, // a lead byte before a line break stands alone
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(Wrap(c.Text, c.Width), c.Lines);
    }
}

TEST_F(WordWrapTest, HardBreaks)
{
    EXPECT_EQ(Wrap("a\r\nb\nc\rd", 100), (TLines{"a", "b", "c\rd"}));
    // A lone CR ends no paragraph: it stays in its line.
    EXPECT_EQ(Wrap("ab\rcd", 100), (TLines{"ab\rcd"}));
    EXPECT_EQ(Wrap("a\r\r\nb", 100), (TLines{"a\r", "b"}));
    EXPECT_EQ(Wrap("\r", 100), (TLines{"\r"}));
    EXPECT_EQ(Wrap("a\n\r", 100, 0, true), (TLines{"a", "\r"}));
    EXPECT_EQ(Wrap("a\r\n\r\nb", 100), (TLines{"a", "", "b"}));
    EXPECT_EQ(Wrap("a\r\n", 100), (TLines{"a"}));
    EXPECT_EQ(Wrap("a\r\n", 100, 0, true), (TLines{"a", ""}));
    EXPECT_EQ(Wrap("", 100, 0, true), (TLines{""}));
    EXPECT_EQ(Wrap("\r\n\r\n", 100), (TLines{"", ""}));

    TWrapOptions o;
    o.Width = 35;
    o.CodePage = 950;
    std::vector<TWrappedLine> lines = WrapTextLines(FDC, "abcdef\r\nxy", o);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_FALSE(lines[0].EndsParagraph);
    EXPECT_TRUE(lines[1].EndsParagraph);
    EXPECT_EQ(lines[2].Start, 8u);
    EXPECT_TRUE(lines[2].EndsParagraph);
}

TEST_F(WordWrapTest, TabsAdvanceToTheNextStop)
{
    EXPECT_EQ(Wrap("a\tb", 60, 48), (TLines{"a\tb"}));          // b at 48..58
    EXPECT_EQ(Wrap("a\tb", 55, 48), (TLines{"a\t", "b"}));      // b would end at 58
    EXPECT_EQ(Wrap("aaaaa\tb", 110, 48), (TLines{"aaaaa\tb"})); // 50 -> 96, b ends at 106
    EXPECT_EQ(Wrap("aaaaa\tb", 100, 48), (TLines{"aaaaa\t", "b"}));
    // A tab distance of 0 makes a tab as wide as a blank, never a division.
    EXPECT_EQ(Wrap("a\tb", 30, 0), (TLines{"a\tb"}));
    EXPECT_EQ(Wrap("a\tb", 25, -5), (TLines{"a\t", "b"}));
}

TEST_F(WordWrapTest, WidthOfZeroOrLessStillEnds)
{
    EXPECT_EQ(Wrap("ab c", 0), (TLines{"a", "b ", "c"}));
    EXPECT_EQ(Wrap("ab", -100), (TLines{"a", "b"}));
    EXPECT_EQ(Wrap("\xa4\xa4\xa4\xe5", 0), (TLines{"\xa4\xa4", "\xa4\xe5"}));
    EXPECT_EQ(Wrap("a\t\tb", 0, 0), (TLines{"a\t\t", "b"}));
}

TEST_F(WordWrapTest, MeasuresWithTheSelectedFontAndLeavesItSelected)
{
    TLogFont lf;
    lf.lfHeight = -40; // 20 units a single-byte character
    lf.lfFaceName = kFakeFontFace;
    HFONT big = CreateFontIndirect(lf);
    FDC.SelectFont(big);
    EXPECT_EQ(Wrap("aaa bbb", 70), (TLines{"aaa ", "bbb"}));
    EXPECT_EQ(FDC.GetCurrentFont(), big);
}
