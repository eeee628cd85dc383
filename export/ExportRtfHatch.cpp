// The RTF writer: the lines of a hatched brush. Readers fill a drawing object whose fill pattern
// is a hatch plainly, or not at all, so the hatch of a figure is written as drawing lines of the
// brush's colour, one pixel wide, clipped to the figure's outline: every eighth row, column or
// diagonal of pixels, anchored to the page's origin as a device anchors its brushes.
//
// A line costs a drawing object, so what a figure's hatch costs is bounded by what the page
// shows: a figure whose hatch takes more than a few hundred lines (a long, winding outline) is a
// picture of the part of the page it covers instead, drawn as the page's image draws it; and
// figures hatched alike at one place draw their lines once, as the lines fall on one another.
#include "export/ExportBitmaps.h"
#include "export/ExportRtf.h"
#include "platform/gdi/Canvas.h"
#include "platform/gdi/Clipping.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/GdiTypes.h"
#include "platform/rtl/NumberFormat.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace qel
{

namespace
{

// The hatch lines A x + B y = 8 m + Offset, through the centres of the pixels the brush sets.
struct THatchFamily {
    double A, B, Offset;
};

constexpr THatchFamily Rows{0, 1, 7.5}, Columns{1, 0, 4.5}, Falling{1, -1, 0}, Rising{1, 1, 0};

std::vector<THatchFamily> FamiliesOf(TBrushStyle style)
{
    switch (style) {
    case bsHorizontal:
        return {Rows};
    case bsVertical:
        return {Columns};
    case bsFDiagonal:
        return {Falling};
    case bsBDiagonal:
        return {Rising};
    case bsCross:
        return {Rows, Columns};
    case bsDiagCross:
        return {Falling, Rising};
    default:
        return {};
    }
}

constexpr double Pi = 3.14159265358979323846;

// A polygon's outline in pen, edge by edge: stroked whole, a long winding outline costs far more.
void DrawOutline(TDeviceContext &dc, const TPen &pen, const std::vector<TPoint> &points)
{
    dc.SelectObject(pen.Handle());
    for (size_t i = 0; i < points.size(); ++i) {
        const TPoint &from = points[i], &to = points[(i + 1) % points.size()];
        dc.MoveToEx(from.x, from.y);
        dc.LineTo(to.x, to.y);
    }
}

// The dashes of a one-pixel pen as a device steps them along an outline, in pixels: on, off, on,
// off...; none for a solid pen.
std::vector<int> Dashes(TPenStyle style)
{
    switch (style) {
    case psDash:
        return {18, 6};
    case psDot:
        return {3, 3};
    case psDashDot:
        return {9, 6, 3, 6};
    case psDashDotDot:
        return {9, 3, 3, 3, 3, 3};
    default:
        return {};
    }
}

// A polygon's outline in a one-pixel pen of color and style, on a device of width x height pixels
// whose window origin is origin: the pixels of its edges, as the device steps them, gathered
// first and painted as runs, so an outline of thousands of edges over one another costs about
// what the picture shows of it.
void PaintOutline(TDeviceContext &dc, const std::vector<TPoint> &points, TPoint origin, int width,
                  int height, TColor color, TPenStyle style)
{
    const std::vector<int> dashes = Dashes(style);
    uint64_t period = 0, phase = 0; // the pixels before this edge, modulo the period
    for (const int d : dashes)
        period += uint64_t(d);
    auto on = [&](uint64_t k) {
        if (period == 0)
            return true;
        uint64_t r = (phase + k % period) % period;
        for (size_t i = 0; i < dashes.size(); r -= uint64_t(dashes[i++]))
            if (r < uint64_t(dashes[i]))
                return i % 2 == 0;
        return true;
    };
    std::vector<uint8_t> set(size_t(width) * size_t(height));
    const TRect clip = Rect(0, 0, width, height);
    auto device = [&](const TPoint &p) {
        return TDevicePoint{int64_t(p.x) - origin.x, int64_t(p.y) - origin.y};
    };
    for (size_t i = 0; i < points.size(); ++i) {
        const uint64_t n = StepLine(device(points[i]), device(points[(i + 1) % points.size()]),
                                    clip, [&](TPoint p, uint64_t k) {
                                        if (on(k))
                                            set[size_t(p.y) * size_t(width) + size_t(p.x)] = 1;
                                    });
        if (period != 0)
            phase = (phase + n % period) % period;
    }
    TBrush brush;
    brush.SetColor(color);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width;) {
            if (!set[size_t(y) * size_t(width) + size_t(x)]) {
                ++x;
                continue;
            }
            const int from = x;
            while (x < width && set[size_t(y) * size_t(width) + size_t(x)])
                ++x;
            dc.FillRect(Rect(origin.x + from, origin.y + y, origin.x + x, origin.y + y + 1),
                        brush.Handle());
        }
}

// Past this many lines a figure's hatch is a picture: a page's width of hatch is a few hundred.
constexpr size_t MaxHatchLines = 512;

} // namespace

bool TZqQelExportRTF::IsHatched(const TBrush &brush)
{
    return !FamiliesOf(brush.Style()).empty();
}

std::vector<TPointF> TZqQelExportRTF::EllipseOutline(double x1, double y1, double x2, double y2,
                                                     double from, double to)
{
    // Enough points that no chord leaves the curve by more than a quarter of a pixel.
    const double rx = std::abs(x2 - x1) / 2, ry = std::abs(y2 - y1) / 2;
    const double cx = (x1 + x2) / 2, cy = (y1 + y2) / 2;
    const double radius = std::max(rx, ry);
    const int steps = std::clamp(int(std::ceil((to - from) * std::sqrt(radius))), 8, 512);
    std::vector<TPointF> points;
    points.reserve(size_t(steps) + 1);
    for (int i = 0; i <= steps; ++i) {
        const double a = from + (to - from) * i / steps;
        points.push_back({cx + rx * std::cos(a), cy - ry * std::sin(a)});
    }
    return points;
}

std::vector<TPointF> TZqQelExportRTF::RoundRectOutline(double x1, double y1, double x2, double y2,
                                                       double w, double h)
{
    const double left = std::min(x1, x2), right = std::max(x1, x2);
    const double top = std::min(y1, y2), bottom = std::max(y1, y2);
    const double rw = std::min(std::abs(w), right - left), rh = std::min(std::abs(h), bottom - top);
    std::vector<TPointF> points;
    // Each corner a quarter of the corner ellipse, counter-clockwise from the top right.
    const struct {
        double X, Y, From;
    } corners[] = {{right - rw, top, 0},
                   {left, top, Pi / 2},
                   {left, bottom - rh, Pi},
                   {right - rw, bottom - rh, 3 * Pi / 2}};
    for (const auto &c : corners) {
        const auto quarter = EllipseOutline(c.X, c.Y, c.X + rw, c.Y + rh, c.From, c.From + Pi / 2);
        points.insert(points.end(), quarter.begin(), quarter.end());
    }
    return points;
}

bool TZqQelExportRTF::HatchSegments(const std::vector<TPointF> &outline, size_t limit,
                                    std::vector<THatchSegment> &segments) const
{
    segments.clear();
    const std::vector<THatchFamily> families = FamiliesOf(CurrentBrush().Style());
    if (outline.size() < 3)
        return true;
    // Only what the page shows of the figure is hatched.
    const TRect page = PageArea();
    for (const THatchFamily &f : families) {
        double low = INFINITY, high = -INFINITY;
        for (const TPointF &p : outline) {
            low = std::min(low, f.A * p.x + f.B * p.y);
            high = std::max(high, f.A * p.x + f.B * p.y);
        }
        double pageLow = INFINITY, pageHigh = -INFINITY;
        for (const double x : {double(page.Left), double(page.Right)})
            for (const double y : {double(page.Top), double(page.Bottom)}) {
                pageLow = std::min(pageLow, f.A * x + f.B * y);
                pageHigh = std::max(pageHigh, f.A * x + f.B * y);
            }
        low = std::max(low, pageLow);
        high = std::min(high, pageHigh);
        // (a page beyond any paper has no document to hatch on)
        if (!(low <= high) || high - low > 1e6)
            continue;
        // Along a line, points are ordered by x, or by y on a column.
        const bool byY = f.B == 0;
        std::vector<double> cuts;
        for (double m = std::ceil((low - f.Offset) / 8); 8 * m + f.Offset <= high; ++m) {
            const double level = 8 * m + f.Offset;
            cuts.clear();
            for (size_t i = 0; i < outline.size(); ++i) {
                const TPointF &p = outline[i], &q = outline[(i + 1) % outline.size()];
                const double fp = f.A * p.x + f.B * p.y - level, fq = f.A * q.x + f.B * q.y - level;
                if ((fp < 0) == (fq < 0))
                    continue;
                const double t = fp / (fp - fq);
                cuts.push_back(byY ? p.y + t * (q.y - p.y) : p.x + t * (q.x - p.x));
            }
            if (cuts.size() / 2 > limit - segments.size())
                return false;
            std::sort(cuts.begin(), cuts.end());
            // the point of the line at s (x, or y on a column)
            auto at = [&](double s) {
                return byY ? TPointF{level, s} : TPointF{s, (level - f.A * s) / f.B};
            };
            // Inside between the first and second crossing, the third and fourth, and so on.
            for (size_t k = 0; k + 1 < cuts.size(); k += 2)
                segments.push_back({at(cuts[k]), at(cuts[k + 1])});
        }
    }
    return true;
}

void TZqQelExportRTF::WriteHatchedFigure(const std::vector<TPointF> &outline,
                                         const std::function<void()> &writeShape,
                                         const std::function<void(TDeviceContext &)> &draw)
{
    std::vector<THatchSegment> segments;
    if (HatchSegments(outline, MaxHatchLines, segments)) {
        // Lines drawn before anything else was may since be covered: those are drawn again.
        if (FBodyWrites != FHatchEnd)
            FHatchLines.clear();
        writeShape();
        WriteHatch(segments);
        FHatchEnd = FBodyWrites;
        return;
    }
    // The picture: the figure's box, widened by its pen, within the page.
    double left = INFINITY, top = INFINITY, right = -INFINITY, bottom = -INFINITY;
    for (const TPointF &p : outline) {
        left = std::min(left, p.x);
        top = std::min(top, p.y);
        right = std::max(right, p.x);
        bottom = std::max(bottom, p.y);
    }
    TPen pen = CurrentPen();
    if (!IncludeLines)
        pen.SetStyle(psClear);
    const double margin = pen.Style() == psClear ? 1 : pen.Width() + 1;
    const TRect page = PageArea();
    auto within = [](double v, int low, int high) { return int(std::clamp<double>(v, low, high)); };
    const int x0 = within(std::floor(left - margin), page.Left, page.Right);
    const int y0 = within(std::floor(top - margin), page.Top, page.Bottom);
    const int x1 = within(std::ceil(right + margin), page.Left, page.Right);
    const int y1 = within(std::ceil(bottom + margin), page.Top, page.Bottom);
    if (x1 <= x0 || y1 <= y0)
        return;
    auto bitmap = std::make_unique<TBitmap>(x1 - x0, y1 - y0);
    bitmap->Canvas().Refresh();
    // Drawn on the device as the page is played (a canvas would fill the hatch's gaps in the
    // brush's colour), at its page coordinates, its hatch anchored to the page's origin.
    TDeviceContext &dc = *bitmap->Canvas().Handle();
    dc.SetWindowOrgEx(x0, y0);
    dc.SetBrushOrgEx(int((8 - int64_t(x0) % 8) % 8), int((8 - int64_t(y0) % 8) % 8));
    dc.SetBkMode(TRANSPARENT);
    dc.SelectObject(CurrentBrush().Handle());
    if (draw) {
        dc.SelectObject(pen.Handle());
        draw(dc);
    } else { // a polygon: filled, then its outline
        std::vector<TPoint> points;
        points.reserve(outline.size());
        for (const TPointF &p : outline)
            points.push_back(Point(int(p.x), int(p.y)));
        dc.SelectObject(GetStockPen(NULL_PEN));
        dc.Polygon(points);
        if (pen.Style() != psClear && pen.Width() <= 1)
            PaintOutline(dc, points, Point(x0, y0), x1 - x0, y1 - y0, pen.Color(), pen.Style());
        else if (pen.Style() != psClear)
            DrawOutline(dc, pen, points);
    }
    WriteFigure(std::move(bitmap), Point(x0, y0));
}

void TZqQelExportRTF::WriteHatch(const std::vector<THatchSegment> &segments)
{
    const TColorRef c = ColorToRGB(CurrentBrush().Color());
    const AnsiString pen = "\\dplinew" + IntToStr(Twips(1)) + "\\dplinecor" +
                           IntToStr(GetRValue(c)) + "\\dplinecog" + IntToStr(GetGValue(c)) +
                           "\\dplinecob" + IntToStr(GetBValue(c)) + "}";
    for (const THatchSegment &s : segments) {
        const int ax = Twips(s.From.x), ay = Twips(s.From.y), bx = Twips(s.To.x),
                  by = Twips(s.To.y);
        const int left = std::min(ax, bx), top = std::min(ay, by);
        // The upper end first, as a line object has it.
        const bool fromFirst = ay <= by;
        const int x0 = (fromFirst ? ax : bx) - left, y0 = (fromFirst ? ay : by) - top;
        const int x1 = (fromFirst ? bx : ax) - left, y1 = (fromFirst ? by : ay) - top;
        // A line already drawn here, in this colour, is not drawn again.
        if (!FHatchLines.insert({c, x0 + left, y0 + top, x1 + left, y1 + top}).second)
            continue;
        WriteBody("{\\*\\do\\dobxpage\\dobypage\\dpline\\dpptx" + IntToStr(x0) + "\\dppty" +
                  IntToStr(y0) + "\\dpptx" + IntToStr(x1) + "\\dppty" + IntToStr(y1) + "\\dpx" +
                  IntToStr(left) + "\\dpy" + IntToStr(top) + "\\dpxsize" +
                  IntToStr(std::abs(bx - ax)) + "\\dpysize" + IntToStr(std::abs(by - ay)) + pen);
    }
}

size_t TZqQelExportRTF::THatchLineHash::operator()(const THatchLine &line) const noexcept
{
    uint64_t h = line.Color;
    for (const int v : {line.X0, line.Y0, line.X1, line.Y1})
        h = h * 0x100000001B3ull ^ uint32_t(v);
    return size_t(h ^ h >> 29);
}

// A hatched chord or pie is a picture, as other arc figures are: its hatch's lines are drawn
// into it (a picture's own brush would fill the gaps between them too), then its outline.
void TZqQelExportRTF::WriteHatchedArcFigure(bool pie, int x1, int y1, int x2, int y2, int x3,
                                            int y3, int x4, int y4)
{
    TBrush clear;
    clear.SetStyle(bsClear);
    TPen none;
    none.SetStyle(psClear);
    TPoint at;
    auto bitmap = pie ? PieBitmap(none, clear, x1, y1, x2, y2, x3, y3, x4, y4, PageArea(), at)
                      : ChordBitmap(none, clear, x1, y1, x2, y2, x3, y3, x4, y4, PageArea(), at);
    if (!bitmap)
        return;
    // The figure runs counter-clockwise from the radial of the first point to that of the
    // second, on the ellipse of the box.
    const double cx = (double(x1) + x2) / 2, cy = (double(y1) + y2) / 2;
    const double rx = std::max(std::abs(double(x2) - x1) / 2, 1e-9);
    const double ry = std::max(std::abs(double(y2) - y1) / 2, 1e-9);
    auto angle = [&](int x, int y) { return std::atan2(-(y - cy) / ry, (x - cx) / rx); };
    const double from = angle(x3, y3);
    double to = angle(x4, y4);
    if (to <= from)
        to += 2 * Pi;
    std::vector<TPointF> outline = EllipseOutline(x1, y1, x2, y2, from, to);
    if (pie)
        outline.push_back({cx, cy});
    // The bitmap's window origin is its corner on the page: it is drawn in page pixels.
    TCanvas &canvas = bitmap->Canvas();
    canvas.Pen().SetStyle(psSolid);
    canvas.Pen().SetWidth(1);
    canvas.Pen().SetColor(CurrentBrush().Color());
    std::vector<THatchSegment> segments; // a chord's or pie's hatch is a page's width of lines
    HatchSegments(outline, SIZE_MAX, segments);
    for (const THatchSegment &s : segments) {
        canvas.MoveTo(int(std::floor(s.From.x)), int(std::floor(s.From.y)));
        canvas.LineTo(int(std::floor(s.To.x)), int(std::floor(s.To.y)));
    }
    canvas.Pen().Assign(CurrentPen());
    canvas.Brush().SetStyle(bsClear);
    if (pie)
        canvas.Pie(x1, y1, x2, y2, x3, y3, x4, y4);
    else
        canvas.Chord(x1, y1, x2, y2, x3, y3, x4, y4);
    WriteFigure(std::move(bitmap), at);
}

} // namespace qel
