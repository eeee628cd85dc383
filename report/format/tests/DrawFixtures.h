// Small pictures made in memory for the drawing tests: bitmaps of every kind, a JPEG, metafiles,
// an icon, and the database picture header.
#pragma once

#include "platform/gdi/RasterDC.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace qel::test
{

using Bytes = std::vector<uint8_t>;
// Colour of a pixel as 0x00RRGGBB.
using TPixelFunc = std::function<uint32_t(int x, int y)>;

// Left half red, right half blue; the top row green.
uint32_t SplitPixel(int width, int x, int y);

// .bmp files. ppm: pixels per metre in both directions (info headers only).
Bytes Bmp24(int width, int height, const TPixelFunc &pixel, int32_t ppm = 0, bool topDown = false);
Bytes Bmp32BitFields(int width, int height, const TPixelFunc &pixel);
// Palette bitmaps: pixel gives an index into palette (0x00RRGGBB colours). core: 12-byte header.
Bytes BmpIndexed(int width, int height, int bitCount, const std::vector<uint32_t> &palette,
                 const std::function<int(int x, int y)> &index, bool core = false);
Bytes BmpCore24(int width, int height, const TPixelFunc &pixel);
// An RLE8 bitmap: each row one run of its index.
Bytes BmpRle8(int width, int height, const std::vector<uint32_t> &palette,
              const std::function<int(int y)> &rowIndex);

// Other picture kinds.
Bytes Jpeg(int width, int height, const TPixelFunc &pixel);
Bytes PlaceableWmf(int width, int height, bool goodChecksum = true);
Bytes Emf(int width, int height);
Bytes Icon(int width, int height, const TPixelFunc &pixel);

// The 8-byte header of a picture stored by a database field; sizeAdjust spoils its size field.
Bytes WithDatabaseHeader(const Bytes &picture, int32_t sizeAdjust = 0);

// Little-endian field writers.
void PutU16(Bytes &b, size_t at, uint16_t v);
void PutU32(Bytes &b, size_t at, uint32_t v);

// The colour of a raster pixel as 0x00RRGGBB.
uint32_t Rgb(TRasterDeviceContext &dc, int x, int y);

} // namespace qel::test
