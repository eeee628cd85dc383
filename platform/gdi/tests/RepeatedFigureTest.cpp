// Filled figures drawn again exactly as the figure drawn just before them, nothing drawn between:
// the raster draws them once, with the pixels of drawing every call.
#include "platform/gdi/MemoryDC.h"
#include "platform/gdi/RasterDC.h"
#include "platform/gdi/tests/RasterTestUtil.h"

#include <gtest/gtest.h>

#include <cairo.h>

#include <functional>

namespace qel
{
namespace
{

using namespace qel::test;

constexpr int PageW = 120, PageH = 90;
constexpr TColorRef kGreen = RGB(0, 160, 0), kYellow = RGB(255, 255, 0);

// The page's pixels, top-down, from a device context that keeps them.
std::vector<uint32_t> PagePixels(TDeviceContext &dc)
{
    TDibPixels pixels;
    EXPECT_TRUE(dc.ReadPixels(TRect{0, 0, PageW, PageH}, pixels));
    return pixels.Pixels;
}

// Each case is drawn on a raster page, which leaves out a figure that repeats the one before
// it, and on a memory context's bitmap, which draws every call (a bitmap others may write too):
// the pixels are the same. Where the rule must not hold (another mix, state, place or anything
// drawn between), leaving the figure out would change the page.
TEST(RepeatedFigure, ARepeatedFigureDrawnOnceGivesThePixelsOfEveryCall)
{
    auto hatched = [](TDeviceContext &dc) {
        dc.SetBkMode(TRANSPARENT);
        dc.SelectObject(CreateHatchBrush(HS_DIAGCROSS, kRed));
    };
    auto solid = [](TDeviceContext &dc) { dc.SelectObject(CreateSolidBrush(kBlue)); };
    auto twice = [](TDeviceContext &dc, const std::function<void()> &between) {
        dc.Rectangle(5, 5, 100, 80);
        between();
        dc.Rectangle(5, 5, 100, 80);
    };
    struct TCase {
        const char *Name;
        std::function<void(TDeviceContext &)> Draw;
    };
    const TCase cases[] = {
        // Repeats: drawn once on the raster.
        {"rectangles",
         [&](TDeviceContext &dc) {
             hatched(dc);
             for (int i = 0; i < 3; ++i)
                 dc.Rectangle(5, 5, 100, 80);
         }},
        {"ellipses",
         [&](TDeviceContext &dc) {
             hatched(dc);
             for (int i = 0; i < 3; ++i)
                 dc.Ellipse(10, 10, 60, 50);
         }},
        {"round rectangles",
         [&](TDeviceContext &dc) {
             hatched(dc);
             for (int i = 0; i < 3; ++i)
                 dc.RoundRect(10, 10, 60, 50, 12, 12);
         }},
        {"a wide pen made again for each, as a page plays",
         [&](TDeviceContext &dc) {
             hatched(dc);
             for (int i = 0; i < 3; ++i) {
                 dc.SelectObject(CreatePen(PS_SOLID, 3, kBlue));
                 dc.Rectangle(5, 5, 100, 80);
                 dc.SelectObject(GetStockPen(BLACK_PEN));
             }
         }},
        {"an opaque hatch",
         [&](TDeviceContext &dc) {
             hatched(dc);
             dc.SetBkMode(OPAQUE);
             dc.SetBkColor(kGreen);
             twice(dc, [] {});
         }},
        {"saved and restored between",
         [&](TDeviceContext &dc) {
             hatched(dc);
             twice(dc, [&] { dc.RestoreDC(dc.SaveDC()); });
         }},
        // Not repeats: leaving the second figure out would change the page.
        {"exclusive or",
         [&](TDeviceContext &dc) {
             solid(dc);
             dc.SetROP2(R2_XORPEN);
             twice(dc, [] {});
         }},
        {"a line drawn between",
         [&](TDeviceContext &dc) {
             solid(dc);
             twice(dc, [&] {
                 dc.MoveToEx(0, 40);
                 dc.LineTo(120, 40);
             });
         }},
        {"a rectangle filled between",
         [&](TDeviceContext &dc) {
             solid(dc);
             twice(dc, [&] { dc.FillRect(TRect{20, 20, 40, 40}, CreateSolidBrush(kGreen)); });
         }},
        {"another brush",
         [&](TDeviceContext &dc) {
             hatched(dc);
             twice(dc, [&] { solid(dc); });
         }},
        {"another pen",
         [&](TDeviceContext &dc) {
             hatched(dc);
             twice(dc, [&] { dc.SelectObject(CreatePen(PS_SOLID, 0, kRed)); });
         }},
        {"another background colour",
         [&](TDeviceContext &dc) {
             hatched(dc);
             dc.SetBkMode(OPAQUE);
             dc.SetBkColor(kGreen);
             twice(dc, [&] { dc.SetBkColor(kYellow); });
         }},
        {"another background mode",
         [&](TDeviceContext &dc) {
             hatched(dc);
             dc.SetBkColor(kGreen);
             twice(dc, [&] { dc.SetBkMode(OPAQUE); });
         }},
        {"another brush origin",
         [&](TDeviceContext &dc) {
             hatched(dc);
             twice(dc, [&] { dc.SetBrushOrgEx(3, 0); });
         }},
        {"another text colour under a pattern brush",
         [&](TDeviceContext &dc) {
             dc.SelectObject(
                 CreatePatternBrush(TPattern8{0xF0, 0xF0, 0xF0, 0xF0, 0x0F, 0x0F, 0x0F, 0x0F}));
             dc.SetBkColor(kYellow);
             dc.SetTextColor(kGreen);
             twice(dc, [&] { dc.SetTextColor(kBlue); });
         }},
        {"another pattern",
         [&](TDeviceContext &dc) {
             dc.SelectObject(
                 CreatePatternBrush(TPattern8{0xF0, 0xF0, 0xF0, 0xF0, 0x0F, 0x0F, 0x0F, 0x0F}));
             twice(dc, [&] {
                 dc.SelectObject(
                     CreatePatternBrush(TPattern8{0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55}));
             });
         }},
        {"another clip",
         [&](TDeviceContext &dc) {
             solid(dc);
             dc.IntersectClipRect(0, 0, 50, PageH);
             twice(dc, [&] { dc.SelectClipRect(nullptr); });
         }},
        {"another viewport origin",
         [&](TDeviceContext &dc) {
             hatched(dc);
             twice(dc, [&] { dc.SetViewportOrgEx(7, 3); });
         }},
        {"another window origin",
         [&](TDeviceContext &dc) {
             hatched(dc);
             twice(dc, [&] { dc.SetWindowOrgEx(-7, -3); });
         }},
        {"another window extent",
         [&](TDeviceContext &dc) {
             hatched(dc);
             dc.SetMapMode(MM_ANISOTROPIC);
             twice(dc, [&] { dc.SetWindowExtEx(2, 2); });
         }},
        {"another viewport extent",
         [&](TDeviceContext &dc) {
             hatched(dc);
             dc.SetMapMode(MM_ANISOTROPIC);
             twice(dc, [&] { dc.SetViewportExtEx(2, 1); });
         }},
        {"moved by a pixel",
         [&](TDeviceContext &dc) {
             hatched(dc);
             dc.Rectangle(5, 5, 100, 80);
             dc.Rectangle(6, 5, 100, 80);
         }},
        {"another figure in the same box",
         [&](TDeviceContext &dc) {
             hatched(dc);
             dc.Rectangle(10, 10, 60, 50);
             dc.Ellipse(10, 10, 60, 50);
             dc.RoundRect(10, 10, 60, 50, 12, 12);
         }},
        {"other corners",
         [&](TDeviceContext &dc) {
             hatched(dc);
             dc.RoundRect(10, 10, 60, 50, 12, 12);
             dc.RoundRect(10, 10, 60, 50, 30, 30);
         }},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TRasterDeviceContext raster(PageW, PageH);
        c.Draw(raster);
        auto memory = CreateCompatibleDC(&raster);
        memory->SelectBitmap(CreateCompatibleBitmap(&raster, PageW, PageH));
        c.Draw(*memory);
        EXPECT_TRUE(PagePixels(raster) == PagePixels(*memory));
    }
}

// What is written on the raster other than by its drawing calls (its surface written, the page
// cleared) lies between two figures: the second is drawn.
TEST(RepeatedFigure, PixelsWrittenBesideTheDrawingCallsLieBetween)
{
    TRasterDeviceContext dc(PageW, PageH);
    dc.SelectObject(CreateSolidBrush(kBlue));
    dc.Rectangle(5, 5, 100, 80);
    cairo_t *cr = cairo_create(dc.Surface());
    cairo_set_source_rgb(cr, 1, 1, 0);
    cairo_rectangle(cr, 20, 20, 10, 10);
    cairo_fill(cr);
    cairo_destroy(cr);
    dc.Rectangle(5, 5, 100, 80);
    EXPECT_EQ(dc.GetPixel(25, 25), kBlue);

    dc.Clear(kWhite);
    dc.Rectangle(5, 5, 100, 80);
    EXPECT_EQ(dc.GetPixel(25, 25), kBlue);
}

} // namespace
} // namespace qel
