#include "export/ExportBitmaps.h"

#include "export/ExportUtils.h"
#include "platform/gdi/Canvas.h"
#include "platform/gdi/GdiConsts.h"
#include "platform/gdi/GdiObjects.h"
#include "platform/graphics/JPEGImage.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/MathUtil.h"
#include "report/format/QelBarCode.h"
#include "report/format/QelBitmap.h"
#include "report/format/QelRtfDraw.h"
#include "report/format/QelUtil.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace qel
{

namespace
{

// A white bitmap of at least one pixel each way.
std::unique_ptr<TBitmap> NewBitmap(int width, int height, bool transparent)
{
    auto bitmap = std::make_unique<TBitmap>(width > 0 ? width : 1, height > 0 ? height : 1);
    bitmap->SetTransparent(transparent);
    return bitmap;
}

TCanvas &Prepared(TBitmap &bitmap, const TPen &pen, const TBrush *brush)
{
    TCanvas &canvas = bitmap.Canvas();
    canvas.Pen().Assign(pen);
    if (brush)
        canvas.Brush().Assign(*brush);
    else
        canvas.Brush().SetStyle(bsClear);
    return canvas;
}

enum TArcFigure { afArc, afChord, afPie };

// A bitmap of the part of the box [left, right) x [top, bottom) (64 bits: a box may run past the
// int range) that lies within area, at least one pixel each way; its window origin is that
// part's corner, so figures are drawn at their own coordinates. Null when the box lies wholly
// beside the area.
std::unique_ptr<TBitmap> AreaBitmap(int64_t left, int64_t top, int64_t right, int64_t bottom,
                                    const TRect &area, bool transparent, TPoint &at)
{
    left = std::max<int64_t>(left, area.Left);
    top = std::max<int64_t>(top, area.Top);
    right = std::min<int64_t>(right, area.Right);
    bottom = std::min<int64_t>(bottom, area.Bottom);
    if (right < left || bottom < top)
        return nullptr;
    auto bitmap = NewBitmap(int(std::min<int64_t>(right - left, INT_MAX)),
                            int(std::min<int64_t>(bottom - top, INT_MAX)), transparent);
    bitmap->Canvas().Handle()->SetWindowOrgEx(int(left), int(top));
    at = Point(int(left), int(top));
    return bitmap;
}

// A transparent bitmap of the part of the box (x1, y1)-(x2, y2) that lies within area.
std::unique_ptr<TBitmap> PartBitmap(int x1, int y1, int x2, int y2, const TRect &area, TPoint &at)
{
    return AreaBitmap(std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2), area,
                      true, at);
}

// v moved by d, held to the int range.
int Moved(int v, int64_t d)
{
    return int(std::clamp<int64_t>(int64_t(v) + d, INT_MIN, INT_MAX));
}

std::unique_ptr<TBitmap> ArcFigure(TArcFigure figure, const TPen &pen, const TBrush *brush, int x1,
                                   int y1, int x2, int y2, int x3, int y3, int x4, int y4,
                                   const TRect &area, TPoint &at)
{
    auto bitmap = PartBitmap(x1, y1, x2, y2, area, at);
    if (!bitmap)
        return nullptr;
    TCanvas &canvas = Prepared(*bitmap, pen, brush);
    switch (figure) {
    case afArc:
        canvas.Arc(x1, y1, x2, y2, x3, y3, x4, y4);
        break;
    case afChord:
        canvas.Chord(x1, y1, x2, y2, x3, y3, x4, y4);
        break;
    case afPie:
        canvas.Pie(x1, y1, x2, y2, x3, y3, x4, y4);
        break;
    }
    return bitmap;
}

TDeviceContext &DeviceOf(TBitmap &bitmap)
{
    TCanvas &canvas = bitmap.Canvas();
    canvas.Refresh();
    return *canvas.Handle();
}

template <class TCode>
std::unique_ptr<TBitmap> BarCodeBitmap(const TBrush &brush, int x, int y, int barLength,
                                       int barHeight, int narrowWidth, int wideWidth,
                                       bool thousandths, bool vertical, ByteView text,
                                       const TRect &area, TPoint &at)
{
    TCode code;
    code.NarrowWidth = narrowWidth;
    code.WideWidth = wideWidth;
    code.InThousandths = thousandths;
    code.Vertical = vertical;
    code.Height = barHeight;
    code.Length = barLength;
    auto screen = CreateScreenDC();
    const int codeWidth = code.CodeWidth(*screen, text);
    const int64_t width = std::max(barLength > 0 ? barLength : codeWidth, 1);
    const int64_t height = std::max(barHeight > 0 ? barHeight : codeWidth, 1);
    auto bitmap = AreaBitmap(x, y, x + width, y + height, area, false, at);
    if (bitmap) // the painter paints only the bars within the bitmap
        code.PaintTo(DeviceOf(*bitmap), brush.Handle(), x, y, text);
    return bitmap;
}

} // namespace

std::unique_ptr<TBitmap> BitmapFromStream(TStream &stream)
{
    TQelBitmap source;
    source.LoadFromStream(stream);
    if (source.Empty())
        throw EInvalidGraphic("The bitmap of the report can't be read");
    auto screen = CreateScreenDC();
    const int width = source.DeviceWidth(*screen), height = source.DeviceHeight(*screen);
    // Plain 32-bit pixels are drawn from the file's bytes as they stand, fourth byte and all.
    const TBitmapInfoHeader &header = source.Info().bmiHeader;
    const bool plain = header.biBitCount == 32 && header.biCompression == BI_RGB;
    if (width != source.Width() || height != source.Height() || plain) {
        auto bitmap = NewBitmap(width, height, false);
        source.Draw(DeviceOf(*bitmap), 0, 0);
        return bitmap;
    }
    // At its own size the drawing is a plain copy of the decoded pixels: decode straight into
    // the bitmap (a picture that can't be decoded draws nothing, as on a device).
    auto bitmap = std::make_unique<TBitmap>();
    try {
        const std::span<const uint8_t> bits = source.Bits();
        bitmap->SetPixels(DecodeDib(source.Info(), bits.data(), bits.size()));
    } catch (const EReadError &) {
        return NewBitmap(width, height, false);
    }
    return bitmap;
}

std::unique_ptr<TBitmap> ArcBitmap(const TPen &pen, int x1, int y1, int x2, int y2, int x3, int y3,
                                   int x4, int y4, const TRect &area, TPoint &at)
{
    return ArcFigure(afArc, pen, nullptr, x1, y1, x2, y2, x3, y3, x4, y4, area, at);
}

std::unique_ptr<TBitmap> ChordBitmap(const TPen &pen, const TBrush &brush, int x1, int y1, int x2,
                                     int y2, int x3, int y3, int x4, int y4, const TRect &area,
                                     TPoint &at)
{
    return ArcFigure(afChord, pen, &brush, x1, y1, x2, y2, x3, y3, x4, y4, area, at);
}

std::unique_ptr<TBitmap> PieBitmap(const TPen &pen, const TBrush &brush, int x1, int y1, int x2,
                                   int y2, int x3, int y3, int x4, int y4, const TRect &area,
                                   TPoint &at)
{
    return ArcFigure(afPie, pen, &brush, x1, y1, x2, y2, x3, y3, x4, y4, area, at);
}

std::unique_ptr<TBitmap> EllipseBitmap(const TPen &pen, const TBrush &brush, int x1, int y1, int x2,
                                       int y2, const TRect &area, TPoint &at)
{
    auto bitmap = PartBitmap(x1, y1, x2, y2, area, at);
    if (!bitmap)
        return nullptr;
    const int p = pen.Width();
    Prepared(*bitmap, pen, &brush)
        .Ellipse(Moved(std::min(x1, x2), p), Moved(std::min(y1, y2), p),
                 Moved(std::max(x1, x2), -int64_t(p)), Moved(std::max(y1, y2), -int64_t(p)));
    return bitmap;
}

std::unique_ptr<TBitmap> RoundRectBitmap(const TPen &pen, const TBrush &brush, int x1, int y1,
                                         int x2, int y2, int x3, int y3, const TRect &area,
                                         TPoint &at)
{
    auto bitmap = PartBitmap(x1, y1, x2, y2, area, at);
    if (!bitmap)
        return nullptr;
    const int p = pen.Width();
    Prepared(*bitmap, pen, &brush)
        .RoundRect(Moved(std::min(x1, x2), p), Moved(std::min(y1, y2), p),
                   Moved(std::max(x1, x2), -int64_t(p)), Moved(std::max(y1, y2), -int64_t(p)), x3,
                   y3);
    return bitmap;
}

std::unique_ptr<TBitmap> LineBitmap(const TPen &pen, int x1, int y1, int x2, int y2)
{
    const int w = std::abs(x2 - x1), h = std::abs(y2 - y1);
    auto bitmap = NewBitmap(w, h, true);
    TCanvas &canvas = Prepared(*bitmap, pen, nullptr);
    const int sx = x2 >= x1 ? 0 : w, sy = y2 >= y1 ? 0 : h;
    canvas.MoveTo(sx, sy);
    canvas.LineTo(w - sx, h - sy);
    return bitmap;
}

std::unique_ptr<TBitmap> PolyBitmap(const TPen &pen, const TBrush &brush, double &minX,
                                    double &minY, std::span<const TPoint> points, bool closed)
{
    double maxX = minX, maxY = minY;
    for (const TPoint &p : points) {
        if (p.x < minX)
            minX = p.x;
        else if (p.x > maxX)
            maxX = p.x;
        if (p.y < minY)
            minY = p.y;
        else if (p.y > maxY)
            maxY = p.y;
    }
    auto bitmap = NewBitmap(int(RoundHalfEven(maxX - minX)), int(RoundHalfEven(maxY - minY)), true);
    std::vector<TPoint> shifted;
    shifted.reserve(points.size());
    for (const TPoint &p : points)
        shifted.push_back(Point(int(RoundHalfEven(p.x - minX)), int(RoundHalfEven(p.y - minY))));
    TCanvas &canvas = Prepared(*bitmap, pen, &brush);
    if (closed)
        canvas.Polygon(shifted);
    else
        canvas.Polyline(shifted);
    return bitmap;
}

std::unique_ptr<TBitmap> CheckMarkBitmap(const TRect &rect, int kind, TColor color, int penWidth)
{
    const int w = rect.Width(), h = rect.Height();
    auto bitmap = NewBitmap(w, h, true);
    PaintCheckMark(DeviceOf(*bitmap), Rect(0, 0, w - 1, h - 1), kind, color, penWidth);
    return bitmap;
}

std::unique_ptr<TBitmap> ShadeBitmap(const TRect &rect, int shade, TColor textColor,
                                     TColor backColor)
{
    auto bitmap = NewBitmap(rect.Width(), rect.Height(), false);
    TDeviceContext &dc = DeviceOf(*bitmap);
    dc.SetTextColor(ColorToRGB(textColor));
    dc.SetBkColor(ColorToRGB(backColor));
    PaintShade(dc, Rect(0, 0, bitmap->Width(), bitmap->Height()), shade);
    return bitmap;
}

std::unique_ptr<TBitmap> BarCode3of9Bitmap(const TBrush &brush, int x, int y, int barLength,
                                           int barHeight, int narrowWidth, int wideWidth,
                                           bool thousandths, bool vertical, ByteView text,
                                           const TRect &area, TPoint &at)
{
    return BarCodeBitmap<TQel3of9BarCode>(brush, x, y, barLength, barHeight, narrowWidth, wideWidth,
                                          thousandths, vertical, text, area, at);
}

std::unique_ptr<TBitmap> BarCode2of5Bitmap(const TBrush &brush, int x, int y, int barLength,
                                           int barHeight, int narrowWidth, int wideWidth,
                                           bool thousandths, bool vertical, ByteView text,
                                           const TRect &area, TPoint &at)
{
    return BarCodeBitmap<TQel2of5BarCode>(brush, x, y, barLength, barHeight, narrowWidth, wideWidth,
                                          thousandths, vertical, text, area, at);
}

//----- figures as the page draws them

bool TZqFigure::operator==(const TZqFigure &other) const
{
    return Kind == other.Kind && Points == other.Points && Pen.Color() == other.Pen.Color() &&
           Pen.Width() == other.Pen.Width() && Pen.Style() == other.Pen.Style() &&
           Pen.Mode() == other.Pen.Mode() && Brush.Color() == other.Brush.Color() &&
           Brush.Style() == other.Brush.Style();
}

TRect FigureBox(const TZqFigure &figure, const TRect &area)
{
    // A polygon's points are pixels of it; the rest give boxes whose right and bottom edges are
    // not. The box counts by corners only: a round rectangle's third point is a size.
    const std::span<const TPoint> points(
        figure.Points.data(), figure.Kind == fkPolygon ? figure.Points.size()
                                                       : std::min<size_t>(2, figure.Points.size()));
    if (points.empty())
        return {};
    int64_t left = points[0].x, top = points[0].y, right = left, bottom = top;
    for (const TPoint &p : points) {
        left = std::min<int64_t>(left, p.x);
        top = std::min<int64_t>(top, p.y);
        right = std::max<int64_t>(right, p.x);
        bottom = std::max<int64_t>(bottom, p.y);
    }
    if (figure.Kind == fkPolygon)
        ++right, ++bottom;
    // A wide pen runs half its width beyond the outline.
    const int64_t pen =
        figure.Pen.Style() == psClear || figure.Pen.Width() <= 1 ? 0 : figure.Pen.Width() / 2 + 1;
    left = std::max<int64_t>(left - pen, area.Left);
    top = std::max<int64_t>(top - pen, area.Top);
    right = std::min<int64_t>(right + pen, area.Right);
    bottom = std::min<int64_t>(bottom + pen, area.Bottom);
    if (right <= left || bottom <= top)
        return {};
    return Rect(int32_t(left), int32_t(top), int32_t(right), int32_t(bottom));
}

namespace
{

bool Hatched(const TBrush &brush)
{
    return brush.Style() != bsSolid && brush.Style() != bsClear;
}

// Whether the hatch of style later sets every pixel the hatch of style earlier sets.
bool HatchCovers(TBrushStyle later, TBrushStyle earlier)
{
    const TPattern8 &a = HatchPattern(uint32_t(later - bsHorizontal));
    const TPattern8 &b = HatchPattern(uint32_t(earlier - bsHorizontal));
    for (size_t row = 0; row < b.size(); ++row)
        if ((a[row] & b[row]) != b[row])
            return false;
    return true;
}

// The hatched rectangles and ellipses later figures fill, each shrunk inside its outline and
// with its brush's style, the largest few kept: a figure whose box one of them holds, hatched with
// lines that one's hatch covers, has every pixel of its fill set again later.
class TLaterHatches
{
public:
    bool Cover(const TZqFigure &figure, const TRect &box) const
    {
        return Hatched(figure.Brush) &&
               std::any_of(FCovers.begin(), FCovers.end(), [&](const TCover &c) {
                   return c.Holds(box) && HatchCovers(c.Style, figure.Brush.Style());
               });
    }
    void Add(const TZqFigure &figure, const TRect &box)
    {
        if ((figure.Kind != fkRectangle && figure.Kind != fkEllipse) || !Hatched(figure.Brush) ||
            figure.Points.size() < 2 || Cover(figure, box))
            return;
        // A pixel in from a rectangle's outline on every side, two from an ellipse's (its
        // outline is drawn as chords): the fill holds that with a pen or without.
        const TPoint &a = figure.Points[0], &b = figure.Points[1];
        const double in = figure.Kind == fkRectangle ? 1 : 2;
        TCover cover;
        cover.Ellipse = figure.Kind == fkEllipse;
        cover.Left = std::min<double>(a.x, b.x) + in;
        cover.Top = std::min<double>(a.y, b.y) + in;
        cover.Right = std::max<double>(a.x, b.x) - in;
        cover.Bottom = std::max<double>(a.y, b.y) - in;
        cover.Style = figure.Brush.Style();
        if (cover.Right <= cover.Left || cover.Bottom <= cover.Top)
            return;
        FCovers.push_back(cover);
        if (FCovers.size() > MaxCovers)
            FCovers.erase(std::min_element(
                FCovers.begin(), FCovers.end(),
                [](const TCover &x, const TCover &y) { return x.Area() < y.Area(); }));
    }

private:
    static constexpr size_t MaxCovers = 16;
    struct TCover {
        bool Ellipse = false;
        double Left = 0, Top = 0, Right = 0, Bottom = 0;
        TBrushStyle Style = bsSolid;
        double Area() const { return (Right - Left) * (Bottom - Top); }
        // Whether box (every pixel of it, as far as its outer edges) lies inside.
        bool Holds(const TRect &box) const
        {
            if (box.Left < Left || box.Top < Top || box.Right > Right || box.Bottom > Bottom)
                return false;
            if (!Ellipse)
                return true;
            // An ellipse holds a box whose corners it holds.
            const double cx = (Left + Right) / 2, cy = (Top + Bottom) / 2;
            const double rx = (Right - Left) / 2, ry = (Bottom - Top) / 2;
            for (const double x : {double(box.Left), double(box.Right)})
                for (const double y : {double(box.Top), double(box.Bottom)})
                    if ((x - cx) * (x - cx) / (rx * rx) + (y - cy) * (y - cy) / (ry * ry) > 1)
                        return false;
            return true;
        }
    };
    std::vector<TCover> FCovers;
};

// One figure on a device context, as the page's image draws it: the brush selected as the page
// selects it (its gaps clear unless solid), then the figure with the pen. Without its fill, the
// figure's outline alone.
void PaintFigure(TDeviceContext &dc, const TZqFigure &figure, bool fill)
{
    if (!fill && figure.Pen.Style() == psClear)
        return;
    const std::vector<TPoint> &p = figure.Points;
    const size_t needed = figure.Kind == fkRoundRect                       ? 3
                          : figure.Kind == fkChord || figure.Kind == fkPie ? 4
                          : figure.Kind == fkPolygon                       ? 1
                                                                           : 2;
    if (p.size() < needed)
        return;
    dc.SelectObject(fill ? figure.Brush.Handle() : GetStockBrush(NULL_BRUSH));
    dc.SetBkColor(ColorToRGB(figure.Brush.Color()));
    dc.SetBkMode(figure.Brush.Style() == bsSolid ? OPAQUE : TRANSPARENT);
    dc.SelectObject(figure.Pen.Handle());
    switch (figure.Kind) {
    case fkRectangle:
        dc.Rectangle(p[0].x, p[0].y, p[1].x, p[1].y);
        break;
    case fkRoundRect:
        dc.RoundRect(p[0].x, p[0].y, p[1].x, p[1].y, p[2].x, p[2].y);
        break;
    case fkEllipse:
        dc.Ellipse(p[0].x, p[0].y, p[1].x, p[1].y);
        break;
    case fkChord:
        dc.Chord(p[0].x, p[0].y, p[1].x, p[1].y, p[2].x, p[2].y, p[3].x, p[3].y);
        break;
    case fkPie:
        dc.Pie(p[0].x, p[0].y, p[1].x, p[1].y, p[2].x, p[2].y, p[3].x, p[3].y);
        break;
    case fkPolygon:
        if (figure.Pen.Style() == psClear || figure.Pen.Width() <= 1) {
            dc.Polygon(p);
            break;
        }
        // A wide outline edge by edge, each edge's round ends making the joins: stroked whole,
        // a long winding outline costs far more.
        if (fill) {
            dc.SelectObject(GetStockPen(NULL_PEN));
            dc.Polygon(p);
            dc.SelectObject(figure.Pen.Handle());
        }
        for (size_t i = 0; i < p.size(); ++i) {
            const TPoint &to = p[(i + 1) % p.size()];
            dc.MoveToEx(p[i].x, p[i].y);
            dc.LineTo(to.x, to.y);
        }
        break;
    }
}

} // namespace

std::unique_ptr<TBitmap> FiguresBitmap(std::span<const TZqFigure> figures, const TRect &box)
{
    if (box.IsEmpty())
        return nullptr;
    auto bitmap = NewBitmap(box.Width(), box.Height(), false);
    TDeviceContext &dc = DeviceOf(*bitmap);
    // The figures at their page coordinates; the hatch anchored to the page's origin.
    dc.SetWindowOrgEx(box.Left, box.Top);
    dc.SetBrushOrgEx(int((8 - int64_t(box.Left) % 8) % 8), int((8 - int64_t(box.Top) % 8) % 8));
    // A fill whose every pixel a later hatch sets again is left out: a page of many hatched
    // figures over one another costs about what shows of them.
    enum TPaint : uint8_t { pNone, pOutline, pWhole };
    std::vector<TPaint> paint(figures.size());
    TLaterHatches later;
    for (size_t i = figures.size(); i-- > 0;) {
        const TRect part = FigureBox(figures[i], box);
        paint[i] = part.IsEmpty() ? pNone : later.Cover(figures[i], part) ? pOutline : pWhole;
        later.Add(figures[i], part);
    }
    for (size_t i = 0; i < figures.size(); ++i)
        if (paint[i] != pNone)
            PaintFigure(dc, figures[i], paint[i] == pWhole);
    return bitmap;
}

void DrawRotatedText(ByteView text, int angle, TBitmap &bitmap, int &x, int &y, const TFont &font)
{
    auto screen = CreateScreenDC();
    TZqRotatedBox box = RotatedTextBox(*screen, font, angle, text);
    bitmap.SetSize(box.Width > 0 ? box.Width : 1, box.Height > 0 ? box.Height : 1);
    bitmap.SetTransparent(true);
    TCanvas &canvas = bitmap.Canvas();
    canvas.Font().Assign(font);
    canvas.Font().SetHandle(CreateFontIndirect(RotatedLogFont(font, angle)));
    canvas.Brush().SetStyle(bsClear);
    canvas.TextOut(box.Origin.x, box.Origin.y, AnsiString(text));
    x -= box.Origin.x;
    y -= box.Origin.y;
}

std::unique_ptr<TBitmap> RotatedTextBitmap(ByteView text, int angle, double &x, double &y,
                                           double width, double height, uint8_t flags,
                                           const TZqFontAttrib &attrib)
{
    TFont font;
    font.SetName(attrib.Name);
    font.SetCharset(attrib.Charset);
    font.SetPitch(attrib.Pitch);
    font.SetSize(attrib.Size);
    font.SetColor(attrib.Color);
    font.SetStyle(attrib.Style);
    auto bitmap = NewBitmap(int(RoundHalfEven(width)), int(RoundHalfEven(height)), true);
    int ix = int(RoundHalfEven(x)), iy = int(RoundHalfEven(y));
    DrawRotatedText(text, angle, *bitmap, ix, iy, font);
    const double s = std::sin(DegToRad(angle)), c = std::cos(DegToRad(angle));
    double offset = 0;
    if (flags & tfRight)
        offset = width;
    else if (flags & tfCenter)
        offset = width / 2;
    y = double(RoundHalfEven(offset * s + iy + (1 - c) * height));
    x = double(RoundHalfEven((1 - c) * offset + ix - s * height));
    return bitmap;
}

std::unique_ptr<TMetafile> RichTextMetafile(const TRect &rect, TStream &stream, int startPos,
                                            int endPos)
{
    const int w = std::max(1, rect.Width()), h = std::max(1, rect.Height());
    auto metafile = std::make_unique<TMetafile>();
    metafile->SetWidth(w);
    metafile->SetHeight(h);
    TMetafileCanvas canvas(*metafile, nullptr);
    canvas.Brush().SetColor(clWhite);
    canvas.FillRect(Rect(0, 0, w, h));
    TQelRtfDraw draw;
    draw.SetDC(&canvas.DC());
    draw.StartPos = startPos;
    draw.EndPos = endPos;
    draw.PixelsPerInchX = ScreenPixelsPerInch();
    draw.PixelsPerInchY = ScreenPixelsPerInch();
    draw.Rect = Rect(0, 0, w - 1, h - 1);
    draw.LoadFromStream(stream);
    draw.Draw();
    canvas.Finish();
    return metafile;
}

TBitmap *BitmapAsDrawn(TGraphic &graphic, int width, int height)
{
    if (graphic.Width() != width || graphic.Height() != height || width <= 0 || height <= 0)
        return nullptr;
    TBitmap *pixels = dynamic_cast<TBitmap *>(&graphic);
    if (auto *jpeg = dynamic_cast<TJPEGImage *>(&graphic))
        pixels = &jpeg->Bitmap();
    if (!pixels || pixels->Transparent() || pixels->Width() != width ||
        pixels->Height() != height)
        return nullptr;
    return pixels;
}

void StretchGraphicToBitmap(TGraphic &graphic, TBitmap &bitmap)
{
    if (const TBitmap *same = BitmapAsDrawn(graphic, bitmap.Width(), bitmap.Height())) {
        bitmap.SharePixelsOf(*same);
        return;
    }
    const TRect all = Rect(0, 0, bitmap.Width(), bitmap.Height());
    // An opaque bitmap, and a JPEG's decoded pixels, are what drawing them at their own size
    // gives: stretched from where they are, without that copy.
    if (TBitmap *own = BitmapAsDrawn(graphic, graphic.Width(), graphic.Height())) {
        bitmap.Canvas().StretchDraw(all, *own);
        return;
    }
    TBitmap natural(std::max(1, graphic.Width()), std::max(1, graphic.Height()));
    natural.Canvas().Draw(0, 0, graphic);
    bitmap.Canvas().StretchDraw(all, natural);
}

namespace
{

// The bitmap's pixels compressed as TJPEGImage compresses them, its rows read in place.
std::vector<uint8_t> JpegBytes(const TBitmap &bitmap, int quality)
{
    TJpegWriteOptions options;
    options.Quality = std::clamp(quality, 1, 100);
    return EncodeJpeg(bitmap.Rows(), options);
}

} // namespace

void ReduceToPixelFormat(TBitmap &bitmap)
{
    if (BitsOfPixelFormat(bitmap.PixelFormat()) >= 24 && !bitmap.Monochrome())
        return;
    TMemoryStream bytes;
    bitmap.SaveToStream(bytes);
    bytes.SetPosition(0);
    const TPixelFormat format = bitmap.PixelFormat();
    bitmap.LoadFromStream(bytes);
    bitmap.SetPixelFormat(format);
}

std::unique_ptr<TMemoryStream> JPEGStreamFromBitmap(const TBitmap &bitmap,
                                                    TZqExportImageFormat format, int quality)
{
    (void)format;
    return std::make_unique<TMemoryStream>(JpegBytes(bitmap, quality));
}

void SaveImageFile(const TBitmap &bitmap, TZqExportImageFormat format, int quality,
                   const AnsiString &baseName, AnsiString &fileName, const TZqFileCreator &create)
{
    fileName = baseName + (format == ifBMP ? ".bmp" : ".jpg");
    if (create) {
        std::unique_ptr<TStream> file = create(fileName);
        if (format == ifBMP) {
            bitmap.SaveToStream(*file);
        } else {
            const std::vector<uint8_t> bytes = JpegBytes(bitmap, format == ifJPG ? quality : 90);
            file->WriteBuffer(bytes.data(), int64_t(bytes.size()));
        }
        return;
    }
    if (format == ifBMP) {
        bitmap.SaveToFile(fileName);
        return;
    }
    const std::vector<uint8_t> bytes = JpegBytes(bitmap, format == ifJPG ? quality : 90);
    TFileStream file(fileName, fmCreate);
    try {
        file.WriteBuffer(bytes.data(), int64_t(bytes.size()));
    } catch (...) {
        DeleteFile(fileName); // no cut-short file is left as if saved
        throw;
    }
}

} // namespace qel
