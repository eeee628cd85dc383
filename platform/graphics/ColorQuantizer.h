// Reduction of a picture to a palette of at most 256 colours.
//
// A picture with few enough distinct colours keeps them exactly; otherwise median cut chooses the
// palette (boxes of the colour cube split at the pixel-count median of their widest channel) and
// every pixel takes the nearest palette entry (no dithering). Alpha is ignored.
#pragma once

#include "platform/gdi/PixelBuffer.h"
#include "platform/graphics/ColorTable.h"
#include "platform/graphics/PixelRows.h"

#include <cstdint>
#include <vector>

namespace qel
{

struct TIndexedPicture {
    std::vector<uint32_t> Palette; // 0x00RRGGBB, 1 to maxColors entries
    std::vector<uint8_t> Indices;  // one per pixel, rows top to bottom
};

// maxColors is 2 to 256.
TIndexedPicture QuantizeColors(const TPixelBuffer &picture, int maxColors);
// The palette alone (what QuantizeColors chooses), the picture read in place.
std::vector<uint32_t> QuantizePalette(const TPixelRows &picture, int maxColors);

// Index of the palette entry nearest to rgb (squared distance; first of equals).
uint8_t NearestColor(const std::vector<uint32_t> &palette, uint32_t rgb);

// NearestColor remembered per colour, for mapping a picture row by row.
class TNearestColors
{
public:
    explicit TNearestColors(const std::vector<uint32_t> &palette) : FPalette(palette) {}
    uint8_t operator()(uint32_t pixel); // alpha ignored
    // Indices of width pixels into out.
    void MapRow(const uint32_t *row, int32_t width, uint8_t *out);

private:
    const std::vector<uint32_t> &FPalette; // outlives the mapper
    TColorTable<uint8_t> FCache;
};

// The 16 colours of the standard VGA palette, as 4-bit bitmaps use.
const std::vector<uint32_t> &VgaPalette();

} // namespace qel
