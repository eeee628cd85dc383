// A demonstration page: what a report page drawn through the device context looks like.
// Written to <build>/demo/gdi_demo.png for people to look at; the test checks that it is there
// and has ink in each of its areas.
#include "platform/gdi/Canvas.h"
#include "platform/gdi/RasterDC.h"
#include "platform/gdi/tests/RasterTestUtil.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/MathUtil.h"

#include <gtest/gtest.h>

namespace qel
{
namespace
{

using namespace qel::test;

// A negative height asks for that character height in pixels. At 96 pixels per inch, 12 points
// gives -MulDiv(12, 96, 72) = -16.
HFONT Face(TDeviceContext &dc, const AnsiString &face, int points, uint8_t charset = 0,
           int weight = FW_NORMAL, bool italic = false, bool underline = false, int escapement = 0)
{
    return CreateFont(-MulDiv(points, dc.GetDeviceCaps(LOGPIXELSY), 72), 0, escapement, 0, weight,
                      italic, underline, false, charset, 0, 0, 0, 0, face);
}

// Draws each section at fixed pixel positions sized for an 816 x 1056 page. TRANSPARENT mode lets
// text leave what lies under it untouched, except for the header cells drawn with ETO_OPAQUE.
void DrawDemo(TRasterDeviceContext &dc)
{
    dc.SetBkMode(TRANSPARENT);
    // Title and a frame.
    dc.SelectObject(Face(dc, "Arial", 18, 0, FW_BOLD));
    dc.TextOut(40, 30, "Device context demonstration");
    dc.SelectObject(Face(dc, "\xB7\x73\xB2\xD3\xA9\xFA\xC5\xE9", 14, CHINESEBIG5_CHARSET,
                         FW_BOLD));                                          // 新細明體
    dc.TextOut(480, 34, "\xB3\xF8\xAA\xED\xB9\xCF\xA7\xCE\xB4\xFA\xB8\xD5"); // 報表圖形測試
    dc.SelectObject(CreatePen(PS_SOLID, 2, RGB(0, 0, 128)));
    dc.MoveToEx(40, 70);
    dc.LineTo(776, 70);

    // Latin and Chinese text in several faces and sizes.
    struct TLine {
        const char *face;
        uint8_t charset;
        int points;
        const char *text;
    };
    const TLine lines[] = {
        {"Arial", 0, 9, "Arial 9 pt: The quick brown fox jumps over the lazy dog 0123456789"},
        {"Arial", 0, 12, "Arial 12 pt: Sales by region, 2024"},
        {"Times New Roman", 0, 12, "Times New Roman 12 pt: Invoice No. 42 - Total $1,234.50"},
        {"Courier New", 0, 10, "Courier New 10 pt: |  Qty | Price |  Amount |"},
        {"\xB2\xD3\xA9\xFA\xC5\xE9", CHINESEBIG5_CHARSET, 12,
         "\xB2\xD3\xA9\xFA\xC5\xE9 12 pt: \xA4\xE9\xB4\xC1 2024/05/01 \xAB\xC8\xA4\xE1\xA6\x57"
         "\xBA\xD9 \xAA\xF7\xC3\x42 NT$ 12,345"}, // 細明體: 日期 ... 客戶名稱 金額
        {"\xBC\xD0\xB7\xA2\xC5\xE9", CHINESEBIG5_CHARSET, 16,
         "\xBC\xD0\xB7\xA2\xC5\xE9 16 pt: \xC0\xE7\xB7\x7E\xB3\xF8\xAA\xED"}, // 標楷體: 營業報表
        {"Arial", 0, 11, "Arial with Chinese (font linking): Total \xA6\x58\xAD\x70 100"}, // 合計
    };
    // y is advanced from the metrics of the font just selected, so each line lands below the
    // previous one whatever its size.
    int y = 90;
    for (const TLine &l : lines) {
        dc.SelectObject(Face(dc, l.face, l.points, l.charset));
        dc.SetTextColor(0);
        dc.TextOut(40, y, l.text);
        TTextMetric tm;
        dc.GetTextMetrics(tm);
        y += tm.tmHeight + tm.tmExternalLeading + 4;
    }
    dc.SelectObject(Face(dc, "Arial", 11, 0, FW_BOLD, true, true));
    dc.SetTextColor(RGB(160, 0, 0));
    dc.TextOut(40, y, "Bold italic underlined, red");
    dc.SetTextColor(0);

    // Rotated text around a point.
    for (int angle = 0; angle < 3600; angle += 450) {
        dc.SelectObject(Face(dc, "Arial", 10, 0, FW_NORMAL, false, false, angle));
        dc.TextOut(640, 200, "  rotated");
    }
    // An escapement of 900 runs the text at 90 degrees.
    dc.SelectObject(Face(dc, "\xB2\xD3\xA9\xFA\xC5\xE9", 12, CHINESEBIG5_CHARSET, FW_NORMAL, false,
                         false, 900));
    dc.TextOut(770, 330, "\xC1\x63\xAA\xBD\xA4\xE5\xA6\x72"); // 縱直文字

    // Every pen style.
    dc.SelectObject(Face(dc, "Arial", 8));
    const char *penNames[] = {"PS_SOLID",      "PS_DASH", "PS_DOT",        "PS_DASHDOT",
                              "PS_DASHDOTDOT", "PS_NULL", "PS_INSIDEFRAME"};
    y = 380;
    // penNames is indexed by the style value itself, which relies on the seven styles being
    // numbered 0 to 6 in this order. Each style is drawn as a cosmetic width-0 line and as a
    // width-3 line.
    for (uint32_t style = PS_SOLID; style <= PS_INSIDEFRAME; ++style) {
        dc.TextOut(40, y - 6, penNames[style]);
        dc.SelectObject(CreatePen(style, 0, RGB(0, 0, 0)));
        dc.MoveToEx(150, y);
        dc.LineTo(380, y);
        dc.SelectObject(CreatePen(style, 3, RGB(0, 96, 192)));
        dc.MoveToEx(400, y);
        dc.LineTo(560, y);
        y += 18;
    }

    // Every brush style.
    const char *brushNames[] = {"solid",     "clear",     "horizontal", "vertical",
                                "fdiagonal", "bdiagonal", "cross",      "diagcross"};
    dc.SelectObject(GetStockPen(BLACK_PEN));
    // Index 0 is solid and 1 is the null brush. Indexes 2 to 7 become hatch styles 0 to 5, in the
    // order brushNames lists them.
    for (int i = 0; i < 8; ++i) {
        int x = 40 + i * 92;
        HBRUSH b = i == 0   ? CreateSolidBrush(RGB(255, 200, 0))
                   : i == 1 ? GetStockBrush(NULL_BRUSH)
                            : CreateHatchBrush(uint32_t(i - 2), RGB(0, 128, 0));
        dc.SelectObject(b);
        dc.Rectangle(x, 520, x + 80, 580);
        dc.SelectObject(Face(dc, "Arial", 8));
        dc.TextOut(x, 584, brushNames[i]);
    }
    // The shading patterns of reports: 8 x 8 pattern brushes.
    const TPattern8 shades[] = {{0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA},
                                {0x55, 0xBB, 0x66, 0xDD, 0x55, 0xBB, 0x66, 0xDD},
                                {0xBB, 0xEE, 0x77, 0xDD, 0xBB, 0xEE, 0x77, 0xDD},
                                {0xFB, 0xF7, 0xBE, 0xDF, 0xFB, 0x7D, 0xEF, 0xBF},
                                {0xFF, 0xFF, 0xBB, 0xFF, 0xFF, 0xFF, 0xDD, 0xFF},
                                {0xFF, 0xBF, 0xFF, 0xFF, 0xFF, 0xFD, 0xFF, 0xFF}};
    // Each pattern fills a 110 x 40 rectangle, and the rectangles are spaced 122 pixels apart.
    for (int i = 0; i < 6; ++i)
        dc.FillRect(TRect{40 + i * 122, 610, 150 + i * 122, 650}, CreatePatternBrush(shades[i]));

    // Shapes.
    dc.SelectObject(CreatePen(PS_SOLID, 2, RGB(128, 0, 0)));
    dc.SelectObject(CreateSolidBrush(RGB(255, 230, 230)));
    dc.Ellipse(40, 680, 160, 760);
    dc.RoundRect(180, 680, 300, 760, 30, 30);
    dc.SelectObject(CreateSolidBrush(RGB(220, 230, 255)));
    dc.Pie(320, 680, 420, 780, 420, 730, 370, 680);
    dc.Chord(440, 680, 540, 780, 440, 730, 540, 730);
    dc.SelectObject(CreatePen(PS_SOLID, 0, 0));
    dc.Arc(560, 680, 660, 780, 660, 730, 560, 730);
    const TPoint star[] = {{730, 680}, {760, 770}, {680, 714}, {780, 714}, {700, 770}};
    dc.SelectObject(CreateSolidBrush(RGB(255, 255, 160)));
    // Under WINDING, the centre of the self-crossing star is filled as well.
    dc.SetPolyFillMode(WINDING);
    dc.Polygon(star);

    // A table with a clipped cell.
    dc.SelectObject(Face(dc, "Arial", 10));
    dc.SelectObject(GetStockPen(BLACK_PEN));
    // The five horizontal rules run to 581 and the verticals run to 897, because LineTo leaves out
    // its end pixel. That way x = 580 and y = 896 are still drawn.
    for (int r = 0; r <= 4; ++r) {
        dc.MoveToEx(40, 800 + r * 24);
        dc.LineTo(581, 800 + r * 24);
    }
    for (int c = 0; c <= 3; ++c) {
        int x = 40 + c * 180;
        dc.MoveToEx(x, 800);
        dc.LineTo(x, 897);
    }
    const char *cells[4][3] = {{"Item", "Description", "Amount"},
                               {"A-100", "Paper, A4, 500 sheets per pack", "   12.50"},
                               {"B-220", "\xAF\xC8\xB1\x69 (paper)", "    3.00"}, // 紙張
                               {"", "Total", "   15.50"}};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c) {
            // Cells start one pixel right of and below the rules, and end at the next rule's
            // coordinate, so opaque filling and clipping never paint over the grid. For example, r
            // = 0, c = 0 gives {41,801,220,824}.
            TRect cell{41 + c * 180, 801 + r * 24, 40 + (c + 1) * 180, 800 + (r + 1) * 24};
            // The grey background is set once and stays set, but only the header row asks for
            // ETO_OPAQUE, so only header cells are filled with it.
            if (r == 0)
                dc.SetBkColor(RGB(230, 230, 230));
            // ETO_CLIPPED cuts the long description text at its cell's edge.
            dc.ExtTextOut(cell.Left + 4, cell.Top + 4,
                          r == 0 ? ETO_CLIPPED | ETO_OPAQUE : ETO_CLIPPED, &cell, cells[r][c]);
        }

    // Stretched picture: a small DIB gradient, enlarged.
    TBitmapInfo info;
    info.bmiHeader.biWidth = 16;
    info.bmiHeader.biHeight = 16;
    info.bmiHeader.biBitCount = 24;
    std::vector<uint8_t> bits(size_t(info.ImageBytes()));
    for (int yy = 0; yy < 16; ++yy)
        for (int xx = 0; xx < 16; ++xx) {
            // Rows are addressed through RowBytes, which includes row padding. Bytes are stored
            // blue, green, red: blue rises with the column, green with the row, and red is fixed
            // at 200.
            uint8_t *p = &bits[size_t(yy * info.RowBytes() + xx * 3)];
            p[0] = uint8_t(xx * 16), p[1] = uint8_t(yy * 16), p[2] = 200;
        }
    dc.SetStretchBltMode(COLORONCOLOR);
    // The 16 x 16 source is stretched six times to 96 x 96.
    dc.StretchDIBits(600, 800, 96, 96, 0, 0, 16, 16, bits.data(), bits.size(), info, DIB_RGB_COLORS,
                     SRCCOPY);

    dc.SelectObject(Face(dc, "Arial", 8));
    // With TA_RIGHT | TA_BOTTOM, the point (776,1030) is the bottom-right corner of the text.
    dc.SetTextAlign(TA_RIGHT | TA_BOTTOM);
    dc.TextOut(776, 1030, "Page 1 of 1");
}

TEST(Demo, WritesADemonstrationPage)
{
    // Code page 950 is set before drawing, so the multi-byte strings and the CHINESEBIG5_CHARSET
    // faces are read in it.
    SetAnsiCodePage(950);
    TRasterDeviceContext dc(816, 1056);
    DrawDemo(dc);
    std::string dir = std::string(QEL_BINARY_DIR) + "/demo/";
    ForceDirectories(dir);
    dc.SaveToPng(dir + "gdi_demo.png");
    EXPECT_TRUE(FileExists(dir + "gdi_demo.png"));
    // Each check covers one area of the page, with a threshold well below what that area draws, so
    // the page is only required to have ink in each area, not any exact picture.
    EXPECT_GT(CountInk(dc, TRect{40, 90, 700, 300}), 2000);  // text
    EXPECT_GT(CountInk(dc, TRect{40, 520, 776, 580}), 2000); // brushes
    EXPECT_GT(CountInk(dc, TRect{40, 680, 780, 780}), 5000); // shapes
}

} // namespace
} // namespace qel
