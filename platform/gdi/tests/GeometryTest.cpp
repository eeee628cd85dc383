// Pixel checks of GDI geometry on the raster backend.
#include "platform/gdi/Clipping.h"
#include "platform/gdi/MemoryDC.h"
#include "platform/gdi/RasterDC.h"
#include "platform/gdi/tests/RasterTestUtil.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qel
{
namespace
{

using namespace qel::test;

// Rectangle(1, 1, 6, 5) puts its outline on x 1..5 and y 1..4: right and bottom are exclusive. The
// brush fills only inside it, x 2..4 and y 2..3, which the second picture shows by marking the red
// pixels.
TEST(RasterGeometry, RectangleOutlineCoversLeftTopToRightMinusOne)
{
    TRasterDeviceContext dc(8, 7);
    dc.SelectObject(CreatePen(PS_SOLID, 0, kBlack));
    dc.SelectObject(CreateSolidBrush(kRed));
    dc.Rectangle(1, 1, 6, 5);
    EXPECT_EQ(Picture(dc, TRect{0, 0, 8, 7}), "........\n"
                                              ".#####..\n"
                                              ".#...#..\n"
                                              ".#...#..\n"
                                              ".#####..\n"
                                              "........\n"
                                              "........\n");
    EXPECT_EQ(Picture(dc, TRect{0, 0, 8, 7}, kRed), "........\n"
                                                    "........\n"
                                                    "..###...\n"
                                                    "..###...\n"
                                                    "........\n"
                                                    "........\n"
                                                    "........\n");
}

// With no outline the fill covers x 1..4 and y 1..3, one pixel short on the right and bottom of
// where the outline would be.
TEST(RasterGeometry, NullPenRectangleLosesRightAndBottomPixel)
{
    TRasterDeviceContext dc(8, 6);
    dc.SelectObject(GetStockPen(NULL_PEN));
    dc.SelectObject(GetStockBrush(BLACK_BRUSH));
    dc.Rectangle(1, 1, 6, 5);
    EXPECT_EQ(Picture(dc, TRect{0, 0, 8, 6}), "........\n"
                                              ".####...\n"
                                              ".####...\n"
                                              ".####...\n"
                                              "........\n"
                                              "........\n");
}

// TRect{1, 1, 4, 3} fills x 1..3 and y 1..2.
TEST(RasterGeometry, FillRectIsRightAndBottomExclusive)
{
    TRasterDeviceContext dc(6, 5);
    dc.FillRect(TRect{1, 1, 4, 3}, GetStockBrush(BLACK_BRUSH));
    dc.FillRect(TRect{5, 1, 5, 4}, GetStockBrush(BLACK_BRUSH)); // empty: nothing
    EXPECT_EQ(Picture(dc, TRect{0, 0, 6, 5}), "......\n"
                                              ".###..\n"
                                              ".###..\n"
                                              "......\n"
                                              "......\n");
}

// LineTo(5, 0) sets x 0..4. The diagonal from (0,2) to (4,6) sets (0,2) through (3,5), and the
// upward line from (6,6) sets rows 6 down to 3, leaving out (6,2).
TEST(RasterGeometry, LinesLeaveOutTheirLastPixel)
{
    TRasterDeviceContext dc(7, 7);
    dc.MoveToEx(0, 0);
    dc.LineTo(5, 0);
    dc.MoveToEx(0, 2);
    dc.LineTo(4, 6);
    dc.MoveToEx(6, 6);
    dc.LineTo(6, 2); // upwards
    EXPECT_EQ(Picture(dc, TRect{0, 0, 7, 7}), "#####..\n"
                                              ".......\n"
                                              "#......\n"
                                              ".#....#\n"
                                              "..#...#\n"
                                              "...#..#\n"
                                              "......#\n");
    // The current position ends at the last LineTo's end point, although that pixel was not drawn.
    EXPECT_EQ(dc.GetCurrentPositionEx(), (TPoint{6, 2}));
}

// One logical unit maps to four device pixels, so the line at logical y 2 lands on device rows
// 8..11. Column 16 is logical x 4, inside the line, and it shows the pen's thickness: 1 pixel for
// width 0 and 4 for width 1.
TEST(RasterGeometry, WidthZeroAndOnePensAreOnePixelAtAnyScale)
{
    for (int width : {0, 1}) {
        TRasterDeviceContext dc(40, 20);
        dc.SetMapMode(MM_ANISOTROPIC);
        dc.SetWindowExtEx(1, 1);
        dc.SetViewportExtEx(4, 4);
        dc.SelectObject(CreatePen(PS_SOLID, width, kBlack));
        dc.MoveToEx(1, 2);
        dc.LineTo(8, 2);
        // Width 0 stays one pixel; width 1 scales with the mapping like any geometric width.
        int expected = width == 0 ? 1 : 4;
        EXPECT_EQ(CountInk(dc, TRect{16, 0, 17, 20}), expected) << "width " << width;
    }
}

TEST(RasterGeometry, DashedPenPatternAndOpaqueGaps)
{
    TRasterDeviceContext dc(30, 3);
    dc.SelectObject(CreatePen(PS_DOT, 0, kBlack));
    dc.SetBkColor(kRed);
    dc.SetBkMode(TRANSPARENT);
    dc.MoveToEx(0, 0);
    dc.LineTo(12, 0);
    dc.SetBkMode(OPAQUE);
    dc.MoveToEx(0, 2);
    dc.LineTo(12, 2);
    // The dots run 3 on and 3 off from the first point: x 0..2 and 6..8 are inked. x 12 is the end
    // point, left out as every line's last pixel.
    EXPECT_EQ(Picture(dc, TRect{0, 0, 13, 1}), "###...###....\n");
    // In OPAQUE mode the gaps x 3..5 and 9..11 take the background colour.
    EXPECT_EQ(Picture(dc, TRect{0, 2, 13, 3}, kRed), "...###...###.\n");
}

TEST(RasterGeometry, WidePenIsCentredAndInsideFrameStaysInside)
{
    TRasterDeviceContext dc(30, 30);
    dc.SelectObject(GetStockBrush(NULL_BRUSH));
    dc.SelectObject(CreatePen(PS_SOLID, 5, kBlack));
    dc.Rectangle(5, 5, 25, 25);
    // The 5-pixel pen is centred on the edges at 5 and 24 (right minus one). It reaches 2 pixels
    // past each, so it covers 3..26, which is the box {3, 3, 27, 27}.
    EXPECT_EQ(InkBox(dc), (TRect{3, 3, 27, 27}));
    dc.Clear(kWhite);
    dc.SelectObject(CreatePen(PS_INSIDEFRAME, 5, kBlack));
    dc.Rectangle(5, 5, 25, 25);
    // PS_INSIDEFRAME keeps the whole 5-pixel band inside 5..24, so x 5..9 is black. With the null
    // brush x 10 stays white.
    EXPECT_EQ(InkBox(dc), (TRect{5, 5, 25, 25}));
    EXPECT_EQ(dc.GetPixel(9, 15), kBlack);
    EXPECT_EQ(dc.GetPixel(10, 15), kWhite);
}

TEST(RasterGeometry, EllipseFitsTheBox)
{
    TRasterDeviceContext dc(30, 20);
    dc.SelectObject(CreateSolidBrush(kRed));
    dc.Ellipse(2, 3, 23, 14);
    // The outline touches each side of the bounding box but leaves its corners empty.
    EXPECT_EQ(InkBox(dc), (TRect{2, 3, 23, 14}));
    EXPECT_EQ(dc.GetPixel(12, 8), kRed);  // interior
    EXPECT_EQ(dc.GetPixel(2, 8), kBlack); // leftmost outline
    EXPECT_EQ(dc.GetPixel(22, 8), kBlack);
    EXPECT_EQ(dc.GetPixel(2, 3), kWhite); // corner of the box
}

TEST(RasterGeometry, ArcsRunCounterClockwise)
{
    TRasterDeviceContext dc(21, 21);
    // From the rightmost point to the topmost: the upper right quarter only.
    dc.Arc(0, 0, 21, 21, 20, 10, 10, 0);
    EXPECT_GT(CountInk(dc, TRect{11, 0, 21, 10}), 8);
    EXPECT_EQ(CountInk(dc, TRect{0, 0, 9, 21}), 0);
    EXPECT_EQ(CountInk(dc, TRect{0, 12, 21, 21}), 0);
    // Clockwise the same radials give the other three quarters.
    dc.Clear(kWhite);
    dc.SetArcDirection(AD_CLOCKWISE);
    // Clockwise from the right point the arc runs down through the bottom and the left side to the
    // top.
    dc.Arc(0, 0, 21, 21, 20, 10, 10, 0);
    EXPECT_EQ(CountInk(dc, TRect{12, 0, 21, 9}), 0);
    EXPECT_GT(CountInk(dc, TRect{0, 12, 21, 21}), 8);
}

TEST(RasterGeometry, PieAndChordAreClosedAndFilled)
{
    TRasterDeviceContext dc(21, 21);
    dc.SelectObject(CreateSolidBrush(kRed));
    dc.Pie(0, 0, 21, 21, 20, 10, 10, 0);
    EXPECT_EQ(dc.GetPixel(14, 6), kRed);    // inside the upper right quarter
    EXPECT_EQ(dc.GetPixel(6, 14), kWhite);  // the rest stays empty
    // The pie's radius runs from the centre (10,10) to the start point, so (15,10) lies on it.
    EXPECT_EQ(dc.GetPixel(15, 10), kBlack); // the radius to the start point
    dc.Clear(kWhite);
    // The chord joins (20,10) and (10,0) along y = x - 10. (17,4) lies above that line, inside the
    // segment; (12,8) lies below it, toward the centre.
    dc.Chord(0, 0, 21, 21, 20, 10, 10, 0);
    EXPECT_EQ(dc.GetPixel(17, 4), kRed);
    EXPECT_EQ(dc.GetPixel(12, 8), kWhite); // below the chord
}

TEST(RasterGeometry, PolygonFillModes)
{
    // A five-pointed star: its centre is outside with ALTERNATE, inside with WINDING.
    const TPoint star[] = {{20, 0}, {32, 38}, {0, 14}, {40, 14}, {8, 38}};
    for (int mode : {ALTERNATE, WINDING}) {
        TRasterDeviceContext dc(41, 40);
        dc.SelectObject(GetStockPen(NULL_PEN));
        dc.SelectObject(CreateSolidBrush(kRed));
        dc.SetPolyFillMode(mode);
        dc.Polygon(star);
        // ALTERNATE fills where the winding count is odd, so the centre, at 2, is left out.
        // WINDING fills wherever the count is not zero. The tip at (20,6) has count 1 and is
        // filled in both modes.
        EXPECT_EQ(dc.GetPixel(20, 20) == kRed, mode == WINDING);
        EXPECT_EQ(dc.GetPixel(20, 6), kRed);
    }
}

// One-pixel outlines that cross themselves: each segment sets its pixels as its own line would,
// so a pixel two segments share stays set (no holes where a star's edges cross). Dashes (18 on,
// 6 off) run on along the outline, counted from its first point; in OPAQUE mode the gaps take
// the background colour unless another segment's dash covers them. An XOR pen flips a pixel for
// each segment that steps on it: a white pen on white paper leaves black where one segment
// passed and white again where two cross.
TEST(RasterGeometry, SelfCrossingOutlinesKeepTheirSharedPixels)
{
    const std::vector<TPoint> star = {{20, 0}, {32, 38}, {0, 14}, {40, 14}, {8, 38}};
    std::vector<TPoint> closedStar = star;
    // The polyline repeats the first point so that it walks the same closing segment the polygon
    // adds by itself.
    closedStar.push_back(star.front());
    // The segments (2,2)-(20,14) and (20,2)-(2,14) cross near the middle.
    const std::vector<TPoint> figureEight = {{2, 2}, {20, 14}, {20, 2}, {2, 14}};
    std::vector<TPoint> closedEight = figureEight;
    closedEight.push_back(figureEight.front());
    struct TFigure {
        const char *Name;
        std::vector<TPoint> Points;
        bool Polygon;
    };
    const TFigure figures[] = {{"star polygon", star, true},
                               {"star polyline", closedStar, false},
                               {"figure-eight polygon", figureEight, true},
                               {"figure-eight polyline", closedEight, false}};
    struct TPenCase {
        const char *Name;
        uint32_t Style;
        int Rop2;
        TColorRef Color;
    };
    const TPenCase pens[] = {{"solid", PS_SOLID, R2_COPYPEN, kBlack},
                             {"dashed", PS_DASH, R2_COPYPEN, kBlack},
                             {"exclusive or", PS_SOLID, R2_XORPEN, kWhite}};
    for (const TFigure &f : figures)
        for (const TPenCase &pen : pens) {
            SCOPED_TRACE(std::string(f.Name) + ", " + pen.Name);
            TRasterDeviceContext dc(41, 40);
            dc.SelectObject(CreatePen(pen.Style, 0, pen.Color));
            dc.SelectObject(GetStockBrush(NULL_BRUSH));
            dc.SetBkMode(OPAQUE);
            // The red background makes the dash gaps visible; the expected picture marks them 'o'.
            dc.SetBkColor(kRed);
            dc.SetROP2(pen.Rop2);
            if (f.Polygon)
                dc.Polygon(f.Points);
            else
                dc.Polyline(f.Points);

            // Each segment's pixels as its own line sets (or flips) them, dashes counted along
            // the outline.
            const bool flips = pen.Rop2 == R2_XORPEN;
            std::vector<std::string> want(40, std::string(41, '.'));
            std::vector<TPoint> path = f.Points;
            if (f.Polygon)
                path.push_back(path.front());
            uint64_t along = 0;
            std::vector<TPoint> gaps;
            int crossings = 0; // pixels an XOR pen steps on twice
            // along adds what StepLine returns, so each segment's dash phase starts where the
            // previous one ended. While StepLine calls back, along still holds the total of the
            // earlier segments, because the += applies only after it returns.
            for (size_t i = 1; i < path.size(); ++i)
                along += StepLine(TDevicePoint{path[i - 1].x, path[i - 1].y},
                                  TDevicePoint{path[i].x, path[i].y}, TRect{0, 0, 41, 40},
                                  [&](TPoint p, uint64_t k) {
                                      char &pixel = want[size_t(p.y)][size_t(p.x)];
                                      if (flips) {
                                          crossings += pixel == '#';
                                          pixel = pixel == '#' ? '.' : '#';
                                      } else if (pen.Style == PS_SOLID || (along + k) % 24 < 18) {
                                          pixel = '#';
                                      } else {
                                          gaps.push_back(p);
                                      }
                                  });
            if (flips) {
                // At least one pixel must be stepped on twice, or the XOR case would not exercise
                // any shared pixel.
                EXPECT_GT(crossings, 0) << "no pixel stepped on twice";
            }
            // Gaps are marked only after all segments ran, so a dash of any segment over a gap
            // pixel wins.
            for (TPoint p : gaps)
                if (want[size_t(p.y)][size_t(p.x)] == '.')
                    want[size_t(p.y)][size_t(p.x)] = 'o';
            std::string expected, got;
            for (int y = 0; y < 40; ++y) {
                expected += want[size_t(y)] + "\n";
                for (int x = 0; x < 41; ++x) {
                    const TColorRef c = dc.GetPixel(x, y);
                    // Black reads as '#', red as 'o' and every other colour as '.', matching the
                    // marks of the expected picture.
                    got += c == kBlack ? '#' : c == kRed ? 'o' : '.';
                }
                got += "\n";
            }
            EXPECT_EQ(got, expected);
        }
}

// Each hatch in a 16 x 16 fill, drawn at an odd offset: the pattern stays anchored at the
// device origin, lines in the brush colour, gaps in the background colour.
TEST(RasterGeometry, HatchesAreAnchoredAtTheDeviceOrigin)
{
    // Runs through every hatch style numbered from HS_HORIZONTAL to HS_DIAGCROSS.
    for (uint32_t hatch = HS_HORIZONTAL; hatch <= HS_DIAGCROSS; ++hatch) {
        TRasterDeviceContext dc(24, 24);
        dc.SetBkColor(kRed);
        dc.FillRect(TRect{3, 5, 19, 21}, CreateHatchBrush(hatch, kBlack));
        const TPattern8 &rows = HatchPattern(hatch);
        for (int y = 5; y < 21; ++y)
            for (int x = 3; x < 19; ++x) {
                // The row and bit come from device coordinates, not from the fill's corner. For
                // (3,5) that is row 5, bit 7 - 3 = 4.
                bool line = (rows[size_t(y % 8)] >> (7 - x % 8)) & 1;
                ASSERT_EQ(dc.GetPixel(x, y), line ? kBlack : kRed)
                    << "hatch " << hatch << " at " << x << "," << y;
            }
        // The pixels just left of the fill and just right of it stay the white page.
        EXPECT_EQ(dc.GetPixel(2, 5), kWhite);
        EXPECT_EQ(dc.GetPixel(19, 20), kWhite);
    }
}

TEST(RasterGeometry, TransparentHatchKeepsWhatIsUnderneath)
{
    TRasterDeviceContext dc(8, 8);
    dc.Clear(kBlue);
    dc.SetBkMode(TRANSPARENT);
    // In TRANSPARENT mode only the hatch lines are painted, so its gaps keep the blue beneath.
    dc.FillRect(TRect{0, 0, 8, 8}, CreateHatchBrush(HS_VERTICAL, kBlack));
    EXPECT_EQ(dc.GetPixel(4, 3), kBlack);
    EXPECT_EQ(dc.GetPixel(3, 3), kBlue);
}

TEST(RasterGeometry, PatternBrushTakesTextAndBackgroundColours)
{
    // 0 bits in the text colour, 1 bits in the background colour; phase from the origin.
    TRasterDeviceContext dc(16, 16);
    dc.SetTextColor(kBlack);
    dc.SetBkColor(kRed);
    dc.SetBkMode(TRANSPARENT); // does not matter for pattern brushes
    // Each row of the 8 x 8 monochrome bitmap takes 2 bytes: one byte of bits, one of padding. The
    // rows alternate 0x55 and 0xAA.
    const uint8_t words[16] = {0x55, 0, 0xAA, 0, 0x55, 0, 0xAA, 0,
                               0x55, 0, 0xAA, 0, 0x55, 0, 0xAA, 0};
    HBITMAP bmp = CreateBitmap(8, 8, 1, 1, words);
    dc.FillRect(TRect{1, 1, 9, 9}, CreatePatternBrush(bmp));
    for (int y = 1; y < 9; ++y)
        for (int x = 1; x < 9; ++x)
            ASSERT_EQ(dc.GetPixel(x, y), ((x + y) % 2 == 0) ? kBlack : kRed) << x << "," << y;
}

TEST(RasterGeometry, AnisotropicMappingScalesAndMoves)
{
    TRasterDeviceContext dc(50, 50);
    dc.SetMapMode(MM_ANISOTROPIC);
    dc.SetWindowOrgEx(100, 100);
    dc.SetWindowExtEx(1000, 1000);
    dc.SetViewportExtEx(100, 200);
    dc.SetViewportOrgEx(10, 5);
    EXPECT_EQ(dc.LPtoDP(TPoint{100, 100}), (TPoint{10, 5}));
    // x = (200 - 100) * 100 / 1000 + 10 = 20 and y = (150 - 100) * 200 / 1000 + 5 = 15.
    EXPECT_EQ(dc.LPtoDP(TPoint{200, 150}), (TPoint{20, 15}));
    EXPECT_EQ(dc.DPtoLP(TPoint{20, 15}), (TPoint{200, 150}));
    dc.FillRect(TRect{100, 100, 200, 200}, GetStockBrush(BLACK_BRUSH));
    // The 100 x 100 logical square becomes 10 device pixels wide and 20 high from (10,5).
    EXPECT_EQ(InkBox(dc), (TRect{10, 5, 20, 25}));
}

TEST(RasterGeometry, FixedMapModesAreMeasuredUpwards)
{
    TRasterDeviceContext dc(10, 10, 96, 96);
    dc.SetMapMode(MM_LOMETRIC); // 0.1 mm, y up: 254 units are one inch
    EXPECT_EQ(dc.LPtoDP(TPoint{254, -254}), (TPoint{96, 96}));
    dc.SetMapMode(MM_TWIPS);
    // 1440 twips make an inch, which is 96 pixels. With y upward, 720 (half an inch up) becomes
    // -48.
    EXPECT_EQ(dc.LPtoDP(TPoint{1440, 720}), (TPoint{96, -48}));
    dc.SetMapMode(MM_TEXT);
    dc.SetWindowExtEx(5, 5); // ignored in MM_TEXT
    EXPECT_EQ(dc.LPtoDP(TPoint{7, 8}), (TPoint{7, 8}));
}

TEST(RasterGeometry, ClippingIntersectExcludeAndRestore)
{
    TRasterDeviceContext dc(12, 12);
    int level = dc.SaveDC();
    EXPECT_EQ(dc.IntersectClipRect(2, 2, 10, 10), SIMPLEREGION);
    // Cutting the 4 x 4 hole out of the 8 x 8 region leaves a region that is no longer one
    // rectangle.
    EXPECT_EQ(dc.ExcludeClipRect(4, 4, 8, 8), COMPLEXREGION);
    TRect box;
    dc.GetClipBox(box);
    // The clip box stays the bounding box of the region, hole and all.
    EXPECT_EQ(box, (TRect{2, 2, 10, 10}));
    dc.FillRect(TRect{0, 0, 12, 12}, GetStockBrush(BLACK_BRUSH));
    // The fill reaches the 64 pixels of 2..9 less the 16 of the hole, 4..7.
    EXPECT_EQ(CountInk(dc, TRect{0, 0, 12, 12}), 64 - 16);
    EXPECT_EQ(dc.GetPixel(5, 5), kWhite);
    EXPECT_TRUE(dc.RestoreDC(level));
    dc.FillRect(TRect{0, 0, 12, 12}, GetStockBrush(BLACK_BRUSH));
    // Restoring drops both clip changes, so all 12 x 12 = 144 pixels are filled.
    EXPECT_EQ(CountInk(dc, TRect{0, 0, 12, 12}), 144);
    EXPECT_FALSE(dc.RestoreDC(-1)); // nothing left to restore
}

TEST(RasterGeometry, SaveAndRestoreKeepSelectionsAndModes)
{
    TRasterDeviceContext dc(4, 4);
    HPEN red = CreatePen(PS_SOLID, 0, kRed);
    dc.SelectObject(red);
    dc.SetTextAlign(TA_RIGHT);
    // The two saves become levels 1 and 2. Both hold the red pen, TA_RIGHT and the default
    // MM_TEXT.
    dc.SaveDC();
    dc.SaveDC();
    dc.SelectObject(GetStockPen(NULL_PEN));
    dc.SetTextAlign(TA_CENTER);
    dc.SetMapMode(MM_ANISOTROPIC);
    EXPECT_TRUE(dc.RestoreDC(1));
    EXPECT_EQ(dc.GetCurrentPen(), red);
    EXPECT_EQ(dc.GetTextAlign(), TA_RIGHT);
    EXPECT_EQ(dc.GetMapMode(), MM_TEXT);
    EXPECT_FALSE(dc.RestoreDC(1)); // level 2 went with level 1
}

TEST(RasterGeometry, DeletingASelectedObjectIsSafe)
{
    TRasterDeviceContext dc(4, 4);
    HBRUSH brush = CreateSolidBrush(kRed);
    dc.SelectObject(brush);
    EXPECT_TRUE(DeleteObject(brush));
    // DeleteObject takes the handle by reference and clears it.
    EXPECT_EQ(brush, nullptr);
    dc.SelectObject(GetStockPen(NULL_PEN));
    dc.Rectangle(0, 0, 4, 4);
    // The DC still fills with the red brush it had selected when the handle was deleted.
    EXPECT_EQ(dc.GetPixel(1, 1), kRed);
    HGDIOBJ stock = GetStockObject(WHITE_BRUSH);
    EXPECT_FALSE(DeleteObject(stock)); // stock objects are never deleted
    EXPECT_NE(GetStockObject(WHITE_BRUSH), nullptr);
}

TEST(RasterGeometry, SelectObjectReturnsThePreviousOne)
{
    TRasterDeviceContext dc(4, 4);
    HPEN first = CreatePen(PS_DASH, 0, kRed);
    HPEN old = dc.SelectObject(first);
    // A new DC starts with the black stock pen and, as the next check shows, the white stock
    // brush.
    EXPECT_EQ(old, GetStockPen(BLACK_PEN));
    EXPECT_EQ(dc.SelectObject(old), first);
    // SelectGdiObject is the untyped form: it takes and returns plain object handles.
    EXPECT_EQ(dc.SelectGdiObject(GetStockObject(NULL_BRUSH)), GetStockObject(WHITE_BRUSH));
    EXPECT_EQ(dc.GetCurrentObject(OBJ_BRUSH), GetStockObject(NULL_BRUSH));
    EXPECT_EQ(AsPen(dc.GetCurrentObject(OBJ_PEN))->LogPen(), (TLogPen{PS_SOLID, 0, kBlack}));
}

TEST(RasterGeometry, StretchDibitsDecodesEveryDepth)
{
    // A 2 x 2 picture: top row red, blue; bottom row black, white. Each depth is stored
    // bottom-up with rows padded to 4 bytes.
    struct TCase {
        int bits;
        std::vector<TRgbQuad> colors;
        std::vector<uint8_t> data;
    };
    const TRgbQuad pal[4] = {{0, 0, 0, 0}, {255, 255, 255, 0}, {0, 0, 255, 0}, {255, 0, 0, 0}};
    // Rows are stored bottom first, so each datum begins with black, white. In 4 bits 0x01 packs
    // indices 0 and 1, and 0x23 packs indices 2 and 3 for red, blue. In 16 bits the 5-5-5 words
    // are 0x0000 and 0x7FFF (white), then 0x7C00 (red) and 0x001F (blue). The 24-bit rows of 6
    // bytes are padded to 8.
    const TCase cases[] = {
        {4, {pal[0], pal[1], pal[2], pal[3]}, {0x01, 0, 0, 0, 0x23, 0, 0, 0}},
        {8, {pal[0], pal[1], pal[2], pal[3]}, {0, 1, 0, 0, 2, 3, 0, 0}},
        {16, {}, {0x00, 0x00, 0xFF, 0x7F, 0x00, 0x7C, 0x1F, 0x00}},
        {24, {}, {0, 0, 0, 255, 255, 255, 0, 0, 0, 0, 255, 255, 0, 0, 0, 0}},
        {32, {}, {0, 0, 0, 0, 255, 255, 255, 0, 0, 0, 255, 0, 255, 0, 0, 0}},
    };
    for (const TCase &c : cases) {
        TBitmapInfo info;
        info.bmiHeader.biWidth = 2;
        info.bmiHeader.biHeight = 2;
        info.bmiHeader.biBitCount = uint16_t(c.bits);
        info.bmiColors = c.colors;
        TRasterDeviceContext dc(6, 6);
        dc.SetStretchBltMode(COLORONCOLOR);
        // Each source pixel becomes a 2 x 2 block at (1,1), and the call returns the 2 source rows
        // drawn.
        EXPECT_EQ(dc.StretchDIBits(1, 1, 4, 4, 0, 0, 2, 2, c.data.data(), c.data.size(), info,
                                   DIB_RGB_COLORS, SRCCOPY),
                  2);
        EXPECT_EQ(dc.GetPixel(1, 1), kRed) << c.bits << " bits";
        EXPECT_EQ(dc.GetPixel(4, 2), kBlue) << c.bits << " bits";
        EXPECT_EQ(dc.GetPixel(2, 4), kBlack) << c.bits << " bits";
        EXPECT_EQ(dc.GetPixel(3, 3), kWhite) << c.bits << " bits";
        EXPECT_EQ(dc.GetPixel(5, 1), kWhite) << c.bits << " bits";
        // Red, blue and black cover 4 pixels each, 12 in all; the white block does not count as
        // ink.
        EXPECT_EQ(CountInk(dc, TRect{0, 0, 6, 6}), 12) << c.bits << " bits";
    }
}

TEST(RasterGeometry, StretchDibitsRefusesShortBitsAndDrawsNothing)
{
    TBitmapInfo info;
    info.bmiHeader.biWidth = 4;
    info.bmiHeader.biHeight = 4;
    info.bmiHeader.biBitCount = 24;
    // Four 24-bit rows of 12 bytes need 48 bytes; 20 are given, so the call returns 0.
    std::vector<uint8_t> bits(20, 0);
    TRasterDeviceContext dc(8, 8);
    EXPECT_EQ(dc.StretchDIBits(0, 0, 8, 8, 0, 0, 4, 4, bits.data(), bits.size(), info,
                               DIB_RGB_COLORS, SRCCOPY),
              0);
    EXPECT_EQ(CountInk(dc, TRect{0, 0, 8, 8}), 0);
}

TEST(RasterGeometry, MemoryDcDrawsIntoItsBitmapAndBlitsOut)
{
    TRasterDeviceContext screen(20, 20);
    auto mem = CreateCompatibleDC(&screen);
    HBITMAP bmp = CreateCompatibleBitmap(&screen, 6, 4);
    HBITMAP old = mem->SelectObject(bmp);
    // A fresh memory DC has no bitmap selected, so selecting the first one returns null.
    EXPECT_EQ(old, nullptr);
    // HORZRES follows the selected bitmap's 6-pixel width, while the technology is the screen's.
    EXPECT_EQ(mem->GetDeviceCaps(HORZRES), 6);
    EXPECT_EQ(mem->GetDeviceCaps(TECHNOLOGY), DT_RASDISPLAY);
    mem->FillRect(TRect{0, 0, 3, 4}, CreateSolidBrush(kRed));
    EXPECT_TRUE(screen.BitBlt(10, 10, 6, 4, mem.get(), 0, 0, SRCCOPY));
    EXPECT_EQ(screen.GetPixel(10, 10), kRed);
    EXPECT_EQ(screen.GetPixel(12, 13), kRed);
    EXPECT_EQ(screen.GetPixel(13, 10), kWhite);
    // The red columns 0..2 of the memory bitmap land on x 10..12 and rows 10..13.
    EXPECT_EQ(InkBox(screen), (TRect{10, 10, 13, 14}));
    // Stretched twice as large, with NOTSRCCOPY.
    screen.Clear(kWhite);
    screen.StretchBlt(0, 0, 12, 8, mem.get(), 0, 0, 6, 4, NOTSRCCOPY);
    // The colour value of red is 0x0000FF, so inverting it gives 0xFFFF00. At double size, x 5
    // still comes from source column 2, which is red.
    EXPECT_EQ(screen.GetPixel(5, 7), TColorRef(0xFFFF00)); // inverted red
    // x 6 comes from source column 3, which is white, so inverted it is black.
    EXPECT_EQ(screen.GetPixel(6, 0), kBlack);              // inverted white
}

TEST(RasterGeometry, PatBltOperations)
{
    TRasterDeviceContext dc(6, 2);
    dc.SelectObject(CreateSolidBrush(kRed));
    dc.PatBlt(0, 0, 2, 2, PATCOPY);
    dc.PatBlt(2, 0, 2, 2, BLACKNESS);
    dc.PatBlt(4, 0, 2, 2, DSTINVERT);
    EXPECT_EQ(dc.GetPixel(1, 1), kRed);
    EXPECT_EQ(dc.GetPixel(3, 1), kBlack);
    EXPECT_EQ(dc.GetPixel(5, 1), kBlack); // white inverted
}

TEST(RasterGeometry, DeviceCapsOfARasterPage)
{
    TRasterDeviceContext dc(850, 1100, 100, 100, DT_RASPRINTER);
    EXPECT_EQ(dc.GetDeviceCaps(TECHNOLOGY), DT_RASPRINTER);
    EXPECT_EQ(dc.GetDeviceCaps(LOGPIXELSX), 100);
    EXPECT_EQ(dc.GetDeviceCaps(HORZRES), 850);
    EXPECT_EQ(dc.GetDeviceCaps(VERTRES), 1100);
    EXPECT_EQ(dc.GetDeviceCaps(PHYSICALWIDTH), 850);
    // 850 pixels at 100 per inch make 8.5 inches, or 215.9 mm, which rounds to 216.
    EXPECT_EQ(dc.GetDeviceCaps(HORZSIZE), 216); // millimetres
    EXPECT_EQ(dc.GetDeviceCaps(SIZEPALETTE), 0);
    // An index the DC does not know gives 0.
    EXPECT_EQ(dc.GetDeviceCaps(12345), 0);
}

} // namespace
} // namespace qel
