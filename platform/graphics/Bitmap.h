// TBitmap: the class library's device-independent bitmap picture.
//
// The pixels live in a 32-bit colour GDI bitmap (top-down, opaque 0xFFRRGGBB); Canvas draws on
// them through a memory device context made on first use. LoadFromStream reads a .bmp file
// (core and info headers, 1 to 32 bits, palettes, bit fields, RLE4/RLE8, bottom-up and top-down)
// and raises EInvalidGraphic on damaged data, leaving the bitmap as it was. It checks every byte
// of the file but keeps the file's own pixel data until the pixels are first asked for (Canvas,
// ScanLine, Rows, Pixels, sharing, saving), so a bitmap that is only drawn is never decoded whole:
// Draw hands the file's pixel data (an opaque bitmap of fewer than 32 bits) to the device, which
// decodes what it shows. SaveToStream writes a .bmp file in PixelFormat. Draw stretches the pixels
// into a rectangle with StretchDIBits; a transparent bitmap leaves the pixels of its transparent
// colour (the bottom-left pixel) alone.
//
// Ownership: the bitmap owns its pixels, memory device context and canvas; a canvas obtained
// from Canvas() lives as long as the bitmap. SharePixelsOf lets bitmaps hold the same pixels
// (the pictures and writers that only read them): a bitmap copies shared pixels before it changes
// them through its own methods (ScanLine, Canvas, SetMonochrome). Drawing through a canvas of
// the source obtained before the sharing reaches the sharing bitmaps too, so share a picture only
// to read it now (encode it, draw it elsewhere), not across drawing on its canvas.
#pragma once

#include "platform/gdi/Canvas.h"
#include "platform/gdi/MemoryDC.h"
#include "platform/gdi/PixelBuffer.h"
#include "platform/graphics/PixelFormat.h"
#include "platform/graphics/PixelRows.h"

#include <memory>
#include <span>

namespace qel
{

class TBitmap : public TGraphic
{
public:
    TBitmap();
    TBitmap(int width, int height);
    ~TBitmap() override;
    TBitmap(const TBitmap &) = delete;
    TBitmap &operator=(const TBitmap &) = delete;

    //----- size and content
    int Width() const override { return FWidth; }
    int Height() const override { return FHeight; }
    void SetWidth(int width) override { SetSize(width, FHeight); }
    void SetHeight(int height) override { SetSize(FWidth, height); }
    // Keeps the pixels that still fit; new pixels are white.
    void SetSize(int width, int height);
    bool Empty() const override { return FWidth <= 0 || FHeight <= 0; }

    // The format the bitmap is saved in (pfDevice: 32 bits).
    TPixelFormat PixelFormat() const { return FPixelFormat; }
    void SetPixelFormat(TPixelFormat format);
    // Switching monochrome on turns every pixel black or white by its luminance and the pixel
    // format to pf1bit; switching it off keeps the pixels and sets pf24bit.
    bool Monochrome() const { return FPixelFormat == pf1bit; }
    void SetMonochrome(bool on);
    // Resolution stated by a loaded file (pixels per metre; 0 when none).
    int32_t PelsPerMeterX() const { return FPelsPerMeterX; }
    int32_t PelsPerMeterY() const { return FPelsPerMeterY; }

    //----- pixels
    TCanvas &Canvas();
    uint32_t *ScanLine(int y); // row y, Width() pixels 0xFFRRGGBB; raises EListError outside
    TPixelBuffer Pixels() const;
    // The bitmap's own rows, read in place: valid until the bitmap is next changed.
    TPixelRows Rows() const;
    // Takes source's pixels without copying them (see above); this bitmap's pixel format,
    // resolution and transparency stay as they are.
    void SharePixelsOf(const TBitmap &source);
    // Assign from another bitmap (pixel format, resolution and transparency too), sharing its
    // pixels.
    void AssignShared(const TBitmap &source);
    void SetPixels(const TPixelBuffer &pixels);
    void SetPixels(TPixelBuffer &&pixels); // takes the pixels over: no copy
    // The pixels (columns[i], rows[j]) as a buffer of columns.size() x rows.size() (every column
    // and row inside the bitmap, rows from the top), opaque; a loaded file's pixels are read only
    // there, without decoding the rest of it.
    TPixelBuffer PickPixels(std::span<const int> columns, std::span<const int> rows) const;
    TColorRef TransparentColor() const; // the bottom-left pixel, as a colour reference

    //----- copying: another bitmap's pixels, or any picture drawn at its natural size on white
    void Assign(const TGraphic &source);

    //----- TGraphic
    void Draw(TCanvas &canvas, const TRect &rect) override;
    void LoadFromStream(TStream &stream) override;
    void SaveToStream(TStream &stream) const override;

private:
    struct TFileDib; // a loaded file whose pixels are not decoded yet

    void Allocate(int width, int height);
    void Unshare();      // a copy of its own for pixels it shares with another bitmap
    void Decode() const; // the loaded file's pixels into FBitmap, once

    int FWidth = 0, FHeight = 0;
    TPixelFormat FPixelFormat = pfDevice;
    int32_t FPelsPerMeterX = 0, FPelsPerMeterY = 0;
    mutable HBITMAP FBitmap; // null while FFileDib holds the pixels
    mutable std::shared_ptr<const TFileDib> FFileDib;
    // The same mark in every bitmap that holds FBitmap through SharePixelsOf; null when not shared.
    mutable std::shared_ptr<const char> FShareMark;
    std::unique_ptr<TMemoryDeviceContext> FDC;
    std::unique_ptr<TCanvas> FCanvas;
};

// Draws 32-bit pixels stretched into rect of a device context with StretchDIBits, straight
// from the buffer (the device takes every pixel as opaque). With transparent set, pixels whose
// alpha is below 128 are left alone (a mask is applied with SRCAND and the picture with
// SRCPAINT).
void DrawPixelBuffer(TDeviceContext &dc, const TRect &rect, const TPixelBuffer &pixels,
                     bool transparent);

// Reads the rest of a stream into memory; raises EReadError when it is larger than limit.
std::vector<uint8_t> ReadRest(TStream &stream, uint64_t limit = uint64_t(1) << 31);

} // namespace qel
