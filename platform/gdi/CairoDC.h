// The drawing engine shared by the cairo backends (raster, memory, PDF page).
//
// TCairoDeviceContext implements every drawing call of TDeviceContext on a cairo context that
// its subclass provides (Target). It maps logical to device coordinates itself and draws in
// device pixels. On pixel surfaces (PixelExact) one-pixel lines are set pixel by pixel along
// GDI's line rule, so edges and dash patterns come out as GDI draws them; on vector surfaces
// they are stroked as hairlines of one device pixel. Subclasses own their surface.
//
// A drawing call that cairo could not carry out (its context left in an error state) raises as
// it ends: std::bad_alloc for a lack of memory, EOutOfResources otherwise (CairoStatus.h). A
// context in error draws nothing more, so every later drawing call on it raises too.
//
// On a surface only the context itself writes (SoleWriter), a rectangle, ellipse or rounded
// rectangle drawn again exactly as the figure drawn just before it, in the same state and with
// nothing drawn between, is not drawn again: it would change no pixel (RepeatedFigure.h).
#pragma once

#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/RepeatedFigure.h"

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

namespace qel
{

class TCairoDeviceContext : public TDeviceContext
{
public:
    using TDeviceContext::TDeviceContext;

    //----- drawing
    bool LineTo(int x, int y) override;
    bool Polyline(std::span<const TPoint> points) override;
    bool FillRect(const TRect &rect, const HBRUSH &brush) override;
    bool Rectangle(int left, int top, int right, int bottom) override;
    bool RoundRect(int left, int top, int right, int bottom, int width, int height) override;
    bool Ellipse(int left, int top, int right, int bottom) override;
    bool Arc(int left, int top, int right, int bottom, int xs, int ys, int xe, int ye) override;
    bool Chord(int left, int top, int right, int bottom, int xs, int ys, int xe, int ye) override;
    bool Pie(int left, int top, int right, int bottom, int xs, int ys, int xe, int ye) override;
    bool Polygon(std::span<const TPoint> points) override;
    bool PatBlt(int x, int y, int width, int height, uint32_t rop) override;
    bool TextOut(int x, int y, ByteView text) override;
    bool ExtTextOut(int x, int y, uint32_t options, const TRect *rect, ByteView text,
                    const int *dx = nullptr) override;
    int StretchDIBits(int xDest, int yDest, int wDest, int hDest, int xSrc, int ySrc, int wSrc,
                      int hSrc, const uint8_t *bits, size_t bitsSize, const TBitmapInfo &info,
                      uint32_t usage, uint32_t rop) override;

protected:
    // The cairo context to draw on, its user space in device pixels; null: nothing to draw on.
    virtual cairo_t *Target() = 0;
    // True for pixel surfaces (one-pixel lines set pixel by pixel), false for vector surfaces.
    virtual bool PixelExact() const = 0;
    // Antialiasing of text for fonts that do not ask for it (lfQuality DEFAULT_QUALITY).
    virtual bool DefaultTextAntialias() const { return false; }
    // Draws 32-bit pixels (top-down, premultiplied ARGB) into a device rectangle.
    void DrawPixels(const TDibPixels &px, int xSrc, int ySrc, int wSrc, int hSrc, int xDev,
                    int yDev, int wDev, int hDev, uint32_t rop);
    // True where nothing but this context's drawing calls writes the surface, so that a figure
    // repeated with nothing drawn between may be left out. A subclass that says so calls
    // SurfaceChanged whenever the surface changes otherwise (a new page, pixels written from
    // outside).
    virtual bool SoleWriter() const { return false; }
    void SurfaceChanged() noexcept { FFigures.Forget(); }

private:
    struct TShape;
    cairo_t *Begin(); // the target, saved and clipped; null: nothing to draw on
    // Draws a filled figure (the shape of `figure`), unless it repeats the one drawn just before.
    bool DrawFigure(const TRepeatedFigure::TFigure &figure, const TShape &shape);
    void ApplyClip(cairo_t *cr) const;
    bool SetMixSource(cairo_t *cr, TColorRef color);           // the ROP2 mix; false for R2_NOP
    void FillPath(cairo_t *cr, const HBRUSH &brush, bool mix); // fills the current path
    bool DrawShape(const TShape &shape);
    // Arc, chord or pie (a TShape kind) from a logical box and radial points.
    bool DrawArcShape(int kind, const TRect &box, TPoint start, TPoint end);
    // width x height pixels, rows top first (bottomUp: bottom first), drawn without a copy.
    void DrawPixelsAt(const uint32_t *pixels, int width, int height, bool bottomUp, double xSrc,
                      double ySrc, double wSrc, double hSrc, double xDev, double yDev,
                      double wDev, double hDev, uint32_t rop);
    void PixelLines(cairo_t *cr, std::span<const TDevicePoint> points, bool closed);

    TRepeatedFigure FFigures; // the figure drawn last, while nothing else was drawn since
};

} // namespace qel
