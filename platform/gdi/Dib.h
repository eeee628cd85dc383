// Device-independent bitmaps: the header and colour table that StretchDIBits takes, and their
// decoding into 32-bit pixels.
//
// A DIB arrives as the bytes of a BITMAPINFOHEADER (40 bytes, or a longer V4/V5 header) or a
// BITMAPCOREHEADER (12 bytes) with its colour table, plus the pixel bits. ParseBitmapInfo reads
// the header bytes; DecodeDib turns header + bits into top-down 0xAARRGGBB pixels. Both check
// every size against the bytes given and refuse damaged input with EReadError naming the fault;
// nothing is read past the buffers.
#pragma once

#include "platform/gdi/GdiTypes.h"
#include "platform/rtl/AnsiString.h"

#include <cstdint>
#include <vector>

namespace qel
{

inline constexpr uint32_t BITMAPCOREHEADER_BYTES = 12;
inline constexpr uint32_t BITMAPINFOHEADER_BYTES = 40;
inline constexpr uint32_t BITMAPFILEHEADER_BYTES = 14;
inline constexpr uint16_t BITMAP_FILE_TYPE = 0x4D42; // "BM"

struct TRgbQuad {
    uint8_t rgbBlue = 0;
    uint8_t rgbGreen = 0;
    uint8_t rgbRed = 0;
    uint8_t rgbReserved = 0;
};

// BITMAPINFOHEADER fields; a core header is widened into it (headerSize stays 12).
struct TBitmapInfoHeader {
    uint32_t biSize = BITMAPINFOHEADER_BYTES;
    int32_t biWidth = 0;
    int32_t biHeight = 0; // negative: top-down rows
    uint16_t biPlanes = 1;
    uint16_t biBitCount = 0;    // 1, 4, 8, 16, 24, 32
    uint32_t biCompression = 0; // BI_RGB, BI_RLE8, BI_RLE4, BI_BITFIELDS
    uint32_t biSizeImage = 0;
    int32_t biXPelsPerMeter = 0;
    int32_t biYPelsPerMeter = 0;
    uint32_t biClrUsed = 0;
    uint32_t biClrImportant = 0;
};

// BITMAPINFO: header, colour table (1/4/8-bit) and the three masks of BI_BITFIELDS.
struct TBitmapInfo {
    TBitmapInfoHeader bmiHeader;
    std::vector<TRgbQuad> bmiColors;
    uint32_t RedMask = 0, GreenMask = 0, BlueMask = 0;

    int Width() const { return bmiHeader.biWidth; }
    int Height() const { return bmiHeader.biHeight < 0 ? -bmiHeader.biHeight : bmiHeader.biHeight; }
    bool TopDown() const { return bmiHeader.biHeight < 0; }
    // Bytes of one uncompressed row (32-bit aligned) and of all rows.
    int64_t RowBytes() const;
    int64_t ImageBytes() const;
};

// Reads a BITMAPINFO or BITMAPCOREINFO from bytes (header, masks, colour table as the header
// says). `used` receives the bytes consumed. Raises EReadError on a short buffer, an unknown
// header size, a bit count other than 1/4/8/16/24/32, a width or height of 0 or beyond 32767
// x 32767 pixels, or a compression that does not fit the bit count.
TBitmapInfo ParseBitmapInfo(const uint8_t *p, size_t n, size_t *used = nullptr);

// Writes a 40-byte BITMAPINFOHEADER, the masks (BI_BITFIELDS) and the colour table.
std::vector<uint8_t> BitmapInfoBytes(const TBitmapInfo &info);

// Decoded pixels: width x height, top-down rows, 0xAARRGGBB with alpha 255 (premultiplied is the
// same for opaque pixels).
struct TDibPixels {
    int Width = 0;
    int Height = 0;
    std::vector<uint32_t> Pixels;
    uint32_t At(int x, int y) const { return Pixels[size_t(y) * size_t(Width) + size_t(x)]; }
};

// Decodes 1/4/8-bit (with colour table; DIB_PAL_COLORS is treated as RGB), RLE4, RLE8, 16-bit
// (5-5-5 or masks), 24-bit and 32-bit (BI_RGB or masks) bits. Raises EReadError when the bits
// are shorter than the header asks (RLE: when the stream runs out before its end mark, the rest
// stays as decoded so far; a run beyond the image is cut).
TDibPixels DecodeDib(const TBitmapInfo &info, const uint8_t *bits, size_t n);

// Encodes 32-bit pixels as a top-down-free, bottom-up 24-bit BI_RGB DIB (header + bits).
void EncodeDib24(const TDibPixels &px, TBitmapInfo &info, std::vector<uint8_t> &bits);

} // namespace qel
