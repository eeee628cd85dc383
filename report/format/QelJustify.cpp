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
};

// The characters of the text with their widths, split by the lead-byte test of the code page the
// selected font decodes with.
std::vector<TCharCell> CharCells(TDeviceContext &dc, ByteView text)
{
    TFontInstancePtr font = dc.CurrentFontInstance();
    int codePage = font ? font->CodePage() : CP_ACP;
    std::vector<TCharCell> cells;
    for (size_t i = 0; i < text.size();) {
        size_t n = CharLength(text, i, codePage);
        cells.push_back(TCharCell{i, n, TextWidth(dc, text.substr(i, n))});
        i += n;
    }
    return cells;
}

// The advance of every character of a line that is to end `room` pixels from its natural end.
// Room to spare goes to the gaps after the first blanks met in drawing order, each gap the room
// left divided by the blanks left (the last takes the rest). A line too wide for its place
// (device fonts of other sizes are relatively wider, and clip rectangles cut lines) first
// narrows those blanks, each keeping half its width and at least two pixels so that words stay
// apart; what is still too much is taken from the other characters in proportion to their
// widths, a pixel more than needed, as a narrowed glyph's ink may reach a pixel past its
// advance. So the line ends inside its place however its font measures.
void SpreadRoom(std::vector<TCharCell> &cells, ByteView text, int blanks, int64_t room)
{
    auto isBlank = [&](const TCharCell &c) { return c.Length == 1 && text[c.Start] == ' '; };
    std::vector<TCharCell *> spread; // the blanks that take a gap, in drawing order
    for (TCharCell &c : cells)
        if (int(spread.size()) < blanks && isBlank(c))
            spread.push_back(&c);
    int64_t give = 0; // what the blanks can give up
    for (const TCharCell *c : spread)
        give += std::max(0, std::min(c->Width / 2, c->Width - 2));
    const int64_t fromBlanks = room >= 0 ? room : std::max(room, -give);
    int64_t left = fromBlanks;
    for (size_t i = 0; i < spread.size(); ++i) {
        const int64_t gap = left / int64_t(spread.size() - i);
        spread[i]->Width = ClampToInt32(spread[i]->Width + gap);
        left -= gap;
    }
    if (room >= fromBlanks)
        return;
    const int64_t rest = room - fromBlanks - 1; // what the other characters give up
    int64_t total = 0;
    for (const TCharCell &c : cells)
        if (!isBlank(c))
            total += c.Width;
    if (total <= 0)
        return;
    // Cumulative, so that the rounded advances add up to exactly what they give.
    int64_t before = 0, placed = 0;
    for (TCharCell &c : cells) {
        if (isBlank(c))
            continue;
        before += c.Width;
        const int64_t end = before + (rest * before) / total;
        c.Width = ClampToInt32(std::max<int64_t>(0, end - placed));
        placed += c.Width;
    }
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
    SpreadRoom(cells, text, CountInnerBlanks(text), int64_t(width) - 1 - natural);
    if (backwards)
        std::reverse(cells.begin(), cells.end());

    // One call with every advance: the device places each character where the line says, in
    // its own units, and no rounding of a current position between characters moves them.
    if (!cells.empty()) {
        std::vector<int> dx(text.size(), 0);
        for (const TCharCell &c : cells)
            dx[c.Start] = c.Width;
        const TPoint cp = dc.GetCurrentPositionEx();
        dc.ExtTextOut(cp.x, cp.y, 0, nullptr, text, dx.data());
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
