/*
 * Gives a memory device context a cairo surface laid over the pixel buffer of the selected 32-bit
 * bitmap. SelectBitmap rebinds the surface through Bind and sets the reported caps to the bitmap's
 * size. Drawing goes through Target, which stays null when no 32-bit bitmap is selected.
 * ReadPixels flushes cairo and then copies straight from the bitmap's buffer.
 */
#include "platform/gdi/MemoryDC.h"

#include "platform/gdi/CairoStatus.h"

#include <cairo.h>

namespace qel
{

namespace
{

TDeviceCaps MemoryCaps(const TDeviceContext *ref)
{
    // Starts from the reference's caps, or from the screen's when none is given, so the resolution
    // follows the reference.
    TDeviceCaps c = ref ? ref->Caps() : ScreenCaps();
    if (c.Technology != DT_METAFILE)
        c.Technology = DT_RASDISPLAY;
    c.PhysicalOffsetX = c.PhysicalOffsetY = 0;
    c.PhysicalWidth = c.PhysicalHeight = 0;
    c.HorzRes = c.VertRes = 1; // the 1 x 1 bitmap a new memory context holds
    c.BitsPixel = 32;
    c.SizePalette = 0;
    return c;
}

} // namespace

TMemoryDeviceContext::TMemoryDeviceContext(const TDeviceContext *compatibleWith)
    : TCairoDeviceContext(MemoryCaps(compatibleWith))
{
}

TMemoryDeviceContext::~TMemoryDeviceContext()
{
    Bind(nullptr);
}

void TMemoryDeviceContext::Bind(const HBITMAP &bitmap)
{
    // The context goes before the surface it draws on, and the flush puts pending drawing into the
    // bitmap's pixels before the surface is dropped.
    if (FCairo != nullptr)
        cairo_destroy(FCairo);
    if (FSurface != nullptr) {
        cairo_surface_flush(FSurface);
        cairo_surface_destroy(FSurface);
    }
    FCairo = nullptr;
    FSurface = nullptr;
    // Other depths get no surface, so Target returns null.
    if (bitmap && bitmap->BitsPerPixel() == 32) {
        FSurface =
            cairo_image_surface_create_for_data(bitmap->Bits(), CAIRO_FORMAT_RGB24, bitmap->Width(),
                                                bitmap->Height(), bitmap->Stride());
        // A context cairo could not make is kept: every drawing on it raises, as this does.
        FCairo = cairo_create(FSurface);
        CheckCairoStatus(cairo_status(FCairo));
    }
}

HBITMAP TMemoryDeviceContext::SelectBitmap(const HBITMAP &bitmap)
{
    if (!bitmap)
        return nullptr;
    HBITMAP old = State().Bitmap;
    Bind(bitmap);
    State().Bitmap = bitmap;
    // HorzRes and VertRes follow the size of the selected bitmap.
    TDeviceCaps c = Caps();
    c.HorzRes = bitmap->Width();
    c.VertRes = bitmap->Height();
    SetCaps(c);
    return old;
}

bool TMemoryDeviceContext::ReadPixels(const TRect &r, TDibPixels &out)
{
    const HBITMAP &bmp = State().Bitmap;
    if (!bmp || bmp->BitsPerPixel() != 32 || r.IsEmpty())
        return false;
    // A failed cairo context raises here before any pixels are read.
    if (FCairo != nullptr)
        CheckCairoStatus(cairo_status(FCairo));
    if (FSurface != nullptr)
        cairo_surface_flush(FSurface);
    out.Width = r.Width();
    out.Height = r.Height();
    // Pixels outside the bitmap stay 0xFFFFFFFF: for r = (-2, 0, 3, 1) on a bitmap 4 pixels wide,
    // the first two entries keep that value and x = 2..4 read columns 0..2.
    out.Pixels.assign(size_t(out.Width) * size_t(out.Height), 0xFFFFFFFFu);
    for (int y = 0; y < out.Height; ++y) {
        int sy = r.Top + y;
        if (sy < 0 || sy >= bmp->Height())
            continue;
        const auto *row =
            reinterpret_cast<const uint32_t *>(bmp->Bits() + size_t(sy) * size_t(bmp->Stride()));
        for (int x = 0; x < out.Width; ++x) {
            int sx = r.Left + x;
            // CAIRO_FORMAT_RGB24 leaves the top byte of each pixel unused, so the copy sets it to
            // 0xFF.
            if (sx >= 0 && sx < bmp->Width())
                out.Pixels[size_t(y) * size_t(out.Width) + size_t(x)] = row[sx] | 0xFF000000u;
        }
    }
    return true;
}

std::unique_ptr<TMemoryDeviceContext> CreateCompatibleDC(const TDeviceContext *dc)
{
    return std::make_unique<TMemoryDeviceContext>(dc);
}

HBITMAP CreateCompatibleBitmap(const TDeviceContext *, int width, int height)
{
    return CreateColorBitmap(width, height);
}

} // namespace qel
