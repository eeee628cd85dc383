// Locale settings of number and date-time formatting, chosen by the ANSI code page.
//
// FormatSettings() answers the process-wide settings for the active ANSI code page: Traditional
// Chinese (Taiwan) for 950, United States English for every other code page. Texts (currency,
// month and day names, AM/PM) are bytes in that code page. The settings are computed on first use
// and again whenever the active code page has changed; callers read them, never keep a pointer
// across a code-page change.
#pragma once

#include "platform/rtl/AnsiString.h"

#include <array>

namespace qel
{

struct TFormatSettings {
    char DecimalSeparator = '.';
    char ThousandSeparator = ',';
    char DateSeparator = '/';
    char TimeSeparator = ':';
    AnsiString CurrencyString;
    int CurrencyFormat = 0;   // 0 "$1", 1 "1$", 2 "$ 1", 3 "1 $"
    int NegCurrFormat = 0;    // 0 "($1)", 1 "-$1", ... as the class library numbers them
    int CurrencyDecimals = 2;
    AnsiString ShortDateFormat;
    AnsiString LongDateFormat;
    AnsiString ShortTimeFormat;
    AnsiString LongTimeFormat;
    AnsiString TimeAMString;
    AnsiString TimePMString;
    std::array<AnsiString, 12> ShortMonthNames;
    std::array<AnsiString, 12> LongMonthNames;
    std::array<AnsiString, 7> ShortDayNames; // Sunday first
    std::array<AnsiString, 7> LongDayNames;
};

// The settings for a code page (0: the active ANSI code page).
TFormatSettings FormatSettingsFor(int codePage);
// The settings of the active ANSI code page.
const TFormatSettings &FormatSettings();

} // namespace qel
