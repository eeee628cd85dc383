// A demonstration report with every kind of record, recorded, saved, loaded again and played
// onto the raster backend: ${QEL_BINARY_DIR}/demo/report_demo.png, for a person to look at. A
// few of its pixels are checked here.
#include "report/format/tests/DocumentFixtures.h"

#include "platform/gdi/Graphics.h"
#include "platform/gdi/RasterDC.h"
#include "platform/rtl/Files.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace qel;
using namespace qel::test;

namespace
{

// A 64 x 48 colour gradient as a .bmp file.
std::string GradientBmp()
{
    // A row is 64 * 3 = 192 bytes, already a multiple of four, so no padding follows the rows; 54
    // is the 14-byte file header plus the 40-byte info header, where the pixels start.
    const int w = 64, h = 48, stride = w * 3;
    TBytes b;
    b.Raw("BM").I32(54 + stride * h).I32(0).I32(54);
    b.I32(40).I32(w).I32(h).I16(1).I16(24).I32(0).I32(stride * h).I32(3780).I32(3780).I32(0).I32(0);
    // Bytes go out blue, green, red as the bitmap format stores them, and with a positive height
    // the first row written is the bottom one: y = 0 gives blue 255 and red 0 at the bottom edge,
    // y = 47 gives blue 20 and red 235 at the top.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            b.U8(uint8_t(255 - y * 5)).U8(uint8_t(x * 4)).U8(uint8_t(y * 5));
    return std::string(b.Data().begin(), b.Data().end());
}

void Record(TQelQelFile &doc)
{
    doc.Description = "Demonstration report";
    doc.BeginDoc();
    TFont title;
    title.SetName("DejaVu Sans");
    title.SetSize(18);
    title.SetStyle({fsBold});
    title.SetColor(clNavy);
    doc.SelectFont(title);
    TBrush clear;
    clear.SetStyle(bsClear);
    doc.SelectBrush(clear);
    doc.WriteTextOut(40, 30, "Quarterly report");

    TFont body;
    body.SetName("DejaVu Sans");
    body.SetSize(10);
    doc.SelectFont(body);
    TPen pen;
    pen.SetWidth(2);
    pen.SetColor(clTeal);
    doc.SelectPen(pen);
    doc.WriteMoveTo(40, 70);
    doc.WriteLineTo(776, 70);

    // Justified paragraph.
    const char *lines[] = {"Every line of this paragraph but the last is spread to the",
                           "right edge of its rectangle by widening the blanks",
                           "evenly. The last line keeps its natural width."};
    // Each line gets a 16-pixel-high rectangle 18 pixels below the previous one, so i = 2 gives
    // (40,126,420,142); only that last call passes true, and all three share the clip rectangle
    // (40,90,420,160).
    for (int i = 0; i < 3; ++i)
        doc.WriteJustifiedText(Rect(40, 90 + i * 18, 420, 106 + i * 18), 40, 90 + i * 18, lines[i],
                               i == 2, Rect(40, 90, 420, 160));

    // Shapes: filled rectangle, shades, rectangle, rounded rectangle, ellipse.
    TBrush yellow;
    yellow.SetColor(clYellow);
    doc.SelectBrush(yellow);
    doc.WriteFillRect(Rect(460, 90, 560, 150));
    doc.WriteTextRect(Rect(470, 100, 550, 120), 474, 102, "text rect");
    doc.WriteRectangle(580, 90, 680, 150);
    doc.WriteRoundRect(700, 90, 776, 150, 20, 20);
    TBrush blue;
    // A class-library colour keeps red in its low byte, so 0xF0C080 is the RGB(0x80, 0xC0, 0xF0)
    // the ellipse check expects.
    blue.SetColor(0xF0C080);
    doc.SelectBrush(blue);
    doc.WriteEllipse(40, 180, 180, 260);
    // Shades 1 through 6 in 44-pixel squares 50 pixels apart: shade 6 covers x 450..494.
    for (int shade = 1; shade <= 6; ++shade)
        doc.WriteShadeRect(Rect(200 + (shade - 1) * 50, 180, 244 + (shade - 1) * 50, 224), shade);
    doc.WriteBkColor(clWhite);

    // Arc shapes and polygons.
    doc.WriteArc(0, 520, 180, 600, 260, 600, 180, 520, 180);
    doc.WriteArc(1, 610, 180, 690, 260, 690, 220, 610, 220);
    doc.WriteArc(2, 700, 180, 780, 260, 780, 220, 740, 180);
    const TPoint star[] = {{100, 290}, {120, 350}, {60, 310}, {140, 310}, {80, 350}};
    doc.WritePolygon(0, star);
    const TPoint zigzag[] = {{160, 350}, {190, 290}, {220, 350}, {250, 290}, {280, 350}};
    doc.WritePolygon(1, zigzag);

    // Check marks.
    doc.WriteCheckMark(Rect(300, 300, 320, 320), 1, clGreen, 2);
    doc.WriteCheckMark(Rect(330, 300, 350, 320), 0, clRed, 2);

    // Pictures: the graphic records and the bitmap records.
    const std::string bmp = GradientBmp();
    // The same bytes feed the graphic records and the bitmap records, so all four pictures show
    // the one gradient.
    doc.WriteDrawGraphic(380, 290, bmp);
    doc.WriteStretchGraphic(Rect(460, 290, 600, 370), bmp);
    doc.WriteDrawBitmap(620, 290, bmp);
    doc.WriteStretchBitmap(Rect(700, 290, 780, 370), bmp);

    // Bar codes in black.
    TBrush black;
    black.SetColor(clBlack);
    doc.SelectBrush(black);
    doc.WriteBarCode3of9(40, 400, 0, 50, 1, 3, false, false, "QEL-2026");
    doc.WriteBarCode2of5(340, 400, 0, 50, 2, 5, false, false, "1234567890");
    doc.WriteBarCode3of9(720, 390, 50, 0, 1, 3, false, true, "AB");
    // Back to the clear brush, so the texts under the bars are recorded with it rather than with
    // the black one.
    doc.SelectBrush(clear);
    doc.WriteTextOut(40, 455, "*QEL-2026*");
    doc.WriteTextOut(340, 455, "1234567890");

    // Rich text.
    doc.WriteRichText(Rect(40, 490, 500, 560), true, 0, -1,
                      "{\\rtf1\\ansi{\\fonttbl{\\f0 DejaVu Sans;}}{\\colortbl;\\red200\\green0"
                      "\\blue0;}\\f0\\fs22 Rich text with {\\b bold}, {\\i italic} and "
                      "{\\cf1 coloured} words.\\par Second paragraph.}");
    doc.WriteTextOutCount(520, 500, "Counted text");
    doc.WriteExtTextOut(520, 520, ETO_CLIPPED, Rect(520, 520, 600, 534), "Extended text, clipped");
    // With right alignment the text ends at x 776; left alignment is restored before the page
    // break so it is what is in force there.
    doc.WriteTextAlign(TA_RIGHT | TA_TOP);
    doc.WriteTextOut(776, 1020, "page 1 of 2");
    doc.WriteTextAlign(TA_LEFT | TA_TOP);

    doc.NewPage();
    doc.WriteTextOut(40, 30, "Second page: the font, pen and brush are selected again.");
    doc.EndDoc();
}

} // namespace

TEST(DocumentDemo, EveryRecordKindSavedLoadedAndPlayed)
{
    TQelQelFile recorded;
    Record(recorded);
    const AnsiString folder = AnsiString(QEL_BINARY_DIR) + "/demo";
    ForceDirectories(folder);
    // Saving and loading again makes the playback below read the file as written, not the
    // recording in memory.
    recorded.SaveToFile(folder + "/report_demo.qel");

    TQelQelFile doc;
    doc.LoadFromFile(folder + "/report_demo.qel");
    ASSERT_EQ(doc.PageCount(), 2);

    TRasterDeviceContext dc(816, 1056);
    dc.SetFakeFonts(false);
    // Only page 1 is played, so the picture and the pixel checks cover the first page.
    doc.PlayPage(dc, 1);
    dc.SaveToPng(folder + "/report_demo.png");
    EXPECT_GT(FileSize(folder + "/report_demo.png"), 1000);

    // Inside the filled rectangle (460..560, 90..150) and below the text rectangle, which ends at
    // y 120.
    EXPECT_EQ(dc.GetPixel(500, 140), RGB(255, 255, 0)) << "filled rectangle";
    EXPECT_EQ(dc.GetPixel(400, 70), RGB(0, 128, 128)) << "teal line";
    // (110,220) is the centre of the ellipse's box (40,180)-(180,260).
    EXPECT_EQ(dc.GetPixel(110, 220), RGB(0x80, 0xC0, 0xF0)) << "ellipse interior";
    // The first Code 39 bar starts at x 40 and runs down from y 400 for its height of 50, covering
    // y 420.
    EXPECT_EQ(dc.GetPixel(40, 420), RGB(0, 0, 0)) << "first bar of the Code 39 start";
    // A corner no record draws on, so it shows the page background.
    EXPECT_EQ(dc.GetPixel(5, 5), RGB(255, 255, 255));
}
