// The metafile device context: a TDeviceContext that records enhanced-metafile records.
//
// A TMetafileDC stands for a picture of a given size on a reference device: it answers
// GetDeviceCaps with the reference device's resolution and TECHNOLOGY = DT_METAFILE, measures
// text with the reference resolution, and records every state and drawing call as an EMF record
// (objects are created once per distinct logical record and selected by handle; text becomes
// EMR_EXTTEXTOUTW with one advance per character). Finish adds EMR_EOF, writes the header and
// hands over the document; the context records nothing afterwards. The document can be saved
// as EMF, converted to a placeable WMF (MetafileConvert.h) or played onto any device context
// (MetafilePlayer.h).
//
// Bitmaps are recorded as far as they can show (DIBs drawn without a mapping scale or mirroring):
// a DIB drawn at its own size only as far as it falls inside the clip box and, when the picture
// shows only its frame (SetFrameOnly, as a page does), inside the frame, and only its source
// rectangle: that part is read alone. On such a page a DIB drawn larger or smaller, of more
// pixels than show of it, is recorded as the page shows it, at the size it is drawn: the pixels
// the raster device picks for its visible part (ShownPicture.h). Either part keeps the picture's
// depth, colour table and masks (DibPart.h; an RLE picture's part is RLE again when smaller); a
// picture smoothed (HALFTONE) or of plain 32-bit rows drawn larger or smaller is sampled as the
// device samples it, 32 bits a pixel. A picture that decodes in about what shows of it (at most
// twice that, or small) keeps its own bits instead when they are fewer, so the page records a
// picture no larger than it came nor, but for smoothing, than the page shows of it. Playing the
// metafile onto a raster of the page gives the same pixels either way. A DIB that falls wholly
// inside, whole, is recorded as it came, one wholly outside not at all.
//
// Ownership: the context owns the records until Finish; the caller owns the context.
#pragma once

#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/DibPart.h"
#include "platform/gdi/RepeatedFigure.h"
#include "platform/graphics/MetafileDocument.h"
#include "platform/graphics/RecordWriter.h"

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <vector>

namespace qel
{

class TMetafileDC : public TDeviceContext
{
public:
    // A picture of width x height reference pixels (0: unknown, taken from what is drawn).
    TMetafileDC(const TDeviceCaps &reference, int width, int height);
    ~TMetafileDC() override;

    // Ends the recording and returns the metafile (parsed, ready to play or save). Raises instead
    // when a record could not be made where the failure was not raised on (RestoreDC in clean-up,
    // memory gone): what was recorded is not the picture drawn.
    TEmfDocument Finish();
    bool Finished() const { return FFinished; }
    // Whether nothing outside the frame (0, 0) to (width, height) is ever shown, as on a page.
    void SetFrameOnly(bool on) { FFrameOnly = on; }

    //----- state (recorded, then kept by the base)
    HFONT SelectFont(const HFONT &font) override;
    HPEN SelectPen(const HPEN &pen) override;
    HBRUSH SelectBrush(const HBRUSH &brush) override;
    TColorRef SetTextColor(TColorRef color) override;
    TColorRef SetBkColor(TColorRef color) override;
    int SetBkMode(int mode) override;
    uint32_t SetTextAlign(uint32_t flags) override;
    int SetROP2(int rop2) override;
    int SetStretchBltMode(int mode) override;
    int SetPolyFillMode(int mode) override;
    int SetArcDirection(int direction) override;
    TPoint SetBrushOrgEx(int x, int y) override;
    int SetMapMode(int mode) override;
    TPoint SetWindowOrgEx(int x, int y) override;
    TSize SetWindowExtEx(int cx, int cy) override;
    TPoint SetViewportOrgEx(int x, int y) override;
    TSize SetViewportExtEx(int cx, int cy) override;
    int IntersectClipRect(int left, int top, int right, int bottom) override;
    int ExcludeClipRect(int left, int top, int right, int bottom) override;
    int SelectClipRect(const TRect *deviceRect) override;
    int SaveDC() override;
    bool RestoreDC(int level) override;

    //----- drawing (recorded only)
    bool MoveToEx(int x, int y, TPoint *previous = nullptr) override;
    bool LineTo(int x, int y) override;
    bool Polyline(std::span<const TPoint> points) override;
    bool FillRect(const TRect &rect, const HBRUSH &brush) override;
    bool Rectangle(int left, int top, int right, int bottom) override;
    bool RoundRect(int left, int top, int right, int bottom, int width, int height) override;
    bool Ellipse(int left, int top, int right, int bottom) override;
    bool Arc(int left, int top, int right, int bottom, int xs, int ys, int xe, int ye) override;
    bool Chord(int left, int top, int right, int bottom, int xs, int ys, int xe, int ye) override;
    bool Pie(int left, int top, int right, int bottom, int xs, int ys, int xe, int ye) override;
    bool Polygon(std::span<const TPoint> points) override;
    bool PatBlt(int x, int y, int width, int height, uint32_t rop) override;
    bool TextOut(int x, int y, ByteView text) override;
    bool ExtTextOut(int x, int y, uint32_t options, const TRect *rect, ByteView text,
                    const int *dx = nullptr) override;
    int StretchDIBits(int xDest, int yDest, int wDest, int hDest, int xSrc, int ySrc, int wSrc,
                      int hSrc, const uint8_t *bits, size_t bitsSize, const TBitmapInfo &info,
                      uint32_t usage, uint32_t rop) override;
    bool StretchBlt(int xDest, int yDest, int wDest, int hDest, TDeviceContext *source, int xSrc,
                    int ySrc, int wSrc, int hSrc, uint32_t rop) override;

private:
    struct TObjectEntry;
    uint32_t HandleOf(const HGDIOBJ &object);
    void RecordSelect(const HGDIOBJ &object);
    void RecordU32(uint32_t type, uint32_t value);
    void RecordPoint(uint32_t type, int x, int y);
    void RecordBox(uint32_t type, int left, int top, int right, int bottom);
    void RecordPoints(uint32_t type16, uint32_t type32, std::span<const TPoint> points);
    void RecordArc(uint32_t type, int left, int top, int right, int bottom, int xs, int ys, int xe,
                   int ye);
    void PutRect(const TRect &r);
    void RecordStretchDib(int xDest, int yDest, int wDest, int hDest, int xSrc, int ySrc, int wSrc,
                          int hSrc, const uint8_t *bits, uint64_t bitsSize, const TBitmapInfo &info,
                          uint32_t usage, uint32_t rop);
    // The pixels of a DIB drawn at the device rectangle dest (from the source rectangle, its top
    // row counted from the picture's top) that the device rectangle `shown` inside it shows, at
    // the size they are drawn there. Raises EReadError on damaged data.
    TDibPart ShownPart(const TRect &dest, int xSrc, int srcTop, int wSrc, int hSrc,
                       const TBitmapInfo &info, const uint8_t *bits, size_t bitsSize,
                       const TRect &shown) const;
    // The device rectangle drawing can show: the clip box, and the frame when only it shows;
    // none when nothing bounds it.
    std::optional<TRect> ShownArea() const;
    // Device bounds (inclusive) of a logical box widened by the pen, added to the picture's.
    TRect Touch(int left, int top, int right, int bottom, bool withPen);
    bool Recording() const { return !FFinished; }
    // A filled figure drawn again as it was just recorded, nothing recorded since, paints the
    // same pixels over its own (RepeatedFigure.h): it is not recorded again. Repeats tells such
    // a figure; Recorded notes the figure just recorded.
    using TFigure = TRepeatedFigure::TFigure;
    bool Repeats(const TFigure &figure) const;
    void Recorded(const TFigure &figure);

    TRecordWriter FOut;
    uint32_t FRecords = 0;
    int FWidth, FHeight;
    std::vector<TObjectEntry> FObjects; // index + 1 = handle
    TRect FBounds{0, 0, -1, -1};
    bool FHaveBounds = false;
    bool FFinished = false;
    std::exception_ptr FLost; // why a record is missing: Finish raises it
    bool FFrameOnly = false;
    TRepeatedFigure FLastFigure;
    uint64_t FLastFigureEnd = UINT64_MAX; // where its record ends in FOut
};

// The capabilities a metafile DC reports for a reference device and picture size.
TDeviceCaps MetafileCaps(const TDeviceCaps &reference, int width, int height);

} // namespace qel
