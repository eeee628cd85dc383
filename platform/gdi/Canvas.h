// The class library's canvas: font, pen and brush objects over a device context.
//
// A canvas draws on a device context it does not own (SetHandle; null detaches). Its font, pen
// and brush are owned by the canvas; before each drawing call their handles are selected into
// the device context when they changed, with the text colour from the font, the background
// colour from the brush and the background mode TRANSPARENT for bsClear (OPAQUE otherwise), and
// the pen mode as ROP2. Drawing without a device context does nothing.
#pragma once

#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/Graphics.h"

#include <span>

namespace qel
{

class TCanvas
{
public:
    TCanvas();
    virtual ~TCanvas();
    TCanvas(const TCanvas &) = delete;
    TCanvas &operator=(const TCanvas &) = delete;

    //----- device context
    TDeviceContext *Handle() const { return FHandle; }
    // Deselects from the old device context first; the new one is taken also when that fails.
    void SetHandle(TDeviceContext *dc);
    bool HandleAllocated() const { return FHandle != nullptr; }
    void Refresh(); // selects the objects again before the next drawing call

    //----- objects
    TFont &Font() { return FFont; }
    TPen &Pen() { return FPen; }
    TBrush &Brush() { return FBrush; }
    void SetFont(const TFont &font) { FFont.Assign(font); }
    void SetPen(const TPen &pen) { FPen.Assign(pen); }
    void SetBrush(const TBrush &brush) { FBrush.Assign(brush); }
    uint32_t CopyMode() const { return FCopyMode; } // raster operation of CopyRect (SRCCOPY)
    void SetCopyMode(uint32_t rop) { FCopyMode = rop; }
    TPoint PenPos() const;
    void SetPenPos(TPoint p) { MoveTo(p.x, p.y); }

    //----- text
    void TextOut(int x, int y, const AnsiString &text); // then the pen moves to (x + width, y)
    void TextRect(const TRect &rect, int x, int y,
                  const AnsiString &text); // clipped; opaque unless bsClear
    int TextWidth(const AnsiString &text);
    int TextHeight(const AnsiString &text);
    TSize TextExtent(const AnsiString &text);

    //----- lines and shapes
    void MoveTo(int x, int y);
    void LineTo(int x, int y);
    void Rectangle(int left, int top, int right, int bottom);
    void Rectangle(const TRect &r) { Rectangle(r.Left, r.Top, r.Right, r.Bottom); }
    void FillRect(const TRect &rect);  // with the brush, no outline
    void FrameRect(const TRect &rect); // one-pixel frame in the brush
    void RoundRect(int left, int top, int right, int bottom, int width, int height);
    void Ellipse(int left, int top, int right, int bottom);
    void Ellipse(const TRect &r) { Ellipse(r.Left, r.Top, r.Right, r.Bottom); }
    void Arc(int left, int top, int right, int bottom, int xs, int ys, int xe, int ye);
    void Chord(int left, int top, int right, int bottom, int xs, int ys, int xe, int ye);
    void Pie(int left, int top, int right, int bottom, int xs, int ys, int xe, int ye);
    void Polygon(std::span<const TPoint> points);
    void Polyline(std::span<const TPoint> points);

    //----- pictures and pixels
    void Draw(int x, int y, TGraphic &graphic);             // at its natural size
    void StretchDraw(const TRect &rect, TGraphic &graphic); // stretched into rect
    void CopyRect(const TRect &dest, TCanvas &source,
                  const TRect &sourceRect); // StretchBlt, CopyMode

protected:
    // Drops the device context without touching it: for an owner about to free it.
    void ForgetHandle() noexcept;

private:
    enum { csFont = 1, csPen = 2, csBrush = 4 };
    void RequiredState(int what);
    void Deselect();

    TDeviceContext *FHandle = nullptr;
    TFont FFont;
    TPen FPen;
    TBrush FBrush;
    uint32_t FCopyMode = SRCCOPY;
    int FValid = 0; // which objects are selected and current
};

} // namespace qel
