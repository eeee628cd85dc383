// The recording device context's log, and forwarding to a target.
#include "platform/gdi/RasterDC.h"
#include "platform/gdi/RecordingDC.h"

#include <gtest/gtest.h>

namespace qel
{
namespace
{

// Each call adds one log line with its name and arguments. Values appear as their numbers: FW_BOLD
// is 700 and CHINESEBIG5_CHARSET is 136. Colours are shown as stored, 0x00BBGGRR, so RGB(255,0,0)
// logs as 0x0000FF and RGB(1,2,3) as 0x030201. PS_DASH logs as 1 and the hatched brush as style 2
// with hatch 4.
TEST(RecordingDC, LogsEveryCallWithItsArguments)
{
    TRecordingDeviceContext dc;
    dc.SelectObject(CreateFont(-13, 0, 900, 0, FW_BOLD, false, false, false, CHINESEBIG5_CHARSET, 0,
                               0, 0, 0, "Arial"));
    dc.SelectObject(CreatePen(PS_DASH, 2, RGB(255, 0, 0)));
    dc.SelectObject(CreateHatchBrush(HS_CROSS, RGB(0, 0, 255)));
    dc.SetTextColor(RGB(1, 2, 3));
    // TA_RIGHT (2) | TA_BASELINE (24) is logged as 0x1A.
    dc.SetTextAlign(TA_RIGHT | TA_BASELINE);
    // In the log, quotes and backslashes are escaped with a backslash, and bytes above 0x7F are
    // written as \xNN.
    dc.TextOut(10, 20, "a\"b\\\xA4\xA4");
    TRect r{1, 2, 30, 40};
    const int dx[] = {5, 6};
    // ETO_CLIPPED (4) | ETO_OPAQUE (2) is logged as 0x6, followed by the rectangle and the spacing
    // array.
    dc.ExtTextOut(3, 4, ETO_CLIPPED | ETO_OPAQUE, &r, "xy", dx);
    // A null rectangle and an omitted spacing array are both logged as null.
    dc.ExtTextOut(3, 4, 0, nullptr, "z");
    dc.MoveToEx(1, 2);
    dc.LineTo(3, 4);
    const TPoint pts[] = {{0, 0}, {5, 0}, {5, 5}};
    dc.Polygon(pts);
    dc.FillRect(TRect{0, 0, 5, 5}, GetStockBrush(WHITE_BRUSH));
    const TPattern8 rows{0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA};
    // A pattern brush logs its style 3 with its eight rows in hex, instead of a colour and hatch.
    dc.FillRect(TRect{0, 0, 5, 5}, CreatePatternBrush(rows));
    dc.SaveDC();
    dc.IntersectClipRect(0, 0, 10, 10);
    dc.RestoreDC(-1);
    EXPECT_EQ(dc.LogText(), "SelectFont(Font(-13,0,900,0,700,0,0,0,136,0,0,0,0,\"Arial\"))\n"
                            "SelectPen(Pen(1,2,0x0000FF))\n"
                            "SelectBrush(Brush(2,0xFF0000,4))\n"
                            "SetTextColor(0x030201)\n"
                            "SetTextAlign(0x1A)\n"
                            "TextOut(10,20,\"a\\\"b\\\\\\xA4\\xA4\")\n"
                            "ExtTextOut(3,4,0x6,1,2,30,40,\"xy\",[5,6])\n"
                            "ExtTextOut(3,4,0x0,null,\"z\",null)\n"
                            "MoveToEx(1,2)\n"
                            "LineTo(3,4)\n"
                            "Polygon((0,0)(5,0)(5,5))\n"
                            "FillRect(0,0,5,5,Brush(0,0xFFFFFF,0))\n"
                            "FillRect(0,0,5,5,Brush(3,pattern=55AA55AA55AA55AA))\n"
                            "SaveDC()\n"
                            "IntersectClipRect(0,0,10,10)\n"
                            "RestoreDC(-1)\n");
    // The state is kept like on any device context.
    EXPECT_EQ(dc.GetTextColor(), RGB(1, 2, 3));
    // RestoreDC(-1) brings back the state saved just before the clip was set, so no clip region
    // remains.
    EXPECT_FALSE(dc.ClipRegion().has_value());
    EXPECT_EQ(dc.GetCurrentPositionEx(), (TPoint{3, 4}));
}

TEST(RecordingDC, QueriesAreLoggedOnlyWhenAsked)
{
    TRecordingDeviceContext dc;
    dc.SelectObject(CreateFont(-20, 0, 0, 0, 0, false, false, false, 0, 0, 0, 0, 0, "Arial"));
    // Drops the SelectFont line, so only later calls are counted.
    dc.ClearLog();
    TSize size;
    dc.GetTextExtentPoint32("abc", size);
    // With fake fonts, the height is 20 and each character is half the height wide, so "abc"
    // measures 3 × 10 = 30.
    EXPECT_EQ(size, (TSize{30, 20})); // fake fonts by default
    EXPECT_TRUE(dc.Log().empty());
    dc.SetLogQueries(true);
    dc.GetTextExtentPoint32("abc", size);
    // LOGPIXELSX is 88. Without a target, the context answers 96.
    EXPECT_EQ(dc.GetDeviceCaps(LOGPIXELSX), 96);
    EXPECT_EQ(dc.Log(), (std::vector<std::string>{"GetTextExtentPoint32(\"abc\")=30,20",
                                                  "GetDeviceCaps(88)=96"}));
}

// With a target, device capabilities come from the raster, and drawing reaches the raster's pixels
// as well as the log.
TEST(RecordingDC, ForwardsToItsTarget)
{
    TRasterDeviceContext raster(20, 20, 300, 300, DT_RASPRINTER);
    TRecordingDeviceContext dc(raster);
    EXPECT_EQ(dc.GetDeviceCaps(TECHNOLOGY), DT_RASPRINTER);
    EXPECT_EQ(dc.GetDeviceCaps(LOGPIXELSY), 300);
    dc.SelectObject(GetStockBrush(BLACK_BRUSH));
    dc.SelectObject(GetStockPen(NULL_PEN));
    dc.Rectangle(2, 2, 8, 8);
    EXPECT_EQ(raster.GetPixel(3, 3), 0u);
    // The rectangle leaves out its right and bottom edges, so it covers pixels 2 through 7
    // exclusive. With no pen drawing an edge, (7, 7) stays white.
    EXPECT_EQ(raster.GetPixel(7, 7), 0xFFFFFFu);
    EXPECT_EQ(dc.Log().back(), "Rectangle(2,2,8,8)");
}

// With TA_UPDATECP, the given coordinates are ignored and output starts at the current position.
// The 10-pixel fake font advances 5 per character, so "abc" moves x from 7 to 22. ExtTextOut then
// advances by the sum of its spacing array, 1 + 2, which gives 25.
TEST(RecordingDC, TextWithUpdateCurrentPositionMovesIt)
{
    TRecordingDeviceContext dc;
    dc.SelectObject(CreateFont(-10, 0, 0, 0, 0, false, false, false, 0, 0, 0, 0, 0, "x"));
    dc.SetTextAlign(TA_UPDATECP);
    dc.MoveToEx(7, 1);
    dc.TextOut(0, 0, "abc");
    EXPECT_EQ(dc.GetCurrentPositionEx(), (TPoint{22, 1}));
    const int dx[] = {1, 2};
    dc.ExtTextOut(0, 0, 0, nullptr, "ab", dx);
    EXPECT_EQ(dc.GetCurrentPositionEx(), (TPoint{25, 1}));
    // The five lines are SelectFont, SetTextAlign, MoveToEx, TextOut and ExtTextOut. The position
    // update adds no line of its own.
    EXPECT_EQ(dc.Log().size(), 5u); // one line per call
}

} // namespace
} // namespace qel
