// The RTF writer: drawing objects, pictures, the background picture and merged rich text.
#include "export/ExportBitmaps.h"
#include "export/ExportRtf.h"
#include "export/ExportUtils.h"
#include "export/PicturePart.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/GdiTypes.h"
#include "platform/rtl/MathUtil.h"
#include "platform/rtl/NumberFormat.h"

#include <algorithm>
#include <cstring>

namespace qel
{

namespace
{

// Maps a pen style to the RTF drawing-object line word. Solid, inside-frame and any style not
// listed are drawn solid. A clear pen gives a hollow line, so the object has no outline.
const char *LineStyleWord(TPenStyle style)
{
    switch (style) {
    case psDash:
        return "\\dplinedash";
    case psDot:
        return "\\dplinedot";
    case psDashDot:
        return "\\dplinedado";
    case psDashDotDot:
        return "\\dplinedadodo";
    case psClear:
        return "\\dplinehollow";
    case psSolid:
    case psInsideFrame:
    default:
        return "\\dplinesolid";
    }
}

// Maps the brush style to the number written after \dpfillpat. Solid gives 1, clear gives 0, and
// each hatch style has its own number. A style the switch doesn't list falls through to 0, the
// same as clear.
int FillPattern(TBrushStyle style)
{
    switch (style) {
    case bsSolid:
        return 1;
    case bsClear:
        return 0;
    case bsHorizontal:
        return 20;
    case bsVertical:
        return 21;
    case bsFDiagonal:
        return 22;
    case bsBDiagonal:
        return 23;
    case bsCross:
        return 24;
    case bsDiagCross:
        return 25;
    }
    return 0;
}

// ColorToRGB first turns system colours into plain RGB. Each of the three components is then
// written as a decimal from 0 to 255 after its control word, so a colour needs its three words as
// a set.
AnsiString Rgb(TColor color, const char *r, const char *g, const char *b)
{
    const TColorRef c = ColorToRGB(color);
    return AnsiString(r) + IntToStr(GetRValue(c)) + g + IntToStr(GetGValue(c)) + b +
           IntToStr(GetBValue(c));
}

// 1-based position of sub in s from position from (1-based), as PosFrom; 0 when absent.
size_t Find(const AnsiString &s, const AnsiString &sub, size_t from = 0)
{
    // The result is the zero-based offset that std::string::find gives, or npos when sub is
    // absent. Every caller tests it against npos.
    return s.find(sub, from);
}

// Every control word word + number that is not followed by a further digit, replaced.
AnsiString ReplaceNumberedWord(const AnsiString &s, const AnsiString &word, const AnsiString &number,
                               const AnsiString &replacement)
{
    // The target is the whole control word with its number, such as "\f1".
    const AnsiString target = word + number;
    AnsiString out;
    out.reserve(s.size());
    size_t at = 0;
    for (;;) {
        size_t hit = s.find(target, at);
        // A hit followed by another digit belongs to a longer number and is skipped by searching
        // again one byte further on. Example with target "\f1" in "\f12\f1": the hit at 0 is
        // followed by '2', so the search moves on. The hit at 4 ends the string and is replaced.
        while (hit != AnsiString::npos && hit + target.size() < s.size() &&
               std::isdigit(static_cast<unsigned char>(s[hit + target.size()])))
            hit = s.find(target, hit + 1);
        if (hit == AnsiString::npos)
            break;
        out.append(s, at, hit - at);
        out += replacement;
        at = hit + target.size();
    }
    // The text after the last replaced word is kept unchanged. When nothing matched, this is the
    // whole of s.
    out.append(s, at, AnsiString::npos);
    return out;
}

} // namespace

//----- pens, brushes and shapes

AnsiString TZqQelExportRTF::PenControls(const TPen &pen) const
{
    // Without IncludeLines the object gets no width or colour words, so readers fall back to their
    // own default line.
    if (!IncludeLines)
        return {};
    // The pen width in pixels becomes twips. At 96 pixels per inch a 1-pixel pen gives \dplinew15.
    return "\\dplinew" + IntToStr(Twips(pen.Width())) +
           Rgb(pen.Color(), "\\dplinecor", "\\dplinecog", "\\dplinecob");
}

AnsiString TZqQelExportRTF::BrushControls(const TBrush &brush) const
{
    // A solid brush gets the same colour in front and behind with pattern 1. Any other brush gets
    // its colour in front of a white background, with the pattern from FillPattern. A clear brush
    // therefore writes pattern 0.
    AnsiString out = Rgb(brush.Color(), "\\dpfillfgcr", "\\dpfillfgcg", "\\dpfillfgcb");
    if (brush.Style() == bsSolid)
        out += Rgb(brush.Color(), "\\dpfillbgcr", "\\dpfillbgcg", "\\dpfillbgcb") + "\\dpfillpat1";
    else
        out += "\\dpfillbgcr255\\dpfillbgcg255\\dpfillbgcb255\\dpfillpat" +
               IntToStr(FillPattern(brush.Style()));
    return out;
}

void TZqQelExportRTF::WriteShape(const char *kind, int x, int y, int w, int h)
{
    // The object is placed relative to the page and sized from w and h in pixels, both converted
    // to twips. Pen style, brush and pen colour follow in that order. \lang1024 encloses the
    // object in a group of its own.
    WriteBody("{\\lang1024 {\\*\\do\\dobxpage\\dobypage" + AnsiString(kind) + "\\dpx" +
              IntToStr(Twips(x)) + "\\dpy" + IntToStr(Twips(y)) + "\\dpxsize" + IntToStr(Twips(w)) +
              "\\dpysize" + IntToStr(Twips(h)) + LineStyleWord(CurrentPen().Style()) +
              BrushControls(CurrentBrush()) + PenControls(CurrentPen()) + ZqLineBreak + "}}");
}

void TZqQelExportRTF::LineTo(int x2, int y2)
{
    // Pending text is flushed first, so it comes before the line in the body. A cancelled export
    // stops here without moving the current point.
    if (!Flush())
        return;
    const int x1 = CurrentX, y1 = CurrentY;
    // The current point moves even when lines are excluded, so the next LineTo still starts from
    // here.
    CurrentX = x2;
    CurrentY = y2;
    if (!IncludeLines)
        return;
    // The box is the line's bounding box in twips, and its points are given relative to the box's
    // top-left corner.
    const int left = Twips(std::min(x1, x2));
    const int top = Twips(std::min(y1, y2));
    const int width = std::abs(Twips(x2) - Twips(x1));
    const int height = Twips(std::max(y1, y2)) - top;
    auto point = [&](int x, int y) {
        return "\\dpptx" + IntToStr(int64_t(Twips(x)) - left) + "\\dppty" +
               IntToStr(int64_t(Twips(y)) - top);
    };
    // The point with the smaller y is written first. Example at 96 pixels per inch, from (10,50)
    // to (30,20): left=150, top=300, width=300, height=450. The points come out as
    // \dpptx300\dppty0 and then \dpptx0\dppty450.
    const AnsiString points =
        y2 < y1 ? point(x2, y2) + point(x1, y1) : point(x1, y1) + point(x2, y2);
    WriteBody("{\\*\\do\\dobxpage\\dobypage\\dpline" + points + "\\dpx" + IntToStr(left) + "\\dpy" +
              IntToStr(top) + "\\dpxsize" + IntToStr(width) + "\\dpysize" + IntToStr(height) +
              PenControls(CurrentPen()) + "}" + ZqLineBreak);
}

void TZqQelExportRTF::Rectangle(int x1, int y1, int x2, int y2)
{
    if (!Flush() || !IncludeShapes)
        return;
    // The plain object writer is kept as a callback. This lets the figure run decide whether the
    // object is written or covered by a picture.
    auto shape = [&] { WriteShape("\\dprect", x1, y1, x2 - x1, y2 - y1); };
    if (!IsHatched(CurrentBrush()))
        return shape();
    // The hatch outline is the rectangle's four corners in page pixels, taken clockwise from the
    // top-left.
    WriteHatchedFigure(CurrentFigure(fkRectangle, {Point(x1, y1), Point(x2, y2)}),
                       {{double(x1), double(y1)},
                        {double(x2), double(y1)},
                        {double(x2), double(y2)},
                        {double(x1), double(y2)}},
                       shape);
}

void TZqQelExportRTF::RoundRect(int x1, int y1, int x2, int y2, int x3, int y3)
{
    if (!Flush() || !IncludeShapes)
        return;
    // x3 and y3 go no further than the figure and its hatch outline. The RTF object itself only
    // carries \dproundr.
    auto shape = [&] { WriteShape("\\dprect\\dproundr", x1, y1, x2 - x1, y2 - y1); };
    if (!IsHatched(CurrentBrush()))
        return shape();
    WriteHatchedFigure(CurrentFigure(fkRoundRect, {Point(x1, y1), Point(x2, y2), Point(x3, y3)}),
                       RoundRectOutline(x1, y1, x2, y2, x3, y3), shape);
}

void TZqQelExportRTF::Ellipse(int x1, int y1, int x2, int y2)
{
    if (!Flush() || !IncludeShapes)
        return;
    auto shape = [&] { WriteShape("\\dpellipse", x1, y1, x2 - x1, y2 - y1); };
    if (!IsHatched(CurrentBrush()))
        return shape();
    // The outline is the whole ellipse, a full turn from angle 0 to 2π.
    WriteHatchedFigure(CurrentFigure(fkEllipse, {Point(x1, y1), Point(x2, y2)}),
                       EllipseOutline(x1, y1, x2, y2, 0, 2 * 3.14159265358979323846), shape);
}

void TZqQelExportRTF::WritePolygon(std::span<const TPoint> points, bool filled)
{
    // Points are written as absolute page twips with the object's origin at \dpx0\dpy0. The size
    // therefore reaches from the page corner to the largest coordinate. Starting at 0 keeps
    // negative coordinates from making it smaller.
    int maxX = 0, maxY = 0;
    AnsiString list;
    for (const TPoint &p : points) {
        maxX = std::max(maxX, p.x);
        maxY = std::max(maxY, p.y);
        list += "\\dpptx" + IntToStr(Twips(p.x)) + "\\dppty" + IntToStr(Twips(p.y));
    }
    // A polyline passes filled=false, so it gets no brush words. A polygon gets the current
    // brush's fill.
    WriteBody("{\\lang1024 {\\*\\do\\dobxpage\\dobypage\\dppolygon\\dppolycount" +
              IntToStr(int64_t(points.size())) + list + "\\dpx0\\dpy0\\dpxsize" +
              IntToStr(Twips(maxX)) + "\\dpysize" + IntToStr(Twips(maxY)) +
              PenControls(CurrentPen()) + (filled ? BrushControls(CurrentBrush()) : AnsiString()) +
              "}}");
}

void TZqQelExportRTF::Polygon(std::span<const TPoint> points)
{
    if (!Flush() || !IncludeShapes)
        return;
    auto shape = [&] { WritePolygon(points, true); };
    if (!IsHatched(CurrentBrush()))
        return shape();
    // The hatch needs the outline in floating page pixels, so each integer point is copied over as
    // it is.
    std::vector<TPointF> outline;
    outline.reserve(points.size());
    for (const TPoint &p : points)
        outline.push_back({double(p.x), double(p.y)});
    WriteHatchedFigure(CurrentFigure(fkPolygon, {points.begin(), points.end()}), outline, shape);
}

void TZqQelExportRTF::Polyline(std::span<const TPoint> points)
{
    // A polyline is gated by IncludeLines, whereas Polygon is gated by IncludeShapes.
    if (!Flush() || !IncludeLines)
        return;
    WritePolygon(points, false);
}

//----- figures as pictures

void TZqQelExportRTF::WriteBitmapPicture(std::unique_ptr<TBitmap> bitmap, int x, int y, int w,
                                         int h)
{
    // A null bitmap means the figure had nothing to draw, and no picture is written.
    if (!bitmap)
        return;
    WritePicture(*bitmap, false, x, y, w, h);
}

// A figure as a picture of what the page shows of it, at the corner of that part.
void TZqQelExportRTF::WriteFigure(std::unique_ptr<TBitmap> bitmap, TPoint at)
{
    if (!bitmap)
        return;
    // The bitmap already holds only the part the page shows, so it is written at its own pixel
    // size at the corner given by at.
    const int w = bitmap->Width(), h = bitmap->Height();
    WriteBitmapPicture(std::move(bitmap), at.x, at.y, w, h);
}

void TZqQelExportRTF::Arc(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4)
{
    if (!Flush() || !IncludeShapes)
        return;
    TPoint at;
    // ArcBitmap draws the arc with the current pen, clipped to the page area, and puts the clipped
    // part's corner into at.
    auto b = ArcBitmap(CurrentPen(), x1, y1, x2, y2, x3, y3, x4, y4, PageArea(), at);
    WriteFigure(std::move(b), at);
}

void TZqQelExportRTF::Chord(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4)
{
    if (!Flush() || !IncludeShapes)
        return;
    // A hatched chord or pie goes to the figure run with an empty outline and no object writer.
    // The run therefore always writes it as a picture of what the page shows.
    if (IsHatched(CurrentBrush()))
        return WriteHatchedFigure(
            CurrentFigure(fkChord, {Point(x1, y1), Point(x2, y2), Point(x3, y3), Point(x4, y4)}),
            {}, nullptr);
    TPoint at;
    auto b =
        ChordBitmap(CurrentPen(), CurrentBrush(), x1, y1, x2, y2, x3, y3, x4, y4, PageArea(), at);
    WriteFigure(std::move(b), at);
}

void TZqQelExportRTF::Pie(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4)
{
    if (!Flush() || !IncludeShapes)
        return;
    if (IsHatched(CurrentBrush()))
        return WriteHatchedFigure(
            CurrentFigure(fkPie, {Point(x1, y1), Point(x2, y2), Point(x3, y3), Point(x4, y4)}), {},
            nullptr);
    TPoint at;
    auto b =
        PieBitmap(CurrentPen(), CurrentBrush(), x1, y1, x2, y2, x3, y3, x4, y4, PageArea(), at);
    WriteFigure(std::move(b), at);
}

void TZqQelExportRTF::DrawCheckMark(const TRect &rect, uint8_t kind, TColor color, int penWidth)
{
    if (!Flush() || !IncludeImages)
        return;
    // The check mark is written at the rectangle's top-left corner, at the size of the bitmap that
    // was drawn.
    auto b = CheckMarkBitmap(rect, kind, color, penWidth);
    const int w = b->Width(), h = b->Height();
    WriteBitmapPicture(std::move(b), rect.Left, rect.Top, w, h);
}

void TZqQelExportRTF::ShadeRect(const TRect &rect, uint8_t shade)
{
    if (!Flush() || !IncludeShapes)
        return;
    auto b = ShadeBitmap(rect, shade);
    // A shade that yields no bitmap, or an empty one, writes nothing. Otherwise the bitmap is
    // stretched to the rectangle's size.
    if (!b || b->Empty())
        return;
    WriteBitmapPicture(std::move(b), rect.Left, rect.Top, rect.Right - rect.Left,
                       rect.Bottom - rect.Top);
}

void TZqQelExportRTF::BarCode3of9(int x, int y, int barLength, int barHeight, int narrowWidth,
                                  int wideWidth, bool thousandths, bool vertical, ByteView text)
{
    if (!Flush() || !IncludeImages)
        return;
    TPoint at;
    auto b = BarCode3of9Bitmap(CurrentBrush(), x, y, barLength, barHeight, narrowWidth, wideWidth,
                               thousandths, vertical, text, PageArea(), at);
    // The bar code's bitmap is placed at at, the corner of its shown part, rather than at x, y. A
    // null bitmap writes nothing.
    if (!b)
        return;
    const int w = b->Width(), h = b->Height();
    WriteBitmapPicture(std::move(b), at.x, at.y, w, h);
}

void TZqQelExportRTF::BarCode2of5(int x, int y, int barLength, int barHeight, int narrowWidth,
                                  int wideWidth, bool thousandths, bool vertical, ByteView text)
{
    if (!Flush() || !IncludeImages)
        return;
    TPoint at;
    auto b = BarCode2of5Bitmap(CurrentBrush(), x, y, barLength, barHeight, narrowWidth, wideWidth,
                               thousandths, vertical, text, PageArea(), at);
    if (!b)
        return;
    const int w = b->Width(), h = b->Height();
    WriteBitmapPicture(std::move(b), at.x, at.y, w, h);
}

bool TZqQelExportRTF::WriteShownPart(TZqPictureGrid &grid, int x, int y, int w, int h)
{
    // Returning false hands the picture back to the caller to be written whole. Returning true
    // means this method has dealt with it: part of it was written, nothing of it shows, or the
    // export was cancelled.
    if (w <= 0 || h <= 0 || grid.Width() <= 0 || grid.Height() <= 0)
        return false;
    // The pixels WritePicture makes of the picture, placed at whole page pixels and no further
    // than the page: readers move a frame that runs past the page's edge back onto it.
    const TSize pixels = PicturePixels(false, w, h);
    // The grid is stretched to the output pixels first, so that the cut below is made in the
    // pixels the picture is written with.
    grid.StretchTo(pixels.cx, pixels.cy);
    TZqCutRule rule;
    rule.WholePixels = true;
    const std::optional<TZqGridPart> part =
        ShownGridPart(grid.Width(), grid.Height(), x, y, w, h, PageArea(), rule);
    // When all of the picture shows and stretching lost none of its own pixels, the caller writes
    // the original as it stands.
    if (part && part->Whole && !grid.SmallerThanSource())
        return false;
    // No part means nothing of the picture lies on the page, so nothing is written and the caller
    // is told it was handled.
    if (!part)
        return true;
    TBitmap b;
    try {
        const std::unique_ptr<TBitmap> shown = grid.Pixels(part->Part);
        b.SetPixelFormat(ImagePixelFormat); // set first, as PictureGroup sets it
        b.SharePixelsOf(*shown);
    } catch (const std::exception &e) {
        DoError(e.what());
        CancelDoc();
        return true;
    }
    const TSize size{b.Width(), b.Height()};
    // Each part's display size and position are in page pixels, rounded half to even to whole
    // pixels. The group scales the cut bitmap to the display size.
    const AnsiString group = BitmapGroup(b, false, int(RoundHalfEven(part->Width)),
                                         int(RoundHalfEven(part->Height)));
    PlacePictureGroup(group, size, false, int(RoundHalfEven(part->Left)),
                      int(RoundHalfEven(part->Top)));
    return true;
}

void TZqQelExportRTF::DrawBitmap(int x, int y, TStream &stream)
{
    if (!Flush() || !IncludeImages)
        return;
    // OfReportBitmap reads from the stream. The position is kept so that the whole bitmap can be
    // read again below.
    const int64_t at = stream.Position();
    TZqPictureGrid grid = TZqPictureGrid::OfReportBitmap(stream);
    if (WriteShownPart(grid, x, y, grid.Width(), grid.Height()))
        return;
    // The shown-part path declined, so the stream is rewound and the full bitmap is written at its
    // own size.
    stream.SetPosition(at);
    auto b = BitmapFromStream(stream);
    const int w = b->Width(), h = b->Height();
    WriteBitmapPicture(std::move(b), x, y, w, h);
}

void TZqQelExportRTF::StretchDrawBitmap(const TRect &rect, TStream &stream)
{
    if (!Flush() || !IncludeImages)
        return;
    auto b = std::make_unique<TBitmap>();
    b->LoadFromStream(stream);
    const int w = rect.Right - rect.Left, h = rect.Bottom - rect.Top;
    // Only an opaque bitmap is cut to the part the page shows. Any other bitmap is written whole,
    // stretched to the rectangle.
    if (OpaqueBitmap(*b)) {
        TZqPictureGrid grid = TZqPictureGrid::OfBitmap(*b);
        if (WriteShownPart(grid, rect.Left, rect.Top, w, h))
            return;
    }
    WriteBitmapPicture(std::move(b), rect.Left, rect.Top, w, h);
}

void TZqQelExportRTF::StretchDraw(const TRect &rect, TGraphic &graphic)
{
    if (!Flush() || !IncludeImages)
        return;
    const int w = rect.Right - rect.Left, h = rect.Bottom - rect.Top;
    // OpaqueBitmap gives null for a graphic that isn't an opaque bitmap. Such a graphic goes
    // straight to WritePicture.
    if (const TBitmap *bitmap = OpaqueBitmap(graphic)) {
        TZqPictureGrid grid = TZqPictureGrid::OfBitmap(*bitmap);
        if (WriteShownPart(grid, rect.Left, rect.Top, w, h))
            return;
    }
    WritePicture(graphic, false, rect.Left, rect.Top, w, h);
}

void TZqQelExportRTF::DrawGraphic(int x, int y, TGraphic &graphic)
{
    if (Cancelled())
        return;
    // The picture is shown at the graphic's own width and height, so the grid is cut against that
    // size.
    if (const TBitmap *bitmap = OpaqueBitmap(graphic)) {
        TZqPictureGrid grid = TZqPictureGrid::OfBitmap(*bitmap);
        if (WriteShownPart(grid, x, y, graphic.Width(), graphic.Height()))
            return;
    }
    // Drawn on white at its own size and stretched from there by WritePicture.
    WritePicture(graphic, false, x, y, graphic.Width(), graphic.Height());
}

//----- pictures

namespace
{

// Page pixels in hundredths of a millimetre, halves to even.
int64_t Hundredths(int pixels)
{
    // Example: at 96 pixels per inch, 96 pixels is one inch, which is 2540 hundredths of a
    // millimetre.
    return RoundHalfEven(double(pixels) / ScreenPixelsPerInch() * 2540.0);
}

} // namespace

TSize TZqQelExportRTF::PicturePixels(bool background, int w, int h) const
{
    // With ImageDPI at -1, and always for the background, the picture keeps one pixel per
    // displayed pixel.
    if (ImageDPI == -1 || background)
        return TSize{w, h};
    const double ppi = ScreenPixelsPerInch();
    // Otherwise the display size is converted to inches and multiplied by ImageDPI, clamped to at
    // least 1. Example: 96 pixels at 96 pixels per inch and ImageDPI 300 gives 300 pixels.
    return TSize{int(std::clamp<int64_t>(RoundHalfEven(w / ppi * ImageDPI), 1, INT32_MAX)),
                 int(std::clamp<int64_t>(RoundHalfEven(h / ppi * ImageDPI), 1, INT32_MAX))};
}

bool TZqQelExportRTF::PictureGroup(TGraphic &graphic, bool background, int w, int h,
                                   AnsiString &group, TSize &pixels)
{
    const TSize size = PicturePixels(background, w, h);
    // A picture that already is these pixels is written as it is, not drawn onto a copy.
    const TBitmap *same = BitmapAsDrawn(graphic, size.cx, size.cy);
    TBitmap b;
    // The pixel format has to be set before the size or the shared pixels. If allocating fails,
    // the error is reported and the export cancelled, and the caller writes nothing.
    try {
        b.SetPixelFormat(ImagePixelFormat); // set first: the picture's colours are kept
        if (same)
            b.SharePixelsOf(*same);
        else
            b.SetSize(size.cx, size.cy);
    } catch (const std::exception &e) {
        DoError(e.what());
        CancelDoc();
        return false;
    }
    // Only a new blank bitmap needs the graphic drawn onto it. Shared pixels are used as they are.
    if (!same)
        StretchGraphicToBitmap(graphic, b);
    pixels = TSize{b.Width(), b.Height()};
    group = BitmapGroup(b, background, w, h);
    return true;
}

AnsiString TZqQelExportRTF::BitmapGroup(TBitmap &b, bool background, int w, int h)
{
    // These are scale percentages from the bitmap's pixels to the shown size. Example: 300 pixels
    // shown 96 wide gives \picscalex32.
    const int64_t scaleX = RoundHalfEven(double(w) / b.Width() * 100);
    const int64_t scaleY = RoundHalfEven(double(h) / b.Height() * 100);
    const bool bmp = ExportImageFormat() == ifBMP;

    // A metafile says nothing of its size to readers: the group gives it (the extent in
    // hundredths of a millimetre, the size shown in twips), or the picture is drawn at no size.
    const AnsiString goal =
        "\\picwgoal" + IntToStr(Twips(b.Width())) + "\\pichgoal" + IntToStr(Twips(b.Height()));
    // Only the metafile form carries \picw/\pich, in hundredths of a millimetre, and the goal
    // words. For JPEG outside the background, only the scale words give the shown size.
    const AnsiString extent = bmp ? "\\picw" + IntToStr(Hundredths(b.Width())) + "\\pich" +
                                        IntToStr(Hundredths(b.Height())) + goal
                                  : AnsiString();
    AnsiString group;
    // The background picture gets no scale words and is drawn at its goal size. The JPEG
    // background gets the goal words without an extent.
    if (background)
        group = AnsiString("{\\pict") + (bmp ? "\\wmetafile8" + extent : "\\jpegblip" + goal) +
                "\\picbmp\\picbpp4 ";
    else
        group = AnsiString("{\\pict") + (bmp ? "\\wmetafile8" : "\\jpegblip") + extent +
                "\\picscalex" + IntToStr(scaleX) + "\\picscaley" + IntToStr(scaleY) +
                "\\picbmp\\picbpp4 ";
    if (bmp) {
        TMemoryStream file;
        b.SaveToStream(file);
        const uint8_t *bytes = file.Memory();
        const size_t size = size_t(file.Size());
        // The 4-byte size field at offset 2 of the saved bitmap file is read when the file is long
        // enough, and stays 0 otherwise.
        uint32_t s = 0;
        if (size >= 6)
            std::memcpy(&s, bytes + 2, 4);
        // n is that size in 16-bit words plus 7. Example: a 1000-byte file gives n = 507. n and n
        // + 36 go into the record sizes of the metafile wrapper.
        const uint32_t n = s / 2 + 7;
        const uint32_t bh = uint32_t(b.Height()), bw = uint32_t(b.Width());
        group += "010009000003" + ReverseHexBytes(n + 36, 4) + "0000" + ReverseHexBytes(n, 4) +
                 "0000050000000b0200000000050000000c02" + ReverseHexBytes(bh, 2) +
                 ReverseHexBytes(bw, 2) +
                 "05000000090200000000050000000102ffffff000400000007010300" +
                 ReverseHexBytes(n, 4) + "430f2000cc000000" + ReverseHexBytes(bh, 2) +
                 ReverseHexBytes(bw, 2) + "00000000" + ReverseHexBytes(bh, 2) +
                 ReverseHexBytes(bw, 2) + "00000000" + ZqLineBreak;
        // The first 14 bytes of the saved file are skipped, so the hex carries the rest of the
        // file.
        if (size > 14)
            group += BytesToHex(std::span<const uint8_t>(bytes + 14, size - 14));
        group += "030000000000}";
    } else {
        ReduceToPixelFormat(b); // the JPEG shows the colours of ImagePixelFormat
        // The bitmap is first reduced to ImagePixelFormat and then encoded at JPEGQuality.
        std::unique_ptr<TMemoryStream> jpeg = JPEGStreamFromBitmap(b, ifJPG, JPEGQuality);
        std::span<const uint8_t> data(jpeg->Memory(), size_t(jpeg->Size()));
        // In binary mode the byte count follows \bin and the raw JPEG bytes follow it directly.
        // Otherwise each byte becomes two hex digits.
        if (GraphicDataInBinary) {
            group += "\\bin" + IntToStr(int64_t(data.size())) + " ";
            group.append(reinterpret_cast<const char *>(data.data()), data.size());
            group += "}";
        } else {
            group += BytesToHex(data) + "}";
        }
    }
    return group;
}

void TZqQelExportRTF::WritePicture(TGraphic &graphic, bool background, int x, int y, int w, int h)
{
    // A zero or negative display size writes nothing.
    if (w <= 0 || h <= 0)
        return;
    AnsiString group;
    TSize pixels;
    if (!PictureGroup(graphic, background, w, h, group, pixels))
        return;
    PlacePictureGroup(group, pixels, background, x, y);
}

void TZqQelExportRTF::PlacePictureGroup(const AnsiString &group, TSize pixels, bool background,
                                        int x, int y)
{
    // The background's position arrives already in twips. Other pictures are given in page pixels.
    const int posX = background ? x : Twips(x);
    const int posY = background ? y : Twips(y);
    if (background || OptimizationMode == omEaseOfEditing) {
        // The box is sized from the picture's own pixels in twips, has a hollow outline, and holds
        // the group.
        AnsiString box = "{\\*\\do\\dobxpage\\dobypage\\dptxbx{\\dptxbxtext\\dpx" + IntToStr(posX) +
                         "\\dpy" + IntToStr(posY) + "\\dpxsize" + IntToStr(Twips(pixels.cx)) +
                         "\\dpysize" + IntToStr(Twips(pixels.cy)) + "\\dplinehollow{\\lang1024 " +
                         group + "}}}";
        // The background's box is put in a header.
        WriteBody(background ? "{\\header" + box + "}" : box);
    } else {
        // The picture's frame paragraph ends with it: shapes drawn after it are anchored in a
        // paragraph of their own (one twip high, so that a page of many pictures takes no room
        // in the flow), as readers move a frame with the anchors it holds.
        WriteBody("\\par\\pard\\pvpg\\phpg\\posx" + IntToStr(posX) + "\\posy" + IntToStr(posY) +
                  group + "\\par\\pard\\sl-1\\slmult0" + ZqLineBreak);
    }
}

void TZqQelExportRTF::WritePictureObject(TBitmap &bitmap, int x, int y)
{
    // The object's size is the bitmap's own pixels in twips. PictureGroup's scale words make a
    // picture written with ImageDPI pixels show at that size.
    const int w = bitmap.Width(), h = bitmap.Height();
    AnsiString group;
    TSize pixels;
    if (!PictureGroup(bitmap, false, w, h, group, pixels))
        return;
    // A text box without margin, line or fill, its one paragraph the picture.
    WriteBody("{\\*\\do\\dobxpage\\dobypage\\dptxbx\\dptxbxmar0{\\dptxbxtext\\pard\\plain ");
    WriteBody(group);
    WriteBody("\\par}\\dpx" + IntToStr(Twips(x)) + "\\dpy" + IntToStr(Twips(y)) + "\\dpxsize" +
              IntToStr(Twips(w)) + "\\dpysize" + IntToStr(Twips(h)) +
              "\\dplinehollow\\dpfillpat0}" + ZqLineBreak);
}

void TZqQelExportRTF::WriteBackground()
{
    TGraphic *image = BackgroundImage().Graphic();
    const TZqDocumentInfo *info = DocumentInfo();
    if (!image || image->Empty() || !info)
        return;
    // All the placing arithmetic is in twips, from the page size and the image's own size.
    const int pw = Twips(info->PageWidth), ph = Twips(info->PageHeight);
    const int picW = Twips(image->Width()), picH = Twips(image->Height());
    int x = 0, y = 0;
    // Rows: centre rows take half the free height, bottom rows take all of it, and the rest stay
    // at the top.
    switch (BackgroundImageDisplayType) {
    case dtCenterLeft:
    case dtCenter:
    case dtCenterRight:
        // Example: a page 15840 twips high with a 6000-twip picture gives y = 4920.
        y = (ph - picH) / 2;
        break;
    case dtBottomLeft:
    case dtBottomCenter:
    case dtBottomRight:
        y = ph - picH;
        break;
    default:
        break;
    }
    // Columns: centre columns take half the free width, right columns take all of it, and the rest
    // stay at the left.
    switch (BackgroundImageDisplayType) {
    case dtTopCenter:
    case dtCenter:
    case dtBottomCenter:
        x = (pw - picW) / 2;
        break;
    case dtTopRight:
    case dtCenterRight:
    case dtBottomRight:
        x = pw - picW;
        break;
    default:
        break;
    }
    // Drawn on white at its own size by WritePicture.
    WritePicture(*image, true, x - Twips(info->LeftMargin), y - Twips(info->TopMargin),
                 std::max(image->Width(), 1), std::max(image->Height(), 1));
}

//----- rich text

void TZqQelExportRTF::DrawRichText(const TRect &rect, TStream &stream, int startPos, int endPos,
                                   uint8_t)
{
    if (!Flush() || !IncludeRichText)
        return;
    // The last argument, the flag, is not used.
    AnsiString rtf = RichTextRange(stream, startPos, endPos);
    MergeRichText(std::move(rtf), rect.Left, rect.Top, rect.Right - rect.Left,
                  rect.Bottom - rect.Top);
}

void TZqQelExportRTF::MergeRichText(AnsiString s, int x, int y, int w, int h)
{
    // Text that isn't an RTF group is escaped by EncodeText and wrapped in braces before merging.
    if (s.compare(0, 5, "{\\rtf") != 0) {
        // Plain text of the range: escaped, so that it can't break the document.
        AnsiString text;
        EncodeText(s, text);
        s = "{" + text + "}";
    }
    // Fonts: the fragment's font entries get numbers of the writer's table.
    const size_t a = Find(s, "{\\f0");
    // The font table is taken from the first "{\f0" up to and including the ";}" of the first
    // ";}}".
    const size_t bEnd = Find(s, ";}}");
    if (a != AnsiString::npos && bEnd != AnsiString::npos && bEnd > a) {
        AnsiString f = s.substr(a, bEnd + 2 - a);
        size_t at = 0;
        for (;;) {
            const size_t hit = f.find("{\\f", at);
            if (hit == AnsiString::npos)
                break;
            size_t d = hit + 3;
            while (d < f.size() && std::isdigit(static_cast<unsigned char>(f[d])))
                ++d;
            // A "{\f" not followed by digits isn't a font entry and is passed over.
            if (d == hit + 3) {
                at = hit + 1;
                continue;
            }
            const AnsiString number = f.substr(hit + 3, d - hit - 3);
            // Each font entry takes the next index of the writer's font list under a placeholder
            // name. Example: with 3 fonts already, f0 becomes 3 and f1 becomes 4.
            FFontList.push_back("RTFDummyFont");
            const AnsiString k = IntToStr(int64_t(FFontList.size() - 1));
            // The new numbers are written as \Zqf first. This keeps a renumbered \f3 from being
            // caught again when the fragment's own font 3 is renumbered later.
            f = ReplaceNumberedWord(f, "\\f", number, "\\Zqf" + k);
            s = ReplaceNumberedWord(s, "\\f", number, "\\Zqf" + k);
            at = hit + 1;
        }
        // Once all entries are renumbered, the placeholders become \f again and the table is added
        // to the merged font table.
        f = ReplaceText(f, "\\Zqf", "\\f");
        s = ReplaceText(s, "\\Zqf", "\\f");
        FMergedFontTable += f;
    }
    // Colours: entries appended to the writer's table, references renumbered.
    const size_t c = Find(s, "\\colortbl");
    // The colour table runs from \colortbl to the first "}" after it.
    const size_t e = c == AnsiString::npos ? AnsiString::npos : Find(s, "}", c);
    if (c != AnsiString::npos && e != AnsiString::npos) {
        const AnsiString t = s.substr(c, e - c);
        // Only the opening brace is kept from the fragment's start up to the end of its colour
        // table. What lay between does not reach the body.
        s = s.substr(0, 1) + s.substr(e + 1);
        size_t at = 0;
        int count = 0;
        for (;;) {
            // count numbers the \red entries from 1, so \cfN refers to the N-th \red entry. An
            // entry without a closing ';' is given one.
            const size_t red = t.find("\\red", at);
            if (red == AnsiString::npos)
                break;
            const size_t semi = t.find(';', red);
            const AnsiString entry =
                semi == AnsiString::npos ? t.substr(red) + ";" : t.substr(red, semi + 1 - red);
            ++count;
            FColorList.push_back(entry);
            const int number = int(FColorList.size()); // the entry's colour number
            // Example: with 2 colours in the writer's list, the fragment's first entry becomes
            // number 3, and \cf1 is rewritten as \Zqcf3.
            s = ReplaceNumberedWord(s, "\\cf", IntToStr(count), "\\Zqcf" + IntToStr(number));
            at = red + 4;
        }
    }
    // \Zqcf is used for the same reason as \Zqf: a rewritten number isn't matched again by a later
    // entry's replacement.
    s = ReplaceText(s, "\\Zqcf", "\\cf");
    s = ReplaceText(s, "\\lang1049\\", "\\");
    s = ReplaceText(s, "\\viewkind4", "\\viewkind1");
    s = ReplaceText(s, "\\fs", "\\expnd-1\\expndtw-6\\fs");
    // A text box shape, as positioned text is; readers that skip shapes read its result.
    const int left = Twips(x), top = Twips(y);
    // The fragment is written twice, as the shape's text and as its result, in a box from the
    // twips of x, y to x + w, y + h.
    WriteBody("{\\lang1024" + TextBoxShape(left, top, left + Twips(w), top + Twips(h)) +
              "{\\shptxt " + s + "}}{\\shprslt " + s + "\\par}}}" + ZqLineBreak);
}

} // namespace qel
