// The RTF writer: the lines of a hatched brush. Readers fill a drawing object whose fill pattern
// is a hatch plainly, or not at all, so the hatch of a figure is written as drawing lines of the
// brush's colour, one pixel wide, clipped to the figure's outline: every eighth row, column or
// diagonal of pixels, anchored to the page's origin as a device anchors its brushes.
//
// A line costs a drawing object, so what hatched figures cost is bounded by what the page shows
// (FigureRun.h): a figure drawn again as it was just written is written once; a figure whose
// hatch takes more than a few hundred lines (a long, winding outline), and a hatched chord or
// pie, is a picture of the part of the page it covers instead, drawn as the page's image draws
// it; and once the figures of a run have taken a budget of lines, the rest of the run is one
// picture. Each picture is a drawing object, so that readers keep it in its place among the
// others, and shows the run's earlier figures where it covers them.
#include "export/ExportBitmaps.h"
#include "export/ExportRtf.h"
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

TZqFigure TZqQelExportRTF::CurrentFigure(TZqFigureKind kind, std::vector<TPoint> points) const
{
    TZqFigure figure{kind, std::move(points), {}, {}};
    figure.Pen.Assign(CurrentPen());
    if (!IncludeLines)
        figure.Pen.SetStyle(psClear);
    figure.Brush.Assign(CurrentBrush());
    return figure;
}

void TZqQelExportRTF::WriteHatchedFigure(const TZqFigure &figure,
                                         const std::vector<TPointF> &outline,
                                         const std::function<void()> &writeShape)
{
    if (FFigureRun.Take(figure, FBodyWrites) != TZqFigureRun::ftWrite)
        return;
    std::vector<THatchSegment> segments;
    if (!outline.empty() && HatchSegments(outline, MaxHatchLines, segments)) {
        writeShape();
        WriteHatch(segments);
        FFigureRun.Wrote(segments.size() + 1, FBodyWrites);
        return;
    }
    const TRect box = FigureBox(figure, PageArea());
    if (std::unique_ptr<TBitmap> bitmap = FiguresBitmap(FFigureRun.Figures(), box))
        WritePictureObject(*bitmap, box.Left, box.Top);
    FFigureRun.Wrote(MaxHatchLines, FBodyWrites);
}

void TZqQelExportRTF::WriteRunPicture()
{
    TPoint at;
    // The run ends here: the picture's own writing does not come back for it.
    if (std::unique_ptr<TBitmap> bitmap = FFigureRun.Picture(PageArea(), at))
        WritePictureObject(*bitmap, at.x, at.y);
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
        WriteBody("{\\*\\do\\dobxpage\\dobypage\\dpline\\dpptx" + IntToStr(x0) + "\\dppty" +
                  IntToStr(y0) + "\\dpptx" + IntToStr(x1) + "\\dppty" + IntToStr(y1) + "\\dpx" +
                  IntToStr(left) + "\\dpy" + IntToStr(top) + "\\dpxsize" +
                  IntToStr(std::abs(bx - ax)) + "\\dpysize" + IntToStr(std::abs(by - ay)) + pen);
    }
}

} // namespace qel
