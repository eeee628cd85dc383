// GIF encoding of a picture through giflib.
//
// GIF holds at most 256 colours. The optimised palette keeps the picture's colours exactly when
// there are few enough and otherwise chooses them by median cut; the web palette is the fixed
// 6x6x6 colour cube; monochrome is black and white by luminance. Every pixel takes the nearest
// palette colour (no dithering). The result is a complete GIF89a file in memory; the pixels are
// read in place, a row at a time.
#pragma once

#include "platform/gdi/PixelBuffer.h"
#include "platform/graphics/PixelRows.h"

#include <cstdint>
#include <vector>

namespace qel
{

enum TGifPalette : uint8_t { gpOptimized, gpWeb, gpMonochrome };

std::vector<uint8_t> EncodeGif(const TPixelRows &pixels, TGifPalette palette = gpOptimized);
std::vector<uint8_t> EncodeGif(const TPixelBuffer &pixels, TGifPalette palette = gpOptimized);

// The 216 colours of the web palette (0x00RRGGBB), red slowest.
const std::vector<uint32_t> &WebPalette();

} // namespace qel
