// A one-bit mask over a rectangle of device pixels, for drawing many single pixels at once.
//
// One-pixel lines are stepped pixel by pixel; their pixels are marked here (one bit each, so the
// memory is that of the rectangle, however often a pixel is marked) and then painted through
// the mask in one operation with the context's source and operator. The mask owns its cairo
// surface. Call order: Set/Toggle any number of times, then Paint.
#pragma once

#include "platform/gdi/GdiTypes.h"

#include <bit>
#include <cstdint>
#include <vector>

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

namespace qel
{

class TPixelMask
{
public:
    // A clear mask over area (right and bottom exclusive); raises std::bad_alloc when cairo has
    // no memory for it. An empty area makes an empty mask that marks and paints nothing.
    explicit TPixelMask(const TRect &area);
    ~TPixelMask();
    TPixelMask(const TPixelMask &) = delete;
    TPixelMask &operator=(const TPixelMask &) = delete;

    // Marks the pixel; pixels outside the area are ignored.
    void Set(TPoint p) { Change(p, false); }
    // Flips the pixel's mark; pixels outside the area are ignored.
    void Toggle(TPoint p) { Change(p, true); }
    bool Any() const { return FAny; }
    // Paints the marked pixels with cr's current source, operator and clip (which it leaves as
    // they were).
    void Paint(cairo_t *cr);

private:
    static constexpr int TileShift = 3; // tiles of 8 x 8 pixels

    void Change(TPoint p, bool toggle)
    {
        if (p.x < FArea.Left || p.x >= FArea.Right || p.y < FArea.Top || p.y >= FArea.Bottom)
            return;
        // cairo's one-bit pixels lie in 32-bit words in the platform's bit order.
        const auto x = uint32_t(int64_t(p.x) - FArea.Left);
        uint8_t *row = FData + size_t(int64_t(p.y) - FArea.Top) * size_t(FStride);
        uint32_t *word = reinterpret_cast<uint32_t *>(row) + x / 32;
        const uint32_t bit =
            std::endian::native == std::endian::little ? 1u << (x % 32) : 0x80000000u >> (x % 32);
        *word = toggle ? *word ^ bit : *word | bit;
        const size_t tileRow = size_t(int64_t(p.y) - FArea.Top) >> TileShift;
        FTiles[tileRow * FTileColumns + (x >> TileShift)] = true;
        FAny = true;
    }
    TRect FArea;
    size_t FTileColumns = 0;
    std::vector<bool> FTiles; // the tiles holding marks, row by row
    cairo_surface_t *FSurface = nullptr;
    uint8_t *FData = nullptr;
    int FStride = 0;
    bool FAny = false;
};

} // namespace qel
