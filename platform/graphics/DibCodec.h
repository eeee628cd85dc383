// Reading and writing .bmp files and packed DIBs for the picture classes.
//
// Parsing and decoding are the platform's DIB reader (platform/gdi/Dib.h); this layer adds the
// 14-byte .bmp file header and the encoders, and raises EInvalidGraphic ("Bitmap: ...") where
// that reader raises EReadError. The encoders write 40-byte info headers, bottom-up rows.
#pragma once

#include "platform/gdi/Dib.h"
#include "platform/graphics/PixelFormat.h"
#include "platform/graphics/PixelRows.h"

#include <cstdint>
#include <span>
#include <vector>

namespace qel
{

class TStream;

// ParsePackedDib and DecodeDib on a packed DIB, refusing damaged data with EInvalidGraphic.
TPackedDib ReadPackedDib(std::span<const uint8_t> dib, const TDibOptions &options = {},
                         uint64_t bitsOffset = 0);
TPixelBuffer DecodePackedDib(std::span<const uint8_t> dib, const TPackedDib &packed,
                             bool useAlpha = false);
// DecodeDibPart on a packed DIB: the pixels of part only (an empty part only checks the data).
TPixelBuffer DecodePackedDibPart(std::span<const uint8_t> dib, const TPackedDib &packed,
                                 const TRect &part);

// A .bmp file: the packed DIB inside it, parsed (the file header's bits offset is honoured when
// it lies behind the colour table and inside the file).
struct TBmpFile {
    std::span<const uint8_t> Dib;
    TPackedDib Info;
};
TBmpFile ParseBmpFile(std::span<const uint8_t> file);

// Encodes pixels as a packed DIB / .bmp file in the given format (1 bit: black and white by
// luminance; 4 bits: VGA palette; 8 bits: quantised palette; 15 bits 5-5-5; 16 bits 5-6-5 with
// bit fields; 24 and 32 bits BGR). Resolution in pixels per metre. The pixels are read in place.
std::vector<uint8_t> EncodePackedDib(const TPixelRows &pixels, TPixelFormat format,
                                     int32_t pelsPerMeter = 3780);
std::vector<uint8_t> EncodePackedDib(const TPixelBuffer &pixels, TPixelFormat format,
                                     int32_t pelsPerMeter = 3780);
std::vector<uint8_t> EncodeBmpFile(const TPixelRows &pixels, TPixelFormat format,
                                   int32_t pelsPerMeter = 3780);
std::vector<uint8_t> EncodeBmpFile(const TPixelBuffer &pixels, TPixelFormat format,
                                   int32_t pelsPerMeter = 3780);
// The same .bmp file written to stream a row at a time: no copy of the picture in memory.
void WriteBmpFile(TStream &stream, const TPixelRows &pixels, TPixelFormat format,
                  int32_t pelsPerMeter = 3780);

} // namespace qel
