// Reading and writing Windows device-independent bitmaps and .bmp files.
//
// A packed DIB is a bitmap header (12-byte core, or 40/52/56/108/124-byte info header), optional
// bit-field masks, a colour table and the pixel rows, as metafiles and icons carry them; a .bmp
// file is the 14-byte file header followed by a packed DIB. ParseDib checks the header against
// the data (sizes in 64 bits) and raises EInvalidGraphic for anything short, negative,
// inconsistent or unsupported; DecodeDib then turns the pixels, including RLE4 and RLE8, into a
// TPixelBuffer without ever reading past the data. The encoders write 40-byte info headers.
#pragma once

#include "platform/graphics/PixelBuffer.h"
#include "platform/graphics/PixelFormat.h"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace qel
{

struct TDibInfo {
    uint32_t HeaderSize = 0;
    int32_t Width = 0;
    int32_t Height = 0; // rows, always positive
    bool TopDown = false;
    uint16_t Planes = 1;
    uint16_t BitCount = 0;
    uint32_t Compression = 0;
    int32_t XPelsPerMeter = 0;
    int32_t YPelsPerMeter = 0;
    std::vector<uint32_t> Palette;             // 0x00RRGGBB, for 1, 4 and 8 bits
    std::array<uint32_t, 4> Masks{0, 0, 0, 0}; // red, green, blue, alpha (16 and 32 bits)
    uint64_t TableBytes = 0;                   // masks behind the header plus the colour table
    uint64_t BitsOffset = 0;                   // from the start of the header
    uint64_t BitsSize = 0;                     // bytes of pixel data (compressed size for RLE)
    uint64_t Stride = 0;                       // bytes per uncompressed row
};

struct TDibOptions {
    uint64_t BitsOffset = 0;      // 0: pixels right behind the colour table; else from the header
    bool HeightIsDoubled = false; // icon entries: the header counts the AND mask rows too
    uint32_t Usage = 0;           // DIB_RGB_COLORS; DIB_PAL_COLORS is refused
};

// Parses and checks a packed DIB.
TDibInfo ParsePackedDib(std::span<const uint8_t> dib, const TDibOptions &options = {});

// Decodes the pixels of a parsed DIB; with useAlpha the alpha of 32-bit pixels is kept,
// otherwise every pixel is opaque.
TPixelBuffer DecodePackedDib(std::span<const uint8_t> dib, const TDibInfo &info,
                             bool useAlpha = false);

// A .bmp file: the packed DIB inside it, parsed (the file header's bits offset is honoured when
// it lies behind the colour table and inside the file).
struct TBmpFile {
    std::span<const uint8_t> Dib;
    TDibInfo Info;
};
TBmpFile ParseBmpFile(std::span<const uint8_t> file);
TPixelBuffer DecodeBmpFile(std::span<const uint8_t> file);

// Encodes pixels as a packed DIB / .bmp file in the given format (1 bit: black and white by
// luminance; 4 bits: VGA palette; 8 bits: quantised palette; 15 bits 5-5-5; 16 bits 5-6-5 with
// bit fields; 24 and 32 bits BGR). Resolution in pixels per metre.
std::vector<uint8_t> EncodePackedDib(const TPixelBuffer &pixels, TPixelFormat format,
                                     int32_t pelsPerMeter = 3780);
std::vector<uint8_t> EncodeBmpFile(const TPixelBuffer &pixels, TPixelFormat format,
                                   int32_t pelsPerMeter = 3780);

} // namespace qel
