/*
 * Tests for date-time values as day counts from 1899-12-30 with the time as the fraction of the
 * day. They cover encoding and decoding, pictures in Taiwan (950) and US (1252) settings, refusal
 * of values outside years 1 to 9999, and parsing text. Us() and Tw() each build their settings on
 * first use and hand back that same object afterwards.
 */
#include "platform/rtl/DateTime.h"

#include "platform/rtl/CodePage.h"
#include "platform/rtl/Exceptions.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace qel;

namespace
{
const TFormatSettings &Us()
{
    static TFormatSettings s = FormatSettingsFor(1252);
    return s;
}
const TFormatSettings &Tw()
{
    static TFormatSettings s = FormatSettingsFor(950);
    return s;
}
} // namespace

TEST(DateTime, EncodeAndDecode)
{
    // Day 0 is 1899-12-30, so 1899-12-31 is 1 and 1900-01-01 is 2.
    EXPECT_EQ(EncodeDate(1899, 12, 30), 0);
    EXPECT_EQ(EncodeDate(1900, 1, 1), 2);
    EXPECT_EQ(EncodeDate(2026, 12, 14), 46370);
    int y, m, d;
    DecodeDate(46370.75, y, m, d);
    // The date packs into one number so that one check covers year, month and day (2026·10000 +
    // 12·100 + 14). The .75 is a time and leaves the date alone.
    EXPECT_EQ(y * 10000 + m * 100 + d, 20261214);
    int h, mi, s, ms;
    DecodeTime(EncodeTime(13, 5, 9, 250), h, mi, s, ms);
    // The milliseconds are checked on their own because the ×100 packing leaves no room for them.
    EXPECT_EQ(h * 1000000 + mi * 10000 + s * 100, 13050900);
    EXPECT_EQ(ms, 250);
    EXPECT_EQ(DayOfWeek(EncodeDate(2026, 12, 14)), 2); // a Monday
    // 2026 is not a leap year. EncodeDate raises, while the Try form below answers false for hour
    // 24.
    EXPECT_THROW(EncodeDate(2026, 2, 29), EConvertError);
    TDateTime t;
    EXPECT_FALSE(TryEncodeTime(24, 0, 0, 0, t));
}

TEST(DateTime, PicturesInTaiwanSettings)
{
    // v is 2026-03-07 14:05:09.000. The table shows that "mm" right after an hour means minutes
    // ("h:mm" gives 14:05) and elsewhere means the month. It also shows that "zzz" pads
    // milliseconds to three digits. The expectations are UTF-8, so results are converted from 950
    // before the comparison.
    TDateTime v = EncodeDate(2026, 3, 7) + EncodeTime(14, 5, 9, 0);
    struct Case {
        const char *picture;
        const char *utf8;
    } cases[] = {
        {"yyyy/mm/dd", "2026/03/07"},
        {"yy-m-d", "26-3-7"},
        {"ddddd", "2026/3/7"},
        {"dddddd", "2026年3月7日"},
        {"mmmm", "三月"},
        {"dddd", "星期六"},
        {"hh:nn:ss", "14:05:09"},
        {"h:mm", "14:05"},
        {"hh:mm ampm", "02:05 下午"},
        {"t", "下午 2:05"},
        {"tt", "下午 2:05:09"},
        {"c", "2026/3/7 下午 2:05:09"},
        {"h am/pm", "2 pm"},
        {"h Am/Pm", "2 Pm"},
        {"h AM/pm", "2 pm"},
        {"h A/P", "2 P"},
        {"h a/P", "2 P"},
        {"'Date:' yyyy", "Date: 2026"},
        {"zzz", "000"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(AnsiToUtf8(FormatDateTime(c.picture, v, Tw()), 950), c.utf8) << c.picture;
    EXPECT_EQ(DateToStr(EncodeDate(2026, 3, 7), Tw()), "2026/3/7");
    // A value with no day fraction prints as the date alone.
    EXPECT_EQ(DateTimeToStr(EncodeDate(2026, 3, 7), Tw()), "2026/3/7");
    EXPECT_EQ(FormatDateTime("mmm d, yyyy", v, Us()), "Mar 7, 2026");
    // "c" in US settings is the short date followed by the time with seconds.
    EXPECT_EQ(FormatDateTime("c", v, Us()), "3/7/2026 2:05:09 PM");
    // The am/pm marks copy the case of the picture's own letters.
    TDateTime morning = EncodeDate(2026, 3, 7) + EncodeTime(9, 0, 0, 0);
    EXPECT_EQ(FormatDateTime("h Am/Pm", morning, Us()), "9 Am");
    EXPECT_EQ(FormatDateTime("h aM/pm", morning, Us()), "9 aM");
    EXPECT_EQ(FormatDateTime("h A/p", morning, Us()), "9 A");
}

TEST(DateTime, ValuesOutsideTheCalendarAreConversionErrors)
{
    // Years 1 to 9999 are the calendar; anything else (a count of Unix seconds read as days, say)
    // is no date, for every picture.
    for (double v : {3.1e6, -3.1e6, 1.7e9, 1e300, -1e300, double(NAN), double(INFINITY), double(-INFINITY),
                     EncodeDate(9999, 12, 31) + 1, EncodeDate(1, 1, 1) - 1})
        for (const char *picture : {"mmm", "mmmm", "dddd", "ddd", "yyyy", "c", "ddddd", "hh:nn"}) {
            // Every pair of value and picture must raise; ADD_FAILURE records any pair that
            // returns. The message must carry the library's date-time wording.
            try {
                FormatDateTime(picture, v, Tw());
                ADD_FAILURE() << picture << " " << v;
            } catch (const EConvertError &e) {
                EXPECT_NE(std::string(e.what()).find("is not a valid date and time"), std::string::npos) << e.what();
            }
        }
    // DateToStr raises too, not only FormatDateTime.
    EXPECT_THROW(DateToStr(2958466, Us()), EConvertError);
    // Half a day after the last date still formats, because its day part stays in the calendar.
    EXPECT_EQ(FormatDateTime("yyyy/mm/dd hh:nn", EncodeDate(9999, 12, 31) + 0.5, Us()), "9999/12/31 12:00");
    // EncodeDate(1, 1, 1) is below zero, so taking half a day away moves further from zero. It
    // still reads as that day at 12:00: the whole part gives the date and the size of the fraction
    // gives the time.
    EXPECT_EQ(FormatDateTime("yyyy/mm/dd hh:nn", EncodeDate(1, 1, 1) - 0.5, Us()), "0001/01/01 12:00");
}

// The rows show that US order is month/day/year, that "26" becomes 2026 and that a PM mark adds 12
// hours.
TEST(DateTime, TextToDateTime)
{
    struct Case {
        const char *text;
        const TFormatSettings *fs;
        double expected;
    } cases[] = {
        {"2026/3/7", &Tw(), EncodeDate(2026, 3, 7)},
        {"3/7/2026", &Us(), EncodeDate(2026, 3, 7)},
        {"3/7/26", &Us(), EncodeDate(2026, 3, 7)},
        {"3/7/2026 14:30", &Us(), EncodeDate(2026, 3, 7) + EncodeTime(14, 30, 0, 0)},
        {"3/7/2026 2:30 PM", &Us(), EncodeDate(2026, 3, 7) + EncodeTime(14, 30, 0, 0)},
        {"12:15:30", &Us(), EncodeTime(12, 15, 30, 0)},
    };
    for (const auto &c : cases)
        EXPECT_DOUBLE_EQ(StrToDateTime(c.text, *c.fs), c.expected) << c.text;
    // In Taiwan settings the PM mark is Chinese, so the text is first turned into 950 bytes.
    AnsiString pm = Utf8ToAnsi("2026/3/7 下午 2:05", 950);
    EXPECT_DOUBLE_EQ(StrToDateTime(pm, Tw()), EncodeDate(2026, 3, 7) + EncodeTime(14, 5, 0, 0));
    // The rows are an empty text, a non-date, month 13, February 30, hour 25, a lone number and
    // too many parts.
    for (const char *bad : {"", "abc", "2026/13/1", "2026/2/30", "3/7/2026 25:00", "7", "1/2/3/4"}) {
        TDateTime v;
        EXPECT_FALSE(TryStrToDateTime(bad, v, Tw())) << bad;
    }
    try {
        StrToDateTime("soon", Us());
        FAIL();
    } catch (const EConvertError &e) {
        // The message quotes the text as given.
        EXPECT_STREQ(e.what(), "'soon' is not a valid date and time");
    }
    // StrToDate refuses text that is only a time.
    EXPECT_THROW(StrToDate("12:00", Us()), EConvertError);
}
