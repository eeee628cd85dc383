/*
 * Decides whether a line may break between two UTF-16 code units, using tables of punctuation that
 * may not start a line and punctuation that may not end one. CanBreakBetween takes its cases in
 * order. A blank or tab never starts a line. A break is allowed after a blank or after the two
 * marks it lists. Either table forbids a break. After '-' and the three units listed with it, a
 * break needs a letter, digit or ideograph next. Otherwise a break needs an ideograph on at least
 * one side. In and IsLetterOrDigit serve only CanBreakBetween.
 */
#include "platform/text/LineBreak.h"

#include <algorithm>
#include <iterator>

namespace qel
{

namespace
{

// Punctuation that must not start a line.
constexpr char16_t kNoBreakBefore[] = {
    u'!',   u')',   u',',   u'.',   u':',   u';',   u'?',   u']',   u'}',   0x00BB,
    0x2019, 0x201D, 0x2026, 0x3001, 0x3002, 0x3005, 0x3009, 0x300B, 0x300D, 0x300F,
    0x3011, 0x3015, 0x3017, 0x3019, 0x301B, 0x30FC, 0xFE50, 0xFE51, 0xFE52, 0xFE54,
    0xFE55, 0xFE56, 0xFE57, 0xFE5A, 0xFE5C, 0xFE5E, 0xFF01, 0xFF09, 0xFF0C, 0xFF0E,
    0xFF1A, 0xFF1B, 0xFF1F, 0xFF3D, 0xFF5D, 0xFF60, 0xFF61, 0xFF63, 0xFF64};

// Punctuation that must not end a line.
constexpr char16_t kNoBreakAfter[] = {
    u'(',   u'[',   u'{',   0x00AB, 0x2018, 0x201C, 0x3008, 0x300A, 0x300C, 0x300E, 0x3010, 0x3014,
    0x3016, 0x3018, 0x301A, 0xFE59, 0xFE5B, 0xFE5D, 0xFF08, 0xFF3B, 0xFF5B, 0xFF5F, 0xFF62};

// Linear search over [first, last), which is enough for tables this short.
bool In(const char16_t *first, const char16_t *last, char16_t c)
{
    return std::find(first, last, c) != last;
}

bool IsLetterOrDigit(char16_t c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') ||
           (c >= 0x00C0 && c < 0x2000 && c != 0x00D7 && c != 0x00F7);
}

} // namespace

bool IsHangingBlank(char16_t c)
{
    return c == u' ' || c == 0x3000;
}

bool IsZeroWidthChar(char16_t c)
{
    return c == 0x00AD || (c >= 0x200B && c <= 0x200F) || c == 0x2060 || c == 0xFEFF;
}

bool IsIdeographic(char16_t c)
{
    // 0xD800–0xDBFF is the range of high surrogates, so the first half of a pair above U+FFFF
    // counts as ideographic; the low half does not.
    return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) ||
           (c >= 0xD800 && c <= 0xDBFF) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFE30 && c <= 0xFE6F) || (c >= 0xFF00 && c <= 0xFFEF);
}

bool CanBreakBetween(char16_t before, char16_t after)
{
    if (IsHangingBlank(after) || after == u'\t')
        return false; // blanks stay with the line before them
    if (IsHangingBlank(before) || before == 0x200B || before == 0x00AD)
        return true;
    // The tables are checked before the ideograph rule, so a ',' after an ideograph still may not
    // begin a line.
    bool noBefore = In(std::begin(kNoBreakBefore), std::end(kNoBreakBefore), after);
    bool noAfter = In(std::begin(kNoBreakAfter), std::end(kNoBreakAfter), before);
    if (noBefore || noAfter)
        return false;
    if (before == u'-' || before == 0x2010 || before == 0x2013 || before == 0x2014)
        return IsLetterOrDigit(after) || IsIdeographic(after);
    // Two Latin letters with no blank, dash or ideograph between them fall through to here and get
    // false, which keeps words whole.
    return IsIdeographic(before) || IsIdeographic(after);
}

} // namespace qel
