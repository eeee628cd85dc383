/*
 * Turns a byte view into RTF tokens, one per call to Next, with FPos as the only state, advanced
 * past exactly one token each time. Next drops line ends, returns braces and gathers runs of plain
 * text bytes. Backslash sequences go to ReadControl, which yields control symbols, \'hh bytes and
 * control words with an optional signed parameter; for \bin it also takes the raw bytes that
 * follow.
 */
#include "platform/text/RtfLexer.h"

#include <algorithm>

namespace qel
{

namespace
{

constexpr size_t kMaxWordLength = 32; // longer names are cut; RTF allows 32 letters
// Only the first ten digits build the value; later digits are consumed but ignored, so the 64-bit
// sum cannot overflow. For example, eleven nines give 9999999999, which the clamp below saturates
// to INT32_MAX.
constexpr int kMaxParamDigits = 10;

bool IsLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

TRtfToken TRtfLexer::Next()
{
    // Line ends between tokens carry no meaning.
    while (FPos < FInput.size() && (FInput[FPos] == '\r' || FInput[FPos] == '\n'))
        ++FPos;
    TRtfToken t;
    t.Offset = FPos;
    if (FPos >= FInput.size())
        return t;
    char c = FInput[FPos];
    if (c == '{' || c == '}') {
        ++FPos;
        t.Kind = c == '{' ? rtkGroupOpen : rtkGroupClose;
        return t;
    }
    if (c == '\\')
        return ReadControl(FPos);
    size_t start = FPos;
    while (FPos < FInput.size()) {
        char d = FInput[FPos];
        if (d == '{' || d == '}' || d == '\\' || d == '\r' || d == '\n')
            break;
        ++FPos;
    }
    t.Kind = rtkText;
    t.Text = FInput.substr(start, FPos - start);
    return t;
}

TRtfToken TRtfLexer::ReadControl(size_t start)
{
    TRtfToken t;
    t.Offset = start;
    FPos = start + 1;
    if (FPos >= FInput.size()) { // a lone backslash at the end stands for nothing
        t.Kind = rtkSymbol;
        return t;
    }
    char c = FInput[FPos];
    if (!IsLetter(c)) {
        ++FPos;
        if (c == '\r' || c == '\n') { // backslash + line end = \par
            t.Kind = rtkWord;
            t.Text = "par";
            return t;
        }
        if (c == '\'') {
            // Each hex digit is read only if it lies inside the input, so "\'" at the very end
            // counts as broken.
            int hi = FPos < FInput.size() ? HexValue(FInput[FPos]) : -1;
            int lo = FPos + 1 < FInput.size() ? HexValue(FInput[FPos + 1]) : -1;
            if (hi < 0 || lo < 0) { // a broken escape: drop it with its hex digit
                // For "\'4z" the valid '4' is skipped and 'z' becomes text; for "\'zz" only the
                // quote is consumed.
                FPos += hi < 0 ? 0 : 1;
                t.Kind = rtkSymbol;
                t.Symbol = '\'';
                return t;
            }
            FPos += 2;
            t.Kind = rtkHex;
            t.Byte = static_cast<uint8_t>(hi * 16 + lo);
            return t;
        }
        t.Kind = rtkSymbol;
        t.Symbol = c;
        return t;
    }
    size_t nameStart = FPos;
    while (FPos < FInput.size() && IsLetter(FInput[FPos]))
        ++FPos;
    t.Kind = rtkWord;
    // FPos is already past every letter, so an over-long name is cut but its surplus letters are
    // not read as text.
    t.Text = FInput.substr(nameStart, std::min(FPos - nameStart, kMaxWordLength));
    bool negative = false;
    // A minus sign counts only when a digit follows; in "\li-x" the word has no parameter and "-x"
    // is read as text.
    if (FPos < FInput.size() && FInput[FPos] == '-' && FPos + 1 < FInput.size() &&
        IsDigit(FInput[FPos + 1])) {
        negative = true;
        ++FPos;
    }
    int64_t value = 0;
    int digits = 0;
    while (FPos < FInput.size() && IsDigit(FInput[FPos])) {
        if (digits < kMaxParamDigits)
            value = value * 10 + (FInput[FPos] - '0');
        ++digits;
        ++FPos;
    }
    if (digits > 0) {
        t.HasParam = true;
        value = negative ? -value : value;
        t.Param = static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
    }
    if (FPos < FInput.size() && FInput[FPos] == ' ') // the delimiting blank belongs to the word
        ++FPos;
    // The delimiting blank was consumed above, so the data starts right after it. A missing or
    // non-positive count gives empty data, and the count is capped at the bytes left.
    if (t.Text == "bin") {
        size_t n = t.HasParam && t.Param > 0 ? static_cast<size_t>(t.Param) : 0;
        n = std::min(n, FInput.size() - FPos);
        t.Kind = rtkBinary;
        t.Text = FInput.substr(FPos, n);
        FPos += n;
    }
    return t;
}

} // namespace qel
