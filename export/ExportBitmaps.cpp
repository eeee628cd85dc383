#include "export/ExportBitmaps.h"

#include "export/ExportUtils.h"
#include "platform/gdi/Canvas.h"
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
