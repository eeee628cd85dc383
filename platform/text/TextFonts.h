// Between rich text and the device layer: logical fonts for character formats, code-page bytes
// for Unicode text, device resolutions, and character formats made from class-library fonts.
//
// Device contexts take text as bytes in the code page of the selected font's character set.
// Rich text is Unicode, so each character is drawn with the character set of its format when
// that code page has it, else with the first character set whose code page does (the face
// stays; the font engine finds a glyph for it as font linking would).
#pragma once

#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/Graphics.h"
#include "platform/text/TextFormat.h"

#include <string_view>

namespace qel
{

// The resolution assumed when a device answers 0 pixels per inch.
inline constexpr int kDefaultPixelsPerInch = 96;

// A device's LOGPIXELSX / LOGPIXELSY, or kDefaultPixelsPerInch when it answers 0 or less.
int PixelsPerInchX(const TDeviceContext &dc);
int PixelsPerInchY(const TDeviceContext &dc);

// Twips to logical units of a resolution and back (a resolution of 0 or less counts as
// kDefaultPixelsPerInch, so it never divides).
int TwipsToUnits(int twips, int pixelsPerInch);
int UnitsToTwips(int units, int pixelsPerInch);

// The logical font of an effective format at a resolution, with the given character set.
// Superscript and subscript text is two thirds of the size.
TLogFont LogFontFor(const TCharFormat &format, uint8_t charset, int pixelsPerInchY);

// How far the baseline of a format is raised (negative: lowered), in logical units.
int BaselineShift(const TCharFormat &format, int pixelsPerInchY);

// The character set to draw one character (one UTF-16 unit or a surrogate pair) with, and its
// bytes in that set's code page. A character no code page has becomes '?' in `preferred`.
uint8_t EncodeForFont(std::u16string_view ch, uint8_t preferred, AnsiString &bytes);

// A full character format from a logical font (its height taken at pixelsPerInchY) and a
// colour; and from a class-library font.
TCharFormat CharFormatFromLogFont(const TLogFont &lf, int pixelsPerInchY, TColorRef color);
TCharFormat CharFormatFromFont(const TFont &font);

} // namespace qel
