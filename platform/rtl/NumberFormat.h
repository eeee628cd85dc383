// Number to text and back, with the run-time library's rules.
//
// FloatToStrF: general (shortest of fixed and scientific, `precision` significant digits,
// scientific when the exponent passes the precision or the value is below 0.00001), exponent
// ("d.dddE+xx", `digits` the least exponent digits), fixed (`digits` decimals), number (fixed with
// thousands separators) and currency (number with the currency string placed as the settings say).
// Decimals are rounded half away from zero from the value's 18 significant digits.
//
// FormatFloat: a number picture of up to three sections "positive;negative;zero" made of '0'
// (digit), '#' (optional digit), '.', ',' (thousands), "E+"/"E-" with '0's (exponent), quoted
// text and literal characters. An empty picture, an empty positive section and a value of more
// than 18 integer digits (with a picture that is not scientific) take the general format with 15
// digits; an empty negative or zero section takes the positive one.
//
// LargeIntToStrF and FormatLargeInt: the same formats of a 64-bit integer from its own digits:
// every integer digit is kept (the general format and pictures never round an integer; only
// the exponent format keeps `precision` significant digits).
//
// The conversions from text raise EConvertError with the library's message; the Try forms answer
// false instead. Settings default to those of the active ANSI code page.
#pragma once

#include "platform/rtl/AnsiString.h"
#include "platform/rtl/FormatSettings.h"

#include <cstdint>

namespace qel
{

enum TFloatFormat { ffGeneral, ffExponent, ffFixed, ffNumber, ffCurrency };

AnsiString FloatToStrF(double value, TFloatFormat format, int precision, int digits,
                       const TFormatSettings &settings = FormatSettings());
AnsiString LargeIntToStrF(int64_t value, TFloatFormat format, int precision, int digits,
                          const TFormatSettings &settings = FormatSettings());
AnsiString FloatToStr(double value, const TFormatSettings &settings = FormatSettings());
AnsiString FormatFloat(const AnsiString &picture, double value,
                       const TFormatSettings &settings = FormatSettings());
AnsiString FormatLargeInt(const AnsiString &picture, int64_t value,
                          const TFormatSettings &settings = FormatSettings());

AnsiString IntToStr(int64_t value);
// Decimal integer with optional sign and leading blanks, or '$' / "0x" hexadecimal.
bool TryStrToInt(const AnsiString &text, int32_t &value);
int32_t StrToInt(const AnsiString &text); // raises "'x' is not a valid integer value"
bool TryStrToInt64(const AnsiString &text, int64_t &value);
// Decimal number with optional sign, decimals (the settings' separator) and exponent; blanks
// around it are allowed, thousands separators are not.
bool TryStrToFloat(const AnsiString &text, double &value,
                   const TFormatSettings &settings = FormatSettings());
double StrToFloat(const AnsiString &text, const TFormatSettings &settings = FormatSettings());

// Case changes of the letters A..Z only, as the library's UpperCase and LowerCase; bytes of
// double-byte characters are left alone.
AnsiString UpperCase(const AnsiString &s);
AnsiString LowerCase(const AnsiString &s);
bool SameText(const AnsiString &a, const AnsiString &b); // ASCII letters without case
AnsiString Trim(const AnsiString &s);                    // bytes <= ' ' at both ends
AnsiString TrimRight(const AnsiString &s);

} // namespace qel
