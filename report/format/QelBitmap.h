// Device-independent bitmaps read straight from .bmp file bytes and painted with StretchDIBits.
//
// TQelBitmap keeps its own copy of the file's bytes behind the 14-byte file header and paints
// the whole image into a rectangle of any device context, building a logical palette for
// palette devices on the first draw. It takes 12-byte core and 40-byte info headers and reads
// them with the platform's DIB reader, which checks every size, offset and dimension against the
// bytes (in 64 bits); a short, negative or inconsistent bitmap leaves the object empty. An empty
// bitmap draws nothing and measures 0 x 0. No error is raised for bad data.
//
// Order: LoadFromStream, then StretchDraw/Draw as often as needed; Clear or the destructor
// releases everything. The object owns its bytes, header blocks and palette.
#pragma once

#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/Dib.h"

#include <cstdint>
#include <span>
#include <vector>

namespace qel
{

class TStream;

// Base of the report pictures read without the class library's picture classes.
class TQelImage
{
public:
    virtual ~TQelImage() = default;
};

class TQelBitmap : public TQelImage
{
public:
    // Header kinds.
    enum { hkNone = 0, hkInfo = 1, hkCore = 2 };

    TQelBitmap(); // empty; PixelsPerInch = the screen's
    ~TQelBitmap() override;
    TQelBitmap(const TQelBitmap &) = delete;
    TQelBitmap &operator=(const TQelBitmap &) = delete;

    // Replaces the content with the .bmp file image at the stream's position.
    void LoadFromStream(TStream &stream);
    // Paints the whole image into rect, whose right and bottom are inclusive (a rectangle
    // (10, 10, 19, 19) covers 10 x 10 pixels).
    void StretchDraw(TDeviceContext &dc, const TRect &rect);
    // Paints the image at its natural size on that device with its top-left corner at (x, y).
    void Draw(TDeviceContext &dc, int x, int y);
    // Natural size in device pixels: the pixels scaled from the bitmap's own resolution (the
    // header's pixels per metre), else from PixelsPerInch, to the device's.
    int DeviceWidth(const TDeviceContext &dc) const;
    int DeviceHeight(const TDeviceContext &dc) const;
    // Releases bytes, blocks and palette; the bitmap is empty afterwards.
    void Clear();

    bool Empty() const { return FHeaderKind == hkNone; }
    int HeaderKind() const { return FHeaderKind; }
    int Width() const { return FDib.Info.Width(); }
    int Height() const { return FDib.Info.Height(); } // rows (positive for top-down bitmaps too)
    int BitCount() const { return FDib.Info.bmiHeader.biBitCount; }
    bool Monochrome() const { return BitCount() == 1; } // drawn without changing the stretch mode
    // Colour table (and masks) bytes, pixel data bytes.
    uint64_t PaletteSize() const { return FDib.TableEnd - FDib.Info.bmiHeader.biSize; }
    uint64_t ImageSize() const { return FDib.BitsSize; }
    const HPALETTE &Palette() const { return FPalette; } // built by the first draw, if any
    // The parsed header and the pixel bytes, for decoding without a device.
    const TBitmapInfo &Info() const { return FDib.Info; }
    std::span<const uint8_t> Bits() const { return FDib.Bits(FImage); }

    // Resolution assumed when the bitmap states none. Values of 0 or less are refused (the
    // previous value stays), so no zero divisor reaches the scaling.
    int PixelsPerInch() const { return FPixelsPerInch; }
    void SetPixelsPerInch(int ppi);

private:
    void BuildPalette(const TDeviceContext &dc);
    int SourcePixelsPerInch(int32_t pelsPerMeter) const;

    std::vector<uint8_t> FImage; // the file's bytes after the file header
    TPackedDib FDib;             // FImage parsed
    int FHeaderKind = hkNone;
    HPALETTE FPalette;
    bool FPaletteBuilt = false;
    int FPixelsPerInch;
};

} // namespace qel
