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
    lf.lfHeight = -MulDiv(font.Size(), pixelsPerInch, 72);
    dc.SelectFont(CreateFontIndirect(lf));
    return dc;
}

} // namespace

TQelMemo::TQelMemo() : PixelsPerInch(ScreenPixelsPerInch()), Width(PixelsPerInch) {}

void TQelMemo::SetFont(const TFont &font)
{
    FFont.Assign(font);
}

void TQelMemo::LoadFromStream(TStream &stream)
{
    stream.SetPosition(0);
    FText.LoadFromStream(stream);
}

void TQelMemo::DeleteLine(std::vector<AnsiString> &lines, size_t k)
{
    lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(k));
    const auto index = static_cast<int32_t>(k);
    auto found = std::find(FParagraphEnds.begin(), FParagraphEnds.end(), index);
    if (found != FParagraphEnds.end())
        FParagraphEnds.erase(found);
    for (int32_t &end : FParagraphEnds)
        if (end > index)
            --end;
}

void TQelMemo::WrapLines()
{
    FLines.clear();
    FLineCount = 0;
    FParagraphEnds.clear();

    TDeviceContext &dc = MeasuringCanvas(FFont, PixelsPerInch);
    TTextMetric tm;
    dc.GetTextMetrics(tm);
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
        if (Alignment == maJustify && line.EndsParagraph)
            FParagraphEnds.push_back(index);
        ++index;
    }

    if (SuppressBlankLines) {
        for (size_t k = lines.size(); k-- > 0;)
            if (lines[k].empty())
                DeleteLine(lines, k);
    }
    if (SuppressWhiteSpace) {
        while (!lines.empty() && lines.front().empty())
            DeleteLine(lines, 0);
        while (!lines.empty() && lines.back().empty())
            DeleteLine(lines, lines.size() - 1);
    }

    FLineCount = static_cast<int32_t>(lines.size());
    if (FLineCount > 0 && !WrapText)
        FLineCount = 1;
    FLines = std::move(lines);
}

void TQelMemo::Draw(TQelCanvas &canvas, int x, int y)
{
    WrapLines();
    canvas.SetFont(FFont);
    if (FLineCount == 0)
        return;
    const int first = std::max(FirstLine, 0);
    const int last = (LastLine < 0 || LastLine >= FLineCount) ? FLineCount - 1 : LastLine;
    for (int i = first; i <= last; ++i) {
        const int top = y + FLineHeight * (i - first);
        DrawLine(canvas, FLines[static_cast<size_t>(i)], i,
                 Rect(x, top, x + Width, top + FLineHeight));
    }
}

bool TQelMemo::JustifyLine(int index) const
{
    if (Alignment != maJustify)
        return false;
    if (index == FLineCount - 1)
        return JustifyLastLine;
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

    SplitTabs(text);
    const int left = rect.Left;
    const int room = Width - FLineWidth;
    for (size_t n = 0; n < FTabPieces.size(); ++n) {
        const TQelTabStringPos &piece = FTabPieces[n];
        const int w = piece.Width;
        int x, right;
        switch (Alignment) {
        case maCenter:
            x = left + piece.Position + room / 2 + w / 2;
            right = x + w / 2;
            break;
        case maRight:
            x = left + piece.Position + room + w;
            right = x;
            break;
        default:
            x = left + piece.Position;
            right = x + w;
            break;
        }

        if (TextDriverCompatibility)
            canvas.TextOut(x, rect.Top, piece.Text);
        else if (justify && n + 1 == FTabPieces.size())
            canvas.TextRectAligned(rect, x, rect.Top, piece.Text, false, rect);
        else
            canvas.TextRectAligned(Rect(left, rect.Top, right, rect.Bottom), x, rect.Top,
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
    if (!collected.empty())
        FTabPieces.push_back({position, collected, MeasureText(dc, collected)});
    FLineWidth = FTabPieces.empty() ? 0 : FTabPieces.back().Position + FTabPieces.back().Width;
}

} // namespace qel
