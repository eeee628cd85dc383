// Small drawing and text routines shared by the page player, the recording canvas, the viewer
// and the engine: justified memo lines, shading patterns, check marks, arcs and polygons,
// stretched pictures, device measurements, temporary file names, the version text and the
// cancel question of the print status dialogs.
//
// Every drawing routine draws on a device context the caller owns, with the objects the caller
// has selected, unless it says otherwise; objects a routine makes are released before it
// returns. Text is bytes in the code page of the selected font and is walked character by
// character with the lead-byte test, so a double-byte character is never split.
#pragma once

#include "platform/gdi/Colors.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/rtl/AnsiString.h"

#include <functional>
#include <span>

namespace qel
{

class TComponent;
class TGraphic;

//----- text helpers

// The version text of the report units.
AnsiString QelVersion();

bool IsBlank(ByteView s);                  // only blanks (or empty)
AnsiString TrimTrailingBlanks(ByteView s); // without its trailing blanks
// Blanks between words: all blanks minus the leading and the trailing ones (0 or less when
// there are none between words).
int CountInnerBlanks(ByteView s);
// Width of the text in the device context's current font.
int TextWidth(TDeviceContext &dc, ByteView s);
// Decimal digits with a leading "-" for negative numbers.
AnsiString DecimalText(int64_t n);
// A new, empty, uniquely named file in the temporary folder whose name starts with prefix; the
// caller owns (and deletes) the file. Raises EFCreateError when it cannot be made.
AnsiString MakeTempFileName(const AnsiString &prefix);

//----- device helpers

// True for devices that show or record pixels rather than print them (odd technology numbers:
// display, raster camera, metafile).
bool IsDisplayDevice(const TDeviceContext &dc);

TPoint DevicePixelsPerInch(const TDeviceContext &dc);  // LOGPIXELSX, LOGPIXELSY
TPoint DevicePhysicalOffset(const TDeviceContext &dc); // unprintable left and top margins
TSize DevicePrintableSize(const TDeviceContext &dc);   // HORZRES, VERTRES
TSize DevicePhysicalSize(const TDeviceContext &dc);    // whole paper in pixels
TRect DevicePrintableRect(const TDeviceContext &dc);   // printable size at the physical offset

// Sets the viewport origin to the point (x, y) given in units of unitsX / unitsY per inch,
// scaled to the device's pixels per inch. Units per inch of 0 or less are refused (false, the
// origin stays) so that no zero divisor reaches the scaling.
bool SetViewportOrigin(TDeviceContext &dc, int unitsX, int unitsY, int x, int y);

// True when a component is given and it is marked as inherited from an ancestor form.
bool IsAncestorComponent(const TComponent *component);

//----- drawing

// Draws one line of memo text. Unless it is the last line of a paragraph, a line with blanks
// between words is spread to the rectangle's right edge; otherwise it is drawn by the device
// context's horizontal alignment, cut to the clip rectangle's left and right edges by narrowing
// it as JustifiedTextOut does. A centred alignment loses its
// centre bits (and stays so). Rectangles here hold inclusive coordinates, as the report records
// store them.
void DrawJustifiedLine(TDeviceContext &dc, const TRect &rect, int x, int y, ByteView text,
                       bool lastLine, const TRect &clip);

// Draws the text from (x, y) so that it ends width - 1 pixels from x, measured with the device's
// own advances: room to spare widens its first blanks; a text too wide narrows its letters (not
// those before a blank, nor the last), each to half its width, then those blanks, each to half
// its width and no less than three pixels, so that word gaps stay wider than the gaps between
// letters; a text spread or narrowed first widens blanks narrower than three pixels to three. A
// text wider still is drawn only as far as its place holds, at least its first character. From
// the right end leftwards when the alignment has the right bit. One text call places every
// character drawn by its advance; the current position ends behind them.
void JustifiedTextOut(TDeviceContext &dc, int x, int y, ByteView text, int width);

// Shades of PaintShade: the share of pixels in the text colour.
enum TQelShadePercent {
    spNone = 0, // draws nothing
    spVeryDark = 1,
    spDark = 2,
    spMedDark = 3,
    spMedium = 4,
    spMedLight = 5,
    spLight = 6,
};

// Fills rect (exclusive right and bottom) with the 8 x 8 pattern of the shade: 0 bits in the
// text colour, 1 bits in the background colour. Values above spLight (or below spNone) use the
// spMedium pattern. Leaves the background mode TRANSPARENT.
void PaintShade(TDeviceContext &dc, const TRect &rect, int shade);
// The pattern rows of a shade (1..6), one byte a row from the top, most significant bit left.
const TPattern8 &ShadePattern(int shade);

// Check mark kinds of PaintCheckMark.
enum TQelCheckKind { ckCross = 0, ckTick = 1 };

// Draws a tick or a cross inside rect (inclusive) with a solid pen of the given width and
// colour; other kinds draw nothing. The caller's pen is selected back; the mix mode is left
// R2_COPYPEN.
void PaintCheckMark(TDeviceContext &dc, const TRect &rect, int kind, TColor color, int penWidth);

// Arc shapes: 0 Arc, 1 Chord, 2 Pie of the box (x1, y1)-(x2, y2) between the radials through
// (x3, y3) and (x4, y4); other kinds draw nothing.
enum TQelArcKind { akArc = 0, akChord = 1, akPie = 2 };
void PaintArcShape(TDeviceContext &dc, int kind, int x1, int y1, int x2, int y2, int x3, int y3,
                   int x4, int y4);

// Poly shapes: 0 Polygon, 1 Polyline; other kinds draw nothing.
enum TQelPolyKind { pkPolygon = 0, pkPolyline = 1 };
void PaintPolyShape(TDeviceContext &dc, int kind, std::span<const TPoint> points);

// Stretches a picture into rect (exclusive right and bottom) through a class-library canvas;
// the device context's state is saved before and restored after.
void StretchDrawGraphic(TDeviceContext &dc, const TRect &rect, TGraphic &graphic);

//----- the cancel question

// Answers of ConfirmCancelReport, numbered as the message box buttons.
enum TQelConfirmAnswer {
    caCancel = 2, // go on producing the report
    caYes = 6,    // cancel the report
    caNo = 7,     // keep what was printed so far and stop
};
inline constexpr int QelMessageBoxYesNoCancel = 3;

// Shows a question box (text, caption, message box type) and answers the button pressed. The
// user-interface layer installs it; the report units show no windows of their own.
using TQelMessageBoxHook =
    std::function<int(const AnsiString &text, const AnsiString &caption, int type)>;
void SetQelMessageBoxHook(TQelMessageBoxHook hook);

// Asks whether to cancel the report run (Yes), stop and keep the pages so far (No) or go on
// (Cancel). Without a message box hook there is nobody to ask and the answer is caYes: the
// user pressed Cancel.
int ConfirmCancelReport();

} // namespace qel
