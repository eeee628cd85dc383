/*
 * Builds and paints the one-bit mask. The constructor makes a cleared A1 cairo surface the size of
 * the area, plus a grid of 8 x 8 pixel tiles. Change writes bits straight into that surface's
 * memory and flags the tile each bit falls in. Paint marks the surface dirty so cairo rereads that
 * memory, clips to the flagged tiles and masks the context's source through the surface.
 */
#include "platform/gdi/PixelMask.h"

#include "platform/gdi/CairoStatus.h"

#include <algorithm>
#include <cairo.h>

namespace qel
{

TPixelMask::TPixelMask(const TRect &area) : FArea(area)
{
    // An inverted or zero-size area zeroes FArea and leaves FSurface null. Change then rejects
    // every point and Paint returns at once, because FAny stays false.
    if (FArea.Right <= FArea.Left || FArea.Bottom <= FArea.Top) {
        FArea = TRect{};
        return;
    }
    // Rounds up to whole tiles: a width of 20 pixels gives (20 + 7) >> 3 = 3 tile columns.
    const auto tiles = [](int64_t pixels) {
        return size_t((pixels + (1 << TileShift) - 1) >> TileShift);
    };
    FTileColumns = tiles(int64_t(FArea.Right) - FArea.Left);
    FTiles.assign(FTileColumns * tiles(int64_t(FArea.Bottom) - FArea.Top), false);
    FSurface = cairo_image_surface_create(CAIRO_FORMAT_A1, FArea.Right - FArea.Left,
                                          FArea.Bottom - FArea.Top);
    if (const cairo_status_t status = cairo_surface_status(FSurface);
        status != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(FSurface);
        RaiseCairoStatus(status);
    }
    cairo_surface_flush(FSurface); // a new image surface is cleared
    FData = cairo_image_surface_get_data(FSurface);
    FStride = cairo_image_surface_get_stride(FSurface);
}

TPixelMask::~TPixelMask()
{
    if (FSurface != nullptr)
        cairo_surface_destroy(FSurface);
}

void TPixelMask::Paint(cairo_t *cr)
{
    if (!FAny)
        return;
    cairo_surface_mark_dirty(FSurface);
    // The marked tiles, each row's neighbours joined into one box, as the clip of the painting.
    cairo_save(cr);
    cairo_new_path(cr);
    // FTileColumns is nonzero here, because FAny is only set by a point that passed the area test.
    const size_t rows = FTiles.size() / FTileColumns;
    for (size_t row = 0; row < rows; ++row)
        for (size_t column = 0; column < FTileColumns;) {
            if (!FTiles[row * FTileColumns + column]) {
                ++column;
                continue;
            }
            const size_t first = column;
            while (column < FTileColumns && FTiles[row * FTileColumns + column])
                ++column;
            const double left = double(FArea.Left) + double(first << TileShift);
            const double top = double(FArea.Top) + double(row << TileShift);
            // Tiles at the right or bottom edge can reach past the area, so their edges are cut to
            // it. On an area from 0 to 20, the third tile spans 16..24 and is cut to 16..20.
            const double right =
                std::min(double(FArea.Right), double(FArea.Left) + double(column << TileShift));
            const double bottom = std::min(double(FArea.Bottom), top + double(1 << TileShift));
            cairo_rectangle(cr, left, top, right - left, bottom - top);
        }
    cairo_clip(cr);
    cairo_mask_surface(cr, FSurface, FArea.Left, FArea.Top);
    cairo_restore(cr);
}

} // namespace qel
