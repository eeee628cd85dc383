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

} // namespace

void JustifiedTextOut(TDeviceContext &dc, int x, int y, ByteView text, int width)
{
    const int blanks = CountInnerBlanks(text);
    int done = 0;
    const uint32_t saved = dc.GetTextAlign();
    if ((saved & TA_UPDATECP) == 0)
        dc.SetTextAlign(saved | TA_UPDATECP);
    dc.MoveToEx(x, y);

    std::vector<TCharCell> cells = CharCells(dc, text);
    const bool backwards = (saved & TA_RIGHT) != 0;
    if (backwards)
        std::reverse(cells.begin(), cells.end());
    int64_t undrawn = 0; // width of the characters not yet drawn
    for (const TCharCell &c : cells)
        undrawn += c.Width;

    const int step = backwards ? -1 : 1;
    int64_t pos = x;
    for (const TCharCell &c : cells) {
        pos += step * c.Width;
        undrawn -= c.Width;
        TPoint cp = dc.GetCurrentPositionEx();
        dc.TextOut(cp.x, cp.y, text.substr(c.Start, c.Length));
        if (done < blanks && c.Length == 1 && text[c.Start] == ' ') {
            int64_t room = int64_t(width) - (std::llabs(pos - x) + 1) - undrawn;
            int left = blanks - done;
            int64_t gap = room / left;
            pos += step * gap;
            dc.MoveToEx(ClampToInt32(pos), y);
            ++done;
        }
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
