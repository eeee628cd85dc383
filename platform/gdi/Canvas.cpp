/*
 * TCanvas draws on a device context it does not own, using its own font, pen and brush. The FValid
 * bits record which of the three are currently selected into that context. Each drawing call first
 * runs RequiredState, which selects only the objects that call needs and that are not yet marked
 * valid, then forwards the call to the context. A change to an object clears its bit, and
 * switching contexts clears them all. With no context, every drawing call does nothing.
 */
#include "platform/gdi/Canvas.h"

namespace qel
{

TCanvas::TCanvas()
{
    // Each handler clears only its own bit, so the next RequiredState selects just that object
    // again, with its colours and modes.
    FFont.OnChange = [this](TGraphicsObject &) { FValid &= ~csFont; };
    FPen.OnChange = [this](TGraphicsObject &) { FValid &= ~csPen; };
    FBrush.OnChange = [this](TGraphicsObject &) { FValid &= ~csBrush; };
}

TCanvas::~TCanvas()
{
    // Deselecting before the canvas objects are destroyed leaves the device context holding stock
    // objects, not the canvas's handles.
    try {
        SetHandle(nullptr);
    } catch (...) {
        // a destructor never throws; the device context keeps the objects it had
    }
}

void TCanvas::Deselect()
{
    // FValid == 0 means none of the canvas's objects are in the context, so there is nothing to
    // replace.
    if (FHandle == nullptr || FValid == 0)
        return;
    // The device context lets go of the canvas's objects; it keeps working with stock ones.
    if (FValid & csFont)
        FHandle->SelectObject(GetStockFont(SYSTEM_FONT));
    if (FValid & csPen)
        FHandle->SelectObject(GetStockPen(BLACK_PEN));
    if (FValid & csBrush)
        FHandle->SelectObject(GetStockBrush(WHITE_BRUSH));
    // Cleared only once all the selections have returned; if one throws, SetHandle's guard clears
    // FValid anyway.
    FValid = 0;
}

void TCanvas::SetHandle(TDeviceContext *dc)
{
    // Same context: returning keeps the objects selected, so the next drawing call need not select
    // them again.
    if (dc == FHandle)
        return;
    // The canvas lets go of the old device context even when deselecting fails (a metafile
    // context that can't record for want of memory): its owner may free it next.
    struct TTakeNew {
        TCanvas &Canvas;
        TDeviceContext *DC;
        // Runs as take leaves scope, whether Deselect returned or threw, so the canvas moves to
        // the new context either way.
        ~TTakeNew()
        {
            Canvas.FHandle = DC;
            Canvas.FValid = 0;
        }
    } take{*this, dc};
    // Deselect works on the old FHandle, which is still in place because take's destructor has not
    // run yet.
    Deselect();
}

void TCanvas::ForgetHandle() noexcept
{
    // Unlike SetHandle(nullptr), it makes no call on the old context, so it cannot throw.
    FHandle = nullptr;
    FValid = 0;
}

void TCanvas::Refresh()
{
    // Every object is selected again on the next call, overriding any selections made on the
    // context directly.
    FValid = 0;
}

void TCanvas::RequiredState(int what)
{
    if (FHandle == nullptr)
        return;
    // Example: what = csPen | csBrush with FValid = csBrush gives need = csPen, so only the pen
    // and its ROP2 are selected.
    int need = what & ~FValid;
    if (need & csFont) {
        FHandle->SelectObject(FFont.Handle());
        FHandle->SetTextColor(ColorToRGB(FFont.Color()));
    }
    if (need & csPen) {
        FHandle->SelectObject(FPen.Handle());
        FHandle->SetROP2(PenModeToRop2(FPen.Mode()));
    }
    if (need & csBrush) {
        FHandle->SelectObject(FBrush.Handle());
        FHandle->SetBkColor(ColorToRGB(FBrush.Color()));
        FHandle->SetBkMode(FBrush.Style() == bsClear ? TRANSPARENT : OPAQUE);
    }
    // Bits are set only after every selection returns; if one throws, all of need is selected
    // again next time.
    FValid |= need;
}

TPoint TCanvas::PenPos() const
{
    return FHandle ? FHandle->GetCurrentPositionEx() : TPoint{};
}

void TCanvas::TextOut(int x, int y, const AnsiString &text)
{
    if (FHandle == nullptr)
        return;
    // The brush supplies the background colour and the opaque or transparent mode of the text
    // cells.
    RequiredState(csFont | csBrush);
    FHandle->ExtTextOut(x, y, 0, nullptr, text, nullptr);
    // The pen moves to the end of the text, measured in the selected font.
    MoveTo(x + TextWidth(text), y);
}

void TCanvas::TextRect(const TRect &rect, int x, int y, const AnsiString &text)
{
    if (FHandle == nullptr)
        return;
    RequiredState(csFont | csBrush);
    // With a bsClear brush, the rectangle is only clipped to and not filled.
    uint32_t options = ETO_CLIPPED | (FBrush.Style() != bsClear ? ETO_OPAQUE : 0);
    FHandle->ExtTextOut(x, y, options, &rect, text, nullptr);
}

TSize TCanvas::TextExtent(const AnsiString &text)
{
    TSize size;
    if (FHandle == nullptr)
        return size;
    RequiredState(csFont);
    FHandle->GetTextExtentPoint32(text, size);
    return size;
}

int TCanvas::TextWidth(const AnsiString &text)
{
    return TextExtent(text).cx;
}
int TCanvas::TextHeight(const AnsiString &text)
{
    return TextExtent(text).cy;
}

void TCanvas::MoveTo(int x, int y)
{
    if (FHandle != nullptr)
        FHandle->MoveToEx(x, y);
}

void TCanvas::LineTo(int x, int y)
{
    if (FHandle == nullptr)
        return;
    RequiredState(csPen | csBrush);
    FHandle->LineTo(x, y);
}

void TCanvas::Rectangle(int left, int top, int right, int bottom)
{
    if (FHandle == nullptr)
        return;
    RequiredState(csPen | csBrush);
    FHandle->Rectangle(left, top, right, bottom);
}

void TCanvas::FillRect(const TRect &rect)
{
    if (FHandle == nullptr)
        return;
    RequiredState(csBrush);
    FHandle->FillRect(rect, FBrush.Handle());
}

void TCanvas::FrameRect(const TRect &r)
{
    // An empty rectangle draws nothing.
    if (FHandle == nullptr || r.IsEmpty())
        return;
    RequiredState(csBrush);
    HBRUSH b = FBrush.Handle();
    // Not empty: Right > Left and Bottom > Top, so these stay in the range.
    FHandle->FillRect(TRect{r.Left, r.Top, r.Right, r.Top + 1}, b);
    FHandle->FillRect(TRect{r.Left, r.Bottom - 1, r.Right, r.Bottom}, b);
    FHandle->FillRect(TRect{r.Left, r.Top, r.Left + 1, r.Bottom}, b);
    FHandle->FillRect(TRect{r.Right - 1, r.Top, r.Right, r.Bottom}, b);
}

void TCanvas::RoundRect(int left, int top, int right, int bottom, int width, int height)
{
    if (FHandle == nullptr)
        return;
    RequiredState(csPen | csBrush);
    FHandle->RoundRect(left, top, right, bottom, width, height);
}

void TCanvas::Ellipse(int left, int top, int right, int bottom)
{
    if (FHandle == nullptr)
        return;
    RequiredState(csPen | csBrush);
    FHandle->Ellipse(left, top, right, bottom);
}

void TCanvas::Arc(int l, int t, int r, int b, int xs, int ys, int xe, int ye)
{
    if (FHandle == nullptr)
        return;
    RequiredState(csPen | csBrush);
    FHandle->Arc(l, t, r, b, xs, ys, xe, ye);
}

void TCanvas::Chord(int l, int t, int r, int b, int xs, int ys, int xe, int ye)
{
    if (FHandle == nullptr)
        return;
    RequiredState(csPen | csBrush);
    FHandle->Chord(l, t, r, b, xs, ys, xe, ye);
}

void TCanvas::Pie(int l, int t, int r, int b, int xs, int ys, int xe, int ye)
{
    if (FHandle == nullptr)
        return;
    RequiredState(csPen | csBrush);
    FHandle->Pie(l, t, r, b, xs, ys, xe, ye);
}

void TCanvas::Polygon(std::span<const TPoint> points)
{
    if (FHandle == nullptr)
        return;
    RequiredState(csPen | csBrush);
    FHandle->Polygon(points);
}

void TCanvas::Polyline(std::span<const TPoint> points)
{
    if (FHandle == nullptr)
        return;
    RequiredState(csPen | csBrush);
    FHandle->Polyline(points);
}

void TCanvas::Draw(int x, int y, TGraphic &graphic)
{
    if (graphic.Empty())
        return;
    // Natural size: x = 10, y = 20 with a 32x16 graphic gives {10,20,42,36}.
    StretchDraw(TRect{x, y, x + graphic.Width(), y + graphic.Height()}, graphic);
}

void TCanvas::StretchDraw(const TRect &rect, TGraphic &graphic)
{
    if (FHandle == nullptr || graphic.Empty())
        return;
    // The graphic draws through this canvas, so pen and brush are selected first.
    RequiredState(csPen | csBrush);
    graphic.Draw(*this, rect);
}

void TCanvas::CopyRect(const TRect &dest, TCanvas &source, const TRect &sourceRect)
{
    if (FHandle == nullptr || source.Handle() == nullptr)
        return;
    RequiredState(csBrush);
    // Source and destination sizes may differ; the copy is stretched to fit, using raster
    // operation FCopyMode.
    FHandle->StretchBlt(dest.Left, dest.Top, dest.Width(), dest.Height(), source.Handle(),
                        sourceRect.Left, sourceRect.Top, sourceRect.Width(), sourceRect.Height(),
                        FCopyMode);
}

} // namespace qel
