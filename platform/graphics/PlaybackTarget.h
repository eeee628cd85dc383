// Shared parts of the metafile players: the target device context in device pixels, GDI's
// default attributes, and the object helpers both formats need.
#pragma once

#include "platform/gdi/DeviceContext.h"
#include "platform/graphics/ByteReader.h"

#include <optional>
#include <vector>

namespace qel
{

// Limits on what outside records may ask of a device: coordinates (device pixels), pen widths
// and font heights beyond them are cut to them (bitmaps larger than kMaxPicturePixels are refused
// by the DIB reader, so their records are passed over).
constexpr double kMaxPlaybackCoordinate = 1 << 20;
constexpr int kMaxPlaybackPenWidth = 1 << 12;
constexpr int kMaxPlaybackFontHeight = 1 << 12;

int ClampCoordinate(double v);
int ClampPenWidth(int width);
int ClampFontHeight(int height);

// Puts the target into device pixels (MM_TEXT, origins 0) with GDI's default attributes after
// saving its state; restores it when destroyed, without raising (a recording target that can't
// record the restore refuses to finish instead). DestDevice is the destination in device pixels.
class TPlaybackTarget
{
public:
    TPlaybackTarget(TDeviceContext &dc, const TRect &destRect);
    ~TPlaybackTarget();
    TPlaybackTarget(const TPlaybackTarget &) = delete;
    TPlaybackTarget &operator=(const TPlaybackTarget &) = delete;

    TDeviceContext &DC() { return FDC; }
    const TRect &DestDevice() const { return FDest; }
    // Restores the clip the target had when playback began.
    void ResetClip();
    // SaveDC/RestoreDC of the metafile, never below the level playback started at.
    void Save();
    bool Restore(int relative); // relative < 0

private:
    TDeviceContext &FDC;
    TRect FDest;
    int FBaseLevel;
    int FDepth = 0;
    std::optional<TRect> FInitialClip;
};

// A brush from a packed DIB: an 8x8 (or larger) one-bit DIB becomes a pattern brush of its
// top-left 8x8 pixels; any other DIB a solid brush of its top-left pixel.
HBRUSH BrushFromPackedDib(std::span<const uint8_t> dib);

// Converts UTF-16 text to the bytes of the selected font's code page, spreading one advance per
// code unit over the bytes of each character (the first byte takes it, the others 0).
void TextToFontBytes(const TDeviceContext &dc, std::u16string_view text,
                     const std::vector<int> *unitAdvance, AnsiString &bytes,
                     std::vector<int> &byteAdvance);

// Cubic Bezier segments (start + 3 points each) flattened into line points (start excluded).
void FlattenBezier(TPoint p0, TPoint p1, TPoint p2, TPoint p3, std::vector<TPoint> &out);

} // namespace qel
