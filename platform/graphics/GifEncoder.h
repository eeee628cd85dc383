// GIF encoding of a picture through giflib.
//
// GIF holds at most 256 colours. The optimised palette keeps the picture's colours exactly when
// there are few enough and otherwise chooses them by median cut; the web palette is the fixed
// 6x6x6 colour cube; monochrome is black and white by luminance. Every pixel takes the nearest
// palette colour (no dithering). The result is a complete GIF89a file in memory, or handed to a
// writer piece by piece in order; the pixels are read in place, a row at a time. A write that
// fails (a writer that raises, memory that runs out) ends the encoding with that failure, also
// where giflib itself would pass over it: no cut-short file is returned as whole.
#pragma once

#include "platform/gdi/PixelBuffer.h"
#include "platform/graphics/PixelRows.h"

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace qel
{

enum TGifPalette : uint8_t { gpOptimized, gpWeb, gpMonochrome };

// Takes the next bytes of the file; raises to stop the encoding (the encoder raises it on).
using TGifWriter = std::function<void(std::span<const uint8_t> bytes)>;

std::vector<uint8_t> EncodeGif(const TPixelRows &pixels, TGifPalette palette = gpOptimized);
std::vector<uint8_t> EncodeGif(const TPixelBuffer &pixels, TGifPalette palette = gpOptimized);
void EncodeGif(const TPixelRows &pixels, TGifPalette palette, const TGifWriter &write);

// The 216 colours of the web palette (0x00RRGGBB), red slowest.
const std::vector<uint32_t> &WebPalette();

} // namespace qel
