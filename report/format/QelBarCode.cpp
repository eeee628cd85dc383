// Code 39 and Interleaved 2 of 5 painters.
#include "report/format/QelBarCode.h"

#include "platform/gdi/Canvas.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/MathUtil.h"

#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <vector>

namespace qel
{

namespace
{

// Element string letters.
constexpr char NarrowBar = '0';
constexpr char NarrowSpace = '1';
constexpr char WideBar = '2';
constexpr char WideSpace = '3';

// Code 39: the characters and their nine-element patterns (bar, space, ..., bar; three wide).
// Each byte holds the first eight elements from the most significant bit down (1 = wide); the
// ninth is wide when only two of the eight are.
constexpr char Code39Chars[] = "1234567890ABCDEFGHIJKLMNOPQRSTUVWXYZ-. *$/+";
constexpr std::array<uint8_t, 43> Code39Patterns = {
    0x90, 0x30, 0xB0, 0x18, 0x98, 0x38, 0x12, 0x92, 0x32, 0x1A, 0x84, 0x24, 0xA4, 0x0C, 0x8C,
    0x2C, 0x06, 0x86, 0x26, 0x0E, 0x81, 0x21, 0xA1, 0x09, 0x89, 0x29, 0x03, 0x83, 0x23, 0x0B,
    0xC0, 0x60, 0xE0, 0x48, 0xC8, 0x68, 0x42, 0xC2, 0x62, 0x4A, 0x54, 0x51, 0x45};
constexpr char Code39StartStop = '*';

// Interleaved 2 of 5: the five-element pattern of each digit in the five most significant bits
// (1 = wide).
constexpr std::array<uint8_t, 10> Code25Patterns = {0x30, 0x88, 0x48, 0xC0, 0x28,
                                                    0xA0, 0x60, 0x18, 0x90, 0x50};
constexpr char Code25Start[] = "0101";
constexpr char Code25Stop[] = "210";

// The characters of a text: one-byte characters as they are, a double-byte character as 0 (in
// no table).
std::vector<char> Characters(ByteView text)
{
    std::vector<char> chars;
    for (size_t i = 0; i < text.size();) {
        size_t n = CharLength(text, i);
        chars.push_back(n == 1 ? text[i] : '\0');
        i += n;
    }
    return chars;
}

char UpperAscii(char c)
{
    return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
}

} // namespace

//----- base

TQelBarCode::TElementWidths TQelBarCode::ElementWidths(const TDeviceContext &dc) const
{
    if (!InThousandths)
        return {NarrowWidth, WideWidth};
    int ppi = dc.GetDeviceCaps(Vertical ? LOGPIXELSY : LOGPIXELSX);
    return {MulDiv(NarrowWidth, ppi, 1000), MulDiv(WideWidth, ppi, 1000)};
}

void TQelBarCode::Draw(TCanvas &canvas, int x, int y, ByteView text) const
{
    if (TDeviceContext *dc = canvas.Handle())
        PaintTo(*dc, canvas.Brush().Handle(), x, y, text);
}

void TQelBarCode::PaintElements(TDeviceContext &dc, const HBRUSH &brush, int x, int y,
                                ByteView elements) const
{
    if (!brush)
        return;
    const TElementWidths widths = ElementWidths(dc);
    // Only the bars the device shows are painted: a code of a long text runs far past the page,
    // and every bar a metafile records costs memory whether the page shows it or not.
    TRect clip;
    dc.GetClipBox(clip);
    const bool bounded = clip.Right > clip.Left && clip.Bottom > clip.Top;
    int64_t from = INT64_MIN, to = INT64_MAX; // the shown span along the code
    if (bounded) {
        const int64_t across = Vertical ? x : y;
        const int64_t extent = Vertical ? Length : Height;
        const int64_t lo = std::min(across, across + extent),
                      hi = std::max(across, across + extent);
        const int64_t clipLo = Vertical ? clip.Left : clip.Top;
        const int64_t clipHi = Vertical ? clip.Right : clip.Bottom;
        if (hi < clipLo || lo > clipHi)
            return; // wholly above, below or beside what the device shows
        // one unit more each side: the clip box is rounded to logical units
        from = int64_t(Vertical ? clip.Top : clip.Left) - 1;
        to = int64_t(Vertical ? clip.Bottom : clip.Right) + 1;
    }
    const bool forwards = widths.Narrow >= 0 && widths.Wide >= 0;
    int64_t pos = Vertical ? y : x;
    for (char e : elements) {
        const bool wide = e == WideBar || e == WideSpace;
        const int w = wide ? widths.Wide : widths.Narrow;
        if (pos + w > INT_MAX || pos + w < INT_MIN)
            return; // beyond any device
        if (forwards && pos >= to)
            return; // every later bar lies past what the device shows
        const bool shown = std::max(pos, pos + w) > from && std::min(pos, pos + w) < to;
        if ((e == NarrowBar || e == WideBar) && shown) {
            const int p = int(pos);
            TRect bar = Vertical ? TRect{x, p, x + Length, p + w} : TRect{p, y, p + w, y + Height};
            dc.FillRect(bar, brush);
        }
        pos += w;
    }
}

//----- Code 39

AnsiString TQel3of9BarCode::Elements(ByteView text)
{
    AnsiString elements;
    if (text.empty())
        return elements;
    std::vector<char> chars = Characters(text);
    chars.insert(chars.begin(), Code39StartStop);
    chars.push_back(Code39StartStop);
    const ByteView table(Code39Chars, sizeof Code39Chars - 1);
    for (char c : chars) {
        const size_t index = c == '\0' ? ByteView::npos : table.find(UpperAscii(c));
        if (index == ByteView::npos)
            continue; // no bars and no gap
        const uint8_t pattern = Code39Patterns[index];
        const bool ninthWide = std::popcount(pattern) == 2;
        for (int i = 0; i < 9; ++i) {
            const bool wide = i < 8 ? ((pattern >> (7 - i)) & 1) != 0 : ninthWide;
            const bool bar = i % 2 == 0;
            elements += bar ? (wide ? WideBar : NarrowBar) : (wide ? WideSpace : NarrowSpace);
        }
        elements += NarrowSpace; // gap between characters
    }
    return elements;
}

int TQel3of9BarCode::CodeWidth(const TDeviceContext &dc, ByteView text) const
{
    const TElementWidths w = ElementWidths(dc);
    const int64_t width =
        int64_t(Characters(text).size() + 2) * (3 * int64_t(w.Wide) + 7 * w.Narrow);
    return int(width);
}

void TQel3of9BarCode::PaintTo(TDeviceContext &dc, const HBRUSH &brush, int x, int y,
                              ByteView text) const
{
    PaintElements(dc, brush, x, y, Elements(text));
}

//----- Interleaved 2 of 5

AnsiString TQel2of5BarCode::Elements(ByteView text)
{
    if (text.empty())
        return AnsiString();
    AnsiString digits;
    for (char c : text) {
        if (c < '0' || c > '9')
            return AnsiString();
        digits += c;
    }
    if (digits.size() % 2 != 0)
        digits.insert(digits.begin(), '0');

    AnsiString elements = Code25Start;
    for (size_t i = 0; i < digits.size(); i += 2) {
        const uint8_t bars = Code25Patterns[size_t(digits[i] - '0')];
        const uint8_t spaces = Code25Patterns[size_t(digits[i + 1] - '0')];
        for (int k = 0; k < 5; ++k) {
            elements += ((bars >> (7 - k)) & 1) != 0 ? WideBar : NarrowBar;
            elements += ((spaces >> (7 - k)) & 1) != 0 ? WideSpace : NarrowSpace;
        }
    }
    return elements + Code25Stop;
}

int TQel2of5BarCode::CodeWidth(const TDeviceContext &dc, ByteView text) const
{
    const TElementWidths w = ElementWidths(dc);
    int64_t n = int64_t(Characters(text).size());
    n += n % 2;
    return int(n * (2 * int64_t(w.Wide) + 3 * w.Narrow) + w.Wide + 6 * int64_t(w.Narrow));
}

void TQel2of5BarCode::PaintTo(TDeviceContext &dc, const HBRUSH &brush, int x, int y,
                              ByteView text) const
{
    PaintElements(dc, brush, x, y, Elements(text));
}

} // namespace qel
