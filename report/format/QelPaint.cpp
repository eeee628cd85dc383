// Shading patterns, check marks, arcs, polygons and stretched pictures.
#include "report/format/QelUtil.h"

#include "platform/gdi/Canvas.h"
#include "platform/rtl/MathUtil.h"

#include <algorithm>
#include <array>

namespace qel
{

namespace
{

// Rows of the six shades, top to bottom, most significant bit leftmost; 0 bits are drawn in the
// text colour.
constexpr std::array<TPattern8, 6> ShadePatterns = {{
    {0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA}, // spVeryDark
    {0x55, 0xBB, 0x66, 0xDD, 0x55, 0xBB, 0x66, 0xDD}, // spDark
    {0xBB, 0xEE, 0x77, 0xDD, 0xBB, 0xEE, 0x77, 0xDD}, // spMedDark
    {0xFB, 0xF7, 0xBE, 0xDF, 0xFB, 0x7D, 0xEF, 0xBF}, // spMedium
    {0xFF, 0xFF, 0xBB, 0xFF, 0xFF, 0xFF, 0xDD, 0xFF}, // spMedLight
    {0xFF, 0xBF, 0xFF, 0xFF, 0xFF, 0xFD, 0xFF, 0xFF}, // spLight
}};

} // namespace

const TPattern8 &ShadePattern(int shade)
{
    if (shade < spVeryDark || shade > spLight)
        shade = spMedium;
    return ShadePatterns[size_t(shade - spVeryDark)];
}

void PaintShade(TDeviceContext &dc, const TRect &rect, int shade)
{
    if (shade == spNone)
        return;
    // A monochrome bitmap's rows are padded to 16 bits: each pattern byte, then a zero byte.
    const TPattern8 &rows = ShadePattern(shade);
    uint8_t words[16] = {};
    for (size_t i = 0; i < rows.size(); ++i)
        words[2 * i] = rows[i];
    HBITMAP bitmap = CreateBitmap(8, 8, 1, 1, words);
    HBRUSH brush = CreatePatternBrush(bitmap);
    dc.SetBkMode(TRANSPARENT);
    dc.FillRect(rect, brush);
    DeleteObject(brush);
    DeleteObject(bitmap);
}

void PaintCheckMark(TDeviceContext &dc, const TRect &rect, int kind, TColor color, int penWidth)
{
    // In 64 bits: a rectangle from a file may span the whole range.
    const int64_t w = int64_t(rect.Right) - rect.Left + 1;
    const int64_t h = int64_t(rect.Bottom) - rect.Top + 1;
    const int64_t f = std::max<int64_t>(2, w * 10 / 100);
    const int64_t g = std::max<int64_t>(2, h * 10 / 100);
    const int64_t t = std::max<int64_t>(2, w * 20 / 100);
    const int64_t left = rect.Left, top = rect.Top;
    auto moveTo = [&](int64_t x, int64_t y) { dc.MoveToEx(ClampToInt32(x), ClampToInt32(y)); };
    auto lineTo = [&](int64_t x, int64_t y) { dc.LineTo(ClampToInt32(x), ClampToInt32(y)); };

    HPEN pen = CreatePen(PS_SOLID, penWidth, ColorToRGB(color));
    HPEN old = dc.SelectPen(pen);
    dc.SetROP2(R2_COPYPEN);
    if (kind == ckTick) {
        moveTo(left + w - t, top + g);
        lineTo(left + f + 2 * t, top + h - g);
        lineTo(left + f + t, top + h / 2);
    } else if (kind == ckCross) {
        moveTo(left + f, top + g);
        lineTo(left + w - f, top + h - g);
        moveTo(left + w - f, top + g);
        lineTo(left + f, top + h - g);
    }
    dc.SelectPen(old);
    DeleteObject(pen);
}

void PaintArcShape(TDeviceContext &dc, int kind, int x1, int y1, int x2, int y2, int x3, int y3,
                   int x4, int y4)
{
    switch (kind) {
    case akArc:
        dc.Arc(x1, y1, x2, y2, x3, y3, x4, y4);
        break;
    case akChord:
        dc.Chord(x1, y1, x2, y2, x3, y3, x4, y4);
        break;
    case akPie:
        dc.Pie(x1, y1, x2, y2, x3, y3, x4, y4);
        break;
    default:
        break;
    }
}

void PaintPolyShape(TDeviceContext &dc, int kind, std::span<const TPoint> points)
{
    if (kind == pkPolygon)
        dc.Polygon(points);
    else if (kind == pkPolyline)
        dc.Polyline(points);
}

void StretchDrawGraphic(TDeviceContext &dc, const TRect &rect, TGraphic &graphic)
{
    // The state comes back even when the picture fails to draw. Without raising: only recording
    // the restore can fail (memory gone), and a recording that lost it refuses to finish.
    struct TSavedState {
        TDeviceContext &Dc;
        int Level;
        ~TSavedState()
        {
            try {
                Dc.RestoreDC(Level);
            } catch (...) {
            }
        }
    } saved{dc, dc.SaveDC()};
    TCanvas canvas;
    canvas.SetHandle(&dc);
    canvas.StretchDraw(rect, graphic);
    canvas.SetHandle(nullptr);
}

} // namespace qel
