// The small pieces of PDF syntax the PDF writer is made of: numbers with four decimals,
// colours, dash patterns and painting operators, escaped page text, names, text strings of the
// information dictionary and the creation date.
//
// Pure functions over byte strings; nothing is owned. Numbers never depend on the process's
// locale. The Append forms add to a string the writer is building, so that a page is built
// without a string per number.
#pragma once

#include "platform/gdi/Colors.h"
#include "platform/gdi/Graphics.h"
#include "platform/rtl/AnsiString.h"

#include <ctime>

namespace qel
{

// Fixed notation, exactly four decimals, a full stop as the separator (0.0000, 595.2756,
// -12.5000); a value that rounds to zero is written 0.0000, never -0.0000.
void AppendPdfNumber(AnsiString &out, double value);
AnsiString PdfNumber(double value);
// The same value rounded the same way, without the decimals that say nothing: trailing zeros
// and a bare point are dropped (0, 595.2756, -12.5, 0.75), for page content, where numbers
// are most of the bytes.
void AppendPdfShortNumber(AnsiString &out, double value);
void AppendPdfInt(AnsiString &out, long long value);

// Red, green and blue from 0 to 1 ("1.0000 0.5020 0.0000"); a system colour (negative) is
// black. With shortNumbers as AppendPdfShortNumber writes them ("1 0.502 0").
AnsiString PdfColor(TColor color);
void AppendPdfColor(AnsiString &out, TColor color, bool shortNumbers = false);

// "[16 8]0 d\r" and the like for the pen's style; nothing for the clear and inside-frame pens.
const char *DashPattern(TPenStyle style);

// The painting operator of a path: "b*" with a brush and a pen, "f" with a brush only, "s"
// with a pen only, "n" with neither (a clear style counts as none; null is none).
const char *PaintOperator(const TPen *pen, const TBrush *brush);

// Page text for a literal string: "(", ")" and "\" as octal escapes (\050, \051, \134), bytes
// below 32 and 127 as octal escapes too (a raw CR would be read back as a LF); all other bytes,
// double-byte text included, unchanged.
void AppendPdfText(AnsiString &out, ByteView text);

// A name's characters after "/": the regular printable characters as they are, every other
// byte (blank, delimiter, "#", control, byte above 126) as "#" and two upper-case hexadecimal
// digits. With allBytes every byte is escaped so.
AnsiString PdfName(ByteView key, bool allBytes = false);

// The information dictionary's value escaping: "\" to "\\", "(" to "\(", ")" to "\)".
AnsiString EscapeInfoText(ByteView text);
// A text string of the information dictionary, brackets included: printable ASCII as a literal
// string escaped as above; any other text (ANSI code page bytes) as a UTF-16BE hexadecimal
// string with a byte-order mark.
AnsiString PdfInfoString(ByteView text);

// "+08'00'" for a local time 480 minutes ahead of UTC, "-05'00'" for 300 behind.
AnsiString PdfTimeZone(long utcOffsetSeconds);
// "D:yyyymmddhhnnss" + the time zone of the local time of t (daylight saving included).
AnsiString PdfDate(std::time_t t);

} // namespace qel
