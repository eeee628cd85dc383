// Bar code painters: Code 39 (TQel3of9BarCode) and Interleaved 2 of 5 (TQel2of5BarCode).
//
// A painter is short-lived: the caller creates one, sets its fields, calls CodeWidth, Draw or
// PaintTo once and frees it. Bars are filled rectangles in the given brush with their top-left
// corner at (x, y); spaces are not painted. A horizontal code grows to the right with bars
// Height pixels tall; a vertical code grows downwards with bars Length pixels wide.
//
// Element widths are device pixels, or thousandths of an inch when InThousandths is set (then
// scaled by the device's pixels per inch across the bars: LOGPIXELSY for a vertical code,
// LOGPIXELSX otherwise). Text is bytes in the ANSI code page, walked character by character; a
// character the symbology lacks (a double-byte character included) paints nothing.
#pragma once

#include "platform/gdi/DeviceContext.h"
#include "platform/rtl/AnsiString.h"

namespace qel
{

class TCanvas;

class TQelBarCode
{
public:
    TQelBarCode() = default;
    virtual ~TQelBarCode() = default;

    int NarrowWidth = 1;        // width of a narrow element
    int WideWidth = 3;          // width of a wide element
    bool Vertical = false;      // bars run across a code that grows downwards
    int Height = 0;             // bar height of a horizontal code, device pixels
    int Length = 0;             // bar length of a vertical code, device pixels
    bool InThousandths = false; // the widths are thousandths of an inch

    // The extent of the code along its direction, in device pixels.
    virtual int CodeWidth(const TDeviceContext &dc, ByteView text) const = 0;
    // Paints on the canvas's device context with the canvas's brush.
    void Draw(TCanvas &canvas, int x, int y, ByteView text) const;
    // Paints the bars with the brush (a null brush paints nothing).
    virtual void PaintTo(TDeviceContext &dc, const HBRUSH &brush, int x, int y,
                         ByteView text) const = 0;

protected:
    struct TElementWidths {
        int Narrow;
        int Wide;
    };
    TElementWidths ElementWidths(const TDeviceContext &dc) const;
    // Paints an element string: '0' narrow bar, '1' narrow space, '2' wide bar, '3' wide space.
    void PaintElements(TDeviceContext &dc, const HBRUSH &brush, int x, int y,
                       ByteView elements) const;
};

class TQel3of9BarCode : public TQelBarCode
{
public:
    // (characters + 2) x (3 wide + 7 narrow): start and stop characters included, each
    // character with its narrow gap; characters outside the table are counted all the same.
    int CodeWidth(const TDeviceContext &dc, ByteView text) const override;
    void PaintTo(TDeviceContext &dc, const HBRUSH &brush, int x, int y,
                 ByteView text) const override;
    // The element string of a text ('0'..'3' as PaintElements takes it); empty for an empty
    // text.
    static AnsiString Elements(ByteView text);
};

class TQel2of5BarCode : public TQelBarCode
{
public:
    // n x (2 wide + 3 narrow) + wide + 6 narrow, n = characters rounded up to even; the text is
    // not checked for digits.
    int CodeWidth(const TDeviceContext &dc, ByteView text) const override;
    void PaintTo(TDeviceContext &dc, const HBRUSH &brush, int x, int y,
                 ByteView text) const override;
    // The element string of a text; empty when the text is empty or holds a non-digit.
    static AnsiString Elements(ByteView text);
};

} // namespace qel
