// Date-times as the class library keeps them: a Double of days since 30 December 1899, the
// fraction being the time of day.
//
// FormatDateTime understands the library's picture letters: c, d, dd, ddd, dddd, ddddd (short
// date), dddddd (long date), m, mm, mmm, mmmm (minutes when they follow an hour), yy, yyyy, h,
// hh, n, nn, s, ss, z, zzz, t (short time), tt (long time), am/pm, a/p, ampm (12-hour clock),
// '/' and ':' (the settings' separators) and quoted text. The conversions from text read dates
// in the order of the settings' short date form and raise EConvertError when the text is none.
// FormatDateTime (and the texts made from it) raises EConvertError for a value that is no day
// of the years 1 to 9999 (not finite, or a count of seconds read as days). The am/pm marks copy
// the case of the picture's letters ("Am/Pm" gives "Am" or "Pm").
#pragma once

#include "platform/rtl/AnsiString.h"
#include "platform/rtl/FormatSettings.h"

namespace qel
{

using TDateTime = double;

bool TryEncodeDate(int year, int month, int day, TDateTime &date);
TDateTime EncodeDate(int year, int month, int day); // raises EConvertError
bool TryEncodeTime(int hour, int min, int sec, int msec, TDateTime &time);
TDateTime EncodeTime(int hour, int min, int sec, int msec);
void DecodeDate(TDateTime date, int &year, int &month, int &day);
void DecodeTime(TDateTime time, int &hour, int &min, int &sec, int &msec);
int DayOfWeek(TDateTime date); // 1 Sunday .. 7 Saturday
TDateTime Now();               // local time

AnsiString FormatDateTime(const AnsiString &picture, TDateTime value,
                          const TFormatSettings &settings = FormatSettings());
AnsiString DateToStr(TDateTime value, const TFormatSettings &settings = FormatSettings());
AnsiString DateTimeToStr(TDateTime value, const TFormatSettings &settings = FormatSettings());

bool TryStrToDateTime(const AnsiString &text, TDateTime &value,
                      const TFormatSettings &settings = FormatSettings());
TDateTime StrToDateTime(const AnsiString &text, const TFormatSettings &settings = FormatSettings());
TDateTime StrToDate(const AnsiString &text, const TFormatSettings &settings = FormatSettings());

} // namespace qel
