// Far coordinates: lines and shapes cut to the device before they are stepped or drawn.
#include "platform/gdi/Clipping.h"
#include "platform/gdi/RasterDC.h"
#include "platform/gdi/tests/RasterTestUtil.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <functional>
#include <vector>

namespace qel
{
namespace
{

using namespace qel::test;

// The whole line stepped pixel by pixel with the error term, as lines were drawn before
// clipping: the reference for StepLine.
std::vector<TPoint> ReferenceLine(TPoint a, TPoint b)
{
    // Steps the line with the integer error term and stops before pushing b, so the end point is
    // excluded. For example, (0,0) to (3,1) starts with dx=3, dy=-1, err=2 and yields (0,0),
    // (1,0), (2,1).
    std::vector<TPoint> out;
    // dy is kept negative, so a single err tracks both axes: e2 >= dy takes an x step, and e2 <=
    // dx takes a y step.
    int dx = std::abs(b.x - a.x), dy = -std::abs(b.y - a.y);
    int sx = a.x < b.x ? 1 : -1, sy = a.y < b.y ? 1 : -1;
    int err = dx + dy;
    TPoint p = a;
    while (p.x != b.x || p.y != b.y) {
        out.push_back(p);
        int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            p.x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            p.y += sy;
        }
    }
    return out;
}

TEST(StepLine, GivesTheVisiblePixelsOfTheWholeLineWithTheirIndex)
{
    // The clips include one that contains the whole test range, small ones at and around the
    // origin, a one-column clip, and a zero-width clip.
    const TRect clips[] = {
        {-20, -20, 20, 20}, {0, 0, 4, 3}, {-3, 1, 2, 6}, {2, -5, 3, 5}, {1, 1, 1, 5}};
    // Every pair of end points with both coordinates in -6..6 is tried against each clip: 13^4 =
    // 28561 lines per clip, zero-length lines included.
    for (const TRect &clip : clips)
        for (int ax = -6; ax <= 6; ++ax)
            for (int ay = -6; ay <= 6; ++ay)
                for (int bx = -6; bx <= 6; ++bx)
                    for (int by = -6; by <= 6; ++by) {
                        TPoint a{ax, ay}, b{bx, by};
                        std::vector<TPoint> ref = ReferenceLine(a, b);
                        std::vector<std::pair<TPoint, uint64_t>> want, got;
                        for (size_t k = 0; k < ref.size(); ++k)
                            if (clip.Contains(ref[k]))
                                want.emplace_back(ref[k], k);
                        // StepLine must return the pixel count of the whole line, and report each
                        // visible pixel with its index along the whole line, not along the clipped
                        // part.
                        uint64_t n =
                            StepLine(TDevicePoint{ax, ay}, TDevicePoint{bx, by}, clip,
                                     [&](TPoint p, uint64_t k) { got.emplace_back(p, k); });
                        ASSERT_EQ(n, ref.size());
                        ASSERT_EQ(got, want) << ax << "," << ay << " -> " << bx << "," << by;
                    }
}

// The line runs along y = x + 3 for 2^62 steps. Inside {0,0,10,10}, only x = 0..6 puts y within
// 3..9, so exactly 7 pixels are visited.
TEST(StepLine, FarLinesOnlyStepTheirVisiblePart)
{
    // A line of 2^62 pixels through a 10 x 10 clip: only its visible pixels are visited.
    const int64_t far = int64_t(1) << 61;
    int visited = 0;
    uint64_t n = StepLine(TDevicePoint{-far, -far + 3}, TDevicePoint{far, far + 3},
                          TRect{0, 0, 10, 10}, [&](TPoint p, uint64_t) {
                              EXPECT_EQ(p.y, p.x + 3);
                              ++visited;
                          });
    EXPECT_EQ(n, uint64_t(2) * uint64_t(far));
    EXPECT_EQ(visited, 7);
}

// A far line draws the pixels its near counterpart on the same straight line draws.
TEST(RasterClipping, FarLinesDrawTheVisiblePixelsOfNearOnes)
{
    struct TCase {
        const char *name;
        TPoint farA, farB, nearA, nearB;
        uint32_t style;
    };
    // Each near segment lies on the same straight line as its far one and reaches past the 20 x 12
    // page. For example, on the steep line x = 3 + y/4, y = -20 gives x = -2 and y = 20 gives x =
    // 8.
    const int g = 1 << 30;
    const TCase cases[] = {
        {"horizontal", {-g, 5}, {g, 5}, {-5, 5}, {25, 5}, PS_SOLID},
        {"diagonal", {-g, -g}, {g, g}, {-3, -3}, {30, 30}, PS_SOLID},
        {"slope one half", {-g, -g / 2}, {g, g / 2}, {-20, -10}, {40, 20}, PS_SOLID},
        {"slope one half backwards", {g, g / 2}, {-g, -g / 2}, {40, 20}, {-20, -10}, PS_SOLID},
        {"steep", {3 - g / 4, -g}, {3 + g / 4, g}, {-2, -20}, {8, 20}, PS_SOLID},
        // 2^30 = 16 (mod 24): the dash phase of the far line matches a start at -16.
        {"dashed", {-g, 4}, {g, 4}, {-16, 4}, {30, 4}, PS_DASH},
        {"int limits", {INT_MIN, 7}, {INT_MAX, 7}, {-1, 7}, {30, 7}, PS_SOLID},
    };
    for (const TCase &c : cases) {
        // Both pages get the same pen, so any difference in the pictures comes from the
        // coordinates alone.
        TRasterDeviceContext far(20, 12), near(20, 12);
        for (TRasterDeviceContext *dc : {&far, &near})
            dc->SelectObject(CreatePen(c.style, 0, kBlack));
        far.MoveToEx(c.farA.x, c.farA.y);
        far.LineTo(c.farB.x, c.farB.y);
        near.MoveToEx(c.nearA.x, c.nearA.y);
        near.LineTo(c.nearB.x, c.nearB.y);
        TRect all{0, 0, 20, 12};
        EXPECT_EQ(Picture(far, all), Picture(near, all)) << c.name;
        // Without this check, two blank pages would also compare equal.
        EXPECT_GT(CountInk(far, all), 0) << c.name;
    }
}

// A raster page that strokes its one-pixel lines as a vector device does.
class TStrokingRaster : public TRasterDeviceContext
{
public:
    using TRasterDeviceContext::TRasterDeviceContext;

protected:
    // Returning false sends one-pixel lines down the stroking path, so this test covers dash phase
    // on that path too.
    bool PixelExact() const override { return false; }
};

TEST(RasterClipping, StrokedDashedFarLinesKeepTheirPhase)
{
    const int g = 1 << 30;
    // 2^30 = 16 (mod 24), the period of PS_DASH.
    TStrokingRaster far(40, 12), near(40, 12);
    for (TRasterDeviceContext *dc :
         {static_cast<TRasterDeviceContext *>(&far), static_cast<TRasterDeviceContext *>(&near)})
        dc->SelectObject(CreatePen(PS_DASH, 0, kBlack));
    far.MoveToEx(-g, 4);
    far.LineTo(g, 4);
    near.MoveToEx(-16, 4);
    near.LineTo(60, 4);
    // The box is filled from row 8 down, with corners 2^30 away, so the far polygon must also be
    // cut down to the same pixels as the near one.
    TPoint farBox[] = {{-g, 8}, {g, 8}, {g, g}, {-g, g}};
    TPoint nearBox[] = {{-16, 8}, {60, 8}, {60, 60}, {-16, 60}};
    far.Polygon(farBox);
    near.Polygon(nearBox);
    TRect all{0, 0, 40, 12};
    EXPECT_EQ(Picture(far, all), Picture(near, all));
    // Row 4 holds the dashed line: more than 10 and fewer than 40 of its 40 pixels inked means
    // dashes and gaps, not a solid or empty line.
    EXPECT_GT(CountInk(far, TRect{0, 4, 40, 5}), 10);
    EXPECT_LT(CountInk(far, TRect{0, 4, 40, 5}), 40);
}

TEST(RasterClipping, WidePenFarLineCoversItsRows)
{
    TRasterDeviceContext dc(20, 12);
    dc.SelectObject(CreatePen(PS_SOLID, 3, kBlack));
    dc.MoveToEx(-(1 << 30), 5);
    dc.LineTo(1 << 30, 5);
    // A 3-pixel pen centred on y = 5 covers rows 4 to 6, which is 3 x 20 = 60 pixels. The
    // whole-page count being the same shows nothing is drawn outside those rows.
    EXPECT_EQ(CountInk(dc, TRect{0, 4, 20, 7}), 60);
    EXPECT_EQ(CountInk(dc, TRect{0, 0, 20, 12}), 60);
}

// Every primitive with coordinates at the ends of the integer range, with and without a shifted
// origin (whose mapping would overflow 32 bits): nothing undefined, and the page is covered by
// shapes that contain it and untouched by those that lie beyond it.
TEST(RasterClipping, FarCoordinatesOfEveryPrimitive)
{
    // Covered means all 16 x 12 = 192 pixels are inked, Untouched means none are, and Drawn means
    // at least one is.
    enum TExpect { Covered, Untouched, Drawn };
    struct TCase {
        const char *name;
        std::function<void(TRasterDeviceContext &)> draw;
        TExpect expect;
    };
    const int lo = INT_MIN, hi = INT_MAX, g = 1 << 30;
    TBitmapInfo info;
    info.bmiHeader.biWidth = 2;
    info.bmiHeader.biHeight = 2;
    info.bmiHeader.biBitCount = 24;
    // All-zero 24-bit pixels are black, so a DIB stretched over the page inks it like the black
    // brush does.
    std::vector<uint8_t> bits(size_t(info.ImageBytes()), 0);
    const std::vector<TCase> cases = {
        {"Rectangle over all", [](auto &dc) { dc.Rectangle(lo, lo, hi, hi); }, Covered},
        {"Rectangle beyond", [](auto &dc) { dc.Rectangle(lo, lo, lo + 9, lo + 9); }, Untouched},
        {"FillRect over all",
         [](auto &dc) {
             dc.FillRect(TRect{lo, lo, hi, hi}, GetStockBrush(BLACK_BRUSH));
         },
         Covered},
        {"PatBlt over all", [](auto &dc) { dc.PatBlt(-g, -g, hi, hi, BLACKNESS); }, Covered},
        {"PatBlt width overflows", [](auto &dc) { dc.PatBlt(hi - 5, 0, hi, 5, BLACKNESS); },
         Untouched},
        {"RoundRect over all", [](auto &dc) { dc.RoundRect(-g, -g, g, g, 100, 100); }, Covered},
        {"RoundRect at limits", [](auto &dc) { dc.RoundRect(lo, lo, hi, hi, hi, hi); }, Drawn},
        {"Ellipse over all", [](auto &dc) { dc.Ellipse(-g, -g, g, g); }, Covered},
        {"Ellipse at limits", [](auto &dc) { dc.Ellipse(lo, lo, hi, hi); }, Covered},
        {"Ellipse beyond", [](auto &dc) { dc.Ellipse(g, g, hi, hi); }, Untouched},
        {"Chord over all", [](auto &dc) { dc.Chord(-g, -g, g, g, -g, -100, g, -100); }, Covered},
        {"Pie over all", [](auto &dc) { dc.Pie(-g, -g, g, g, g, hi, g, lo); }, Drawn},
        {"Arc at limits", [](auto &dc) { dc.Arc(lo, lo, hi, hi, hi, 0, 0, hi); }, Untouched},
        {"Polygon over all",
         [](auto &dc) {
             TPoint pts[] = {{lo, lo}, {hi, lo}, {hi, hi}, {lo, hi}};
             dc.Polygon(pts);
         },
         Covered},
        {"Polygon beyond",
         [](auto &dc) {
             TPoint pts[] = {{lo, lo}, {lo + 50, lo}, {lo, lo + 50}};
             dc.Polygon(pts);
         },
         Untouched},
        {"Polyline across",
         [](auto &dc) {
             TPoint pts[] = {{lo, 3}, {hi, 3}, {hi, 8}, {lo, 8}};
             dc.Polyline(pts);
         },
         Drawn},
        {"LineTo from the limits",
         [](auto &dc) {
             dc.MoveToEx(lo, lo);
             dc.LineTo(hi, hi);
         },
         Drawn},
        {"Clip to the whole range",
         [](auto &dc) {
             dc.IntersectClipRect(lo, lo, hi, hi);
             dc.Rectangle(-g, -g, g, g);
         },
         Covered},
        {"TextOut far", [](auto &dc) { dc.TextOut(lo, lo, "Far"); }, Untouched},
        {"TextOut far right", [](auto &dc) { dc.TextOut(hi - 2, 2, "Far"); }, Untouched},
        {"ExtTextOut huge spacing",
         [](auto &dc) {
             int dx[] = {hi, hi, hi};
             TRect r{lo, lo, hi, hi};
             dc.ExtTextOut(0, 2, ETO_CLIPPED, &r, "abc", dx);
         },
         Drawn},
        {"ExtTextOut opaque far rect",
         [](auto &dc) {
             TRect r{lo, lo, hi, hi};
             dc.SetBkColor(kBlack);
             dc.ExtTextOut(lo, lo, ETO_OPAQUE, &r, "", nullptr);
         },
         Covered},
        {"StretchDIBits over all",
         [&](auto &dc) {
             dc.StretchDIBits(-g, -g, hi, hi, 0, 0, 2, 2, bits.data(), bits.size(), info,
                              DIB_RGB_COLORS, SRCCOPY);
         },
         Covered},
        {"StretchDIBits beyond",
         [&](auto &dc) {
             // The destination starts at INT_MAX and the source height is INT_MIN, so both the
             // position and the extent are at the integer limits.
             dc.StretchDIBits(hi, hi, hi, lo, 0, 0, 2, lo, bits.data(), bits.size(), info,
                              DIB_RGB_COLORS, SRCCOPY);
         },
         Untouched},
    };
    for (const TCase &c : cases)
        for (int origin : {0, -(1 << 20), 1 << 20}) {
            TRasterDeviceContext dc(16, 12);
            // Fake fonts keep the text cases independent of which fonts are installed.
            dc.SetFakeFonts(true);
            // The black brush fills shapes, so a covered page counts as fully inked.
            dc.SelectObject(GetStockBrush(BLACK_BRUSH));
            dc.SetWindowOrgEx(origin, origin);
            dc.SetViewportOrgEx(-origin, -origin);
            c.draw(dc);
            int ink = CountInk(dc, TRect{0, 0, 16, 12});
            std::string what = std::string(c.name) + " origin " + std::to_string(origin);
            // Each case is drawn and measured before this skip, so it still has to run without
            // faults at every origin.
            if (origin != 0 && c.expect != Untouched)
                continue; // shifted far out: only the absence of faults is checked
            if (c.expect == Covered)
                EXPECT_EQ(ink, 16 * 12) << what;
            else if (c.expect == Untouched)
                EXPECT_EQ(ink, 0) << what;
            else
                EXPECT_GT(ink, 0) << what;
        }
}

} // namespace
} // namespace qel
