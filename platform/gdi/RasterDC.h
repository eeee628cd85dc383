// The raster device context: a cairo image surface of 32-bit pixels.
//
// Used for screen previews and page images. It owns its surface; the pixels start white. Shapes
// are drawn without antialiasing (GDI pixels); text is antialiased only when the font asks for
// it (lfQuality ANTIALIASED_QUALITY or CLEARTYPE_QUALITY), SetTextAntialias(true) was called,
// or its baseline is slanted (escapements other than quarter turns, whose thin strokes would
// break up otherwise). A drawing cairo fails raises (CairoStatus.h), and so does reading or
// saving the pixels of a page whose drawing failed.
#pragma once

#include "platform/gdi/CairoDC.h"

namespace qel
{

class TRasterDeviceContext : public TCairoDeviceContext
{
public:
    // A width x height pixel page at the given resolution; technology DT_RASDISPLAY by default
    // (DT_RASPRINTER for page images that stand for a printer page).
    TRasterDeviceContext(int width, int height, int dpiX = 96, int dpiY = 96,
                         int technology = DT_RASDISPLAY);
    ~TRasterDeviceContext() override;

    //----- the pixels
    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    TColorRef GetPixel(int x, int y);           // device pixel; CLR_INVALID outside
    void Clear(TColorRef color);                // fills every pixel, ignoring clip and mapping
    TDibPixels Pixels();                        // a copy, top-down ARGB
    void SaveToPng(const AnsiString &fileName); // raises EFCreateError / EWriteError
    // The surface, to read or to write; what is written there lies between the figures drawn
    // before and after (CairoDC.h).
    cairo_surface_t *Surface()
    {
        SurfaceChanged();
        return FSurface;
    }
    bool ReadPixels(const TRect &deviceRect, TDibPixels &out) override;

    void SetTextAntialias(bool on) { FTextAntialias = on; }

protected:
    cairo_t *Target() override { return FCairo; }
    bool PixelExact() const override { return true; }
    bool DefaultTextAntialias() const override { return FTextAntialias; }
    bool SoleWriter() const override { return true; }

private:
    int FWidth, FHeight;
    cairo_surface_t *FSurface = nullptr;
    cairo_t *FCairo = nullptr;
    bool FTextAntialias = false;
};

} // namespace qel
