// The recording canvas: the one surface a report run draws on, whatever the destination.
//
// Every drawing call goes, by the output mode, to the printer's device context with GDI
// (mode 0), to a page record of the router's report document (modes 1 and 2) or nowhere
// (mode 3). The canvas owns a font, a pen and a brush whose change hooks select them: on the
// device context in mode 0, as select-object records in the document modes. Coordinates are
// passed on as they are; the document's writers refuse what does not fit its 16-bit fields.
//
// The router (QelOutput.h) owns its canvas, keeps its mode equal to its own and attaches it to a
// device context (or none) with SetHandle at the start and end of a run. The device context
// is the router's; the three GDI handles the canvas makes are its own.
#pragma once

#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/Graphics.h"
#include "platform/rtl/AnsiString.h"

#include <cstdint>

namespace qel
{

class TQelOutput;
class TQelQelFile;

class TQelCanvas
{
public:
    TQelCanvas(); // the screen's pixels per inch, mode 0, no device context, no router
    ~TQelCanvas();
    TQelCanvas(const TQelCanvas &) = delete;
    TQelCanvas &operator=(const TQelCanvas &) = delete;

    //----- owner and destination
    TQelOutput *Output() const { return FOutput; }
    void SetOutput(TQelOutput *output) { FOutput = output; }
    uint8_t OutputMode() const { return FOutputMode; } // 0 printer, 1/2 document, 3 none
    void SetOutputMode(uint8_t mode) { FOutputMode = mode; }
    TDeviceContext *DC() const { return FDC; }
    // Unhooks the objects, drops the cached handles, resets font, pen and brush to the stock
    // system font, black pen and null brush, hooks them again and keeps dc (null: none).
    void SetHandle(TDeviceContext *dc);
    // After a printer page start, whose device context keeps no objects: keeps dc and, on a
    // device, selects the font, pen and brush again.
    void SelectObjectsAgain(TDeviceContext *dc);
    int PixelsPerInchX = 0; // the screen's at creation
    int PixelsPerInchY = 0;

    //----- objects (a change of an attribute selects the object again)
    TFont &Font() { return FFont; }
    TPen &Pen() { return FPen; }
    TBrush &Brush() { return FBrush; }
    void SetFont(const TFont &font);    // two select records in the document modes
    void SetPen(const TPen &pen);       // two select records in the document modes
    void SetBrush(const TBrush &brush); // two select records in the document modes
    // Escapement of the logical font := degrees x 10; the font is applied once.
    void SetFontAngle(int degrees);
    const TLogFont &LogFont() const { return FLogFont; }
    const TLogPen &LogPen() const { return FLogPen; }
    const TLogBrush &LogBrush() const { return FLogBrush; }

    //----- drawing
    void SetTextAlign(uint16_t flags);
    void TextOut(int x, int y, ByteView text);
    void MoveTo(int x, int y);
    void LineTo(int x, int y);
    // Text at (x, y) clipped to rect; on a device the rectangle is filled with the background
    // colour first unless the brush is clear.
    void TextRect(const TRect &rect, int x, int y, ByteView text);
    void FillRect(const TRect &rect);             // with the brush
    void ShadeRect(const TRect &rect, int shade); // shade 0 to 6 (TQelShadePercent)
    // One memo line (see DrawJustifiedLine): lastLine true draws it plainly by the alignment,
    // false spreads it to the rectangle's right edge; clip bounds it.
    void TextRectAligned(const TRect &rect, int x, int y, ByteView text, bool lastLine,
                         const TRect &clip);
    // Bar codes with the brush; widths are pixels, or thousandths of an inch when thousandths.
    void BarCode3of9(int x, int y, int barLength, int barHeight, int narrowWidth, int wideWidth,
                     bool thousandths, bool vertical, ByteView text);
    void BarCode2of5(int x, int y, int barLength, int barHeight, int narrowWidth, int wideWidth,
                     bool thousandths, bool vertical, ByteView text);

private:
    void HookObjects();
    void UnhookObjects();
    void FontChanged();
    void PenChanged();
    void BrushChanged();
    void ReadLogFont(); // font object -> LogFont, height at PixelsPerInchY
    void ApplyLogFont(int times);
    void SelectFontNow();
    void SelectPenNow();
    void SelectBrushNow();
    const HFONT &FontHandle();
    const HPEN &PenHandle();
    const HBRUSH &BrushHandle();
    bool OnDevice() const { return FOutputMode == 0 && FDC != nullptr; }
    TQelQelFile *Document() const; // the router's document in the document modes, else null
    void DrawBarCode(bool threeOfNine, int x, int y, int barLength, int barHeight, int narrowWidth,
                     int wideWidth, bool thousandths, bool vertical, ByteView text);

    TQelOutput *FOutput = nullptr;
    TFont FFont;
    TBrush FBrush;
    TPen FPen;
    TDeviceContext *FDC = nullptr;
    uint8_t FOutputMode = 0;
    TLogFont FLogFont;
    TLogPen FLogPen;
    TLogBrush FLogBrush;
    HFONT FFontHandle;
    HBRUSH FBrushHandle;
    HPEN FPenHandle;
};

} // namespace qel
