// Justified and aligned drawing of one memo line.
#include "report/format/QelUtil.h"

#include "platform/rtl/CodePage.h"
#include "platform/rtl/MathUtil.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace qel
{

namespace
{

struct TCharCell {
    size_t Start;
    size_t Length;
    int Width;
    bool Blank;
    bool Keeps; // keeps its width when the line is too wide (below)
};

// The characters of the text with their widths, split by the lead-byte test of the code page the
// selected font decodes with. A character followed by a blank, and the last one, keep their
// width: a narrowed glyph's ink reaches past its advance into what follows, which would close the
// gap between two words or cross the end of the line.
std::vector<TCharCell> CharCells(TDeviceContext &dc, ByteView text)
{
    TFontInstancePtr font = dc.CurrentFontInstance();
    int codePage = font ? font->CodePage() : CP_ACP;
    std::vector<TCharCell> cells;
    for (size_t i = 0; i < text.size();) {
        size_t n = CharLength(text, i, codePage);
        const bool blank = n == 1 && text[i] == ' ';
        if (!cells.empty() && blank)
            cells.back().Keeps = true;
        cells.push_back(TCharCell{i, n, TextWidth(dc, text.substr(i, n)), blank, false});
        i += n;
    }
    if (!cells.empty())
        cells.back().Keeps = true;
    return cells;
}

// A blank of a line spread or pulled in keeps half its width, and at least this many pixels (a
// narrower one is widened to it): at small sizes the gaps between letters are one or two pixels,
// and a word gap must stay wider.
constexpr int MinBlankWidth = 3;

int NarrowestBlank(int width)
{
    return std::min(width, std::max(width / 2, MinBlankWidth));
}

// What a character can give up when the line is too wide: half its width.
int LetterGives(const TCharCell &c)
{
    return c.Blank || c.Keeps ? 0 : c.Width / 2;
}

// Products of two line widths, which the 64-bit range may not hold.
__extension__ typedef __int128 TInt128;

// Takes `need` pixels from the characters that can give, in proportion to what each can give;
// cumulative, so that the rounded widths add up to exactly what they give.
void NarrowLetters(std::vector<TCharCell> &cells, size_t count, int64_t need)
{
    int64_t total = 0;
    for (size_t i = 0; i < count; ++i)
        total += LetterGives(cells[i]);
    if (total <= 0)
        return;
    int64_t before = 0, taken = 0;
    for (size_t i = 0; i < count; ++i) {
        const int gives = LetterGives(cells[i]);
        if (gives == 0)
            continue;
        before += gives;
        const int64_t upTo = int64_t(TInt128(need) * before / total);
        cells[i].Width -= int(upTo - taken);
        taken = upTo;
    }
}

// Adds `amount` (taken when negative) to the blanks' widths, each the amount left divided by the
// blanks left (the last takes the rest).
void AddToBlanks(const std::vector<TCharCell *> &spread, int64_t amount)
{
    for (size_t i = 0; i < spread.size(); ++i) {
        const int64_t gap = amount / int64_t(spread.size() - i);
        spread[i]->Width = ClampToInt32(spread[i]->Width + gap);
        amount -= gap;
    }
}

// The advances of the first `count` characters (in drawing order) of a line that is to end
// `room` pixels from their natural end; returns how many of them are drawn. Room to spare goes to
// the gaps after the first blanks met in drawing order (AddToBlanks). A line too wide for its
// place (device fonts of other sizes are relatively wider, and clip rectangles cut lines) is
// pulled in by its letters, each down to half its width except those that keep it (CharCells),
// then by those blanks down to NarrowestBlank: the words stay apart, as they do in the same line
// drawn to scale. A line spread or pulled in first widens its blanks narrower than MinBlankWidth
// to it; one at its natural width keeps its spacing. A line still too wide (a place narrower than
// half its text) is drawn as far as its place holds at those widths, and at least its first
// character: the characters drawn are bounded by what the place can show, however long the text.
size_t SpreadRoom(std::vector<TCharCell> &cells, size_t count, int blanks, int64_t room)
{
    std::vector<TCharCell *> spread; // the blanks that take a gap, in drawing order
    for (size_t i = 0; i < count; ++i)
        if (int(spread.size()) < blanks && cells[i].Blank)
            spread.push_back(&cells[i]);
    if (room != 0) // a line spread or narrowed: its word gaps get the width that keeps them clear
        for (TCharCell *c : spread)
            if (c->Width < MinBlankWidth) {
                room -= MinBlankWidth - c->Width;
                c->Width = MinBlankWidth;
            }
    int64_t give = 0; // what the blanks can give up
    for (const TCharCell *c : spread)
        give += c->Width - NarrowestBlank(c->Width);
    int64_t letters = 0; // and the letters
    for (size_t i = 0; i < count; ++i)
        letters += LetterGives(cells[i]);

    if (room < -(give + letters) && count > 1) {
        // The narrowest each character can be.
        std::vector<int> least(count);
        for (size_t i = 0; i < count; ++i)
            least[i] = cells[i].Width - LetterGives(cells[i]);
        for (TCharCell *c : spread)
            least[size_t(c - cells.data())] = NarrowestBlank(c->Width);
        int64_t end = room; // where the line must end, from its start
        for (size_t i = 0; i < count; ++i)
            end += cells[i].Width;
        // Keep the characters that fit at their narrowest, the last of them at its own width.
        size_t kept = 1;
        int64_t before = least[0];
        while (kept < count && before + cells[kept].Width <= end)
            before += least[kept++];
        cells[kept - 1].Keeps = true;
        int64_t natural = 0;
        for (size_t i = 0; i < kept; ++i)
            natural += cells[i].Width;
        return SpreadRoom(cells, kept, blanks, end - natural);
    }

    if (room >= 0) {
        AddToBlanks(spread, room);
    } else {
        const int64_t fromLetters = std::min(-room, letters);
        NarrowLetters(cells, count, fromLetters);
        AddToBlanks(spread, room + fromLetters); // no more than they can give
    }
    return count;
}

} // namespace

void JustifiedTextOut(TDeviceContext &dc, int x, int y, ByteView text, int width)
{
    const uint32_t saved = dc.GetTextAlign();
    if ((saved & TA_UPDATECP) == 0)
        dc.SetTextAlign(saved | TA_UPDATECP);
    dc.MoveToEx(x, y);

    std::vector<TCharCell> cells = CharCells(dc, text);
    const bool backwards = (saved & TA_RIGHT) != 0;
    if (backwards)
        std::reverse(cells.begin(), cells.end());
    int64_t natural = 0;
    for (const TCharCell &c : cells)
        natural += c.Width;
    const size_t drawn =
        SpreadRoom(cells, cells.size(), CountInnerBlanks(text), int64_t(width) - 1 - natural);
    cells.resize(drawn);
    if (backwards)
        std::reverse(cells.begin(), cells.end());

    // One call with every advance: the device places each character where the line says, in
    // its own units, and no rounding of a current position between characters moves them.
    if (!cells.empty()) {
        const size_t from = cells.front().Start;
        const ByteView shown = text.substr(from, cells.back().Start + cells.back().Length - from);
        std::vector<int> dx(shown.size(), 0);
        for (const TCharCell &c : cells)
            dx[c.Start - from] = c.Width;
        const TPoint cp = dc.GetCurrentPositionEx();
        dc.ExtTextOut(cp.x, cp.y, 0, nullptr, shown, dx.data());
    }
    dc.SetTextAlign(saved);
}

void DrawJustifiedLine(TDeviceContext &dc, const TRect &rect, int x, int y, ByteView text,
                       bool lastLine, const TRect &clip)
{
    AnsiString s = TrimTrailingBlanks(text);
    const int64_t w = TextWidth(dc, s);
    // Edges in 64 bits: a record's rectangle and position may lie anywhere in the range.
    auto width = [](int64_t left, int64_t right) { return ClampToInt32(right - left + 1); };

    if (CountInnerBlanks(s) > 0 && !lastLine) {
        JustifiedTextOut(dc, x, y, s, width(x, rect.Right));
        return;
    }

    const uint32_t align = dc.GetTextAlign();
    int64_t left, right;
    if ((align & TA_CENTER) == TA_CENTER) {
        const int64_t half = w / 2;
        right = std::min<int64_t>(x + half + w % 2, clip.Right);
        left = std::max<int64_t>(x - half, clip.Left);
        dc.SetTextAlign(align & ~TA_CENTER);
        JustifiedTextOut(dc, ClampToInt32(left), y, s, width(left, right));
    } else if ((align & TA_RIGHT) != 0) {
        right = x;
        left = std::max<int64_t>(x - w, clip.Left);
        JustifiedTextOut(dc, x, y, s, width(left, right));
    } else {
        right = std::min<int64_t>(x + w, clip.Right);
        left = x;
        JustifiedTextOut(dc, x, y, s, width(left, right));
    }
}

} // namespace qel
