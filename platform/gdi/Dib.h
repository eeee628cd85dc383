// Device-independent bitmaps: the one checked reader of DIB headers, colour tables and pixels.
//
// A DIB is a bitmap header (12-byte core, or 40/52/56/108/124-byte info header), bit-field masks
// (inside the larger headers, else behind a 40-byte one), a colour table and the pixel rows.
// ParseBitmapInfo reads header, masks and table from bytes; ParsePackedDib does the same for a
// packed DIB and also finds its pixels; DecodeDib turns header + pixels (1/4/8/16/24/32 bits,
// RLE4, RLE8, bit fields) into top-down 0xAARRGGBB pixels. Every size is checked in 64 bits
// against the bytes given, pictures beyond 32767 pixels a side or the picture bound are
// refused, and damaged input raises EReadError ("Bitmap: ...") naming the fault; nothing is read
// past the buffers. StretchDIBits, the picture classes and the report pictures all read DIBs here.
#pragma once

#include "platform/gdi/GdiConsts.h"
#include "platform/gdi/GdiTypes.h"
#include "platform/gdi/PixelBuffer.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace qel
{

inline constexpr uint32_t BITMAPCOREHEADER_BYTES = 12;
inline constexpr uint32_t BITMAPINFOHEADER_BYTES = 40;
inline constexpr uint32_t BITMAPV2INFOHEADER_BYTES = 52; // with RGB masks
inline constexpr uint32_t BITMAPV3INFOHEADER_BYTES = 56; // with RGBA masks
inline constexpr uint32_t BITMAPV4HEADER_BYTES = 108;
inline constexpr uint32_t BITMAPV5HEADER_BYTES = 124;
inline constexpr uint32_t BITMAPFILEHEADER_BYTES = 14;
inline constexpr uint16_t BITMAP_FILE_TYPE = 0x4D42; // "BM"
inline constexpr uint32_t BI_ALPHABITFIELDS = 6;

struct TRgbQuad {
    uint8_t rgbBlue = 0;
    uint8_t rgbGreen = 0;
    uint8_t rgbRed = 0;
    uint8_t rgbReserved = 0;
};

// BITMAPINFOHEADER fields; a core header is widened into it (biSize stays 12).
struct TBitmapInfoHeader {
    uint32_t biSize = BITMAPINFOHEADER_BYTES;
    int32_t biWidth = 0;
    int32_t biHeight = 0; // negative: top-down rows
    uint16_t biPlanes = 1;
    uint16_t biBitCount = 0;    // 1, 4, 8, 16, 24, 32
    uint32_t biCompression = 0; // BI_RGB, BI_RLE8, BI_RLE4, BI_BITFIELDS, BI_ALPHABITFIELDS
    uint32_t biSizeImage = 0;
    int32_t biXPelsPerMeter = 0;
    int32_t biYPelsPerMeter = 0;
    uint32_t biClrUsed = 0;
    uint32_t biClrImportant = 0;
};

// BITMAPINFO: header, colour table (1/4/8-bit) and the masks of BI_BITFIELDS (red, green, blue,
// alpha; alpha only from BI_ALPHABITFIELDS or a 56-byte or longer header).
struct TBitmapInfo {
    TBitmapInfoHeader bmiHeader;
    std::vector<TRgbQuad> bmiColors;
    std::array<uint32_t, 4> Masks{0, 0, 0, 0};

    int Width() const { return bmiHeader.biWidth; }
    int Height() const // held to the 32-bit range: -INT32_MIN has no int
    {
        return bmiHeader.biHeight >= 0           ? bmiHeader.biHeight
               : bmiHeader.biHeight == INT32_MIN ? INT32_MAX
                                                 : -bmiHeader.biHeight;
    }
    bool TopDown() const { return bmiHeader.biHeight < 0; }
    bool Rle() const
    {
        return bmiHeader.biCompression == BI_RLE8 || bmiHeader.biCompression == BI_RLE4;
    }
    // Bytes of one uncompressed row (32-bit aligned) and of all rows.
    int64_t RowBytes() const;
    int64_t ImageBytes() const;
};

struct TDibOptions {
    bool HeightIsDoubled = false; // icon images: the header counts the AND mask's rows too
};

// Reads a BITMAPINFO or BITMAPCOREINFO from bytes (header, masks, colour table as the header
// says; a true-colour bitmap's optional table is skipped). `used` receives the bytes consumed.
// Raises EReadError on a short buffer, an unknown header size, a bit count, plane count or
// compression that does not fit, masks that are zero or not contiguous, more colours than the
// bit count allows, or a size of 0, beyond 32767 a side or beyond the picture bound
// (PicturePixelLimit).
TBitmapInfo ParseBitmapInfo(const uint8_t *p, size_t n, size_t *used = nullptr,
                            const TDibOptions &options = {});

// A packed DIB parsed: header and table, and where its pixels lie.
struct TPackedDib {
    TBitmapInfo Info;
    uint64_t TableEnd = 0;   // header + masks + colour table bytes
    uint64_t BitsOffset = 0; // from the start of the header
    uint64_t BitsSize = 0;   // bytes of pixel data (the compressed size for RLE)
    std::span<const uint8_t> Bits(std::span<const uint8_t> dib) const
    {
        return dib.subspan(size_t(BitsOffset), size_t(BitsSize));
    }
};

// Parses a packed DIB and checks that its pixels are all there. The pixels lie right behind the
// colour table, or at bitsOffset (from the header's start, as a .bmp file header states it) when
// that lies behind the table and inside the data. RLE data takes the header's image size when
// it is not 0 (and must be present), else every byte left.
TPackedDib ParsePackedDib(std::span<const uint8_t> dib, const TDibOptions &options = {},
                          uint64_t bitsOffset = 0);

// Decodes the pixels. 1/4/8 bits take the colour table (an index past it is black; DIB_PAL_COLORS
// is drawn as RGB); 16 and 32 bits take the masks, or 5-5-5 and 8-8-8 under BI_RGB. With useAlpha
// the alpha of 32-bit pixels is kept, otherwise every pixel is opaque. Uncompressed bits must
// hold every row. RLE runs and deltas beyond the picture are cut, pixels never written keep
// colour 0 of the table, and a code cut off by the end of the data raises EReadError.
TPixelBuffer DecodeDib(const TBitmapInfo &info, const uint8_t *bits, size_t n,
                       bool useAlpha = false);
// DecodeDib for the part of the picture inside `part` (picture pixels counted from its top-left
// corner, right and bottom exclusive; cut to the picture): the same checks, and the pixels
// DecodeDib gives there, without holding the rest of the picture. An RLE picture's codes are
// read to their end whatever the part, so damaged data raises as DecodeDib raises; an empty
// part only checks the data.
TPixelBuffer DecodeDibPart(const TBitmapInfo &info, const uint8_t *bits, size_t n, TRect part,
                           bool useAlpha = false);

// One run of an RLE picture's pixels: Count pixels from column X of row Y (counted from the
// picture's top; X may lie past the picture's width, whose pixels are cut). An encoded run repeats
// Value (RLE4: its high and low nibble in turn); an absolute run reads its indices from Absolute.
struct TRleRun {
    int64_t Y = 0;
    int64_t X = 0;
    int Count = 0;
    bool Four = false;
    uint8_t Value = 0;
    const uint8_t *Absolute = nullptr;
    // The colour-table index of the run's pixel k (0 <= k < Count).
    unsigned Index(int k) const
    {
        const uint8_t b = Absolute ? Absolute[Four ? k / 2 : k] : Value;
        if (!Four)
            return b;
        return (k & 1) ? b & 0x0Fu : unsigned(b >> 4);
    }
};

// Reads every code of RLE data (BI_RLE8 or BI_RLE4) and hands each run of a row for which
// rowWanted(y) holds to run, in the order the codes lie (rows from the bottom). Pixels no run
// reaches keep colour 0. Checks as DecodeDib does and raises EReadError where it does.
void ReadRleRuns(const TBitmapInfo &info, const uint8_t *bits, size_t n,
                 const std::function<bool(int64_t)> &rowWanted,
                 const std::function<void(const TRleRun &)> &run);

// Writes a 40-byte BITMAPINFOHEADER, the masks (BI_BITFIELDS) and the colour table.
std::vector<uint8_t> BitmapInfoBytes(const TBitmapInfo &info);

} // namespace qel
