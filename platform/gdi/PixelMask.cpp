#include "platform/gdi/PixelMask.h"

#include "platform/gdi/CairoStatus.h"

#include <cairo.h>

namespace qel
{

TPixelMask::TPixelMask(const TRect &area) : FArea(area)
{
    if (FArea.Right <= FArea.Left || FArea.Bottom <= FArea.Top) {
        FArea = TRect{};
        return;
    }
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
    cairo_mask_surface(cr, FSurface, FArea.Left, FArea.Top);
}

} // namespace qel
