// Figures, marks, bar codes and rotated text rasterised for the writers, and image files.
#include "export/ExportBitmaps.h"
#include "export/ExportUtils.h"

#include "ReportFixtures.h"

#include "platform/graphics/JPEGImage.h"
#include "platform/rtl/Files.h"
#include "report/format/QelBitmap.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

namespace qel
{
namespace
{

using testing::TScratchFolder;

bool IsWhite(TBitmap &b, int x, int y)
{
    return (b.ScanLine(y)[x] & 0xFFFFFF) == 0xFFFFFF;
}

int InkedPixels(TBitmap &b)
{
    int n = 0;
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x)
            n += IsWhite(b, x, y) ? 0 : 1;
    return n;
}

// Ink within one pixel of (x, y).
bool InkNear(TBitmap &b, int x, int y)
{
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const int px = x + dx, py = y + dy;
            if (px >= 0 && py >= 0 && px < b.Width() && py < b.Height() && !IsWhite(b, px, py))
                return true;
        }
    return false;
}

struct TSpot {
    int X, Y;
    bool Inked;
};

// A page the figures of these tests lie within.
const TRect Page = Rect(0, 0, 800, 600);

void ExpectSpots(TBitmap &b, std::initializer_list<TSpot> spots)
{
    for (const TSpot &s : spots)
        EXPECT_EQ(InkNear(b, s.X, s.Y), s.Inked) << "at " << s.X << "," << s.Y;
}

// Arcs run counter-clockwise from the first radial to the second, in a box whose corner is
// (x1, y1): a 40-pixel circle at (10, 10) from east to north is its top-right quarter.
TEST(ExportBitmaps, ArcsChordsAndPiesWhereTheirPointsFall)
{
    TPen pen;
    TBrush brush;
    brush.SetColor(clBlue);
    const int x1 = 10, y1 = 10, x2 = 50, y2 = 50, east = 50, middle = 30, north = 10;
    SCOPED_TRACE("arc");
    TPoint at;
    auto arc = ArcBitmap(pen, x1, y1, x2, y2, east, middle, middle, north, Page, at);
    ASSERT_EQ(arc->Width(), 40);
    EXPECT_EQ(at, Point(x1, y1));
    // On the circle at 45 degrees in each quarter: only the top-right one is drawn; nothing
    // inside.
    ExpectSpots(*arc,
                {{34, 6, true}, {6, 6, false}, {6, 34, false}, {34, 34, false}, {28, 12, false}});
    SCOPED_TRACE("pie");
    auto pie = PieBitmap(pen, brush, x1, y1, x2, y2, east, middle, middle, north, Page, at);
    ExpectSpots(*pie, {{28, 12, true}, {12, 12, false}, {12, 28, false}, {28, 28, false}});
    SCOPED_TRACE("chord");
    auto chord = ChordBitmap(pen, brush, x1, y1, x2, y2, east, middle, middle, north, Page, at);
    // The segment beyond the line from east to north is filled; the centre side is not.
    ExpectSpots(*chord, {{33, 7, true}, {25, 15, false}, {12, 28, false}});
}

// A figure's bitmap is the part of its box the page shows, whatever its coordinates: a pie of a
// circle 2^31 pixels wide centred on the page, from east to north, fills the page's top right
// quarter; boxes in either corner order; a box beside the page makes none.
TEST(ExportBitmaps, FiguresAsLargeAsTheCoordinatesAllowAreCutToThePage)
{
    TPen pen;
    TBrush brush;
    brush.SetColor(clBlue);
    const TRect page = Rect(0, 0, 200, 100);
    const int r = 1 << 30, cx = 100, cy = 50;
    struct TCase {
        const char *Name;
        int X1, Y1, X2, Y2;
    };
    for (const TCase &c : {TCase{"box in order", cx - r, cy - r, cx + r, cy + r},
                           TCase{"box reversed", cx + r, cy + r, cx - r, cy - r}}) {
        SCOPED_TRACE(c.Name);
        TPoint at;
        auto pie =
            PieBitmap(pen, brush, c.X1, c.Y1, c.X2, c.Y2, cx + 100, cy, cx, cy - 50, page, at);
        ASSERT_TRUE(pie);
        EXPECT_EQ(pie->Width(), 200);
        EXPECT_EQ(pie->Height(), 100);
        EXPECT_EQ(at, Point(0, 0));
        ExpectSpots(*pie, {{150, 25, true}, {50, 25, false}, {50, 75, false}, {150, 75, false}});
    }
    SCOPED_TRACE("beside the page");
    TPoint at;
    EXPECT_FALSE(ChordBitmap(pen, brush, INT_MIN, INT_MIN, -r, -r, 0, 0, 1, 1, page, at));
    // Reaching into the page from its left: the part within it, from its left edge.
    auto arc = ArcBitmap(pen, INT_MIN, 10, 50, 90, 50, 50, 50, 50, page, at);
    ASSERT_TRUE(arc);
    EXPECT_EQ(at, Point(0, 10));
    EXPECT_EQ(arc->Width(), 50);
    EXPECT_EQ(arc->Height(), 80);
}

// Tick: (w - t, g) to (f + 2t, h - g) to (f + t, h div 2); cross: the two diagonals inside the
// margins. A 30 by 20 mark: f 3, g 2, t 6.
TEST(ExportBitmaps, CheckMarksWhereTheirPointsFall)
{
    auto tick = CheckMarkBitmap(Rect(5, 5, 35, 25), 1, clBlack, 1);
    ASSERT_EQ(tick->Width(), 30);
    ASSERT_EQ(tick->Height(), 20);
    ExpectSpots(*tick, {{24, 2, true},
                        {19, 10, true},
                        {15, 18, true},
                        {12, 14, true},
                        {3, 2, false},
                        {27, 18, false},
                        {4, 17, false}});
    auto cross = CheckMarkBitmap(Rect(5, 5, 35, 25), 0, clBlack, 1);
    ExpectSpots(*cross, {{3, 2, true},
                         {15, 10, true},
                         {27, 18, true},
                         {27, 2, true},
                         {3, 18, true},
                         {15, 3, false},
                         {15, 17, false},
                         {24, 10, false}});
    auto other = CheckMarkBitmap(Rect(5, 5, 35, 25), 2, clBlack, 1);
    EXPECT_EQ(InkedPixels(*other), 0);
}

// Every pixel of every shade: the 8 by 8 pattern of its level, 0 bits inked, from the bitmap's
// corner.
TEST(ExportBitmaps, ShadesPaintTheirPatternExactly)
{
    const uint8_t patterns[7][8] = {
        {0xFB, 0xF7, 0xBE, 0xDF, 0xFB, 0x7D, 0xEF, 0xBF}, // above the last level: as 4
        {0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA},
        {0x55, 0xBB, 0x66, 0xDD, 0x55, 0xBB, 0x66, 0xDD},
        {0xBB, 0xEE, 0x77, 0xDD, 0xBB, 0xEE, 0x77, 0xDD},
        {0xFB, 0xF7, 0xBE, 0xDF, 0xFB, 0x7D, 0xEF, 0xBF},
        {0xFF, 0xFF, 0xBB, 0xFF, 0xFF, 0xFF, 0xDD, 0xFF},
        {0xFF, 0xBF, 0xFF, 0xFF, 0xFF, 0xFD, 0xFF, 0xFF},
    };
    for (int shade = 1; shade <= 7; ++shade) {
        SCOPED_TRACE(shade);
        const uint8_t *rows = patterns[shade == 7 ? 0 : shade];
        auto bitmap = ShadeBitmap(Rect(3, 5, 19, 17), shade);
        ASSERT_EQ(bitmap->Width(), 16);
        int wrong = 0;
        for (int y = 0; y < bitmap->Height(); ++y)
            for (int x = 0; x < bitmap->Width(); ++x) {
                const bool inked = (rows[y % 8] & (0x80 >> (x % 8))) == 0;
                wrong += inked == IsWhite(*bitmap, x, y) ? 1 : 0;
            }
        EXPECT_EQ(wrong, 0);
    }
    EXPECT_EQ(InkedPixels(*ShadeBitmap(Rect(0, 0, 8, 8), 0)), 0);
}

TEST(ExportBitmaps, FiguresFillTheirBox)
{
    TPen pen;
    TBrush brush;
    brush.SetColor(clBlue);
    TPoint at;
    auto ellipse = EllipseBitmap(pen, brush, 50, 40, 10, 10, Page, at);
    EXPECT_EQ(ellipse->Width(), 40);
    EXPECT_EQ(ellipse->Height(), 30);
    EXPECT_TRUE(ellipse->Transparent());
    EXPECT_TRUE(IsWhite(*ellipse, 0, 0)); // corners stay background
    EXPECT_FALSE(IsWhite(*ellipse, 20, 15));

    auto pie = PieBitmap(pen, brush, 0, 0, 20, 20, 20, 10, 10, 0, Page, at);
    EXPECT_EQ(pie->Width(), 20);
    EXPECT_GT(InkedPixels(*pie), 0);
    EXPECT_GT(InkedPixels(*ArcBitmap(pen, 0, 0, 20, 20, 20, 10, 10, 0, Page, at)), 0);

    // A figure without extent still makes a bitmap of one pixel.
    auto flat = RoundRectBitmap(pen, brush, 5, 5, 5, 5, 2, 2, Page, at);
    EXPECT_EQ(flat->Width(), 1);
    EXPECT_EQ(flat->Height(), 1);
}

// Figures of every kind in every hatch, over one another and past the picture's edges, in pens
// of every kind: the picture of a part of the page shows the very pixels the page's image has
// there, where a later hatch covers an earlier one's too (that fill is then left out).
TEST(ExportBitmaps, FiguresAreDrawnAsThePagesImageDrawsThem)
{
    struct TPenCase {
        const char *Name;
        TPenStyle Style;
        int Width;
    };
    const TPenCase pens[] = {{"solid pen", psSolid, 1},
                             {"dashed pen", psDash, 1},
                             {"wide pen", psSolid, 3},
                             {"clear pen", psClear, 1}};
    const TBrushStyle styles[] = {bsHorizontal, bsVertical, bsFDiagonal,
                                  bsBDiagonal,  bsCross,    bsDiagCross};
    const TColor colors[] = {clBlue, clRed, clGreen};
    // The part of the page the picture shows: its corner off the hatch's step of 8.
    const TRect box = Rect(13, 7, 611, 517);
    for (const TPenCase &pc : pens) {
        SCOPED_TRACE(pc.Name);
        TPen pen;
        pen.SetStyle(pc.Style);
        pen.SetWidth(pc.Width);
        std::vector<TZqFigure> figures;
        auto add = [&](TZqFigureKind kind, std::vector<TPoint> points, int i) {
            TZqFigure figure{kind, std::move(points), {}, {}};
            figure.Pen.Assign(pen);
            figure.Brush.SetStyle(styles[size_t(i) % 6]);
            figure.Brush.SetColor(colors[size_t(i) % 3]);
            figures.push_back(std::move(figure));
        };
        for (int i = 0; i < 12; ++i) {
            const int d = 9 * i;
            add(fkRectangle, {Point(d - 20, d), Point(640 - d, 560 - 2 * d)}, i);
            add(fkEllipse, {Point(100 + d, 50), Point(500 - d, 400 + d)}, i + 1);
            add(fkRoundRect, {Point(60, 80 + d), Point(300 + d, 300), Point(40, 30)}, i + 2);
            add(i % 2 ? fkPie : fkChord,
                {Point(200, 100 + d), Point(560, 450), Point(560, 200 + d), Point(200, 300)},
                i + 3);
            add(fkPolygon,
                {Point(50 + d, 480), Point(300, 40 + d), Point(590, 500), Point(300, 350)}, i + 4);
        }
        // Larger rectangles hatched across and diagonally across over the rest, an ellipse
        // larger than the page hatched diagonally across; a rectangle in the corner of an
        // ellipse's box, outside the ellipse; an ellipse beside the picture.
        add(fkRectangle, {Point(0, 0), Point(700, 600)}, 4);
        add(fkRectangle, {Point(40, 20), Point(500, 400)}, 5);
        add(fkEllipse, {Point(-400, -500), Point(1200, 1100)}, 5);
        add(fkRectangle, {Point(20, 20), Point(70, 60)}, 3);
        add(fkEllipse, {Point(15, 15), Point(600, 500)}, 5);
        add(fkEllipse, {Point(650, 550), Point(790, 590)}, 0);
        auto report = testing::MakeReport(1, [&](TQelQelFile &doc, int) {
            doc.SelectPen(pen);
            for (const TZqFigure &f : figures) {
                doc.SelectBrush(f.Brush);
                const std::vector<TPoint> &p = f.Points;
                switch (f.Kind) {
                case fkRectangle:
                    doc.WriteRectangle(p[0].x, p[0].y, p[1].x, p[1].y);
                    break;
                case fkEllipse:
                    doc.WriteEllipse(p[0].x, p[0].y, p[1].x, p[1].y);
                    break;
                case fkRoundRect:
                    doc.WriteRoundRect(p[0].x, p[0].y, p[1].x, p[1].y, p[2].x, p[2].y);
                    break;
                case fkChord:
                case fkPie:
                    doc.WriteArc(f.Kind == fkChord ? 1 : 2, p[0].x, p[0].y, p[1].x, p[1].y, p[2].x,
                                 p[2].y, p[3].x, p[3].y);
                    break;
                case fkPolygon:
                    doc.WritePolygon(0, p);
                    break;
                }
            }
        });
        const std::vector<uint32_t> page = testing::PageImage(*report);
        std::unique_ptr<TBitmap> picture = FiguresBitmap(figures, box);
        ASSERT_TRUE(picture);
        ASSERT_EQ(picture->Width(), box.Width());
        ASSERT_EQ(picture->Height(), box.Height());
        int differ = 0, inked = 0;
        for (int y = 0; y < box.Height(); ++y)
            for (int x = 0; x < box.Width(); ++x) {
                const uint32_t want =
                    page[size_t(box.Top + y) * testing::PageImageWidth + size_t(box.Left + x)];
                differ += (picture->ScanLine(y)[x] & 0xFFFFFF) != want;
                inked += want != 0xFFFFFF;
            }
        // A wide outline of a polygon goes edge by edge (stroked whole, a long winding one costs
        // three times as much): at its sharpest inner corners a few pixels differ.
        EXPECT_LE(differ, pc.Width > 1 ? 16 : 0);
        EXPECT_GT(inked, box.Width() * box.Height() / 4);
    }
    EXPECT_FALSE(FiguresBitmap({}, Rect(5, 5, 5, 9)));
}

TEST(ExportBitmaps, LinesRunFromTheFirstPointsCorner)
{
    TPen pen;
    // From bottom-left to top-right: (10, 50) -> (40, 20).
    auto line = LineBitmap(pen, 10, 50, 40, 20);
    ASSERT_EQ(line->Width(), 30);
    ASSERT_EQ(line->Height(), 30);
    EXPECT_FALSE(IsWhite(*line, 2, 28));
    EXPECT_FALSE(IsWhite(*line, 15, 15));
    EXPECT_TRUE(IsWhite(*line, 1, 1));
    EXPECT_TRUE(IsWhite(*line, 28, 28));
}

TEST(ExportBitmaps, PolygonsOfTheirExtent)
{
    TPen pen;
    TBrush brush;
    const TPoint points[] = {{10, 20}, {50, 20}, {30, 60}};
    double minX = 10, minY = 20;
    auto poly = PolyBitmap(pen, brush, minX, minY, points, true);
    EXPECT_EQ(poly->Width(), 40);
    EXPECT_EQ(poly->Height(), 40);
    EXPECT_EQ(minX, 10);
    EXPECT_EQ(minY, 20);
    minX = 30;
    minY = 60;
    PolyBitmap(pen, brush, minX, minY, points, false);
    EXPECT_EQ(minX, 10);
    EXPECT_EQ(minY, 20);
}

TEST(ExportBitmaps, MarksShadesAndBarCodes)
{
    auto tick = CheckMarkBitmap(Rect(0, 0, 16, 16), 1, clBlack, 2);
    EXPECT_EQ(tick->Width(), 16);
    EXPECT_GT(InkedPixels(*tick), 0);
    auto shade = ShadeBitmap(Rect(10, 10, 26, 18), 4);
    EXPECT_EQ(shade->Width(), 16);
    EXPECT_EQ(shade->Height(), 8);
    EXPECT_GT(InkedPixels(*shade), 0);

    TBrush black;
    black.SetColor(clBlack);
    const TRect page = Rect(0, 0, 816, 1056);
    TPoint at;
    auto code = BarCode3of9Bitmap(black, 10, 20, 0, 30, 1, 3, false, false, "AB", page, at);
    EXPECT_EQ(code->Width(), (2 + 2) * (3 * 3 + 7 * 1)); // start, two characters, stop
    EXPECT_EQ(code->Height(), 30);
    EXPECT_EQ(at, Point(10, 20));
    EXPECT_GT(InkedPixels(*code), 0);
    auto fixed = BarCode2of5Bitmap(black, 0, 0, 200, 20, 1, 3, false, false, "1234", page, at);
    EXPECT_EQ(fixed->Width(), 200);
}

TEST(ExportBitmaps, RotatedText)
{
    TZqFontAttrib font;
    font.Name = "Arial";
    font.Size = 12; // fake font: 16 pixels high, 8 a character
    double x = 100, y = 50;
    auto flat = RotatedTextBitmap("abcd", 0, x, y, 32, 16, tfLeft, font);
    EXPECT_EQ(flat->Width(), 32);
    EXPECT_EQ(flat->Height(), 16);
    EXPECT_EQ(x, 100);
    EXPECT_EQ(y, 50);
    x = 100;
    y = 50;
    auto up = RotatedTextBitmap("abcd", 90, x, y, 32, 16, tfLeft, font);
    EXPECT_EQ(up->Width(), 16);
    EXPECT_EQ(up->Height(), 32);
    EXPECT_EQ(x, 100 - 16);
    EXPECT_EQ(y, 50 - 32 + 16);
    EXPECT_GT(InkedPixels(*up), 0);

    // Right- and centre-aligned text at 90 degrees moves along the rotated baseline by the
    // whole and the half width: X += (1 - cos) * offset, Y += sin * offset.
    struct TCase {
        uint8_t Flags;
        double X, Y;
    };
    const TCase cases[] = {
        {tfRight, 100 - 16 + 32, 50 - 32 + 16 + 32},
        {tfCenter, 100 - 16 + 16, 50 - 32 + 16 + 16},
        {tfLeft | tfBaseline, 100 - 16, 50 - 32 + 16},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(int(c.Flags));
        x = 100;
        y = 50;
        RotatedTextBitmap("abcd", 90, x, y, 32, 16, c.Flags, font);
        EXPECT_EQ(x, c.X);
        EXPECT_EQ(y, c.Y);
    }
    // At 30 degrees: s = 0.5, c = 0.866; the box origin (0, C) with C = Round(cos 60 * 32) = 16.
    x = 100;
    y = 50;
    RotatedTextBitmap("abcd", 30, x, y, 32, 16, tfRight, font);
    const double s30 = 0.5, c30 = std::cos(30 * M_PI / 180);
    EXPECT_EQ(x, std::round((1 - c30) * 32 + 100 - s30 * 16));
    EXPECT_EQ(y, std::round(32 * s30 + (50 - 16) + (1 - c30) * 16));
}

TEST(ExportBitmaps, ImageFiles)
{
    TScratchFolder dir;
    TBitmap bitmap(8, 4);
    AnsiString name;
    struct TCase {
        TZqExportImageFormat Format;
        const char *Ext;
        std::string Magic;
    };
    const TCase cases[] = {
        {ifGIF, ".jpg", "\xFF\xD8"}, {ifJPG, ".jpg", "\xFF\xD8"}, {ifBMP, ".bmp", "BM"}};
    for (const TCase &c : cases) {
        SaveImageFile(bitmap, c.Format, 80, dir / "image", name);
        EXPECT_EQ(name, dir / ("image" + std::string(c.Ext)));
        std::ifstream in(name, std::ios::binary);
        std::string head(2, '\0');
        in.read(head.data(), 2);
        EXPECT_EQ(head, c.Magic);
    }
    auto jpeg = JPEGStreamFromBitmap(bitmap, ifBMP, 50);
    EXPECT_GT(jpeg->Size(), 2);
    EXPECT_EQ(jpeg->Bytes()[0], 0xFF);
    EXPECT_EQ(jpeg->Bytes()[1], 0xD8);
    // The bytes of the JPEG picture class at that quality, and in the .jpg files.
    TJPEGImage byClass;
    byClass.SetCompressionQuality(50);
    byClass.Assign(bitmap);
    TMemoryStream classBytes;
    byClass.SaveToStream(classBytes);
    EXPECT_EQ(jpeg->Bytes(), classBytes.Bytes());
    SaveImageFile(bitmap, ifJPG, 50, dir / "again", name);
    std::ifstream saved(name, std::ios::binary);
    EXPECT_EQ(std::vector<uint8_t>(std::istreambuf_iterator<char>(saved), {}),
              std::vector<uint8_t>(classBytes.Bytes().begin(), classBytes.Bytes().end()));

    // Report-file bitmaps come back at their natural size; other bytes are refused.
    TMemoryStream bmp;
    bitmap.SaveToStream(bmp);
    bmp.SetPosition(0);
    auto loaded = BitmapFromStream(bmp);
    EXPECT_EQ(loaded->Width(), 8);
    EXPECT_EQ(loaded->Height(), 4);
    TMemoryStream junk(std::vector<uint8_t>(40, 7));
    EXPECT_THROW(BitmapFromStream(junk), EInvalidGraphic);
}

// A .bmp file: file header, a 40-byte info header (or a 12-byte core header), the colour
// table (0x00RRGGBB) and the pixel bytes as given.
std::string BmpFile(bool core, int32_t width, int32_t height, uint16_t bitCount,
                    uint32_t compression, const std::vector<uint32_t> &table,
                    const std::string &pixels, int32_t pelsPerMeter = 3780)
{
    std::string b;
    auto put = [&b](uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            b += char((v >> (8 * i)) & 0xFF);
    };
    const uint32_t header = core ? 12 : 40, entry = core ? 3 : 4;
    const uint32_t offset = 14 + header + uint32_t(table.size()) * entry;
    b += "BM";
    put(offset + uint32_t(pixels.size()), 4);
    put(0, 4);
    put(offset, 4);
    put(header, 4);
    if (core) {
        put(uint32_t(width), 2);
        put(uint32_t(height), 2);
        put(1, 2);
        put(bitCount, 2);
    } else {
        put(uint32_t(width), 4);
        put(uint32_t(height), 4);
        put(1, 2);
        put(bitCount, 2);
        put(compression, 4);
        put(uint32_t(pixels.size()), 4);
        put(uint32_t(pelsPerMeter), 4);
        put(uint32_t(pelsPerMeter), 4);
        put(uint32_t(table.size()), 4);
        put(0, 4);
    }
    for (uint32_t c : table)
        put(c, int(entry));
    return b + pixels;
}

TEST(ExportBitmaps, ReportBitmapsComeBackAsTheyDraw)
{
    // Each bitmap as BitmapFromStream gives it and as the bitmap draws itself at its natural
    // size on a white bitmap: the same pixels.
    const std::vector<uint32_t> four = {0x00FF0000, 0x0000FF00, 0x000000FF, 0x00808080};
    std::vector<uint32_t> sixteen(16);
    for (uint32_t i = 0; i < 16; ++i)
        sixteen[i] = i * 0x00100F07;
    const std::string rle = std::string("\x03\x01\x00\x02\x02\x01", 6) + // run, delta (2, 1)
                            std::string("\x02\x03\x00\x00", 4) +         // run, end of line
                            std::string("\x00\x03\x01\x02\x03\x00", 6) + // three literal pixels
                            std::string("\x00\x01", 2);                  // end of bitmap
    struct TCase {
        const char *Name;
        std::string File;
        int Width, Height;
    } cases[] = {
        {"rle8 with holes", BmpFile(false, 8, 6, 8, BI_RLE8, four, rle), 8, 6},
        {"rle8 cut short", BmpFile(false, 8, 6, 8, BI_RLE8, four, "\x03"), 8, 6},
        {"1 bit bottom-up",
         BmpFile(false, 9, 3, 1, BI_RGB, {0x00FFFF00, 0x00000080},
                 std::string("\xA5\x80\0\0\x0F\x00\0\0\xFF\x80\0\0", 12)),
         9, 3},
        {"24 bits top-down",
         BmpFile(false, 2, -2, 24, BI_RGB, {},
                 std::string("\x01\x02\x03\x04\x05\x06\0\0\x07\x08\x09\x0A\x0B\x0C\0\0", 16)),
         2, 2},
        {"32 bits, alpha 0",
         BmpFile(false, 2, 1, 32, BI_RGB, {}, std::string("\x10\x20\x30\0\x40\x50\x60\0", 8)), 2,
         1},
        {"core 4 bits",
         BmpFile(true, 3, 2, 4, BI_RGB, sixteen, std::string("\x01\x10\0\0\x11\x00\0\0", 8)), 3, 2},
        {"twice the screen's resolution", BmpFile(false, 8, 6, 8, BI_RLE8, four, rle, 7560), 4, 3},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TMemoryStream stream(std::vector<uint8_t>(c.File.begin(), c.File.end()));
        auto got = BitmapFromStream(stream);
        ASSERT_EQ(got->Width(), c.Width);
        ASSERT_EQ(got->Height(), c.Height);
        TMemoryStream again(std::vector<uint8_t>(c.File.begin(), c.File.end()));
        TQelBitmap source;
        source.LoadFromStream(again);
        TBitmap drawn(c.Width, c.Height);
        drawn.Canvas().Refresh();
        source.Draw(*drawn.Canvas().Handle(), 0, 0);
        for (int y = 0; y < c.Height; ++y)
            for (int x = 0; x < c.Width; ++x)
                ASSERT_EQ(got->ScanLine(y)[x], drawn.ScanLine(y)[x]) << x << ", " << y;
    }
}

TEST(ExportBitmaps, PicturesStretchAsTheyDrawAtTheirSize)
{
    // Stretching a picture gives what stretching it drawn at its own size on white gives.
    auto gradient = [](bool alphaZero) {
        auto b = std::make_unique<TBitmap>(37, 23);
        for (int y = 0; y < 23; ++y)
            for (int x = 0; x < 37; ++x)
                b->ScanLine(y)[x] = (alphaZero ? 0u : 0xFF000000u) | uint32_t(x * 6 << 16) |
                                    uint32_t(y * 11 << 8) | uint32_t((x + y) * 3);
        return b;
    };
    auto opaque = gradient(false), alphaZero = gradient(true);
    TMemoryStream bytes;
    JPEGStreamFromBitmap(*opaque, ifJPG, 80)->SaveToStream(bytes);
    auto jpeg = [&bytes] {
        auto j = std::make_unique<TJPEGImage>();
        bytes.SetPosition(0);
        j->LoadFromStream(bytes);
        return j;
    };
    auto jpegA = jpeg(), jpegB = jpeg();
    struct TCase {
        const char *Name;
        TGraphic &Picture, &Twin; // the same picture twice (a JPEG keeps what it decodes)
    } cases[] = {{"bitmap", *opaque, *opaque},
                 {"bitmap of alpha 0", *alphaZero, *alphaZero},
                 {"jpeg", *jpegA, *jpegB}};
    for (const TCase &c : cases)
        for (const TSize size : {TSize{12, 7}, TSize{37, 23}, TSize{80, 50}}) {
            SCOPED_TRACE(std::string(c.Name) + " " + std::to_string(size.cx));
            TBitmap got(size.cx, size.cy);
            StretchGraphicToBitmap(c.Picture, got);
            TBitmap natural(37, 23), expected(size.cx, size.cy);
            natural.Canvas().Draw(0, 0, c.Twin);
            expected.Canvas().StretchDraw(Rect(0, 0, size.cx, size.cy), natural);
            for (int y = 0; y < size.cy; ++y)
                for (int x = 0; x < size.cx; ++x)
                    ASSERT_EQ(got.ScanLine(y)[x], expected.ScanLine(y)[x]) << x << ", " << y;
        }
}

TEST(ExportBitmaps, RichTextAndStretchedPictures)
{
    TMemoryStream rtf;
    const std::string text = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs24 Hello rich text}";
    rtf.WriteBuffer(text.data(), int64_t(text.size()));
    auto metafile = RichTextMetafile(Rect(10, 10, 210, 60), rtf, 0, -1);
    EXPECT_EQ(metafile->Width(), 200);
    EXPECT_EQ(metafile->Height(), 50);
    TBitmap shown(200, 50);
    shown.Canvas().StretchDraw(Rect(0, 0, 200, 50), *metafile);
    EXPECT_GT(InkedPixels(shown), 0);

    TBitmap small(2, 2);
    small.Canvas().Pen().SetColor(clBlack);
    small.Canvas().Brush().SetColor(clBlack);
    small.Canvas().FillRect(Rect(0, 0, 1, 2)); // left half black
    TBitmap big(20, 10);
    StretchGraphicToBitmap(small, big);
    EXPECT_FALSE(IsWhite(big, 2, 5));
    EXPECT_TRUE(IsWhite(big, 17, 5));
}

} // namespace
} // namespace qel
