// Small routines every export writer shares: the unit of writer coordinates, unit conversions,
// output file names, folders, text fitting and measuring, colours, case-blind replacing and
// the box of rotated text.
//
// Writer coordinates are screen pixels, ScreenPixelsPerInch() to the inch (96 unless the
// platform's setting says otherwise). Text is bytes in the ANSI code page; every cut of a text
// falls on a character boundary (lead-byte test), so a double-byte character is never split.
// Nothing here changes the process's current folder. Measuring routines take the device context
// to measure on from the caller, who owns it.
#pragma once

#include "platform/gdi/Colors.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/Graphics.h"
#include "platform/rtl/AnsiString.h"

namespace qel
{

// The line break of every text file the writers make (and of the breaks the document model puts
// around justified lines): CR LF.
inline constexpr const char *ZqLineBreak = "\r\n";

//----- units
// ScreenPixelsPerInch() comes from platform/gdi/DeviceContext.h.
double PixelsToPoints(double x); // x / ScreenPixelsPerInch * 72
double PixelsToTwips(double x);  // x / ScreenPixelsPerInch * 1440
double DegToRad(double x);
double RadToDeg(double x);
double MinFloat(double a, double b);
double MaxFloat(double a, double b);

//----- file names and folders
// The name part of fileName without its last extension, plus ext (a "." put in front when ext
// holds none); from page 0 on, the page number as four digits at least comes between them.
AnsiString MakePageFileName(const AnsiString &fileName, const AnsiString &ext, int pageNo);
// name_Innnn.ext for the index-th picture of an output file.
AnsiString MakeImageFileName(const AnsiString &fileName, const AnsiString &ext, int index);
// The folder with a path delimiter at its end (an empty folder stays empty).
AnsiString IncludeBackslash(const AnsiString &folder);
// The folder a file name lies in, with a trailing delimiter, relative names taken from
// baseFolder (empty: the current folder); created with its parents when missing. An empty file
// name gives baseFolder. The process's current folder is never changed. Raises EInOutError when
// the folder can't be made.
AnsiString ResolveFolder(const AnsiString &fileName, const AnsiString &baseFolder);
// Creates a folder and its missing parents; raises EInOutError when it can't.
void ForceFolder(const AnsiString &folder);
// Deletes a file when it exists; errors are swallowed.
void DeleteFileQuiet(const AnsiString &fileName);

//----- text
// 1-based position of sub in s searching from position from (1-based); 0 when not found.
int PosFrom(const AnsiString &sub, const AnsiString &s, int from);
// text when it fits (available >= textWidth); otherwise its first
// Round(length * available / textWidth) bytes, cut back to a character boundary. A text width of
// 0 or less always fits; an available width of 0 or less gives the empty text.
AnsiString FitText(const AnsiString &text, int available, int textWidth);
// Every occurrence of oldText in s replaced by newText, found without regard to (ASCII) case;
// the rest of s keeps its case. Matches start on character boundaries only.
AnsiString ReplaceText(const AnsiString &s, const AnsiString &oldText, const AnsiString &newText);
// Removes every CR LF pair of text (the line breaks the document model puts around justified
// lines), in place.
void StripLineBreaks(AnsiString &text);
// Extent (width, height) of text in font, measured on dc (the screen's device context).
TSize GetTextSize(TDeviceContext &dc, const TFont &font, ByteView text);

//----- colours
// Six upper-case hexadecimal digits, red, green, blue; system colours resolved first.
AnsiString ColorToHtmlHex(TColor color);

//----- rotated text
// The box of a text drawn with the font turned by angle degrees (counter-clockwise), and where
// inside it the text's reference point goes so that the text stays within the box.
struct TZqRotatedBox {
    int Width = 0;
    int Height = 0;
    TPoint Origin;
};
// A copy of font turned by angle degrees: escapement angle * 10, TrueType-only precision.
TLogFont RotatedLogFont(const TFont &font, int angle);
// W and H are the unrotated text's extent in font.
TZqRotatedBox RotatedTextBox(TDeviceContext &dc, const TFont &font, int angle, ByteView text);

} // namespace qel
