/*
 * Wraps the memo's byte text into lines on the invisible form and draws them through the recording
 * canvas. WrapLines measures the font at PixelsPerInch, cuts the text with WrapTextLines, notes
 * paragraph ends when justifying, drops empty lines as the suppress settings ask and sets
 * LineCount. DrawWrapped gives each line of FirstLine..LastLine a rectangle one LineHeight below
 * the last, and DrawLine splits it at tabs and places each piece by alignment; SplitTabs and
 * DrawLine share FTabPieces and FLineWidth.
 */
#include "report/format/QelMemo.h"

#include "platform/gdi/GdiConsts.h"
#include "platform/rtl/MathUtil.h"
#include "platform/text/WordWrap.h"
#include "report/format/QelCanvas.h"
#include "report/format/QelInvisibleForm.h"

#include <algorithm>
#include <cstdlib>

namespace qel
{

namespace
{

int MeasureText(TDeviceContext &dc, ByteView text)
{
    TSize size;
    dc.GetTextExtentPoint32(text, size);
    return size.cx;
}

// Selects the memo's font at its resolution on the invisible form and returns the form.
TDeviceContext &MeasuringCanvas(const TFont &font, int pixelsPerInch)
{
    TDeviceContext &dc = QelInvisibleForm().Canvas();
    TLogFont lf = font.GetLogFont();
    // Points to pixels, negative so the font is matched by character height: 10 pt at 96 pixels
    // per inch gives -MulDiv(10, 96, 72) = -13.
    lf.lfHeight = -MulDiv(font.Size(), pixelsPerInch, 72);
    dc.SelectFont(CreateFontIndirect(lf));
    return dc;
}

} // namespace

// Width defaults to one inch; it is declared after PixelsPerInch, so it reads the value already
// set.
TQelMemo::TQelMemo() : PixelsPerInch(ScreenPixelsPerInch()), Width(PixelsPerInch) {}

void TQelMemo::SetFont(const TFont &font)
{
    FFont.Assign(font);
}

void TQelMemo::LoadFromStream(TStream &stream)
{
    // Rewinds first, so the whole stream becomes the text whatever its position.
    stream.SetPosition(0);
    FText.LoadFromStream(stream);
}

void TQelMemo::DeleteLines(std::vector<AnsiString> &lines, const std::vector<bool> &keep)
{
    // One pass, whatever the number of lines dropped: each kept line moves to the count of kept
    // lines before it, and so does a paragraph end that stays on it.
    std::vector<int32_t> index(lines.size(), -1);
    size_t kept = 0;
    // kept never passes k, so each move only writes a slot already read.
    for (size_t k = 0; k < lines.size(); ++k)
        if (keep[k]) {
            index[k] = static_cast<int32_t>(kept);
            if (kept != k)
                lines[kept] = std::move(lines[k]);
            ++kept;
        }
    lines.resize(kept);
    size_t ends = 0;
    // A paragraph end on a dropped line is dropped: with keep {true, false, true}, an end at 2
    // becomes 1 and one at 1 goes.
    for (int32_t end : FParagraphEnds)
        if (end >= 0 && size_t(end) < index.size() && index[size_t(end)] >= 0)
            FParagraphEnds[ends++] = index[size_t(end)];
    FParagraphEnds.resize(ends);
}

void TQelMemo::WrapLines()
{
    FLines.clear();
    FLineCount = 0;
    FParagraphEnds.clear();

    TDeviceContext &dc = MeasuringCanvas(FFont, PixelsPerInch);
    TTextMetric tm;
    dc.GetTextMetrics(tm);
    // Line spacing as a percentage of the cell: a 16-pixel cell at 150 gives 24.
    FLineHeight = MulDiv(std::abs(tm.tmHeight), WrapHeightPercent, 100);

    TWrapOptions options;
    options.Width = Width;
    options.TabDistance = TabDistance();
    const auto &bytes = FText.Bytes();
    const ByteView text(reinterpret_cast<const char *>(bytes.data()), bytes.size());
    std::vector<AnsiString> lines;
    int32_t index = 0;
    for (const TWrappedLine &line : WrapTextLines(dc, text, options)) {
        lines.emplace_back(text.substr(line.Start, line.Length));
        // Paragraph ends are recorded only for justification, the one place JustifyLine reads
        // them.
        if (Alignment == maJustify && line.EndsParagraph)
            FParagraphEnds.push_back(index);
        ++index;
    }

    std::vector<bool> keep(lines.size(), true);
    if (SuppressBlankLines)
        for (size_t k = 0; k < lines.size(); ++k)
            keep[k] = !lines[k].empty();
    if (SuppressWhiteSpace) {
        // Empty lines at either end of what is left.
        for (size_t k = 0; k < lines.size() && (!keep[k] || lines[k].empty()); ++k)
            keep[k] = false;
        for (size_t k = lines.size(); k-- > 0 && (!keep[k] || lines[k].empty());)
            keep[k] = false;
    }
    if (std::find(keep.begin(), keep.end(), false) != keep.end())
        DeleteLines(lines, keep);

    FLineCount = static_cast<int32_t>(lines.size());
    // Without wrapping, every wrapped line is kept in FLines but only the first is counted, so
    // only it is drawn.
    if (FLineCount > 0 && !WrapText)
        FLineCount = 1;
    FLines = std::move(lines);
}

void TQelMemo::Draw(TQelCanvas &canvas, int x, int y)
{
    WrapLines();
    DrawWrapped(canvas, x, y);
}

void TQelMemo::DrawWrapped(TQelCanvas &canvas, int x, int y)
{
    canvas.SetFont(FFont);
    if (FLineCount == 0)
        return;
    const int first = std::max(FirstLine, 0);
    const int last = (LastLine < 0 || LastLine >= FLineCount) ? FLineCount - 1 : LastLine;
    for (int i = first; i <= last; ++i) {
        // The product is taken in 64 bits before clamping, so a large line index times the height
        // cannot overflow.
        const int top = ClampToInt32(y + int64_t(FLineHeight) * (i - first));
        DrawLine(canvas, FLines[static_cast<size_t>(i)], i,
                 Rect(x, top, SatAdd(x, Width), SatAdd(top, FLineHeight)));
    }
}

bool TQelMemo::JustifyLine(int index) const
{
    if (Alignment != maJustify)
        return false;
    if (index == FLineCount - 1)
        return JustifyLastLine;
    // A line that ends a paragraph is not spread; the last line follows JustifyLastLine instead.
    return std::find(FParagraphEnds.begin(), FParagraphEnds.end(), index) == FParagraphEnds.end();
}

void TQelMemo::DrawLine(TQelCanvas &canvas, const AnsiString &text, int index, const TRect &rect)
{
    const bool justify = JustifyLine(index);
    canvas.SetFont(FFont);
    switch (Alignment) {
    case maCenter:
        canvas.SetTextAlign(TA_CENTER);
        break;
    case maRight:
        canvas.SetTextAlign(TA_RIGHT);
        break;
    default:
        canvas.SetTextAlign(TA_LEFT);
        break;
    }

    // Fills FTabPieces and FLineWidth, which the loop below reads.
    SplitTabs(text);
    // Positions in 64 bits, held to the range where they are drawn.
    const int64_t left = rect.Left;
    // Space left on the line, negative when the text is wider than Width.
    const int64_t room = int64_t(Width) - FLineWidth;
    for (size_t n = 0; n < FTabPieces.size(); ++n) {
        const TQelTabStringPos &piece = FTabPieces[n];
        const int64_t w = piece.Width;
        int64_t x64, right64;
        switch (Alignment) {
        case maCenter:
            // Under TA_CENTER, x is the piece's middle, shifted by half the spare room.
            x64 = left + piece.Position + room / 2 + w / 2;
            right64 = x64 + w / 2;
            break;
        case maRight:
            // Under TA_RIGHT, x is the piece's right end, shifted by the whole spare room.
            x64 = left + piece.Position + room + w;
            right64 = x64;
            break;
        default:
            x64 = left + piece.Position;
            right64 = x64 + w;
            break;
        }
        const int x = ClampToInt32(x64), right = ClampToInt32(right64);

        if (TextDriverCompatibility)
            canvas.TextOut(x, rect.Top, piece.Text);
        else if (justify && n + 1 == FTabPieces.size())
            canvas.TextRectAligned(rect, x, rect.Top, piece.Text, false, rect);
        else
            canvas.TextRectAligned(Rect(rect.Left, rect.Top, right, rect.Bottom), x, rect.Top,
                                   piece.Text, true, rect);
    }
}

void TQelMemo::SplitTabs(const AnsiString &text)
{
    FTabPieces.clear();
    TDeviceContext &dc = MeasuringCanvas(FFont, PixelsPerInch);
    const int tab = TabDistance();
    int position = 0;
    AnsiString collected;
    for (char c : text) {
        if (c != '\t') {
            collected += c;
            continue;
        }
        TQelTabStringPos piece{position, collected, MeasureText(dc, collected)};
        if (tab > 0)
            position = ((position + piece.Width) / tab) * tab + tab;
        else // no tab grid at this resolution: a tab is as wide as a blank
            position += piece.Width + MeasureText(dc, " ");
        FTabPieces.push_back(std::move(piece));
        collected.clear();
    }
    // Text after the last tab becomes a final piece only if non-empty; a line without characters
    // gives no pieces and LineWidth 0.
    if (!collected.empty())
        FTabPieces.push_back({position, collected, MeasureText(dc, collected)});
    FLineWidth = FTabPieces.empty() ? 0 : FTabPieces.back().Position + FTabPieces.back().Width;
}

} // namespace qel
