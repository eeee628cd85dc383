// A demonstration page of the drawing routines, written for a person to look at:
// ${QEL_BINARY_DIR}/demo/draw_demo.png. A few of its pixels are checked here.
#include "report/format/QelBarCode.h"
#include "report/format/QelBitmap.h"
#include "report/format/QelGraphicLoader.h"
#include "report/format/QelUtil.h"

#include "platform/classes/Stream.h"
#include "platform/gdi/RasterDC.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Files.h"
#include "report/format/tests/DrawFixtures.h"

#include <gtest/gtest.h>

namespace qel
{
namespace
{

using namespace qel::test;

HFONT Font(const char *face, int height, uint8_t charset)
{
    return CreateFont(height, 0, 0, 0, FW_NORMAL, false, false, false, charset, 0, 0,
                      ANTIALIASED_QUALITY, 0, face);
}

void Label(TDeviceContext &dc, int x, int y, const char *text)
{
    dc.SelectFont(Font("Arial", -13, ANSI_CHARSET));
    dc.SetTextAlign(TA_LEFT | TA_TOP);
    dc.SetBkMode(TRANSPARENT);
    dc.TextOut(x, y, text);
}

// A paragraph drawn line by line as the page player draws memo text: justified lines (the last
// one not), or every line by the alignment alone.
void Paragraph(TDeviceContext &dc, const TRect &box, const std::vector<AnsiString> &lines,
               int lineHeight, uint32_t align, bool justify)
{
    dc.SelectPen(GetStockPen(BLACK_PEN));
    dc.SelectBrush(GetStockBrush(NULL_BRUSH));
    dc.Rectangle(box.Left - 1, box.Top - 1, box.Right + 2, box.Bottom + 2);
    const int x = align == TA_RIGHT    ? box.Right
                  : align == TA_CENTER ? (box.Left + box.Right) / 2
                                       : box.Left;
    for (size_t i = 0; i < lines.size(); ++i) {
        dc.SetTextAlign(align);
        const bool last = !justify || i + 1 == lines.size();
        DrawJustifiedLine(dc, box, x, box.Top + 4 + int(i) * lineHeight, lines[i], last, box);
    }
}

TEST(QelDrawDemo, WritesADemonstrationPage)
{
    TRasterDeviceContext dc(800, 700);
    dc.SetFakeFonts(false);
    dc.Clear(RGB(0xFF, 0xFF, 0xFF));

    Label(dc, 20, 10, "Drawing utilities: shades 1-6, check marks, arcs, polygons");

    // Shades, in navy on white.
    dc.SetTextColor(RGB(0, 0, 0x80));
    dc.SetBkColor(RGB(0xFF, 0xFF, 0xFF));
    for (int shade = 1; shade <= 6; ++shade)
        PaintShade(dc, TRect{20 + (shade - 1) * 110, 35, 120 + (shade - 1) * 110, 95}, shade);

    // Check marks in boxes.
    dc.SelectBrush(GetStockBrush(NULL_BRUSH));
    for (int i = 0; i < 4; ++i) {
        TRect box{20 + i * 50, 110, 59 + i * 50, 149};
        dc.SelectPen(GetStockPen(BLACK_PEN));
        dc.Rectangle(box.Left, box.Top, box.Right + 1, box.Bottom + 1);
        PaintCheckMark(dc, box, i % 2 == 0 ? ckTick : ckCross, i < 2 ? clGreen : clRed, 1 + i);
    }

    // Arc, chord and pie; a polygon and a polyline.
    dc.SelectPen(CreatePen(PS_SOLID, 2, RGB(0x80, 0, 0)));
    dc.SelectBrush(CreateSolidBrush(RGB(0xFF, 0xD0, 0x60)));
    for (int kind = akArc; kind <= akPie; ++kind) {
        int x = 240 + kind * 80;
        PaintArcShape(dc, kind, x, 105, x + 70, 155, x + 70, 130, x + 35, 155); // three quarters
    }
    const TPoint star[] = {{520, 105}, {532, 140}, {500, 118}, {540, 118}, {508, 140}};
    PaintPolyShape(dc, pkPolygon, star);
    const TPoint zigzag[] = {{560, 150}, {580, 110}, {600, 150}, {620, 110}, {640, 150}};
    PaintPolyShape(dc, pkPolyline, zigzag);
    dc.SelectPen(GetStockPen(BLACK_PEN));

    // Justified Latin text, then the same text left, right and centred.
    dc.SetTextColor(RGB(0, 0, 0));
    Label(dc, 20, 170, "Justified, left, right and centred memo lines");
    const std::vector<AnsiString> latin = {
        "A report file holds",
        "drawing records in",
        "pages, each with its",
        "own page setup.",
    };
    const uint32_t aligns[] = {TA_LEFT, TA_LEFT, TA_RIGHT, TA_CENTER};
    for (int i = 0; i < 4; ++i) {
        dc.SelectFont(Font("Arial", -15, ANSI_CHARSET));
        Paragraph(dc, TRect{20 + i * 190, 195, 190 + i * 190, 280}, latin, 19, aligns[i], i == 0);
    }

    // Justified Chinese text (Big5), in a real Traditional Chinese face.
    Label(dc, 20, 290, "Justified Traditional Chinese (Big5) lines");
    const char *const chinese[] = {
        "報表檔 是一連串 記錄下來的 繪圖動作，",
        "依頁 分組， 每頁 附有 版面設定。",
        "最後一行 不 撐開。",
    };
    std::vector<AnsiString> big5;
    for (const char *line : chinese)
        big5.push_back(Utf8ToAnsi(line, 950));
    dc.SelectFont(Font("\xB7\x73\xB2\xD3\xA9\xFA\xC5\xE9", -20, CHINESEBIG5_CHARSET)); // 新細明體
    Paragraph(dc, TRect{20, 315, 420, 395}, big5, 26, TA_LEFT, true);

    // Bar codes.
    Label(dc, 20, 400, "Code 39 \"QEL-1.40\" and Interleaved 2 of 5 \"1234567890\"");
    HBRUSH black = CreateSolidBrush(RGB(0, 0, 0));
    TQel3of9BarCode code39;
    code39.NarrowWidth = 2;
    code39.WideWidth = 5;
    code39.Height = 60;
    code39.PaintTo(dc, black, 20, 425, "qel-1.40");
    TQel2of5BarCode code25;
    code25.NarrowWidth = 2;
    code25.WideWidth = 5;
    code25.Height = 60;
    code25.PaintTo(dc, black, 420, 425, "1234567890");
    TQel3of9BarCode vertical;
    vertical.Vertical = true;
    vertical.Length = 60;
    vertical.NarrowWidth = 2;
    vertical.WideWidth = 5;
    vertical.PaintTo(dc, black, 700, 400, "ABC");

    // A bitmap at its natural size (72 dpi on a 96 dpi page) and a JPEG stretched.
    Label(dc, 20, 500, "A 72 dpi bitmap at natural size, and a JPEG stretched");
    auto gradient = [](int x, int y) {
        return uint32_t((x * 4) << 16 | (y * 4) << 8 | (255 - x * 4));
    };
    TQelBitmap bitmap;
    {
        TMemoryStream s(Bmp24(60, 60, gradient, 2835));
        bitmap.LoadFromStream(s);
    }
    bitmap.Draw(dc, 20, 525); // 80 x 80 on the page
    TMemoryStream jpegStream(Jpeg(60, 40, gradient));
    std::unique_ptr<TGraphic> jpeg = LoadGraphicFromStream(jpegStream);
    ASSERT_TRUE(jpeg);
    StretchDrawGraphic(dc, TRect{140, 525, 380, 685}, *jpeg);

    const AnsiString folder = AnsiString(QEL_BINARY_DIR) + "/demo";
    ForceDirectories(folder);
    dc.SaveToPng(folder + "/draw_demo.png");
    EXPECT_GT(FileSize(folder + "/draw_demo.png"), 1000);

    // Very dark shade: checkerboard of navy and white from the page origin.
    EXPECT_EQ(Rgb(dc, 20, 36), 0x000080u);
    EXPECT_EQ(Rgb(dc, 21, 36), 0xFFFFFFu);
    // First bar of the Code 39 start character, and the space behind it.
    EXPECT_EQ(Rgb(dc, 20, 450), 0x000000u);
    EXPECT_EQ(Rgb(dc, 22, 450), 0xFFFFFFu);
    // Bitmap corners: 80 x 80 from (20, 525); the top-left pixel is (0, 0) of the gradient.
    EXPECT_EQ(Rgb(dc, 20, 525), 0x0000FFu);
    EXPECT_NE(Rgb(dc, 99, 604), 0xFFFFFFu);
    EXPECT_EQ(Rgb(dc, 100, 604), 0xFFFFFFu);
    // The JPEG's bottom-right corner is near the gradient's last pixel.
    uint32_t corner = Rgb(dc, 378, 683);
    EXPECT_NEAR(int(corner >> 16), 236, 24);
    EXPECT_NEAR(int(corner & 0xFF), 19, 24);
}

} // namespace
} // namespace qel
