/*
 * Builds the locale formatting settings for a code page: 950 gets the Taiwan set and every other
 * code page the United States set. FormatSettingsFor builds a fresh copy on each call.
 * FormatSettings keeps one copy in function statics and rebuilds it whenever AnsiCodePage()
 * answers a different value from the last build, so it always returns the same object, whose
 * contents change after a code-page switch. Separators and CurrencyDecimals keep the struct's
 * defaults in both sets.
 */
#include "platform/rtl/FormatSettings.h"

#include "platform/rtl/CodePage.h"

namespace qel
{

namespace
{

TFormatSettings UnitedStates()
{
    TFormatSettings s;
    s.CurrencyString = "$";
    s.CurrencyFormat = 0;
    s.NegCurrFormat = 0;
    s.ShortDateFormat = "M/d/yyyy";
    s.LongDateFormat = "dddd, MMMM dd, yyyy";
    s.ShortTimeFormat = "h:mm AMPM";
    s.LongTimeFormat = "h:mm:ss AMPM";
    s.TimeAMString = "AM";
    s.TimePMString = "PM";
    s.ShortMonthNames = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    s.LongMonthNames = {"January", "February", "March",     "April",   "May",      "June",
                        "July",    "August",   "September", "October", "November", "December"};
    s.ShortDayNames = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    s.LongDayNames = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
    return s;
}

// Traditional Chinese (Taiwan): 12-hour clock with the AM/PM mark before the hour.
TFormatSettings Taiwan(int codePage)
{
    // Texts are converted for the code page passed in, not the active one, so
    // FormatSettingsFor(950) gives code-page-950 bytes whatever the process currently uses.
    auto a = [codePage](const char *utf8) { return Utf8ToAnsi(utf8, codePage); };
    TFormatSettings s;
    s.CurrencyString = "NT$";
    s.CurrencyFormat = 0;
    s.NegCurrFormat = 1;
    s.ShortDateFormat = "yyyy/M/d";
    s.LongDateFormat = a("yyyy'年'M'月'd'日'");
    s.ShortTimeFormat = "AMPM h:mm";
    s.LongTimeFormat = "AMPM h:mm:ss";
    s.TimeAMString = a("上午");
    s.TimePMString = a("下午");
    static const char *const months[12] = {"一月", "二月", "三月", "四月",
                                           "五月", "六月", "七月", "八月",
                                           "九月", "十月", "十一月", "十二月"};
    static const char *const days[7] = {"星期日", "星期一", "星期二", "星期三",
                                         "星期四", "星期五", "星期六"};
    static const char *const shortDays[7] = {"週日", "週一", "週二", "週三",
                                              "週四", "週五", "週六"};
    // Short and long month names are the same text; the chained assignment stores one conversion
    // in both arrays.
    for (size_t i = 0; i < 12; ++i)
        s.ShortMonthNames[i] = s.LongMonthNames[i] = a(months[i]);
    for (size_t i = 0; i < 7; ++i) {
        s.LongDayNames[i] = a(days[i]);
        s.ShortDayNames[i] = a(shortDays[i]);
    }
    return s;
}

} // namespace

TFormatSettings FormatSettingsFor(int codePage)
{
    // The active code page is resolved first, so FormatSettingsFor(0) in a process whose active
    // code page is 950 picks the Taiwan set.
    if (codePage == CP_ACP)
        codePage = AnsiCodePage();
    return codePage == 950 ? Taiwan(codePage) : UnitedStates();
}

const TFormatSettings &FormatSettings()
{
    // Starts at -1 so that the first call builds the settings.
    static int cachedFor = -1;
    static TFormatSettings cached;
    if (cachedFor != AnsiCodePage()) {
        cached = FormatSettingsFor(AnsiCodePage());
        cachedFor = AnsiCodePage();
    }
    return cached;
}

} // namespace qel
