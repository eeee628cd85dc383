#include "platform/text/WordWrap.h"

#include "platform/rtl/CodePage.h"

#include <climits>

namespace qel
{

namespace
{

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

// The bytes of the character at i; a lead byte before a control byte or blank stands alone
// (no code page has a trail byte below 0x40), so line breaks and tabs are never swallowed.
size_t CharLen(ByteView s, size_t i, int codePage)
{
    if (i < s.size() && static_cast<uint8_t>(s[i]) < 0x80)
        return 1; // no code page has a lead byte below 0x80: the common case, without a call
    size_t n = CharLength(s, i, codePage);
    if (n == 2 && static_cast<uint8_t>(s[i + 1]) < 0x40)
        return 1;
    return n;
}

class TWrapper
{
public:
    TWrapper(TDeviceContext &dc, ByteView text, const TWrapOptions &o)
        : FDC(dc), FText(text), FOptions(o)
    {
        FCodePage = o.CodePage;
        if (FCodePage == 0) {
            TFontInstancePtr font = dc.CurrentFontInstance();
            FCodePage = font ? font->CodePage() : AnsiCodePage();
        }
    }
    std::vector<TWrappedLine> Run();

private:
    void Measure(size_t start, size_t end);
    void WrapParagraph(size_t start, size_t end);
    int64_t TabAdvance(int64_t x) const;

    TDeviceContext &FDC;
    ByteView FText;
    TWrapOptions FOptions;
    int FCodePage = 0;
    int FBlankWidth = -1;
    // Per byte of the paragraph being wrapped (from FParagraph): the character's advance on its
    // first byte, else 0. One paragraph at a time keeps it small however long the text.
    std::vector<int> FAdvance;
    size_t FParagraph = 0;
    std::vector<TWrappedLine> FLines;
};

// Advances of the characters of a tab-free piece, from the extents after each byte.
void TWrapper::Measure(size_t start, size_t end)
{
    if (start >= end)
        return;
    ByteView piece = FText.substr(start, end - start);
    std::vector<int> partial;
    TSize size;
    int fit = 0;
    bool ok = FDC.GetTextExtentExPoint(piece, INT_MAX, &fit, &partial, size) &&
              partial.size() >= piece.size();
    int previous = 0;
    for (size_t i = 0; i < piece.size();) {
        size_t n = CharLen(piece, i, FCodePage);
        int after;
        if (ok) {
            after = partial[i + n - 1];
        } else {
            TSize one;
            FDC.GetTextExtentPoint32(piece.substr(i, n), one);
            after = previous + one.cx;
        }
        FAdvance[start + i - FParagraph] = std::max(0, after - previous);
        previous = after;
        i += n;
    }
}

int64_t TWrapper::TabAdvance(int64_t x) const
{
    int64_t t = FOptions.TabDistance;
    if (t <= 0)
        return FBlankWidth;
    return (x / t + 1) * t - x;
}

void TWrapper::WrapParagraph(size_t start, size_t end)
{
    FParagraph = start;
    FAdvance.assign(end - start, 0);
    for (size_t s = start; s < end;) {
        size_t tab = s;
        while (tab < end && FText[tab] != '\t')
            tab += CharLen(FText, tab, FCodePage);
        Measure(s, std::min(tab, end));
        s = tab + 1;
    }
    if (start == end) {
        FLines.push_back(TWrappedLine{start, 0, true});
        return;
    }
    const int width = FOptions.Width;
    size_t pos = start;
    while (pos < end) {
        int64_t x = 0; // in 64 bits: a line of large characters may pass the 32-bit range
        size_t lastBreak = 0; // 0: none yet (a break is never at pos itself)
        size_t lineEnd = end;
        for (size_t i = pos; i < end;) {
            size_t n = std::min(CharLen(FText, i, FCodePage), end - i);
            char c = FText[i];
            bool blank = IsBlank(c);
            bool wide = n == 2;
            if (wide && i > pos)
                lastBreak = i; // a double-byte character may start a line
            int64_t w = c == '\t' ? TabAdvance(x) : FAdvance[i - FParagraph];
            if (!blank && x + w > width) {
                if (lastBreak > pos)
                    lineEnd = lastBreak;
                else if (i > pos)
                    lineEnd = i; // a word wider than the line: split between characters
                else
                    lineEnd = i + n; // at least one character a line
                while (lineEnd < end && IsBlank(FText[lineEnd]))
                    ++lineEnd; // blanks after it hang on its line
                break;
            }
            x += w;
            i += n;
            if (blank || wide)
                lastBreak = i;
        }
        FLines.push_back(TWrappedLine{pos, lineEnd - pos, lineEnd == end});
        pos = lineEnd;
    }
}

std::vector<TWrappedLine> TWrapper::Run()
{
    if (FOptions.TabDistance <= 0) {
        TSize blank;
        FDC.GetTextExtentPoint32(" ", blank);
        FBlankWidth = std::max(0, blank.cx);
    }
    size_t start = 0;
    bool endedWithBreak = false;
    for (size_t i = 0; i < FText.size();) {
        // CR LF or a lone LF ends a paragraph; a lone CR is a character of its line.
        if (FText[i] == '\n') {
            const bool crlf = i > start && FText[i - 1] == '\r';
            WrapParagraph(start, crlf ? i - 1 : i);
            start = ++i;
            endedWithBreak = true;
            continue;
        }
        endedWithBreak = false;
        i += CharLen(FText, i, FCodePage);
    }
    if (start < FText.size() || (FOptions.TrailingEmptyLine && (endedWithBreak || FText.empty())))
        WrapParagraph(start, FText.size());
    return std::move(FLines);
}

} // namespace

std::vector<TWrappedLine> WrapTextLines(TDeviceContext &dc, ByteView text,
                                        const TWrapOptions &options)
{
    TWrapper wrapper(dc, text, options);
    return wrapper.Run();
}

std::vector<AnsiString> WrapText(TDeviceContext &dc, ByteView text, const TWrapOptions &options)
{
    std::vector<AnsiString> out;
    for (const TWrappedLine &line : WrapTextLines(dc, text, options))
        out.emplace_back(text.substr(line.Start, line.Length));
    return out;
}

} // namespace qel
