// Bar code painters: bars as exact rectangles on the raster device.
#include "report/format/QelBarCode.h"

#include "platform/gdi/Canvas.h"
#include "platform/gdi/RasterDC.h"
#include "platform/gdi/RecordingDC.h"
#include "report/format/tests/DrawFixtures.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace qel
{
namespace
{

using test::Rgb;

// The symbologies' published patterns: elements alternate bar, space, ... from a bar;
// n = narrow, w = wide.
const std::map<char, std::string> Code39 = {
    {'*', "nwnnwnwnn"}, {'1', "wnnwnnnnw"}, {'A', "wnnnnwnnw"},
    {'B', "nnwnnwnnw"}, {'Z', "nwwnwnnnn"}, {'-', "nwnnnnwnw"},
};
const char *const Code25[10] = {"nnwwn", "wnnnw", "nwnnw", "wwnnn", "nnwnw",
                                "wnwnn", "nwwnn", "nnnww", "wnnwn", "nwnwn"};

struct TElement {
    bool Bar;
    bool Wide;
};

std::vector<TElement> Code39Elements(const std::string &chars)
{
    std::vector<TElement> out;
    for (char c : chars) {
        const std::string &p = Code39.at(c);
        for (size_t i = 0; i < p.size(); ++i)
            out.push_back({i % 2 == 0, p[i] == 'w'});
        out.push_back({false, false}); // gap
    }
    return out;
}

std::vector<TElement> Code25Elements(const std::string &digits)
{
    std::vector<TElement> out = {{true, false}, {false, false}, {true, false}, {false, false}};
    for (size_t i = 0; i + 1 < digits.size(); i += 2)
        for (int k = 0; k < 5; ++k) {
            out.push_back({true, Code25[digits[i] - '0'][k] == 'w'});
            out.push_back({false, Code25[digits[i + 1] - '0'][k] == 'w'});
        }
    out.insert(out.end(), {{true, true}, {false, false}, {true, false}});
    return out;
}

using TRuns = std::vector<std::pair<int, int>>; // [start, end) along the code

TRuns ExpectedBars(const std::vector<TElement> &elements, int origin, int narrow, int wide)
{
    TRuns runs;
    int pos = origin;
    for (const TElement &e : elements) {
        int w = e.Wide ? wide : narrow;
        if (e.Bar)
            runs.push_back({pos, pos + w});
        pos += w;
    }
    return runs;
}

// Dark runs along row (or column) `at` of the page.
TRuns DarkRuns(TRasterDeviceContext &dc, bool vertical, int at)
{
    TRuns runs;
    const int n = vertical ? dc.Height() : dc.Width();
    int start = -1;
    for (int i = 0; i <= n; ++i) {
        bool dark = i < n && (vertical ? Rgb(dc, at, i) : Rgb(dc, i, at)) != 0xFFFFFF;
        if (dark && start < 0)
            start = i;
        if (!dark && start >= 0) {
            runs.push_back({start, i});
            start = -1;
        }
    }
    return runs;
}

struct TCase {
    const char *Name;
    bool TwoOfFive;
    AnsiString Text;
    int Narrow, Wide;
    bool Vertical, Thousandths;
    int DpiX, DpiY;
    std::string Encoded; // characters (Code 39, start/stop included) or digits drawn
    int PixelNarrow, PixelWide;
    int CodeWidth;
};

const TCase Cases[] = {
    {"code39 defaults", false, "1", 1, 3, false, false, 96, 96, "*1*", 1, 3, 48},
    {"code39 lower case", false, "ab", 1, 3, false, false, 96, 96, "*AB*", 1, 3, 64},
    {"code39 unknown char", false, "A%B", 1, 3, false, false, 96, 96, "*AB*", 1, 3, 80},
    // 乙 is A4 41: its trail byte is the letter A, yet the character paints nothing.
    {"code39 double-byte", false,
     "A\xA4\x41"
     "B",
     1, 3, false, false, 96, 96, "*AB*", 1, 3, 80},
    {"code39 empty", false, "", 1, 3, false, false, 96, 96, "", 1, 3, 32},
    {"code39 vertical 2/5", false, "Z-1", 2, 5, true, false, 96, 96, "*Z-1*", 2, 5, 145},
    {"code39 thousandths 600", false, "1", 10, 25, false, true, 600, 600, "*1*", 6, 15, 261},
    {"code39 thousandths x300", false, "1", 10, 25, false, true, 300, 600, "*1*", 3, 8, 135},
    {"code39 thousandths vertical y600", false, "1", 10, 25, true, true, 300, 600, "*1*", 6, 15,
     261},
    {"2of5 defaults", true, "12", 1, 3, false, false, 96, 96, "12", 1, 3, 27},
    {"2of5 odd count", true, "123", 1, 3, false, false, 96, 96, "0123", 1, 3, 45},
    {"2of5 non-digit", true, "12a4", 1, 3, false, false, 96, 96, "", 1, 3, 45},
    {"2of5 empty", true, "", 1, 3, false, false, 96, 96, "", 1, 3, 9},
    {"2of5 vertical 2/6", true, "9081726354", 2, 6, true, false, 96, 96, "9081726354", 2, 6, 198},
    {"2of5 thousandths 600", true, "55", 10, 25, false, true, 600, 600, "55", 6, 15, 147},
};

std::unique_ptr<TQelBarCode> MakePainter(const TCase &c)
{
    std::unique_ptr<TQelBarCode> p;
    if (c.TwoOfFive)
        p = std::make_unique<TQel2of5BarCode>();
    else
        p = std::make_unique<TQel3of9BarCode>();
    p->NarrowWidth = c.Narrow;
    p->WideWidth = c.Wide;
    p->Vertical = c.Vertical;
    p->InThousandths = c.Thousandths;
    p->Height = 20;
    p->Length = 30;
    return p;
}

TEST(QelBarCode, PainterDefaults)
{
    TQel3of9BarCode p;
    EXPECT_EQ(p.NarrowWidth, 1);
    EXPECT_EQ(p.WideWidth, 3);
    EXPECT_FALSE(p.Vertical);
    EXPECT_EQ(p.Height, 0);
    EXPECT_EQ(p.Length, 0);
    EXPECT_FALSE(p.InThousandths);
}

TEST(QelBarCode, BarsAsExactRectangles)
{
    const int x0 = 7, y0 = 11;
    for (const TCase &c : Cases) {
        SCOPED_TRACE(c.Name);
        TRasterDeviceContext dc(400, 400, c.DpiX, c.DpiY);
        auto painter = MakePainter(c);
        EXPECT_EQ(painter->CodeWidth(dc, c.Text), c.CodeWidth);
        painter->PaintTo(dc, CreateSolidBrush(RGB(0, 0, 0)), x0, y0, c.Text);

        std::vector<TElement> elements;
        if (!c.Encoded.empty())
            elements = c.TwoOfFive ? Code25Elements(c.Encoded) : Code39Elements(c.Encoded);
        TRuns expected = ExpectedBars(elements, c.Vertical ? y0 : x0, c.PixelNarrow, c.PixelWide);
        // Across the middle of the bars, and just outside them.
        TRuns got = DarkRuns(dc, c.Vertical, c.Vertical ? x0 + 15 : y0 + 10);
        EXPECT_EQ(got, expected);
        EXPECT_TRUE(DarkRuns(dc, c.Vertical, c.Vertical ? x0 - 1 : y0 - 1).empty());
        EXPECT_TRUE(DarkRuns(dc, c.Vertical, c.Vertical ? x0 + 30 : y0 + 20).empty());
        if (expected.empty())
            continue;
        // Bars are Height tall (Length long) from the origin.
        EXPECT_EQ(DarkRuns(dc, !c.Vertical, expected[0].first),
                  (TRuns{c.Vertical ? std::pair{x0, x0 + 30} : std::pair{y0, y0 + 20}}));
        // A code whose characters all paint ends where CodeWidth says (Code 39 without its
        // last gap).
        if (c.Encoded.size() == c.Text.size() + (c.TwoOfFive ? 0 : 2)) {
            EXPECT_EQ(expected.back().second - (c.Vertical ? y0 : x0),
                      c.CodeWidth - (c.TwoOfFive ? 0 : c.PixelNarrow));
        }
    }
}

// A code running far beyond the device (100,000 characters from 1,000 pixels before its edge)
// paints the bars the device shows and no more: the same calls as a code of 200 characters, which
// already runs past the far edge.
TEST(QelBarCode, OnlyTheBarsTheDeviceShowsArePainted)
{
    for (bool vertical : {false, true}) {
        SCOPED_TRACE(vertical ? "vertical" : "horizontal");
        auto paint = [&](size_t characters) {
            TRecordingDeviceContext dc; // 816 x 1056
            TQel3of9BarCode p;
            p.Vertical = vertical;
            p.Height = p.Length = 20;
            const int along = -1000, across = 30;
            p.PaintTo(dc, CreateSolidBrush(RGB(0, 0, 0)), vertical ? across : along,
                      vertical ? along : across, std::string(characters, 'A'));
            return dc.Log();
        };
        const auto shown = paint(200);
        EXPECT_GT(shown.size(), 100u);
        EXPECT_EQ(paint(100000), shown);
    }
}

// The elements of a painted code, read back from its dark runs along row `at`: widths of bar,
// space, bar, ... as 'n' (narrow) or 'w' (wide), from the first bar to the last.
std::string ReadElements(TRasterDeviceContext &dc, int at, int narrow, int wide)
{
    const TRuns runs = DarkRuns(dc, false, at);
    std::string elements;
    auto put = [&](int width) {
        EXPECT_TRUE(width == narrow || width == wide) << "element of " << width << " pixels";
        elements += width == wide ? 'w' : 'n';
    };
    for (size_t i = 0; i < runs.size(); ++i) {
        if (i > 0)
            put(runs[i].first - runs[i - 1].second);
        put(runs[i].second - runs[i].first);
    }
    return elements;
}

// Every character of Code 39, painted in one code and decoded from its bars against the
// standard's patterns.
TEST(QelBarCode, EveryCode39PatternDecodes)
{
    const std::map<char, std::string> standard = {
        {'0', "nnnwwnwnn"}, {'1', "wnnwnnnnw"}, {'2', "nnwwnnnnw"}, {'3', "wnwwnnnnn"},
        {'4', "nnnwwnnnw"}, {'5', "wnnwwnnnn"}, {'6', "nnwwwnnnn"}, {'7', "nnnwnnwnw"},
        {'8', "wnnwnnwnn"}, {'9', "nnwwnnwnn"}, {'A', "wnnnnwnnw"}, {'B', "nnwnnwnnw"},
        {'C', "wnwnnwnnn"}, {'D', "nnnnwwnnw"}, {'E', "wnnnwwnnn"}, {'F', "nnwnwwnnn"},
        {'G', "nnnnnwwnw"}, {'H', "wnnnnwwnn"}, {'I', "nnwnnwwnn"}, {'J', "nnnnwwwnn"},
        {'K', "wnnnnnnww"}, {'L', "nnwnnnnww"}, {'M', "wnwnnnnwn"}, {'N', "nnnnwnnww"},
        {'O', "wnnnwnnwn"}, {'P', "nnwnwnnwn"}, {'Q', "nnnnnnwww"}, {'R', "wnnnnnwwn"},
        {'S', "nnwnnnwwn"}, {'T', "nnnnwnwwn"}, {'U', "wwnnnnnnw"}, {'V', "nwwnnnnnw"},
        {'W', "wwwnnnnnn"}, {'X', "nwnnwnnnw"}, {'Y', "wwnnwnnnn"}, {'Z', "nwwnwnnnn"},
        {'-', "nwnnnnwnw"}, {'.', "wwnnnnwnn"}, {' ', "nwwnnnwnn"}, {'*', "nwnnwnwnn"},
        {'$', "nwnwnwnnn"}, {'/', "nwnwnnnwn"}, {'+', "nwnnnwnwn"},
    };
    const std::string alphabet = "1234567890ABCDEFGHIJKLMNOPQRSTUVWXYZ-. *$/+";
    TRasterDeviceContext dc(1400, 20);
    TQel3of9BarCode p;
    p.NarrowWidth = 2;
    p.WideWidth = 5;
    p.Height = 10;
    p.PaintTo(dc, CreateSolidBrush(RGB(0, 0, 0)), 5, 5, alphabet);
    const std::string elements = ReadElements(dc, 10, 2, 5);
    const std::string encoded = "*" + alphabet + "*";
    ASSERT_EQ(elements.size(), encoded.size() * 10 - 1); // no gap after the stop character
    for (size_t i = 0; i < encoded.size(); ++i) {
        SCOPED_TRACE(std::string("character ") + encoded[i]);
        EXPECT_EQ(elements.substr(i * 10, 9), standard.at(encoded[i]));
        if (i + 1 < encoded.size()) {
            EXPECT_EQ(elements[i * 10 + 9], 'n'); // the gap
        }
    }
}

// Every pair of digits of Interleaved 2 of 5, painted in one code and decoded from its bars
// (the first digit of a pair from the bars, the second from the spaces).
TEST(QelBarCode, EveryInterleaved2of5PairDecodes)
{
    const char *const standard[10] = {"nnwwn", "wnnnw", "nwnnw", "wwnnn", "nnwnw",
                                      "wnwnn", "nwwnn", "nnnww", "wnnwn", "nwnwn"};
    std::string digits;
    for (int pair = 0; pair < 100; ++pair)
        digits += std::to_string(pair / 10) + std::to_string(pair % 10);
    TRasterDeviceContext dc(1830, 20); // 200 digits of 9 pixels, start and stop 9
    TQel2of5BarCode p;
    p.Height = 10;
    p.PaintTo(dc, CreateSolidBrush(RGB(0, 0, 0)), 5, 5, digits);
    const std::string elements = ReadElements(dc, 10, 1, 3);
    ASSERT_EQ(elements.size(), 4 + digits.size() * 5 + 3);
    EXPECT_EQ(elements.substr(0, 4), "nnnn");               // start: narrow bar, space, bar, space
    EXPECT_EQ(elements.substr(elements.size() - 3), "wnn"); // stop: wide bar, space, bar
    auto digitOf = [&](const std::string &pattern) {
        for (int d = 0; d < 10; ++d)
            if (pattern == standard[d])
                return char('0' + d);
        return '?';
    };
    std::string decoded;
    for (size_t at = 4; at + 3 < elements.size(); at += 10) {
        std::string bars, spaces;
        for (int k = 0; k < 5; ++k) {
            bars += elements[at + 2 * size_t(k)];
            spaces += elements[at + 2 * size_t(k) + 1];
        }
        decoded += digitOf(bars);
        decoded += digitOf(spaces);
    }
    EXPECT_EQ(decoded, digits);
}

TEST(QelBarCode, OddDigitCountLeadsWithZero)
{
    TRasterDeviceContext a(200, 40), b(200, 40);
    TQel2of5BarCode p;
    p.Height = 10;
    HBRUSH black = CreateSolidBrush(RGB(0, 0, 0));
    p.PaintTo(a, black, 0, 0, "123");
    p.PaintTo(b, black, 0, 0, "0123");
    EXPECT_EQ(DarkRuns(a, false, 5), DarkRuns(b, false, 5));
    EXPECT_FALSE(DarkRuns(a, false, 5).empty());
}

TEST(QelBarCode, DrawUsesTheCanvasBrushAndNoBrushPaintsNothing)
{
    TRasterDeviceContext dc(100, 30);
    TCanvas canvas;
    canvas.SetHandle(&dc);
    canvas.Brush().SetColor(clRed);
    TQel3of9BarCode p;
    p.Height = 10;
    p.Draw(canvas, 2, 2, "1");
    EXPECT_EQ(Rgb(dc, 2, 5), 0xFF0000u); // first bar of the start character
    canvas.SetHandle(nullptr);

    TRasterDeviceContext empty(100, 30);
    p.PaintTo(empty, HBRUSH(), 2, 2, "1");
    EXPECT_TRUE(DarkRuns(empty, false, 5).empty());
}

} // namespace
} // namespace qel
