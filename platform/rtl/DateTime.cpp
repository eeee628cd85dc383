/*
 * Converts between civil dates and times and the Double day count kept in TDateTime, formats such
 * values through picture strings, and reads them back from text. Dates pass through a day count
 * since 1970 from DaysFromCivil and CivilFromDays, shifted by Epoch1899 so that day 0 is 30
 * December 1899. Format decodes the value once, then walks the picture, recursing for letters that
 * stand for a whole settings form. The reading side runs a TScanner over the text, first as a date
 * optionally followed by a time, then as a time alone. The Try functions return false on bad input
 * and their counterparts raise EConvertError.
 */
#include "platform/rtl/DateTime.h"

#include "platform/rtl/CodePage.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/NumberFormat.h"

#include <cmath>
#include <ctime>
#include <sys/time.h>

namespace qel
{

namespace
{

// Milliseconds in one day; noon is 43200000 of them, a fraction of 0.5.
constexpr double MSecsPerDay = 86400000.0;

// Days since 1970-01-01 of a civil date, and back (proleptic Gregorian).
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d)
{
    // Counts January and February as the end of the previous year, so the leap day falls last in a
    // year starting in March. Worked: 1970-01-01 gives y 1969, era 4, yoe 369, doy 306, doe
    // 135080, and 4 * 146097 + 135080 - 719468 = 0.
    y -= m <= 2;
    // Floors the division for negative years so era stays the 400-year block that holds y.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// Inverse of DaysFromCivil: 0 gives 1970-01-01, and counts before 1970 go through the same floored
// era.
void CivilFromDays(int64_t z, int &y, int &m, int &d)
{
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // Adds back the year taken off for January and February.
    y = static_cast<int>(yoe + era * 400 + (m <= 2));
}

// Day 0 of TDateTime, -25569 days from 1970-01-01; adding it to a TDateTime day count gives the
// count CivilFromDays takes.
const int64_t Epoch1899 = DaysFromCivil(1899, 12, 30);

bool IsLeap(int y)
{
    return y % 4 == 0 && (y % 100 != 0 || y % 400 == 0);
}

int DaysInMonth(int y, int m)
{
    static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // m must be 1 to 12; callers check the month before asking.
    return m == 2 && IsLeap(y) ? 29 : days[m - 1];
}

// Zero-fills to at least width digits and never cuts: Pad(5, 2) is "05", Pad(2024, 2) stays
// "2024".
AnsiString Pad(int v, int width)
{
    AnsiString s = std::to_string(v);
    if (static_cast<int>(s.size()) < width)
        s.insert(0, static_cast<size_t>(width) - s.size(), '0');
    return s;
}

// Upper-cases ASCII letters only, so other bytes compare unchanged.
char Up(char c)
{
    return c >= 'a' && c <= 'z' ? char(c - 32) : c;
}

// Case-insensitive prefix test at position i; false when the word would run past the end of s.
bool StartsWithText(const AnsiString &s, size_t i, const char *word)
{
    for (size_t k = 0; word[k]; ++k)
        if (i + k >= s.size() || Up(s[i + k]) != Up(word[k]))
            return false;
    return true;
}

// Text inside single or double quotes is skipped, so a quoted "am/pm" does not switch the picture
// to a 12-hour clock.
bool HasAmPm(const AnsiString &p)
{
    char quote = 0;
    for (size_t i = 0; i < p.size(); ++i) {
        if (quote) {
            if (p[i] == quote)
                quote = 0;
        } else if (p[i] == '"' || p[i] == '\'') {
            quote = p[i];
        } else if (StartsWithText(p, i, "am/pm") || StartsWithText(p, i, "a/p") ||
                   StartsWithText(p, i, "ampm")) {
            return true;
        }
    }
    return false;
}

// Letters that stand for a whole settings form (c, ddddd, dddddd, t, tt) recurse with depth + 1,
// and past depth 2 nothing is rendered, which stops settings forms that name each other from
// looping.
void Format(AnsiString &out, const AnsiString &p, TDateTime v, const TFormatSettings &fs, int depth)
{
    if (depth > 2)
        return;
    int y, mo, d, h, mi, s, ms;
    DecodeDate(v, y, mo, d);
    DecodeTime(v, h, mi, s, ms);
    // Decided once for the whole picture, so an am/pm anywhere makes every hour field 12-hour,
    // even one before it.
    bool twelve = HasAmPm(p);
    // Set right after an hour field and kept across literals and ':', so m and mm print minutes in
    // h:mm.
    bool lastWasHour = false;
    size_t i = 0;
    auto run = [&](char c) {
        size_t n = 0;
        while (i + n < p.size() && Up(p[i + n]) == c)
            ++n;
        return n;
    };
    while (i < p.size()) {
        char c = p[i];
        // A two-byte character is copied whole so its second byte is never read as a picture
        // letter or quote.
        if (CharLength(p, i) == 2) {
            out.append(p, i, 2);
            i += 2;
            continue;
        }
        char u = Up(c);
        if (c == '"' || c == '\'') {
            // An unclosed quote runs to the end of the picture; i then passes the end and the loop
            // stops.
            size_t e = p.find(c, i + 1);
            if (e == AnsiString::npos)
                e = p.size();
            out.append(p, i + 1, e - i - 1);
            i = e + 1;
            continue;
        }
        bool hour = false;
        if (u == 'C') {
            Format(out, fs.ShortDateFormat, v, fs, depth + 1);
            // The time is added only when v has a time of day; midnight gives the short date
            // alone.
            if (v - std::trunc(v) != 0) {
                out.push_back(' ');
                Format(out, fs.LongTimeFormat, v, fs, depth + 1);
            }
            ++i;
        } else if (u == 'D') {
            size_t n = run('D');
            // DayOfWeek is 1 to 7, so dow indexes the seven names from Sunday.
            int dow = DayOfWeek(v) - 1;
            switch (n) {
            case 1: out += std::to_string(d); break;
            case 2: out += Pad(d, 2); break;
            case 3: out += fs.ShortDayNames[static_cast<size_t>(dow)]; break;
            case 4: out += fs.LongDayNames[static_cast<size_t>(dow)]; break;
            case 5: Format(out, fs.ShortDateFormat, v, fs, depth + 1); break;
            default: Format(out, fs.LongDateFormat, v, fs, depth + 1); break;
            }
            // Advances at most six letters, so "ddddddd" gives the long date followed by the day
            // number.
            i += n > 6 ? 6 : n;
        } else if (u == 'M') {
            size_t n = run('M');
            if (n > 4)
                n = 4;
            // After an hour, m and mm print minutes; mmm and mmmm stay month names.
            if (lastWasHour && n <= 2)
                out += n == 1 ? std::to_string(mi) : Pad(mi, 2);
            else if (n == 1)
                out += std::to_string(mo);
            else if (n == 2)
                out += Pad(mo, 2);
            else if (n == 3)
                out += fs.ShortMonthNames[static_cast<size_t>(mo - 1)];
            else
                out += fs.LongMonthNames[static_cast<size_t>(mo - 1)];
            i += n;
        } else if (u == 'Y') {
            size_t n = run('Y');
            // yy prints the last two digits (2024 gives "24"); three or more y print the whole
            // year, zero-filled to four.
            out += n <= 2 ? Pad(y % 100, 2) : Pad(y, 4);
            i += n;
        } else if (u == 'H') {
            size_t n = run('H');
            int hh = h;
            // 12-hour clock: hour 0 shows as 12, 13 as 1, 12 stays 12.
            if (twelve) {
                hh = h % 12;
                if (hh == 0)
                    hh = 12;
            }
            out += n == 1 ? std::to_string(hh) : Pad(hh, 2);
            i += n > 2 ? 2 : n;
            hour = true;
        } else if (u == 'N') {
            size_t n = run('N');
            out += n == 1 ? std::to_string(mi) : Pad(mi, 2);
            i += n > 2 ? 2 : n;
        } else if (u == 'S') {
            size_t n = run('S');
            out += n == 1 ? std::to_string(s) : Pad(s, 2);
            i += n > 2 ? 2 : n;
        } else if (u == 'Z') {
            size_t n = run('Z');
            out += n < 3 ? std::to_string(ms) : Pad(ms, 3);
            i += n > 3 ? 3 : n;
        } else if (u == 'T') {
            size_t n = run('T');
            Format(out, n == 1 ? fs.ShortTimeFormat : fs.LongTimeFormat, v, fs, depth + 1);
            i += n > 2 ? 2 : n;
        } else if (StartsWithText(p, i, "am/pm")) {
            // Before noon copies the picture's "am" letters at i, otherwise its "pm" at i + 3.
            out.append(p, h < 12 ? i : i + 3, 2); // the picture's own letters, in its case
            i += 5;
        } else if (StartsWithText(p, i, "a/p")) {
            // Copies the picture's own 'a' or 'p', keeping its case.
            out.push_back(p[h < 12 ? i : i + 2]);
            i += 3;
        } else if (StartsWithText(p, i, "ampm")) {
            out += h < 12 ? fs.TimeAMString : fs.TimePMString;
            i += 4;
        } else if (c == '/') {
            out.push_back(fs.DateSeparator);
            ++i;
        } else if (c == ':') {
            out.push_back(fs.TimeSeparator);
            ++i;
            // Skips the reset below, as literals do, so a minute field after "h:" still counts as
            // minutes.
            continue;
        } else {
            out.push_back(c);
            ++i;
            continue; // literals keep the hour context (h:mm)
        }
        // Every other field, '/' included, clears the hour context unless it was itself an hour.
        lastWasHour = hour;
    }
}

//----- reading

struct TScanner {
    // Held by reference, so the scanned text must outlive the scanner.
    const AnsiString &S;
    size_t Pos = 0;
    // Skips spaces only; a tab ends a read like any other character.
    void Blanks()
    {
        while (Pos < S.size() && S[Pos] == ' ')
            ++Pos;
    }
    // Reads at most nine digits after spaces, so the value always fits an int; further digits stay
    // for the next read. False, with digits 0, when no digit is there.
    bool Number(int &v, int &digits)
    {
        Blanks();
        size_t start = Pos;
        int64_t acc = 0;
        while (Pos < S.size() && S[Pos] >= '0' && S[Pos] <= '9' && Pos - start < 9)
            acc = acc * 10 + (S[Pos++] - '0');
        digits = static_cast<int>(Pos - start);
        v = static_cast<int>(acc);
        return digits > 0;
    }
    bool Char(char c)
    {
        Blanks();
        if (Pos < S.size() && S[Pos] == c) {
            ++Pos;
            return true;
        }
        return false;
    }
    // Tries an exact match first, then one ignoring case; an empty w never matches, so an empty AM
    // or PM string in the settings is passed over.
    bool Word(const AnsiString &w)
    {
        Blanks();
        if (!w.empty() && S.compare(Pos, w.size(), w) == 0) {
            Pos += w.size();
            return true;
        }
        if (!w.empty() && SameText(S.substr(Pos, w.size()), w)) {
            Pos += w.size();
            return true;
        }
        return false;
    }
    // Trailing spaces count as the end.
    bool AtEnd()
    {
        Blanks();
        return Pos >= S.size();
    }
};

// Order of day, month and year in the short date form: "DMY", "MDY" or "YMD".
AnsiString DateOrder(const AnsiString &format)
{
    // Keeps the first D, M and Y in the order met: "yyyy/mm/dd" gives "YMD". A form lacking any of
    // the three falls back to "MDY".
    AnsiString order;
    for (char c : format) {
        char u = Up(c);
        if ((u == 'D' || u == 'M' || u == 'Y') && order.find(u) == AnsiString::npos)
            order.push_back(u);
    }
    return order.size() == 3 ? order : AnsiString("MDY");
}

bool ScanDate(TScanner &sc, TDateTime &date, const TFormatSettings &fs)
{
    int n[3], len[3], count = 0;
    if (!sc.Number(n[0], len[0]))
        return false;
    count = 1;
    while (count < 3 && sc.Char(fs.DateSeparator)) {
        if (!sc.Number(n[count], len[count]))
            return false;
        ++count;
    }
    // A single number is no date.
    if (count < 2)
        return false;
    AnsiString order = DateOrder(fs.ShortDateFormat);
    int y = 0, m = 0, d = 0;
    int yearLen = 0;
    // Two numbers are day and month in the form's order with the year dropped, in the current
    // year: with DMY, "5/3" is 5 March this year.
    if (count == 2) {
        int curY, curM, curD;
        DecodeDate(Now(), curY, curM, curD);
        y = curY;
        yearLen = 4;
        order.erase(order.find('Y'), 1);
        (order[0] == 'M' ? m : d) = n[0];
        (order[1] == 'M' ? m : d) = n[1];
    } else {
        for (int k = 0; k < 3; ++k) {
            if (order[static_cast<size_t>(k)] == 'Y') {
                y = n[k];
                yearLen = len[k];
            } else if (order[static_cast<size_t>(k)] == 'M') {
                m = n[k];
            } else {
                d = n[k];
            }
        }
    }
    // One- or two-digit years are widened: below 50 goes to the 2000s, so "24" is 2024 and "75" is
    // 1975. The current year from the two-number case has yearLen 4 and is kept.
    if (yearLen <= 2)
        y += y < 50 ? 2000 : 1900;
    // TryEncodeDate turns away impossible dates such as 31 April or 29 February in a common year.
    return TryEncodeDate(y, m, d, date);
}

bool ScanAmPm(TScanner &sc, const TFormatSettings &fs, int &ampm)
{
    // Tries the settings' marks before "AM" and only then the single letter, so a whole "AM" is
    // never read as "A".
    if (sc.Word(fs.TimeAMString) || sc.Word("AM") || sc.Word("A")) {
        ampm = 0;
        return true;
    }
    if (sc.Word(fs.TimePMString) || sc.Word("PM") || sc.Word("P")) {
        ampm = 1;
        return true;
    }
    return false;
}

bool ScanTime(TScanner &sc, TDateTime &time, const TFormatSettings &fs)
{
    int ampm = -1;
    // A mark may come before the hour; one found here fixes ampm and the look after the time is
    // skipped.
    ScanAmPm(sc, fs, ampm);
    int h, mi = 0, s = 0, ms = 0, len;
    if (!sc.Number(h, len))
        return false;
    if (sc.Char(fs.TimeSeparator)) {
        if (!sc.Number(mi, len))
            return false;
        if (sc.Char(fs.TimeSeparator)) {
            if (!sc.Number(s, len))
                return false;
            if (sc.Char(fs.DecimalSeparator) && !sc.Number(ms, len))
                return false;
        }
    } else if (ampm < 0) {
        // a lone number is an hour only with an AM/PM mark
        TScanner probe = sc;
        int mark;
        // The probe is a copy, so this looks ahead without moving sc; the mark itself is consumed
        // by the read below.
        if (!ScanAmPm(probe, fs, mark))
            return false;
    }
    if (ampm < 0)
        ScanAmPm(sc, fs, ampm);
    // With a mark the hour must be 1 to 12: 12 AM becomes 0, 12 PM stays 12 and 3 PM becomes 15.
    if (ampm >= 0) {
        if (h < 1 || h > 12)
            return false;
        h = h % 12 + (ampm == 1 ? 12 : 0);
    }
    // The 24-hour fields are still checked, so "25:00" fails here.
    return TryEncodeTime(h, mi, s, ms, time);
}

// Whether a date-time falls on a day of years 1 to 9999, the years the calendar code handles.
bool InCalendar(TDateTime v)
{
    // Values past 3e6 days lie outside years 1 to 9999 and are rejected before decoding.
    if (!std::isfinite(v) || std::fabs(v) > 3e6)
        return false;
    int y, m, d;
    DecodeDate(v, y, m, d);
    return y >= 1 && y <= 9999;
}

} // namespace

bool TryEncodeDate(int year, int month, int day, TDateTime &date)
{
    // Every field is checked, leap days included, so the count below is always of a real date.
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 ||
        day > DaysInMonth(year, month))
        return false;
    // 1970-01-01 gives 0 - (-25569) = 25569.
    date = static_cast<double>(DaysFromCivil(year, month, day) - Epoch1899);
    return true;
}

TDateTime EncodeDate(int year, int month, int day)
{
    TDateTime d;
    if (!TryEncodeDate(year, month, day, d))
        throw EConvertError("Invalid argument to date encode");
    return d;
}

// Fields must be a time within one day; 24:00 is rejected.
bool TryEncodeTime(int hour, int min, int sec, int msec, TDateTime &time)
{
    if (hour < 0 || hour > 23 || min < 0 || min > 59 || sec < 0 || sec > 59 || msec < 0 ||
        msec > 999)
        return false;
    // 12:00:00.000 gives 43200000 / 86400000 = 0.5.
    time = ((hour * 60.0 + min) * 60.0 * 1000.0 + sec * 1000.0 + msec) / MSecsPerDay;
    return true;
}

TDateTime EncodeTime(int hour, int min, int sec, int msec)
{
    TDateTime t;
    if (!TryEncodeTime(hour, min, sec, msec, t))
        throw EConvertError("Invalid argument to time encode");
    return t;
}

void DecodeDate(TDateTime date, int &year, int &month, int &day)
{
    // Non-finite and far out-of-range values decode to year, month and day 0, which InCalendar
    // treats as no date.
    if (!std::isfinite(date) || std::fabs(date) > 3e6) {
        year = month = day = 0;
        return;
    }
    // Whole milliseconds first, so a time rounding up to midnight counts for the next day.
    int64_t days = date >= 0 ? std::llround(date * MSecsPerDay) / 86400000
                             : static_cast<int64_t>(std::trunc(date));
    // Negative values take their whole part as the day (-1.25 is day -1), matching DecodeTime,
    // which reads the size of the fraction as the time.
    CivilFromDays(days + Epoch1899, year, month, day);
}

void DecodeTime(TDateTime time, int &hour, int &min, int &sec, int &msec)
{
    if (!std::isfinite(time)) {
        hour = min = sec = msec = 0;
        return;
    }
    // Rounds to whole milliseconds and wraps at a day, so 0.99999999999 gives 00:00:00.000 while
    // DecodeDate moves to the next day. For negative values the fraction's size is the time: -1.25
    // gives 06:00.
    int64_t total = time >= 0 ? std::llround(time * MSecsPerDay) % 86400000
                              : std::llround(std::fabs(time - std::trunc(time)) * MSecsPerDay) %
                                    86400000;
    msec = static_cast<int>(total % 1000);
    total /= 1000;
    sec = static_cast<int>(total % 60);
    total /= 60;
    min = static_cast<int>(total % 60);
    hour = static_cast<int>(total / 60);
}

int DayOfWeek(TDateTime date)
{
    // Only whole days count. Worked: day 0 gives (6 % 7 + 7) % 7 = 6, so 7, Saturday; day -1 gives
    // 6, Friday. The second modulo keeps remainders of days before 1899 non-negative.
    int64_t days = static_cast<int64_t>(std::trunc(date));
    // 30 December 1899 was a Saturday.
    int64_t r = ((days + 6) % 7 + 7) % 7;
    return static_cast<int>(r) + 1;
}

TDateTime Now()
{
    timeval tv{};
    gettimeofday(&tv, nullptr);
    time_t secs = tv.tv_sec;
    tm local{};
    localtime_r(&secs, &local);
    TDateTime d = EncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    // A leap second (tm_sec 60) is held at 59 so EncodeTime does not raise; microseconds drop to
    // whole milliseconds.
    TDateTime t = EncodeTime(local.tm_hour, local.tm_min, local.tm_sec > 59 ? 59 : local.tm_sec,
                             static_cast<int>(tv.tv_usec / 1000));
    return d + t;
}

AnsiString FormatDateTime(const AnsiString &picture, TDateTime value, const TFormatSettings &fs)
{
    // Checked first because the calendar code covers only years 1 to 9999.
    if (!InCalendar(value))
        throw EConvertError("'" + FloatToStr(value, fs) + "' is not a valid date and time");
    AnsiString out;
    // An empty picture means "c": the short date, plus the long time when there is one.
    Format(out, picture.empty() ? AnsiString("c") : picture, value, fs, 0);
    return out;
}

AnsiString DateToStr(TDateTime value, const TFormatSettings &fs)
{
    return FormatDateTime(fs.ShortDateFormat, value, fs);
}

AnsiString DateTimeToStr(TDateTime value, const TFormatSettings &fs)
{
    return FormatDateTime("c", value, fs);
}

bool TryStrToDateTime(const AnsiString &text, TDateTime &value, const TFormatSettings &fs)
{
    // The second try restarts with a fresh scanner because a failed date read may have moved this
    // one. Each try must reach the end, trailing spaces allowed; a date alone gives midnight, a
    // time alone a value on day 0.
    TScanner sc{text};
    TDateTime date = 0, time = 0;
    if (ScanDate(sc, date, fs) && (sc.AtEnd() || (ScanTime(sc, time, fs) && sc.AtEnd()))) {
        value = date + time;
        return true;
    }
    TScanner ts{text};
    if (ScanTime(ts, time, fs) && ts.AtEnd()) {
        value = time;
        return true;
    }
    return false;
}

TDateTime StrToDateTime(const AnsiString &text, const TFormatSettings &fs)
{
    TDateTime v;
    if (!TryStrToDateTime(text, v, fs))
        throw EConvertError("'" + text + "' is not a valid date and time");
    return v;
}

TDateTime StrToDate(const AnsiString &text, const TFormatSettings &fs)
{
    TScanner sc{text};
    TDateTime d;
    // Any time after the date makes this fail.
    if (!ScanDate(sc, d, fs) || !sc.AtEnd())
        throw EConvertError("'" + text + "' is not a valid date");
    return d;
}

} // namespace qel
