// Rich text drawing: the rectangle in twips, the character range, zoomed displays, printers,
// unset resolutions and RTF the engine does not fully know.
#include "report/format/QelRtfDraw.h"

#include "platform/classes/Stream.h"
#include "platform/gdi/Colors.h"
#include "platform/gdi/FontEngine.h"
#include "platform/gdi/GdiConsts.h"
#include "platform/gdi/RasterDC.h"
#include "platform/gdi/RecordingDC.h"

#include <gtest/gtest.h>

#include <climits>

using namespace qel;

namespace
{

class RtfDrawTest : public ::testing::Test
{
protected:
    // Every test draws with the fake fonts, so no font files of the machine are read and the
    // measures do not depend on what is installed.
    void SetUp() override { SetFakeFontsDefault(true); }

    static void Load(TQelRtfDraw &draw, const std::string &rtf)
    {
        TMemoryStream s;
        s.WriteBuffer(rtf.data(), static_cast<int64_t>(rtf.size()));
        s.SetPosition(s.Size()); // loading reads from the start, wherever the stream stands
        draw.LoadFromStream(s);
    }

    // The text the device was asked to draw, in drawing order.
    static std::string DrawnText(const TRecordingDeviceContext &dc)
    {
        // Only log lines that start with ExtTextOut( or TextOut( count, since rfind at position 0
        // tests for a prefix. The text is what lies between the first and the last quote, so a
        // quote inside it survives, and a line without two quotes adds nothing.
        std::string text;
        for (const std::string &line : dc.Log()) {
            if (line.rfind("ExtTextOut(", 0) != 0 && line.rfind("TextOut(", 0) != 0)
                continue;
            const size_t open = line.find('"');
            const size_t close = line.rfind('"');
            if (open != std::string::npos && close > open)
                text += line.substr(open + 1, close - open - 1);
        }
        return text;
    }

    static bool Logged(const TRecordingDeviceContext &dc, const std::string &prefix)
    {
        // The prefixes given include their arguments, so SetMapMode(8) matches only that mode.
        for (const std::string &line : dc.Log())
            if (line.rfind(prefix, 0) == 0)
                return true;
        return false;
    }
};

// Thirty characters: indices 0 to 9 are the digits and 10 to 29 the letters A to T, so a character
// range maps straight onto a substring.
constexpr const char *Digits =
    "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs24 0123456789ABCDEFGHIJKLMNOPQRST}";

// Near edges become e * 1440 / ppi and far edges, being inclusive, become (e + 1) * 1440 / ppi -
// 1. At 96 ppi, right edge 95 gives 96 * 15 - 1 = 1439 and left edge 96 gives 1440. Each axis uses
// its own resolution, so bottom 299 at 300 ppi also gives 1439. Zero or negative resolutions give
// the same results as 96.
TEST_F(RtfDrawTest, RectangleBecomesTwips)
{
    struct Case {
        TRect rect;
        int ppiX, ppiY;
        TRect twips;
    };
    const Case cases[] = {
        {Rect(0, 0, 95, 47), 96, 96, Rect(0, 0, 1439, 719)},
        {Rect(96, 192, 191, 287), 96, 96, Rect(1440, 2880, 2879, 4319)},
        {Rect(0, 0, 599, 299), 600, 300, Rect(0, 0, 1439, 1439)},
        {Rect(0, 0, 191, 95), 192, 192, Rect(0, 0, 1439, 719)},
        // 0 means "not set": the screen's resolution, never a divisor.
        {Rect(0, 0, 95, 47), 0, 0, Rect(0, 0, 1439, 719)},
        {Rect(0, 0, 95, 47), -5, 96, Rect(0, 0, 1439, 719)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.ppiX << "x" << c.ppiY);
        EXPECT_EQ(TQelRtfDraw::RectToTwips(c.rect, c.ppiX, c.ppiY), c.twips);
    }
}

TEST_F(RtfDrawTest, ResetAndLoad)
{
    TQelRtfDraw draw;
    // A fresh drawer holds no text, and both ends of its range are -1.
    EXPECT_EQ(draw.TextLength(), 0);
    EXPECT_EQ(draw.StartPos, -1);
    EXPECT_EQ(draw.EndPos, -1);
    Load(draw, Digits);
    EXPECT_EQ(draw.TextLength(), 30);
    TRecordingDeviceContext dc;
    draw.SetDC(&dc);
    draw.UseFont = true;
    draw.PixelsPerInchX = 120;
    // Reset drops the text and also the device, the resolution and UseFont set just before.
    draw.Reset();
    EXPECT_EQ(draw.TextLength(), 0);
    EXPECT_EQ(draw.DC(), nullptr);
    EXPECT_EQ(draw.PixelsPerInchX, 0);
    EXPECT_FALSE(draw.UseFont);
}

TEST_F(RtfDrawTest, NothingIsDrawnWithoutDeviceOrText)
{
    TRecordingDeviceContext dc;
    TQelRtfDraw draw;
    draw.Rect = Rect(0, 0, 300, 100);
    draw.SetDC(&dc);
    // Three calls must draw nothing: one with no text, one with Position 30 equal to the text
    // length, and one with no device. Not even SaveDC may reach the log.
    draw.Draw(); // no text
    Load(draw, Digits);
    draw.Position = 30; // everything drawn already
    draw.Draw();
    draw.Position = 0;
    draw.SetDC(nullptr);
    draw.Draw();
    EXPECT_TRUE(dc.Log().empty()) << dc.LogText();
}

TEST_F(RtfDrawTest, RangeDrawsOnlyItsCharacters)
{
    struct Case {
        int32_t start, end;
        const char *text;
    };
    // A start of -1 means from the first character and an end of -1 means to the last; end is
    // exclusive, so 10 to 20 draws indices 10 to 19, A to J.
    const Case cases[] = {
        {0, -1, "0123456789ABCDEFGHIJKLMNOPQRST"},
        {10, 20, "ABCDEFGHIJ"},
        {-1, 5, "01234"},
        {25, -1, "PQRST"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        TRecordingDeviceContext dc;
        TQelRtfDraw draw;
        draw.StartPos = c.start;
        draw.EndPos = c.end;
        // 96 matches the recording device's own resolution, so no change of mapping mode is
        // expected.
        draw.PixelsPerInchX = draw.PixelsPerInchY = 96;
        draw.Rect = Rect(10, 20, 799, 219);
        draw.SetDC(&dc);
        Load(draw, Digits);
        draw.Draw();
        EXPECT_EQ(DrawnText(dc), c.text) << dc.LogText();
        // The device is left as it was found.
        EXPECT_EQ(dc.Log().front(), "SaveDC()");
        EXPECT_EQ(dc.Log().back(), "RestoreDC(1)");
        EXPECT_FALSE(Logged(dc, "SetMapMode(8)"));
    }
}

TEST_F(RtfDrawTest, PositionSkipsWhatWasDrawn)
{
    TRecordingDeviceContext dc;
    TQelRtfDraw draw;
    draw.Rect = Rect(0, 0, 799, 199);
    draw.SetDC(&dc);
    Load(draw, Digits);
    // Drawing begins at the later of Position and StartPos, here 12 over 10, and runs up to EndPos
    // 15 exclusive, so indices 12, 13 and 14 give C, D and E.
    draw.Position = 12;
    draw.StartPos = 10;
    draw.EndPos = 15;
    draw.Draw();
    EXPECT_EQ(DrawnText(dc), "CDE");
}

TEST_F(RtfDrawTest, ZoomedDisplayScalesTheMapping)
{
    TRecordingDeviceContext dc; // a 96-dpi display, 816 x 1056
    TQelRtfDraw draw;
    // This is twice the display's 96 dpi: the window extent is the device size of 816 x 1056 and
    // the viewport doubles it to 1632 x 2112, both set after SetMapMode.
    draw.PixelsPerInchX = 192;
    draw.PixelsPerInchY = 192;
    draw.Rect = Rect(0, 0, 1599, 399);
    draw.SetDC(&dc);
    Load(draw, Digits);
    draw.Draw();
    std::vector<std::string> mapping;
    for (const std::string &line : dc.Log())
        if (line.rfind("SetMapMode", 0) == 0 || line.rfind("SetWindowExtEx", 0) == 0 ||
            line.rfind("SetViewportExtEx", 0) == 0)
            mapping.push_back(line);
    EXPECT_EQ(mapping, (std::vector<std::string>{"SetMapMode(8)", "SetWindowExtEx(816,1056)",
                                                 "SetViewportExtEx(1632,2112)"}));
    EXPECT_EQ(DrawnText(dc), "0123456789ABCDEFGHIJKLMNOPQRST");
}

// The columns of a raster that hold ink, as [first, last].
std::pair<int, int> InkColumns(TRasterDeviceContext &dc)
{
    // A raster with no ink returns INT_MAX and -1 unchanged.
    int first = INT_MAX, last = -1;
    for (int y = 0; y < dc.Height(); ++y)
        for (int x = 0; x < dc.Width(); ++x)
            if (dc.GetPixel(x, y) != RGB(255, 255, 255)) {
                first = std::min(first, x);
                last = std::max(last, x);
            }
    return {first, last};
}

TEST_F(RtfDrawTest, ZoomedDisplayDrawsGlyphsLarger)
{
    std::pair<int, int> ink[2];
    for (int zoom : {1, 2}) {
        TRasterDeviceContext dc(400, 200);
        TQelRtfDraw draw;
        draw.PixelsPerInchX = draw.PixelsPerInchY = 96 * zoom;
        draw.Rect = Rect(20, 10, 399, 199); // where playback put it, whatever the zoom
        draw.SetDC(&dc);
        Load(draw, "{\\rtf1\\ansi\\fs24 HHHH}");
        draw.Draw();
        ink[zoom - 1] = InkColumns(dc);
        EXPECT_GE(ink[zoom - 1].first, 20);
        EXPECT_EQ(dc.GetMapMode(), MM_TEXT); // restored
    }
    // At 192 ppi the inked span must be about twice as wide, within 2 pixels, while its left edge
    // moves at most 1 pixel, so the zoom scales the glyphs but not the rectangle's origin.
    const int w1 = ink[0].second - ink[0].first + 1;
    const int w2 = ink[1].second - ink[1].first + 1;
    EXPECT_NEAR(w2, 2 * w1, 2) << w1 << " " << w2;
    EXPECT_NEAR(ink[1].first, ink[0].first, 1);
}

TEST_F(RtfDrawTest, PrinterKeepsItsMappingAndPrintsPastTheBottom)
{
    TDeviceCaps caps;
    caps.Technology = DT_RASPRINTER;
    // The drawing resolution equals the device's, so no scaling mapping is set up on either
    // device.
    caps.LogPixelsX = caps.LogPixelsY = 600;
    caps.HorzRes = 4800;
    caps.VertRes = 6300;
    // A 12-point line is 100 pixels tall at 600 dpi; the rectangle is 90 pixels tall.
    for (bool printer : {true, false}) {
        SCOPED_TRACE(printer);
        TDeviceCaps c = caps;
        // These are the same caps as the printer's with only the technology changed, so any
        // difference in output comes from it alone.
        if (!printer)
            c.Technology = DT_RASDISPLAY;
        TRecordingDeviceContext dc(c);
        TQelRtfDraw draw;
        draw.PixelsPerInchX = draw.PixelsPerInchY = 600;
        draw.Rect = Rect(0, 0, 4000, 89);
        draw.SetDC(&dc);
        Load(draw, "{\\rtf1\\ansi\\fs24 Total}");
        draw.Draw();
        EXPECT_FALSE(Logged(dc, "SetMapMode(8)"));
        // A printer gets mode 1 set and draws the 100-pixel line that overflows the 90-pixel
        // rectangle; the display sets neither mode and draws none of the line.
        EXPECT_EQ(Logged(dc, "SetMapMode(1)"), printer);
        EXPECT_EQ(DrawnText(dc), printer ? "Total" : "");
    }
}

TEST_F(RtfDrawTest, UnsetResolutionTakesTheDevices)
{
    TRecordingDeviceContext dc;
    TQelRtfDraw draw; // PixelsPerInchX/Y stay 0
    draw.Rect = Rect(0, 0, 799, 199);
    draw.SetDC(&dc);
    Load(draw, Digits);
    draw.Draw();
    // With 0 the device's own resolution is used, so no scaling is set up and all thirty
    // characters are drawn.
    EXPECT_FALSE(Logged(dc, "SetMapMode(8)"));
    EXPECT_EQ(DrawnText(dc), "0123456789ABCDEFGHIJKLMNOPQRST");
}

TEST_F(RtfDrawTest, UnknownControlWordsAndPlainText)
{
    struct Case {
        const char *rtf;
        const char *text;
    };
    // Unknown control words are dropped and \* groups are skipped with their content. The second
    // case only requires Text to appear, leaving open whether the unknown group's words show.
    // Input without an RTF header is drawn as plain text, and a group that is never closed still
    // draws what it holds.
    const Case cases[] = {
        {"{\\rtf1\\ansi\\qelnever12 Hello\\foo{\\*\\bar hidden} World}", "Hello World"},
        {"{\\rtf1\\ansi{\\unknowngroup skipped? }Text}", nullptr},
        {"Just plain text", "Just plain text"},
        {"{\\rtf1\\ansi Cut short", "Cut short"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.rtf);
        TRecordingDeviceContext dc;
        TQelRtfDraw draw;
        draw.Rect = Rect(0, 0, 799, 199);
        draw.SetDC(&dc);
        Load(draw, c.rtf);
        draw.Draw();
        const std::string drawn = DrawnText(dc);
        if (c.text)
            EXPECT_EQ(drawn, c.text) << dc.LogText();
        else
            EXPECT_NE(drawn.find("Text"), std::string::npos) << dc.LogText();
    }
}

TEST_F(RtfDrawTest, UseFontSetsTheDefaultCharacterFormat)
{
    TFont font;
    font.SetName("Courier New");
    font.SetSize(20);
    font.SetColor(clRed);
    for (bool useFont : {false, true}) {
        SCOPED_TRACE(useFont);
        TRecordingDeviceContext dc;
        TQelRtfDraw draw;
        // The font is always set and the RTF names no font or colour of its own, so UseFont alone
        // decides whether the face and colour reach the device.
        draw.SetFont(font);
        draw.UseFont = useFont;
        draw.Rect = Rect(0, 0, 799, 199);
        draw.SetDC(&dc);
        Load(draw, "{\\rtf1\\ansi Default}");
        draw.Draw();
        // This is clRed as the recording device logs it.
        EXPECT_EQ(Logged(dc, "SetTextColor(0x0000FF)"), useFont) << dc.LogText();
        bool courier = false;
        for (const std::string &line : dc.Log())
            if (line.rfind("SelectFont(", 0) == 0 && line.find("Courier New") != std::string::npos)
                courier = true;
        EXPECT_EQ(courier, useFont);
    }
}

} // namespace
