/*
 * Implements the raster context over a cairo RGB24 image surface. The constructor checks the size,
 * makes the surface and its cairo context, and paints them white. GetPixel, Pixels and ReadPixels
 * flush and then read the surface memory directly, and SaveToPng writes it through cairo. Reading
 * and saving first check the context's cairo status, so a page whose drawing failed raises instead
 * of yielding pixels.
 */
#include "platform/gdi/RasterDC.h"

#include "platform/gdi/CairoStatus.h"
#include "platform/rtl/Exceptions.h"

#include <cairo.h>

#include <cstring>
#include <new>

namespace qel
{

namespace
{

// Only technology, resolution and pixel size are filled in; every other capability keeps
// TDeviceCaps's defaults.
TDeviceCaps RasterCaps(int width, int height, int dpiX, int dpiY, int technology)
{
    TDeviceCaps c;
    c.Technology = technology;
    c.LogPixelsX = dpiX;
    c.LogPixelsY = dpiY;
    c.HorzRes = width;
    c.VertRes = height;
    return c;
}

// Copies device pixels of a cairo image surface (premultiplied ARGB, opaque here).
void CopyPixels(cairo_surface_t *s, const TRect &r, TDibPixels &out)
{
    // The flush makes cairo's pending drawing reach the memory read below.
    cairo_surface_flush(s);
    int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
    int stride = cairo_image_surface_get_stride(s);
    const uint8_t *data = cairo_image_surface_get_data(s);
    out.Width = r.Width();
    out.Height = r.Height();
    // Parts of r outside the surface stay white. For r = {-2, 0, 3, 1} on a 10-pixel-wide surface,
    // the copy is five pixels wide and its first two stay white.
    out.Pixels.assign(size_t(out.Width) * size_t(out.Height), 0xFFFFFFFFu);
    for (int y = 0; y < out.Height; ++y) {
        int sy = r.Top + y;
        if (sy < 0 || sy >= h)
            continue;
        const auto *row = reinterpret_cast<const uint32_t *>(data + size_t(sy) * size_t(stride));
        // RGB24 leaves each pixel word's top byte unused, so the copy forces it to 0xFF to make
        // the pixel opaque.
        for (int x = 0; x < out.Width; ++x) {
            int sx = r.Left + x;
            if (sx >= 0 && sx < w)
                out.Pixels[size_t(y) * size_t(out.Width) + size_t(x)] = row[sx] | 0xFF000000u;
        }
    }
}

} // namespace

TRasterDeviceContext::TRasterDeviceContext(int width, int height, int dpiX, int dpiY,
                                           int technology)
    : TCairoDeviceContext(RasterCaps(width, height, dpiX, dpiY, technology)), FWidth(width),
      FHeight(height)
{
    // Sizes outside 1..32767 raise before any memory is claimed.
    if (width <= 0 || height <= 0 || width > 32767 || height > 32767)
        throw EOutOfResources("Raster page size out of range");
    FSurface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    if (const cairo_status_t status = cairo_surface_status(FSurface);
        status != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(FSurface);
        if (status == CAIRO_STATUS_NO_MEMORY)
            throw std::bad_alloc();
        throw EOutOfResources("Raster page could not be made");
    }
    FCairo = cairo_create(FSurface);
    // Clear can raise through CheckCairoStatus. A constructor that throws gets no destructor call,
    // so both cairo objects are freed here before rethrowing.
    try {
        Clear(0xFFFFFF);
    } catch (...) {
        cairo_destroy(FCairo);
        cairo_surface_destroy(FSurface);
        throw;
    }
}

TRasterDeviceContext::~TRasterDeviceContext()
{
    cairo_destroy(FCairo);
    cairo_surface_destroy(FSurface);
}

TColorRef TRasterDeviceContext::GetPixel(int x, int y)
{
    if (x < 0 || y < 0 || x >= FWidth || y >= FHeight)
        return CLR_INVALID;
    cairo_surface_flush(FSurface);
    const uint8_t *data = cairo_image_surface_get_data(FSurface);
    int stride = cairo_image_surface_get_stride(FSurface);
    uint32_t v = reinterpret_cast<const uint32_t *>(data + size_t(y) * size_t(stride))[x];
    // The pixel word holds red in bits 16..23, green in 8..15 and blue in 0..7; RGB repacks those
    // three bytes into a TColorRef.
    return RGB(uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v));
}

void TRasterDeviceContext::Clear(TColorRef color)
{
    SurfaceChanged();
    cairo_save(FCairo);
    // The save, clip reset and restore let this fill ignore the clip and operator that drawing has
    // set, and leave both in place for later drawing.
    cairo_reset_clip(FCairo);
    cairo_set_operator(FCairo, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_rgb(FCairo, GetRValue(color) / 255.0, GetGValue(color) / 255.0,
                         GetBValue(color) / 255.0);
    cairo_paint(FCairo);
    cairo_restore(FCairo);
    CheckCairoStatus(cairo_status(FCairo));
}

TDibPixels TRasterDeviceContext::Pixels()
{
    CheckCairoStatus(cairo_status(FCairo));
    TDibPixels out;
    CopyPixels(FSurface, TRect{0, 0, FWidth, FHeight}, out);
    return out;
}

bool TRasterDeviceContext::ReadPixels(const TRect &deviceRect, TDibPixels &out)
{
    if (deviceRect.IsEmpty())
        return false;
    CheckCairoStatus(cairo_status(FCairo));
    CopyPixels(FSurface, deviceRect, out);
    return true;
}

void TRasterDeviceContext::SaveToPng(const AnsiString &fileName)
{
    CheckCairoStatus(cairo_status(FCairo));
    cairo_surface_flush(FSurface);
    // cairo's write error is reported as the file not being creatable; any other failure except
    // lack of memory becomes a write error carrying cairo's message.
    cairo_status_t st = cairo_surface_write_to_png(FSurface, fileName.c_str());
    if (st == CAIRO_STATUS_NO_MEMORY)
        throw std::bad_alloc();
    if (st == CAIRO_STATUS_WRITE_ERROR)
        throw EFCreateError("Cannot create file \"" + fileName + "\"");
    if (st != CAIRO_STATUS_SUCCESS)
        throw EWriteError("Cannot write \"" + fileName + "\": " + cairo_status_to_string(st));
}

} // namespace qel
