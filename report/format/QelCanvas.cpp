/*
 * Routes every drawing call by the output mode: to GDI on the device context in mode 0 when one is
 * attached, to the router's document writer in modes 1 and 2, and nowhere otherwise, because every
 * call falls through when Document() is null. The font, pen and brush carry change hooks that
 * refresh the cached logical font, pen or brush and select it again. GDI handles are made from
 * those logical records on first use and kept until the next change or SetHandle. SetHandle resets
 * the objects for a new destination, and SelectObjectsAgain selects them again after a printer
 * page start.
 */
#include "report/format/QelCanvas.h"

#include "platform/gdi/Colors.h"
#include "platform/gdi/GdiConsts.h"
#include "platform/rtl/MathUtil.h"
#include "report/format/QelBarCode.h"
#include "report/format/QelOutput.h"
#include "report/format/QelQelFile.h"
#include "report/format/QelUtil.h"

#include <algorithm>
#include <climits>

namespace qel
{

TQelCanvas::TQelCanvas()
    : PixelsPerInchX(ScreenPixelsPerInch()), PixelsPerInchY(ScreenPixelsPerInch())
{
    FLogFont = FFont.GetLogFont();
    FLogPen = FPen.GetLogPen();
    FLogBrush = FBrush.GetLogBrush();
    // Hooks go on last, so filling the logical records above cannot run any change handler.
    HookObjects();
}

TQelCanvas::~TQelCanvas()
{
    // Clears the hooks, since each one holds a lambda that captures this.
    UnhookObjects();
}

//----- hooks

void TQelCanvas::HookObjects()
{
    FFont.OnChange = [this](TGraphicsObject &) { FontChanged(); };
    FPen.OnChange = [this](TGraphicsObject &) { PenChanged(); };
    FBrush.OnChange = [this](TGraphicsObject &) { BrushChanged(); };
}

void TQelCanvas::UnhookObjects()
{
    FFont.OnChange = nullptr;
    FPen.OnChange = nullptr;
    FBrush.OnChange = nullptr;
}

TQelQelFile *TQelCanvas::Document() const
{
    // Mode 0 and mode 3 both yield null, so in mode 3 and in mode 0 without a device context every
    // drawing call does nothing.
    if ((FOutputMode != 1 && FOutputMode != 2) || FOutput == nullptr)
        return nullptr;
    return FOutput->Document();
}

void TQelCanvas::ReadLogFont()
{
    FLogFont = FFont.GetLogFont();
    // A negative height asks for that character height in pixels: Size 10 at 96 pixels per inch
    // gives -MulDiv(10, 96, 72) = -13.
    FLogFont.lfHeight = -MulDiv(FFont.Size(), PixelsPerInchY, 72);
}

// Drops the cached font handle (the stock font first takes its place on the device) and
// selects the logical font `times` times.
void TQelCanvas::ApplyLogFont(int times)
{
    if (FFontHandle) {
        // The stock font is selected first so that the device no longer holds the handle being
        // dropped.
        if (OnDevice())
            FDC->SelectFont(GetStockFont(SYSTEM_FONT));
        FFontHandle.reset();
    }
    // In the document modes each pass writes one select record, so times is the record count; 0
    // selects nothing.
    for (int i = 0; i < times; ++i)
        SelectFontNow();
}

void TQelCanvas::FontChanged()
{
    ReadLogFont();
    // The font is selected twice, as the stored documents always had it: two select records.
    ApplyLogFont(2);
}

void TQelCanvas::SelectFontNow()
{
    if (OnDevice()) {
        FDC->SelectFont(FontHandle());
        // Text colour travels with the font: it is set on every font selection.
        FDC->SetTextColor(ColorToRGB(FFont.Color()));
    } else if (TQelQelFile *doc = Document()) {
        doc->SelectFont(FFont, FLogFont);
    }
}

void TQelCanvas::PenChanged()
{
    FLogPen = FPen.GetLogPen();
    if (FPenHandle) {
        if (OnDevice())
            FDC->SelectPen(GetStockPen(BLACK_PEN));
        FPenHandle.reset();
    }
    SelectPenNow();
}

void TQelCanvas::SelectPenNow()
{
    if (OnDevice())
        FDC->SelectPen(PenHandle());
    else if (TQelQelFile *doc = Document())
        doc->SelectPen(FPen);
}

void TQelCanvas::BrushChanged()
{
    FLogBrush = FBrush.GetLogBrush();
    if (FBrushHandle) {
        if (OnDevice())
            FDC->SelectBrush(GetStockBrush(NULL_BRUSH));
        FBrushHandle.reset();
    }
    SelectBrushNow();
}

void TQelCanvas::SelectBrushNow()
{
    if (OnDevice()) {
        FDC->SelectBrush(BrushHandle());
        FDC->SetBkColor(FLogBrush.lbColor);
        // A solid brush makes text backgrounds opaque in its colour; any other style, such as
        // bsClear, makes them transparent.
        FDC->SetBkMode(FLogBrush.lbStyle == BS_SOLID ? OPAQUE : TRANSPARENT);
    } else if (TQelQelFile *doc = Document()) {
        doc->SelectBrush(FBrush);
    }
}

const HFONT &TQelCanvas::FontHandle()
{
    // Made only when none is cached, so repeated draws share one handle until a change or
    // SetHandle drops it.
    if (!FFontHandle)
        FFontHandle = CreateFontIndirect(FLogFont);
    return FFontHandle;
}

const HPEN &TQelCanvas::PenHandle()
{
    if (!FPenHandle)
        FPenHandle = CreatePenIndirect(FLogPen);
    return FPenHandle;
}

const HBRUSH &TQelCanvas::BrushHandle()
{
    if (!FBrushHandle)
        FBrushHandle = CreateBrushIndirect(FLogBrush);
    return FBrushHandle;
}

//----- objects

void TQelCanvas::SetFont(const TFont &font)
{
    // Selection is left to the font's change hook (FontChanged).
    FFont.Assign(font);
}

void TQelCanvas::SetPen(const TPen &pen)
{
    FPen.Assign(pen);
    // On a device PenChanged rebuilds the pen handle from the assigned pen. In the document modes
    // SelectPenNow adds a second select record after the one from the change hook.
    if (OnDevice())
        PenChanged();
    else
        SelectPenNow();
}

void TQelCanvas::SetBrush(const TBrush &brush)
{
    FBrush.Assign(brush);
    if (OnDevice())
        BrushChanged();
    else
        SelectBrushNow();
}

void TQelCanvas::SetFontAngle(int degrees)
{
    // Only the height is recomputed; the other logical-font fields keep their values. Escapement
    // is in tenths of a degree: 45 gives 450.
    FLogFont.lfHeight = -MulDiv(FFont.Size(), PixelsPerInchY, 72);
    FLogFont.lfEscapement =
        static_cast<int32_t>(std::clamp<int64_t>(int64_t{degrees} * 10, INT32_MIN, INT32_MAX));
    // A single application: one select record in the document modes, not the two FontChanged
    // gives.
    ApplyLogFont(1);
}

void TQelCanvas::SetHandle(TDeviceContext *dc)
{
    // With the hooks off, the resets below fire no change handler, so nothing is selected or
    // recorded on the old destination.
    UnhookObjects();
    // Cached handles are dropped without selecting stock objects on any device.
    FFontHandle.reset();
    FPenHandle.reset();
    FBrushHandle.reset();
    FFont.SetHandle(GetStockFont(SYSTEM_FONT));
    FPen.SetColor(clBlack);
    FPen.SetStyle(psSolid);
    FPen.SetWidth(1);
    FBrush.SetColor(clBlack);
    FBrush.SetStyle(bsClear);
    ReadLogFont();
    FLogPen = FPen.GetLogPen();
    FLogBrush = FBrush.GetLogBrush();
    HookObjects();
    // The context is only stored; nothing is selected until the next change or SelectObjectsAgain.
    FDC = dc;
}

void TQelCanvas::SelectObjectsAgain(TDeviceContext *dc)
{
    FDC = dc;
    // In the document modes nothing is written; only a device gets its objects again.
    if (!OnDevice())
        return;
    SelectFontNow();
    SelectPenNow();
    SelectBrushNow();
}

//----- drawing

void TQelCanvas::SetTextAlign(uint16_t flags)
{
    if (OnDevice())
        FDC->SetTextAlign(flags);
    else if (TQelQelFile *doc = Document())
        doc->WriteTextAlign(flags);
}

void TQelCanvas::TextOut(int x, int y, ByteView text)
{
    if (OnDevice())
        FDC->TextOut(x, y, text);
    else if (TQelQelFile *doc = Document())
        doc->WriteTextOut(x, y, text);
}

void TQelCanvas::MoveTo(int x, int y)
{
    if (OnDevice())
        FDC->MoveToEx(x, y);
    else if (TQelQelFile *doc = Document())
        doc->WriteMoveTo(x, y);
}

void TQelCanvas::LineTo(int x, int y)
{
    if (OnDevice())
        FDC->LineTo(x, y);
    else if (TQelQelFile *doc = Document())
        doc->WriteLineTo(x, y);
}

void TQelCanvas::TextRect(const TRect &rect, int x, int y, ByteView text)
{
    if (OnDevice()) {
        uint32_t options = ETO_CLIPPED;
        // ETO_CLIPPED keeps the text inside rect; ETO_OPAQUE also fills rect with the background
        // colour that SelectBrushNow set from the brush.
        if (FBrush.Style() != bsClear)
            options |= ETO_OPAQUE;
        FDC->ExtTextOut(x, y, options, &rect, text);
    } else if (TQelQelFile *doc = Document()) {
        doc->WriteTextRect(rect, x, y, text);
    }
}

void TQelCanvas::FillRect(const TRect &rect)
{
    if (OnDevice())
        FDC->FillRect(rect, BrushHandle());
    else if (TQelQelFile *doc = Document())
        doc->WriteFillRect(rect);
}

void TQelCanvas::ShadeRect(const TRect &rect, int shade)
{
    if (OnDevice())
        PaintShade(*FDC, rect, shade);
    else if (TQelQelFile *doc = Document())
        doc->WriteShadeRect(rect, shade);
}

void TQelCanvas::TextRectAligned(const TRect &rect, int x, int y, ByteView text, bool lastLine,
                                 const TRect &clip)
{
    if (OnDevice())
        DrawJustifiedLine(*FDC, rect, x, y, text, lastLine, clip);
    else if (TQelQelFile *doc = Document())
        doc->WriteJustifiedText(rect, x, y, text, lastLine, clip);
}

void TQelCanvas::DrawBarCode(bool threeOfNine, int x, int y, int barLength, int barHeight,
                             int narrowWidth, int wideWidth, bool thousandths, bool vertical,
                             ByteView text)
{
    if (OnDevice()) {
        TQel3of9BarCode code39;
        TQel2of5BarCode code25;
        // Both painters are built so that one reference can name either; the cast gives the
        // conditional a common type.
        TQelBarCode &painter = threeOfNine ? static_cast<TQelBarCode &>(code39) : code25;
        painter.Length = barLength;
        painter.Height = barHeight;
        painter.NarrowWidth = narrowWidth;
        painter.WideWidth = wideWidth;
        painter.InThousandths = thousandths;
        painter.Vertical = vertical;
        // What painting on this canvas means: its device context and its current brush.
        painter.PaintTo(*FDC, BrushHandle(), x, y, text);
    } else if (TQelQelFile *doc = Document()) {
        // The document stores the two kinds as separate record codes.
        if (threeOfNine)
            doc->WriteBarCode3of9(x, y, barLength, barHeight, narrowWidth, wideWidth, thousandths,
                                  vertical, text);
        else
            doc->WriteBarCode2of5(x, y, barLength, barHeight, narrowWidth, wideWidth, thousandths,
                                  vertical, text);
    }
}

void TQelCanvas::BarCode3of9(int x, int y, int barLength, int barHeight, int narrowWidth,
                             int wideWidth, bool thousandths, bool vertical, ByteView text)
{
    DrawBarCode(true, x, y, barLength, barHeight, narrowWidth, wideWidth, thousandths, vertical,
                text);
}

void TQelCanvas::BarCode2of5(int x, int y, int barLength, int barHeight, int narrowWidth,
                             int wideWidth, bool thousandths, bool vertical, ByteView text)
{
    DrawBarCode(false, x, y, barLength, barHeight, narrowWidth, wideWidth, thousandths, vertical,
                text);
}

} // namespace qel
