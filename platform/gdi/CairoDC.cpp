// Drawing on cairo with GDI's geometry.
//
// Everything is drawn in device pixels: coordinates are mapped with the device context's map mode
// first. A pixel (x, y) is the unit square from (x, y) to (x + 1, y + 1), so outlines run
// through pixel centres (+0.5) and fills use pixel edges, which gives GDI's exclusive right and
// bottom edges with antialiasing off.
#include "platform/gdi/CairoDC.h"

#include "platform/gdi/CairoStatus.h"
#include "platform/gdi/Clipping.h"
#include "platform/gdi/PixelMask.h"
#include "platform/rtl/Exceptions.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <utility>

namespace qel
{

namespace
{

// A drawing begun on a context (saved by Begin): restored however the drawing ends. End restores
// it and gives the context's status, which the caller raises once it has let go of what it
// made: a drawing cairo failed leaves its context in error, and nothing is drawn after that.
class TDrawingScope
{
public:
    explicit TDrawingScope(cairo_t *cr) : FCairo(cr) {}
    ~TDrawingScope()
    {
        if (FCairo != nullptr)
            cairo_restore(FCairo);
    }
    TDrawingScope(const TDrawingScope &) = delete;
    TDrawingScope &operator=(const TDrawingScope &) = delete;
    cairo_status_t End()
    {
        cairo_t *cr = std::exchange(FCairo, nullptr);
        cairo_restore(cr);
        return cairo_status(cr);
    }
    // Raises the status End gave. A document's output that could not be written is left to
    // the document's close, which reports it (PdfDC.h).
    static void Check(cairo_status_t status)
    {
        if (status != CAIRO_STATUS_WRITE_ERROR)
            CheckCairoStatus(status);
    }

private:
    cairo_t *FCairo;
};

void SetRgb(cairo_t *cr, TColorRef c)
{
    cairo_set_source_rgb(cr, GetRValue(c) / 255.0, GetGValue(c) / 255.0, GetBValue(c) / 255.0);
}

TColorRef Invert(TColorRef c)
{
    return ~c & 0xFFFFFF;
}

// Dash patterns of one-pixel pens, in pixels: on, off, on, off...
std::span<const int> DashPattern(uint32_t style)
{
    static const int dash[] = {18, 6}, dot[] = {3, 3}, dashDot[] = {9, 6, 3, 6},
                     dashDotDot[] = {9, 3, 3, 3, 3, 3};
    switch (style) {
    case PS_DASH:
        return dash;
    case PS_DOT:
        return dot;
    case PS_DASHDOT:
        return dashDot;
    case PS_DASHDOTDOT:
        return dashDotDot;
    default:
        return {};
    }
}

// An 8x8 pattern as a repeating surface: set bits in `on`, clear bits in `off` (negative:
// transparent). The surface holds the pattern PatternCopies times across: pixman repeats a wide
// tile in far fewer steps than an 8-pixel one.
constexpr int PatternCopies = 32;

cairo_pattern_t *PatternOf(const TPattern8 &rows, TColorRef on, int64_t off, TPoint origin)
{
    cairo_surface_t *s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 8 * PatternCopies, 8);
    if (const cairo_status_t status = cairo_surface_status(s); status != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        RaiseCairoStatus(status);
    }
    cairo_surface_flush(s);
    uint8_t *data = cairo_image_surface_get_data(s);
    int stride = cairo_image_surface_get_stride(s);
    auto argb = [](TColorRef c) {
        return 0xFF000000u | (uint32_t(GetRValue(c)) << 16) | (uint32_t(GetGValue(c)) << 8) |
               GetBValue(c);
    };
    for (int y = 0; y < 8; ++y) {
        auto *row = reinterpret_cast<uint32_t *>(data + y * stride);
        for (int x = 0; x < 8 * PatternCopies; ++x) {
            bool bit = (rows[size_t(y)] >> (7 - x % 8)) & 1;
            row[x] = bit ? argb(on) : (off < 0 ? 0u : argb(TColorRef(off)));
        }
    }
    cairo_surface_mark_dirty(s);
    cairo_pattern_t *p = cairo_pattern_create_for_surface(s);
    cairo_surface_destroy(s);
    cairo_pattern_set_extend(p, CAIRO_EXTEND_REPEAT);
    cairo_pattern_set_filter(p, CAIRO_FILTER_NEAREST);
    cairo_matrix_t m;
    cairo_matrix_init_translate(&m, -origin.x, -origin.y);
    cairo_pattern_set_matrix(p, &m);
    return p;
}

// Ellipse path of the box (x0, y0)-(x1, y1) in user space.
void EllipsePath(cairo_t *cr, double x0, double y0, double x1, double y1)
{
    double rx = (x1 - x0) / 2, ry = (y1 - y0) / 2;
    cairo_save(cr);
    cairo_translate(cr, x0 + rx, y0 + ry);
    cairo_scale(cr, std::max(rx, 1e-3), std::max(ry, 1e-3));
    cairo_new_sub_path(cr);
    cairo_arc(cr, 0, 0, 1, 0, 2 * std::numbers::pi);
    cairo_close_path(cr);
    cairo_restore(cr);
}

void RoundRectPath(cairo_t *cr, double x0, double y0, double x1, double y1, double rx, double ry)
{
    rx = std::clamp(rx, 0.0, (x1 - x0) / 2);
    ry = std::clamp(ry, 0.0, (y1 - y0) / 2);
    if (rx <= 0 || ry <= 0) {
        cairo_rectangle(cr, x0, y0, x1 - x0, y1 - y0);
        return;
    }
    const double pi = std::numbers::pi;
    auto corner = [&](double cx, double cy, double a0, double a1) {
        cairo_save(cr);
        cairo_translate(cr, cx, cy);
        cairo_scale(cr, rx, ry);
        cairo_arc(cr, 0, 0, 1, a0, a1);
        cairo_restore(cr);
    };
    cairo_new_sub_path(cr);
    corner(x1 - rx, y0 + ry, -pi / 2, 0);
    corner(x1 - rx, y1 - ry, 0, pi / 2);
    corner(x0 + rx, y1 - ry, pi / 2, pi);
    corner(x0 + rx, y0 + ry, pi, 3 * pi / 2);
    cairo_close_path(cr);
}

int Round(double v)
{
    if (!(v > -2147483648.0))
        return INT32_MIN;
    if (v > 2147483647.0)
        return INT32_MAX;
    return int(std::lround(v));
}

int64_t Round64(double v)
{
    constexpr double kMax = 4611686018427387904.0; // 2^62
    return std::llround(std::clamp(v, -kMax, kMax));
}

// cairo keeps path coordinates in fixed point of about +-2^23; geometry is cut to the visible
// area grown by a margin (beyond what pens and glyphs reach) and kept within this bound.
constexpr double kCairoSafe = 1 << 22;

// What of the device drawing can reach now: the clip's extents, in device pixels.
TAreaF VisibleArea(cairo_t *cr)
{
    double x0, y0, x1, y1;
    cairo_clip_extents(cr, &x0, &y0, &x1, &y1);
    auto bound = [](double v) { return std::clamp(v, -kCairoSafe / 2, kCairoSafe / 2); };
    return TAreaF{bound(x0), bound(y0), bound(x1), bound(y1)};
}

// The visible area as whole pixels, for pixel stepping.
TRect VisiblePixels(cairo_t *cr)
{
    TAreaF a = VisibleArea(cr);
    return TRect{int(std::floor(a.Left)), int(std::floor(a.Top)), int(std::ceil(a.Right)),
                 int(std::ceil(a.Bottom))};
}

// A margin around the visible area that covers a pen of this width and its miter joins.
double PenMargin(double width)
{
    return std::min(16.0 * width + 16.0, kCairoSafe / 4);
}

// An axis-aligned rectangle cut to the area (nothing when it misses it).
void RectanglePath(cairo_t *cr, double x0, double y0, double x1, double y1, const TAreaF &area)
{
    x0 = std::clamp(x0, area.Left, area.Right);
    x1 = std::clamp(x1, area.Left, area.Right);
    y0 = std::clamp(y0, area.Top, area.Bottom);
    y1 = std::clamp(y1, area.Top, area.Bottom);
    if (x1 >= x0 && y1 >= y0)
        cairo_rectangle(cr, x0, y0, x1 - x0, y1 - y0);
}

// A closed outline cut to the area, as one sub-path.
void PolygonPath(cairo_t *cr, const std::vector<TPointF> &points, const TAreaF &area)
{
    std::vector<TPointF> cut = ClipPolygon(points, area);
    if (cut.size() < 2)
        return;
    cairo_new_sub_path(cr);
    for (const TPointF &p : cut)
        cairo_line_to(cr, p.x, p.y);
    cairo_close_path(cr);
}

// An open polyline cut to the area: pieces that stay connected where nothing was cut.
void PolylinePath(cairo_t *cr, const std::vector<TPointF> &points, const TAreaF &area)
{
    bool joined = false;
    for (size_t i = 1; i < points.size(); ++i) {
        TPointF a = points[i - 1], b = points[i];
        if (!ClipSegment(a, b, area)) {
            joined = false;
            continue;
        }
        bool startCut = a.x != points[i - 1].x || a.y != points[i - 1].y;
        if (!joined || startCut)
            cairo_move_to(cr, a.x, a.y);
        cairo_line_to(cr, b.x, b.y);
        joined = b.x == points[i].x && b.y == points[i].y;
    }
}

// Whether every edge along the points (and back to the first when closed) runs straight across
// or down.
bool StraightEdges(std::span<const TDevicePoint> points, bool closed)
{
    for (size_t i = 0; i < points.size(); ++i) {
        if (i + 1 == points.size() && !closed)
            break;
        const TDevicePoint &a = points[i], &b = points[(i + 1) % points.size()];
        if (a.x != b.x && a.y != b.y)
            return false;
    }
    return true;
}

} // namespace

// A shape in device pixels, as the pen and the brush see it.
struct TCairoDeviceContext::TShape {
    enum TKind { skRect, skRoundRect, skEllipse, skArc, skChord, skPie, skPolygon, skPolyline };
    TKind Kind = skRect;
    int64_t Left = 0, Top = 0, Right = 0, Bottom = 0; // device box, normalized, exclusive edges
    double CornerW = 0, CornerH = 0;
    TDevicePoint Start, End;          // device radials of arcs
    std::vector<TDevicePoint> Points; // device points of polygons and polylines

    void SetBox(TDevicePoint a, TDevicePoint b)
    {
        Left = std::min(a.x, b.x), Right = std::max(a.x, b.x);
        Top = std::min(a.y, b.y), Bottom = std::max(a.y, b.y);
    }
    // The box lies where cairo's paths hold exact coordinates.
    bool Near() const
    {
        return Left >= -kCairoSafe && Top >= -kCairoSafe && Right <= kCairoSafe &&
               Bottom <= kCairoSafe;
    }
};

cairo_t *TCairoDeviceContext::Begin()
{
    FFigures.Forget(); // whatever is drawn now lies between the last figure and the next
    cairo_t *cr = Target();
    if (cr == nullptr)
        return nullptr;
    cairo_save(cr);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_new_path(cr);
    ApplyClip(cr);
    return cr;
}

void TCairoDeviceContext::ApplyClip(cairo_t *cr) const
{
    const auto &clip = State().Clip;
    if (!clip)
        return;
    cairo_new_path(cr);
    // Clip rectangles may reach the ends of the integer range; the device lies well within
    // cairo's range, so they are held to it.
    TAreaF bounds = TAreaF{0, 0, 0, 0}.Grown(kCairoSafe / 2);
    for (const TRect &r : clip->Rects())
        RectanglePath(cr, r.Left, r.Top, r.Right, r.Bottom, bounds);
    if (clip->IsEmpty())
        cairo_rectangle(cr, 0, 0, 0, 0);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    cairo_clip(cr);
}

bool TCairoDeviceContext::SetMixSource(cairo_t *cr, TColorRef c)
{
    cairo_operator_t op = CAIRO_OPERATOR_OVER;
    switch (State().Rop2) {
    case R2_NOP:
        return false;
    case R2_BLACK:
        c = 0;
        break;
    case R2_WHITE:
        c = 0xFFFFFF;
        break;
    case R2_NOTCOPYPEN:
        c = Invert(c);
        break;
    case R2_NOT:
        c = 0xFFFFFF, op = CAIRO_OPERATOR_DIFFERENCE;
        break;
    case R2_XORPEN:
        op = CAIRO_OPERATOR_DIFFERENCE;
        break;
    case R2_NOTXORPEN:
        c = Invert(c), op = CAIRO_OPERATOR_DIFFERENCE;
        break;
    case R2_MASKPEN:
        op = CAIRO_OPERATOR_MULTIPLY;
        break;
    case R2_MASKNOTPEN:
        c = Invert(c), op = CAIRO_OPERATOR_MULTIPLY;
        break;
    case R2_MERGEPEN:
        op = CAIRO_OPERATOR_LIGHTEN;
        break;
    case R2_MERGENOTPEN:
        c = Invert(c), op = CAIRO_OPERATOR_LIGHTEN;
        break;
    default:
        break; // R2_COPYPEN and the rarely used rest
    }
    cairo_set_operator(cr, op);
    SetRgb(cr, c);
    return true;
}

void TCairoDeviceContext::FillPath(cairo_t *cr, const HBRUSH &brush, bool mix)
{
    const TLogBrush &lb = brush->LogBrush();
    auto source = [&](TColorRef c) {
        if (mix)
            return SetMixSource(cr, c);
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
        SetRgb(cr, c);
        return true;
    };
    switch (lb.lbStyle) {
    case BS_NULL:
        break;
    case BS_HATCHED: {
        // The gaps take the background colour in OPAQUE mode; the lines the brush colour.
        int64_t gaps = State().BkMode == OPAQUE ? int64_t(State().BkColor) : -1;
        if (source(lb.lbColor)) {
            cairo_pattern_t *p =
                PatternOf(HatchPattern(lb.lbHatch), lb.lbColor, gaps, State().BrushOrg);
            cairo_set_source(cr, p);
            cairo_fill_preserve(cr);
            cairo_pattern_destroy(p);
        }
        break;
    }
    case BS_PATTERN: {
        // Monochrome patterns: 0 bits in the text colour, 1 bits in the background colour.
        if (source(0)) {
            cairo_pattern_t *p = PatternOf(brush->Pattern(), State().BkColor,
                                           int64_t(State().TextColor), State().BrushOrg);
            cairo_set_source(cr, p);
            cairo_fill_preserve(cr);
            cairo_pattern_destroy(p);
        }
        break;
    }
    default:
        if (source(lb.lbColor))
            cairo_fill_preserve(cr);
        break;
    }
    cairo_new_path(cr);
}

// One-pixel lines along the points, pixel by pixel (Bresenham), each segment without its last
// pixel; a closed figure comes back to its first pixel, so every pixel is set once. Dash gaps
// take the background colour in OPAQUE mode. Only the visible pixels are stepped; the dash phase
// counts the hidden ones too. Each segment mixes its pixels as a line of its own would: where
// segments share a pixel (an outline that crosses itself) the pixel stays set, and only the
// mixes that invert it again (XOR, NOT) turn it back. The pixels are marked in masks of the
// visible part of the points' box, so memory and time follow what the device shows.
void TCairoDeviceContext::PixelLines(cairo_t *cr, std::span<const TDevicePoint> points, bool closed)
{
    if (points.size() < 2)
        return;
    const TLogPen &pen = State().Pen->LogPen();
    std::span<const int> dash = DashPattern(pen.lopnStyle & PS_STYLE_MASK);
    uint64_t period = 0;
    for (int d : dash)
        period += uint64_t(d);
    uint64_t phase = 0; // pixels before this segment, modulo the period
    auto isOn = [&](uint64_t k) {
        if (period == 0)
            return true;
        uint64_t r = (phase + k % period) % period;
        for (size_t i = 0; i < dash.size(); ++i) {
            if (r < uint64_t(dash[i]))
                return i % 2 == 0;
            r -= uint64_t(dash[i]);
        }
        return true;
    };
    // Every pixel of a line lies in the box of its end points.
    TRect visible = VisiblePixels(cr);
    int64_t left = points[0].x, top = points[0].y, right = left, bottom = top;
    for (const TDevicePoint &p : points) {
        left = std::min(left, p.x), right = std::max(right, p.x);
        top = std::min(top, p.y), bottom = std::max(bottom, p.y);
    }
    left = std::max<int64_t>(left, visible.Left), top = std::max<int64_t>(top, visible.Top);
    right = std::min<int64_t>(right, visible.Right - 1);
    bottom = std::min<int64_t>(bottom, visible.Bottom - 1);
    if (right < left || bottom < top)
        return;
    const TRect box{int32_t(left), int32_t(top), int32_t(right + 1), int32_t(bottom + 1)};
    const uint32_t rop = State().Rop2;
    const bool inverts = rop == R2_XORPEN || rop == R2_NOTXORPEN || rop == R2_NOT;
    const bool opaque = State().BkMode == OPAQUE && period != 0;
    if (period == 0 && !inverts && StraightEdges(points, closed)) {
        // A solid pen along edges that run straight across or down: each edge's pixels (all but
        // its last) are a box, and the boxes are filled at once, each pixel once, as the mask
        // would paint them.
        cairo_save(cr);
        cairo_new_path(cr);
        auto edge = [&](TDevicePoint a, TDevicePoint b) {
            if (a.x == b.x && a.y == b.y)
                return;
            const bool across = a.y == b.y;
            const int64_t from = across ? a.x : a.y, to = across ? b.x : b.y;
            const int64_t low = to > from ? from : to + 1, high = to > from ? to : from + 1;
            const int64_t l = std::max<int64_t>(across ? low : a.x, box.Left);
            const int64_t t = std::max<int64_t>(across ? a.y : low, box.Top);
            const int64_t r = std::min<int64_t>(across ? high : a.x + 1, box.Right);
            const int64_t b2 = std::min<int64_t>(across ? a.y + 1 : high, box.Bottom);
            if (r > l && b2 > t)
                cairo_rectangle(cr, double(l), double(t), double(r - l), double(b2 - t));
        };
        for (size_t i = 1; i < points.size(); ++i)
            edge(points[i - 1], points[i]);
        if (closed)
            edge(points.back(), points.front());
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
        if (SetMixSource(cr, pen.lopnColor))
            cairo_fill(cr);
        cairo_new_path(cr);
        cairo_restore(cr);
        return;
    }
    TPixelMask on(box), off(opaque ? box : TRect{});
    auto segment = [&](TDevicePoint a, TDevicePoint b) {
        uint64_t n = StepLine(a, b, box, [&](TPoint p, uint64_t k) {
            if (isOn(k)) {
                if (inverts)
                    on.Toggle(p);
                else
                    on.Set(p);
            } else if (opaque) {
                off.Set(p);
            }
        });
        if (period != 0)
            phase = (phase + n % period) % period;
    };
    for (size_t i = 1; i < points.size(); ++i)
        segment(points[i - 1], points[i]);
    if (closed)
        segment(points.back(), points.front());
    if (off.Any()) {
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
        SetRgb(cr, State().BkColor);
        off.Paint(cr);
    }
    if (on.Any() && SetMixSource(cr, pen.lopnColor))
        on.Paint(cr);
}

bool TCairoDeviceContext::DrawShape(const TShape &shape)
{
    cairo_t *cr = Begin();
    if (cr == nullptr)
        return true;
    TDrawingScope drawing(cr);
    const TLogPen &pen = State().Pen->LogPen();
    uint32_t style = pen.lopnStyle & PS_STYLE_MASK;
    bool hasPen = style != PS_NULL;
    int width = hasPen ? DevicePenWidth(pen.lopnWidth) : 0;
    bool open = shape.Kind == TShape::skArc || shape.Kind == TShape::skPolyline;
    const double pi = std::numbers::pi;
    // Paths are cut to what can be seen, grown by more than the pen reaches.
    TAreaF area = VisibleArea(cr).Grown(PenMargin(width));

    // The outline path: through pixel centres, or inset for wide inside-frame pens.
    double inset = 0.5;
    if (hasPen && width > 1 && style == PS_INSIDEFRAME && !open && shape.Kind != TShape::skPolygon)
        inset = width / 2.0;
    auto arcAngles = [&](double cx, double cy, double rx, double ry, double &a0, double &a1) {
        a0 = std::atan2((double(shape.Start.y) + 0.5 - cy) / ry,
                        (double(shape.Start.x) + 0.5 - cx) / rx);
        a1 = std::atan2((double(shape.End.y) + 0.5 - cy) / ry,
                        (double(shape.End.x) + 0.5 - cx) / rx);
    };
    // The end angle of an arc from a0: a full turn, or a1 in the arc direction; counter-clockwise
    // on a y-down device is the decreasing angle.
    bool negative = shape.Start == shape.End || State().ArcDirection == AD_COUNTERCLOCKWISE;
    auto arcEnd = [&](double a0, double a1) {
        if (shape.Start == shape.End)
            return a0 - 2 * pi;
        if (negative)
            return a1 > a0 ? a1 - 2 * pi : a1;
        return a1 < a0 ? a1 + 2 * pi : a1;
    };
    // Curves of boxes beyond cairo's range are flattened here, in doubles, and then cut.
    auto flatCurve = [&](double x0, double y0, double x1, double y1) {
        std::vector<TPointF> pts;
        double cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
        double rx = std::max((x1 - x0) / 2, 1e-3), ry = std::max((y1 - y0) / 2, 1e-3);
        // Enough segments per turn that chords stay within a fraction of a pixel near the area.
        double perTurn = std::clamp(8 * std::sqrt(std::max(rx, ry)), 64.0, 65536.0);
        auto arcPoints = [&](double ecx, double ecy, double erx, double ery, double a0,
                             double sweep) {
            int n = std::max(1, int(std::ceil(std::abs(sweep) / (2 * pi) * perTurn)));
            for (int i = 0; i <= n; ++i) {
                double t = a0 + sweep * i / n;
                pts.push_back(TPointF{ecx + erx * std::cos(t), ecy + ery * std::sin(t)});
            }
        };
        switch (shape.Kind) {
        case TShape::skRoundRect: {
            double crx = std::clamp(shape.CornerW / 2, 0.0, (x1 - x0) / 2);
            double cry = std::clamp(shape.CornerH / 2, 0.0, (y1 - y0) / 2);
            arcPoints(x1 - crx, y0 + cry, crx, cry, -pi / 2, pi / 2);
            arcPoints(x1 - crx, y1 - cry, crx, cry, 0, pi / 2);
            arcPoints(x0 + crx, y1 - cry, crx, cry, pi / 2, pi / 2);
            arcPoints(x0 + crx, y0 + cry, crx, cry, pi, pi / 2);
            break;
        }
        case TShape::skEllipse:
            arcPoints(cx, cy, rx, ry, 0, 2 * pi);
            break;
        default: { // arcs, chords and pies
            double a0, a1;
            arcAngles(cx, cy, rx, ry, a0, a1);
            if (shape.Kind == TShape::skPie)
                pts.push_back(TPointF{cx, cy});
            arcPoints(cx, cy, rx, ry, a0, arcEnd(a0, a1) - a0);
            break;
        }
        }
        return pts;
    };
    auto outline = [&](double in, bool fillPath) {
        double x0 = double(shape.Left) + in, y0 = double(shape.Top) + in;
        double x1 = double(shape.Right) - in, y1 = double(shape.Bottom) - in;
        if (fillPath && !hasPen) { // no pen: the interior loses the right and bottom pixels
            x0 = double(shape.Left), y0 = double(shape.Top);
            x1 = double(shape.Right) - 1, y1 = double(shape.Bottom) - 1;
        }
        if (!shape.Near() && shape.Kind != TShape::skRect && shape.Kind != TShape::skPolygon &&
            shape.Kind != TShape::skPolyline) {
            std::vector<TPointF> pts = flatCurve(x0, y0, x1, y1);
            if (shape.Kind == TShape::skArc)
                PolylinePath(cr, pts, area);
            else
                PolygonPath(cr, pts, area);
            return;
        }
        switch (shape.Kind) {
        case TShape::skRect:
            RectanglePath(cr, x0, y0, x1, y1, area);
            break;
        case TShape::skRoundRect:
            RoundRectPath(cr, x0, y0, x1, y1, shape.CornerW / 2, shape.CornerH / 2);
            break;
        case TShape::skEllipse:
            EllipsePath(cr, x0, y0, x1, y1);
            break;
        case TShape::skArc:
        case TShape::skChord:
        case TShape::skPie: {
            double cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
            double rx = std::max((x1 - x0) / 2, 1e-3), ry = std::max((y1 - y0) / 2, 1e-3);
            double a0, a1;
            arcAngles(cx, cy, rx, ry, a0, a1);
            double end = arcEnd(a0, a1);
            cairo_new_sub_path(cr);
            if (shape.Kind == TShape::skPie)
                cairo_move_to(cr, cx, cy);
            cairo_save(cr);
            cairo_translate(cr, cx, cy);
            cairo_scale(cr, rx, ry);
            if (negative)
                cairo_arc_negative(cr, 0, 0, 1, a0, end);
            else
                cairo_arc(cr, 0, 0, 1, a0, end);
            cairo_restore(cr);
            if (shape.Kind != TShape::skArc)
                cairo_close_path(cr);
            break;
        }
        case TShape::skPolygon:
        case TShape::skPolyline: {
            double off = fillPath ? 0.0 : 0.5;
            std::vector<TPointF> pts;
            pts.reserve(shape.Points.size());
            for (const TDevicePoint &p : shape.Points)
                pts.push_back(TPointF{double(p.x) + off, double(p.y) + off});
            if (shape.Kind == TShape::skPolygon)
                PolygonPath(cr, pts, area);
            else
                PolylinePath(cr, pts, area);
            break;
        }
        }
    };

    // Interior first.
    if (!open) {
        cairo_set_fill_rule(cr, State().PolyFillMode == WINDING ? CAIRO_FILL_RULE_WINDING
                                                                : CAIRO_FILL_RULE_EVEN_ODD);
        outline(inset, true);
        FillPath(cr, State().Brush, true);
    }
    // Then the outline.
    if (hasPen) {
        bool axisLines = shape.Kind == TShape::skRect || shape.Kind == TShape::skPolygon ||
                         shape.Kind == TShape::skPolyline;
        if (width <= 1 && PixelExact() && axisLines) {
            std::vector<TDevicePoint> pts = shape.Points;
            if (shape.Kind == TShape::skRect)
                pts = {TDevicePoint{shape.Left, shape.Top},
                       TDevicePoint{shape.Right - 1, shape.Top},
                       TDevicePoint{shape.Right - 1, shape.Bottom - 1},
                       TDevicePoint{shape.Left, shape.Bottom - 1}};
            PixelLines(cr, pts, shape.Kind != TShape::skPolyline);
        } else if (SetMixSource(cr, pen.lopnColor)) {
            cairo_set_line_width(cr, width);
            bool wide = width > 1;
            cairo_set_line_cap(cr, wide ? CAIRO_LINE_CAP_ROUND : CAIRO_LINE_CAP_BUTT);
            cairo_set_line_join(cr, shape.Kind == TShape::skRect ? CAIRO_LINE_JOIN_MITER
                                    : wide                       ? CAIRO_LINE_JOIN_ROUND
                                                                 : CAIRO_LINE_JOIN_MITER);
            std::span<const int> dash = wide ? std::span<const int>{} : DashPattern(style);
            std::vector<double> d(dash.begin(), dash.end());
            std::vector<TPointF> corners;
            if (!d.empty() && axisLines) {
                double x0 = double(shape.Left) + inset, y0 = double(shape.Top) + inset;
                double x1 = double(shape.Right) - inset, y1 = double(shape.Bottom) - inset;
                if (shape.Kind == TShape::skRect)
                    corners = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
                else
                    for (const TDevicePoint &p : shape.Points)
                        corners.push_back(TPointF{double(p.x) + 0.5, double(p.y) + 0.5});
            }
            bool cut = std::any_of(corners.begin(), corners.end(), [&](const TPointF &p) {
                return p.x < area.Left || p.x > area.Right || p.y < area.Top || p.y > area.Bottom;
            });
            if (!cut) {
                outline(inset, false);
                cairo_set_dash(cr, d.data(), int(d.size()), 0);
                cairo_stroke(cr);
            } else {
                // A dashed outline cut at the area keeps its phase: each visible piece is
                // stroked with the length of the outline before it as its dash offset.
                using F = long double;
                F period = 0, along = 0;
                for (double v : d)
                    period += v;
                bool closed = shape.Kind != TShape::skPolyline;
                size_t n = corners.size(), segments = closed ? n : n - 1;
                for (size_t i = 0; i < segments; ++i) {
                    TPointF a = corners[i], b = corners[(i + 1) % n], ca = a, cb = b;
                    if (ClipSegment(ca, cb, area)) {
                        F skip = std::hypot(F(ca.x) - F(a.x), F(ca.y) - F(a.y));
                        cairo_set_dash(cr, d.data(), int(d.size()),
                                       double(std::fmod(along + skip, period)));
                        cairo_move_to(cr, ca.x, ca.y);
                        cairo_line_to(cr, cb.x, cb.y);
                        cairo_stroke(cr);
                    }
                    along += std::hypot(F(b.x) - F(a.x), F(b.y) - F(a.y));
                }
            }
        }
    }
    TDrawingScope::Check(drawing.End());
    return true;
}

//----- lines

bool TCairoDeviceContext::LineTo(int x, int y)
{
    TPoint cp = State().CurrentPos;
    TShape s;
    s.Kind = TShape::skPolyline;
    s.Points = {LPtoDP64(cp.x, cp.y), LPtoDP64(x, y)};
    TDeviceContext::LineTo(x, y);
    return DrawShape(s);
}

bool TCairoDeviceContext::Polyline(std::span<const TPoint> points)
{
    if (points.size() < 2)
        return points.size() == 1 ? true : false;
    TShape s;
    s.Kind = TShape::skPolyline;
    for (const TPoint &p : points)
        s.Points.push_back(LPtoDP64(p.x, p.y));
    return DrawShape(s);
}

//----- filled shapes

bool TCairoDeviceContext::FillRect(const TRect &rect, const HBRUSH &brush)
{
    TShape d;
    d.SetBox(LPtoDP64(rect.Left, rect.Top), LPtoDP64(rect.Right, rect.Bottom));
    if (d.Right <= d.Left || d.Bottom <= d.Top)
        return true;
    cairo_t *cr = Begin();
    if (cr == nullptr)
        return true;
    TDrawingScope drawing(cr);
    RectanglePath(cr, double(d.Left), double(d.Top), double(d.Right), double(d.Bottom),
                  VisibleArea(cr).Grown(1));
    FillPath(cr, brush ? brush : State().Brush, false);
    TDrawingScope::Check(drawing.End());
    return true;
}

bool TCairoDeviceContext::DrawFigure(const TRepeatedFigure::TFigure &figure, const TShape &shape)
{
    if (SoleWriter() && FFigures.Repeats(figure, State()))
        return true;
    const bool drawn = DrawShape(shape);
    if (SoleWriter())
        FFigures.Drawn(figure, State());
    return drawn;
}

bool TCairoDeviceContext::Rectangle(int left, int top, int right, int bottom)
{
    TShape s;
    s.SetBox(LPtoDP64(left, top), LPtoDP64(right, bottom));
    if (s.Right - s.Left < 1 || s.Bottom - s.Top < 1)
        return true;
    return DrawFigure({TRepeatedFigure::fkRectangle, left, top, right, bottom}, s);
}

bool TCairoDeviceContext::RoundRect(int left, int top, int right, int bottom, int width, int height)
{
    TShape s;
    s.Kind = TShape::skRoundRect;
    s.SetBox(LPtoDP64(left, top), LPtoDP64(right, bottom));
    s.CornerW = std::abs(width * DeviceScaleX());
    s.CornerH = std::abs(height * DeviceScaleY());
    return DrawFigure({TRepeatedFigure::fkRoundRect, left, top, right, bottom, width, height}, s);
}

bool TCairoDeviceContext::Ellipse(int left, int top, int right, int bottom)
{
    TShape s;
    s.Kind = TShape::skEllipse;
    s.SetBox(LPtoDP64(left, top), LPtoDP64(right, bottom));
    return DrawFigure({TRepeatedFigure::fkEllipse, left, top, right, bottom}, s);
}

bool TCairoDeviceContext::DrawArcShape(int kind, const TRect &box, TPoint start, TPoint end)
{
    TShape s;
    s.Kind = static_cast<TShape::TKind>(kind);
    s.SetBox(LPtoDP64(box.Left, box.Top), LPtoDP64(box.Right, box.Bottom));
    s.Start = LPtoDP64(start.x, start.y);
    s.End = LPtoDP64(end.x, end.y);
    return DrawShape(s);
}

bool TCairoDeviceContext::Arc(int l, int t, int r, int b, int xs, int ys, int xe, int ye)
{
    return DrawArcShape(TShape::skArc, TRect{l, t, r, b}, TPoint{xs, ys}, TPoint{xe, ye});
}

bool TCairoDeviceContext::Chord(int l, int t, int r, int b, int xs, int ys, int xe, int ye)
{
    return DrawArcShape(TShape::skChord, TRect{l, t, r, b}, TPoint{xs, ys}, TPoint{xe, ye});
}

bool TCairoDeviceContext::Pie(int l, int t, int r, int b, int xs, int ys, int xe, int ye)
{
    return DrawArcShape(TShape::skPie, TRect{l, t, r, b}, TPoint{xs, ys}, TPoint{xe, ye});
}

bool TCairoDeviceContext::Polygon(std::span<const TPoint> points)
{
    if (points.size() < 2)
        return false;
    TShape s;
    s.Kind = TShape::skPolygon;
    for (const TPoint &p : points)
        s.Points.push_back(LPtoDP64(p.x, p.y));
    return DrawShape(s);
}

bool TCairoDeviceContext::PatBlt(int x, int y, int width, int height, uint32_t rop)
{
    TShape d;
    d.SetBox(LPtoDP64(x, y), LPtoDP64(int64_t(x) + width, int64_t(y) + height));
    if (d.Right <= d.Left || d.Bottom <= d.Top)
        return true;
    cairo_t *cr = Begin();
    if (cr == nullptr)
        return true;
    TDrawingScope drawing(cr);
    RectanglePath(cr, double(d.Left), double(d.Top), double(d.Right), double(d.Bottom),
                  VisibleArea(cr).Grown(1));
    switch (rop) {
    case BLACKNESS:
        SetRgb(cr, 0);
        cairo_fill(cr);
        break;
    case WHITENESS:
        SetRgb(cr, 0xFFFFFF);
        cairo_fill(cr);
        break;
    case DSTINVERT:
        cairo_set_operator(cr, CAIRO_OPERATOR_DIFFERENCE);
        SetRgb(cr, 0xFFFFFF);
        cairo_fill(cr);
        break;
    case PATINVERT:
        cairo_set_operator(cr, CAIRO_OPERATOR_DIFFERENCE);
        SetRgb(cr, State().Brush->LogBrush().lbColor);
        cairo_fill(cr);
        break;
    default:
        FillPath(cr, State().Brush, false);
        break; // PATCOPY
    }
    TDrawingScope::Check(drawing.End());
    return true;
}

//----- text

bool TCairoDeviceContext::TextOut(int x, int y, ByteView text)
{
    return ExtTextOut(x, y, 0, nullptr, text, nullptr);
}

bool TCairoDeviceContext::ExtTextOut(int x, int y, uint32_t options, const TRect *rect,
                                     ByteView text, const int *dx)
{
    TFontInstancePtr font = CurrentFontInstance();
    double sx = std::abs(DeviceScaleX());
    int extra = Round(State().TextCharExtra * sx);

    // The text is laid out piece by piece, so that a long text costs memory by the piece: each
    // piece's characters (byte indexes from the text's start) with their pen positions along
    // the baseline in device pixels (one more than characters: the piece's end).
    std::vector<TFontChar> chars;
    std::vector<int64_t> pen;
    auto forEachPiece = [&](auto take) {
        int64_t logical = 0, at = 0;
        for (size_t from = 0; from < text.size();) {
            const size_t end = font->PieceEnd(text, from);
            chars = font->Layout(text.substr(from, end - from));
            pen.assign(chars.size() + 1, at);
            for (size_t i = 0; i < chars.size(); ++i) {
                chars[i].ByteIndex += uint32_t(from);
                if (dx != nullptr) {
                    for (uint32_t k = 0; k < chars[i].ByteCount; ++k)
                        logical += dx[chars[i].ByteIndex + k];
                    pen[i + 1] = Round64(double(logical) * sx);
                } else {
                    pen[i + 1] = pen[i] + chars[i].Advance + extra;
                }
            }
            at = pen.back();
            from = end;
            if (!take())
                break;
        }
        return at;
    };
    int64_t width = 0;
    if (dx != nullptr) {
        width = forEachPiece([] { return true; });
    } else {
        static thread_local std::vector<TFontInstance::TCharAdvance> advances;
        for (size_t from = 0; from < text.size();) {
            const size_t end = font->PieceEnd(text, from);
            font->Advances(text.substr(from, end - from), advances);
            for (const TFontInstance::TCharAdvance &c : advances)
                width += c.Advance + extra;
            from = end;
        }
    }
    const TTextMetric &tm = font->Metrics();

    uint32_t align = State().TextAlign;
    TPoint start = (align & TA_UPDATECP) ? State().CurrentPos : TPoint{x, y};
    TDevicePoint ref = LPtoDP64(start.x, start.y);
    double angle = font->LogFont().lfEscapement / 10.0 * std::numbers::pi / 180.0;
    double ux = std::cos(angle), uy = -std::sin(angle); // along the baseline
    double vx = -uy, vy = ux;                           // down, across it
    if (font->LogFont().lfEscapement % 3600 == 0)
        ux = 1, uy = 0, vx = 0, vy = 1;
    double offX = 0, offY = tm.tmAscent;
    switch (align & TA_HORZMASK) {
    case TA_RIGHT:
        offX = double(width);
        break;
    case TA_CENTER:
        offX = double(width / 2);
        break;
    default:
        break;
    }
    switch (align & TA_VERTMASK) {
    case TA_BASELINE:
        offY = 0;
        break;
    case TA_BOTTOM:
        offY = -tm.tmDescent;
        break;
    default:
        break;
    }
    double ox = double(ref.x) - ux * offX + vx * offY; // baseline start
    double oy = double(ref.y) - uy * offX + vy * offY;
    auto at = [&](double along, double down, double &px, double &py) {
        px = ox + ux * along + vx * down;
        py = oy + uy * along + vy * down;
    };
    // Text far outside the device is cut like other geometry: boxes to the visible area grown
    // by more than a glyph reaches, glyphs whose origin lies beyond it are left out.
    TAreaF area;
    // A box of text space [a0, a1) x [d0, d1) as a path.
    auto box = [&](cairo_t *cr, double a0, double d0, double a1, double d1) {
        std::vector<TPointF> corners(4);
        at(a0, d0, corners[0].x, corners[0].y);
        at(a1, d0, corners[1].x, corners[1].y);
        at(a1, d1, corners[2].x, corners[2].y);
        at(a0, d1, corners[3].x, corners[3].y);
        PolygonPath(cr, corners, area);
    };

    if (align & TA_UPDATECP) {
        double along = (align & TA_HORZMASK) == TA_LEFT    ? double(width)
                       : (align & TA_HORZMASK) == TA_RIGHT ? -double(width)
                                                           : 0;
        State().CurrentPos =
            DPtoLP(TPoint{Round(double(ref.x) + ux * along), Round(double(ref.y) + uy * along)});
    }

    cairo_t *cr = Begin();
    if (cr == nullptr)
        return true;
    TDrawingScope drawing(cr);
    area = VisibleArea(cr).Grown(PenMargin(4.0 * (tm.tmHeight + tm.tmMaxCharWidth)));
    TShape clipBox;
    if (rect != nullptr)
        clipBox.SetBox(LPtoDP64(rect->Left, rect->Top), LPtoDP64(rect->Right, rect->Bottom));
    bool clipEmpty = clipBox.Right <= clipBox.Left || clipBox.Bottom <= clipBox.Top;
    auto clipPath = [&] {
        RectanglePath(cr, double(clipBox.Left), double(clipBox.Top), double(clipBox.Right),
                      double(clipBox.Bottom), area);
    };
    if ((options & ETO_OPAQUE) && rect != nullptr && !clipEmpty) {
        clipPath();
        SetRgb(cr, State().BkColor);
        cairo_fill(cr);
    }
    if ((options & ETO_CLIPPED) && rect != nullptr) {
        clipPath();
        cairo_clip(cr);
    }
    // Nothing more to draw when the text's cell lies wholly outside the area.
    {
        TAreaF cell;
        double px, py;
        cell.Left = cell.Right = ox, cell.Top = cell.Bottom = oy;
        for (double along : {0.0, double(width)})
            for (double down : {-double(tm.tmAscent), double(tm.tmDescent)}) {
                at(along, down, px, py);
                cell = TAreaF{std::min(cell.Left, px), std::min(cell.Top, py),
                              std::max(cell.Right, px), std::max(cell.Bottom, py)};
            }
        if (!cell.Intersects(area))
            return true;
    }
    if (State().BkMode == OPAQUE && !(options & ETO_OPAQUE) && width > 0) {
        box(cr, 0, -tm.tmAscent, double(width), tm.tmDescent);
        SetRgb(cr, State().BkColor);
        cairo_fill(cr);
    }

    SetRgb(cr, State().TextColor);
    if (font->IsFake()) {
        forEachPiece([&] {
            for (size_t i = 0; i < chars.size(); ++i) {
                uint32_t cp = chars[i].CodePoint;
                if (cp == 0x20 || cp == 0xA0 || cp == 0x3000 || pen[i + 1] - pen[i] <= 1)
                    continue;
                box(cr, double(pen[i]), -tm.tmAscent, double(pen[i + 1] - 1), 0);
            }
            cairo_fill(cr);
            return true;
        });
    } else {
        bool aa = font->Antialias() || DefaultTextAntialias();
        int escapement = font->LogFont().lfEscapement % 3600;
        bool upright = escapement == 0;
        bool quarter = !upright && escapement % 900 == 0 && PixelExact();
        auto showGlyphs = [&](cairo_t *target, bool rotated, bool maskFrame) {
            cairo_font_options_t *fo = cairo_font_options_create();
            // Slanted baselines lose thin strokes without grey edges: they get antialiasing.
            cairo_font_options_set_antialias(fo, aa || rotated ? CAIRO_ANTIALIAS_GRAY
                                                               : CAIRO_ANTIALIAS_NONE);
            cairo_font_options_set_hint_metrics(fo, CAIRO_HINT_METRICS_OFF);
            cairo_set_font_options(target, fo);
            cairo_font_options_destroy(fo);
            double ppem = font->PixelSize(0), xs = ppem * font->WidthScale();
            double gx = rotated ? ux : 1, gy = rotated ? uy : 0;
            double hx = rotated ? vx : 0, hy = rotated ? vy : 1;
            cairo_matrix_t fm;
            cairo_matrix_init(&fm, xs * gx, xs * gy, ppem * hx, ppem * hy, 0, 0);
            // Runs of characters from one face are shown together.
            std::vector<cairo_glyph_t> glyphs;
            forEachPiece([&] {
                for (size_t i = 0; i < chars.size();) {
                    size_t j = i;
                    glyphs.clear();
                    for (; j < chars.size() && chars[j].Face == chars[i].Face; ++j) {
                        double px = double(pen[j]), py = tm.tmAscent; // the mask's own frame
                        if (!maskFrame)
                            at(double(pen[j]), 0, px, py);
                        if (maskFrame || (px >= area.Left && px <= area.Right &&
                                          py >= area.Top && py <= area.Bottom))
                            glyphs.push_back(cairo_glyph_t{chars[j].Glyph, px, py});
                    }
                    if (cairo_font_face_t *face = font->CairoFace(chars[i].Face);
                        face != nullptr && !glyphs.empty()) {
                        cairo_set_font_face(target, face);
                        cairo_set_font_matrix(target, &fm);
                        cairo_show_glyphs(target, glyphs.data(), int(glyphs.size()));
                    }
                    i = j;
                }
                // Upright text whose pen only moves right has nothing more to show past the
                // right of the area.
                return !(upright && !maskFrame && dx == nullptr && extra >= 0 &&
                         ox + double(pen.back()) > area.Right);
            });
        };
        // The upright mask of quarter turns is one image: as long and as high as cairo allows.
        if (width + 2 > 32767 || tm.tmHeight > 32767)
            quarter = false;
        if (upright || !quarter) {
            if (!upright)
                cairo_set_antialias(cr, CAIRO_ANTIALIAS_GRAY);
            showGlyphs(cr, !upright, false);
        } else if (width > 0 && tm.tmHeight > 0) {
            // Quarter turns: the text is set upright into a mask and the mask is turned, so
            // the glyphs keep the shapes (and embedded bitmaps) of upright text.
            std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> mask(
                cairo_image_surface_create(CAIRO_FORMAT_A8, int(width) + 2, tm.tmHeight),
                cairo_surface_destroy);
            {
                std::unique_ptr<cairo_t, decltype(&cairo_destroy)> mcr(cairo_create(mask.get()),
                                                                       cairo_destroy);
                cairo_set_source_rgb(mcr.get(), 0, 0, 0);
                showGlyphs(mcr.get(), false, true);
                CheckCairoStatus(cairo_status(mcr.get()));
            }
            cairo_pattern_t *p = cairo_pattern_create_for_surface(mask.get());
            mask.reset();
            // Device point P lies at (along, down + ascent) of the mask.
            cairo_matrix_t m;
            cairo_matrix_init(&m, ux, vx, uy, vy, -(ox * ux + oy * uy),
                              -(ox * vx + oy * vy) + tm.tmAscent);
            cairo_pattern_set_matrix(p, &m);
            cairo_pattern_set_filter(p, CAIRO_FILTER_NEAREST);
            cairo_mask(cr, p);
            cairo_pattern_destroy(p);
        }
    }
    const TLogFont &lf = font->LogFont();
    if ((lf.lfUnderline || lf.lfStrikeOut) && width > 0) {
        cairo_new_path(cr);
        if (lf.lfUnderline)
            box(cr, 0, font->UnderlinePosition(), double(width),
                font->UnderlinePosition() + font->UnderlineThickness());
        if (lf.lfStrikeOut)
            box(cr, 0, -font->StrikeOutPosition(), double(width),
                -font->StrikeOutPosition() + font->StrikeOutThickness());
        cairo_fill(cr);
    }
    TDrawingScope::Check(drawing.End());
    return true;
}

//----- images

void TCairoDeviceContext::DrawPixels(const TDibPixels &px, int xSrc, int ySrc, int wSrc, int hSrc,
                                     int xDev, int yDev, int wDev, int hDev, uint32_t rop)
{
    DrawPixelsAt(px.Pixels.data(), px.Width, px.Height, false, xSrc, ySrc, wSrc, hSrc, xDev, yDev,
                 wDev, hDev, rop);
}

void TCairoDeviceContext::DrawPixelsAt(const uint32_t *pixels, int width, int height,
                                       bool bottomUp, double xSrc, double ySrc, double wSrc,
                                       double hSrc, double xDev, double yDev, double wDev,
                                       double hDev, uint32_t rop)
{
    if (wSrc == 0 || hSrc == 0 || wDev == 0 || hDev == 0 || width <= 0 || height <= 0)
        return;
    cairo_t *cr = Begin();
    if (cr == nullptr)
        return;
    TDrawingScope drawing(cr);
    // Only the visible part of the destination is filled; the pattern maps it from the source.
    TAreaF area = VisibleArea(cr).Grown(1);
    double x0 = std::min(xDev, xDev + wDev), y0 = std::min(yDev, yDev + hDev);
    double x1 = std::max(xDev, xDev + wDev), y1 = std::max(yDev, yDev + hDev);
    if (!TAreaF{x0, y0, x1, y1}.Intersects(area))
        return;
    // The pixels are drawn where they lie, their alpha byte ignored (every pixel is opaque);
    // only the inverting operations need a copy of them.
    const size_t count = size_t(width) * size_t(height);
    std::vector<uint32_t> inverted;
    if (rop == NOTSRCCOPY || rop == NOTSRCERASE) {
        inverted.assign(pixels, pixels + count);
        for (uint32_t &v : inverted)
            v ^= 0x00FFFFFFu;
        pixels = inverted.data();
    }
    cairo_surface_t *s = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char *>(const_cast<uint32_t *>(pixels)), CAIRO_FORMAT_RGB24,
        width, height, width * 4);
    // Pixels beyond the sizes cairo takes are left out; pixels it had no memory for fail.
    if (const cairo_status_t status = cairo_surface_status(s); status != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        if (status == CAIRO_STATUS_NO_MEMORY)
            RaiseCairoStatus(status);
        return;
    }
    cairo_pattern_t *p = cairo_pattern_create_for_surface(s);
    // Map the device rectangle onto the source rectangle (negative sizes mirror).
    cairo_matrix_t m;
    cairo_matrix_init_translate(&m, xSrc, ySrc);
    cairo_matrix_scale(&m, wSrc / wDev, hSrc / hDev);
    cairo_matrix_translate(&m, -xDev, -yDev);
    if (bottomUp) {
        // The rows lie bottom row first: picture row y is memory row height - y.
        cairo_matrix_t flip;
        cairo_matrix_init(&flip, 1, 0, 0, -1, 0, height);
        cairo_matrix_multiply(&m, &m, &flip);
    }
    cairo_pattern_set_matrix(p, &m);
    cairo_pattern_set_filter(p, State().StretchMode == HALFTONE ? CAIRO_FILTER_GOOD
                                                                : CAIRO_FILTER_NEAREST);
    cairo_pattern_set_extend(p, CAIRO_EXTEND_PAD);
    cairo_operator_t op = CAIRO_OPERATOR_OVER;
    switch (rop) {
    case SRCAND:
        op = CAIRO_OPERATOR_MULTIPLY;
        break;
    case SRCPAINT:
        op = CAIRO_OPERATOR_LIGHTEN;
        break;
    case SRCINVERT:
        op = CAIRO_OPERATOR_DIFFERENCE;
        break;
    default:
        break;
    }
    cairo_set_operator(cr, op);
    cairo_set_source(cr, p);
    RectanglePath(cr, x0, y0, x1, y1, area);
    cairo_fill(cr);
    const cairo_status_t status = drawing.End();
    cairo_pattern_destroy(p);
    // A vector surface that still refers to the pixels takes its own copy now, while they live.
    cairo_surface_finish(s);
    cairo_surface_destroy(s);
    TDrawingScope::Check(status);
}

int TCairoDeviceContext::StretchDIBits(int xDest, int yDest, int wDest, int hDest, int xSrc,
                                       int ySrc, int wSrc, int hSrc, const uint8_t *bits,
                                       size_t bitsSize, const TBitmapInfo &info, uint32_t,
                                       uint32_t rop)
{
    // Plain 32-bit pixels are drawn from the caller's memory; others are decoded once.
    const TBitmapInfoHeader &h = info.bmiHeader;
    const bool plain = h.biBitCount == 32 && h.biCompression == BI_RGB && bits != nullptr &&
                       reinterpret_cast<uintptr_t>(bits) % alignof(uint32_t) == 0 &&
                       info.Width() > 0 && info.Width() <= 32767 && info.Height() > 0 &&
                       info.Height() <= 32767 &&
                       uint64_t(info.Width()) * uint64_t(info.Height()) <= kMaxPicturePixels &&
                       uint64_t(info.ImageBytes()) <= bitsSize;
    TDibPixels px;
    const uint32_t *pixels = reinterpret_cast<const uint32_t *>(bits);
    int width = info.Width(), height = info.Height();
    if (!plain) {
        try {
            px = DecodeDib(info, bits, bitsSize);
        } catch (const EReadError &) {
            return 0;
        }
        pixels = px.Pixels.data();
        width = px.Width;
        height = px.Height;
    }
    // A bottom-up DIB counts the source y from its last row.
    int64_t top = info.TopDown() ? ySrc : int64_t(height) - ySrc - hSrc;
    TDevicePoint a = LPtoDP64(xDest, yDest);
    TDevicePoint b = LPtoDP64(int64_t(xDest) + wDest, int64_t(yDest) + hDest);
    DrawPixelsAt(pixels, width, height, plain && !info.TopDown(), xSrc, double(top), wSrc, hSrc,
                 double(a.x), double(a.y), double(b.x - a.x), double(b.y - a.y), rop);
    return hSrc == INT32_MIN ? INT32_MAX : std::abs(hSrc);
}

} // namespace qel
