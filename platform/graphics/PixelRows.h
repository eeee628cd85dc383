// TPixelRows: a read-only view of a picture's pixels, row by row, owned elsewhere.
//
// The encoders (JPEG, .bmp, GIF) read a picture through it, so a bitmap's own rows or a decoded
// buffer are encoded in place instead of being copied whole first. Each pixel is 0xAARRGGBB; the
// encoders ignore alpha. The view is valid as long as the pixels it looks at are not changed,
// moved or freed.
#pragma once

#include "platform/gdi/PixelBuffer.h"

#include <cstddef>
#include <cstdint>

namespace qel
{

struct TPixelRows {
    const uint32_t *Top = nullptr; // the first pixel of the top row
    int32_t Width = 0;
    int32_t Height = 0;
    size_t Stride = 0; // pixels from the start of one row to the start of the next

    bool Empty() const { return Width <= 0 || Height <= 0 || !Top; }
    const uint32_t *Row(int32_t y) const { return Top + size_t(y) * Stride; }
};

inline TPixelRows RowsOf(const TPixelBuffer &pixels)
{
    return TPixelRows{pixels.Pixels.data(), pixels.Width, pixels.Height, size_t(pixels.Width)};
}

} // namespace qel
