// The memory device context: draws into the bitmap selected into it (double buffering).
//
// Made compatible with another device context (its resolution and technology are taken, as
// CreateCompatibleDC does; a memory context always reports DT_RASDISPLAY unless the reference is
// a metafile). It starts with no drawing surface: select a colour bitmap (CreateCompatibleBitmap)
// to draw; drawing with a monochrome or no bitmap selected does nothing. The bitmap's pixels are
// what it draws; BitBlt/StretchBlt from it to any device context copies them. A bitmap cairo
// can't draw on (beyond its sizes, or for lack of memory) raises as it is selected, and every
// drawing on it raises after that.
#pragma once

#include "platform/gdi/CairoDC.h"

namespace qel
{

class TMemoryDeviceContext : public TCairoDeviceContext
{
public:
    explicit TMemoryDeviceContext(const TDeviceContext *compatibleWith = nullptr);
    ~TMemoryDeviceContext() override;

    HBITMAP SelectBitmap(const HBITMAP &bitmap) override;
    bool ReadPixels(const TRect &deviceRect, TDibPixels &out) override;

protected:
    cairo_t *Target() override { return FCairo; }
    bool PixelExact() const override { return true; }

private:
    void Bind(const HBITMAP &bitmap);
    cairo_surface_t *FSurface = nullptr;
    cairo_t *FCairo = nullptr;
};

// CreateCompatibleDC and CreateCompatibleBitmap: a 32-bit colour bitmap of width x height, white.
std::unique_ptr<TMemoryDeviceContext> CreateCompatibleDC(const TDeviceContext *dc);
HBITMAP CreateCompatibleBitmap(const TDeviceContext *dc, int width, int height);

} // namespace qel
