/*
 * Wraps one TRichDocument and a selection behind the rich edit control's operations. Loading
 * replaces the document through the RTF or plain-text readers and resets the selection to {0,0}.
 * Stream-out hands the document and a range to the RTF writer. FormatRange, Lines and LayoutLines
 * each build a fresh TRichLayout on the given device context, so nothing is cached between calls.
 */
#include "platform/text/RichEdit.h"

#include "platform/text/RtfReader.h"
#include "platform/text/RtfWriter.h"
#include "platform/text/TextFonts.h"

#include <algorithm>

namespace qel
{

void TRichEdit::Clear()
{
    FDoc.Clear();
    FSelection = {0, 0};
}

void TRichEdit::LoadFromStream(TStream &stream)
{
    stream.SetPosition(0);
    // The buffer is sized from the stream's size (a negative size counts as 0), then cut to the
    // bytes actually read, so a short read leaves no trailing zeros.
    AnsiString bytes(static_cast<size_t>(std::max<int64_t>(0, stream.Size())), '\0');
    bytes.resize(
        static_cast<size_t>(stream.Read(bytes.data(), static_cast<int64_t>(bytes.size()))));
    LoadFromBytes(bytes);
}

void TRichEdit::LoadFromBytes(ByteView bytes)
{
    if (LooksLikeRtf(bytes))
        LoadRtfText(bytes);
    else
        LoadPlainText(bytes);
}

void TRichEdit::LoadRtfText(ByteView rtf)
{
    LoadRtf(FDoc, rtf);
    FSelection = {0, 0};
}

void TRichEdit::LoadPlainText(ByteView text, int codePage)
{
    qel::LoadPlainText(FDoc, text, codePage);
    FSelection = {0, 0};
}

AnsiString TRichEdit::StreamOutRtf(bool selectionOnly) const
{
    return qel::StreamOutRtf(FDoc, selectionOnly ? FSelection : TCharRange{0, -1});
}

void TRichEdit::StreamOut(TStream &stream, bool selectionOnly) const
{
    AnsiString rtf = StreamOutRtf(selectionOnly);
    stream.WriteBuffer(rtf.data(), static_cast<int64_t>(rtf.size()));
}

int32_t TRichEdit::FormatRange(const TFormatRange *fr, bool render)
{
    if (!fr)
        return 0;
    TCharRange range = FDoc.Normalize(fr->Chrg);
    TDeviceContext *measure = fr->TargetDC ? fr->TargetDC : fr->DC;
    // Without any device context nothing is laid out, and the answer is the range start.
    if (!measure)
        return range.Min;
    TRichLayout layout(FDoc, *measure);
    int ppiX = layout.PixelsPerInchX(), ppiY = layout.PixelsPerInchY();
    TRect rc = fr->Rc.Normalized();
    int width = TwipsToUnits(rc.Width(), ppiX);
    int height = TwipsToUnits(rc.Height(), ppiY);
    // The height is clamped at 0 because Layout treats a negative limit as no limit. An inverted
    // box would otherwise lay out the whole range.
    TLayoutResult result = layout.Layout(range, width, std::max(0, height));
    if (render && fr->DC) {
        TDeviceContext &dc = *fr->DC;
        int dcX = PixelsPerInchX(dc), dcY = PixelsPerInchY(dc);
        // The clip is converted with DC's own pixels per inch, while the layout is in the
        // measuring context's units. DrawLayout scales between the two, drawing from the box's
        // top-left corner.
        TRect clip{TwipsToUnits(rc.Left, dcX), TwipsToUnits(rc.Top, dcY),
                   TwipsToUnits(rc.Right, dcX), TwipsToUnits(rc.Bottom, dcY)};
        DrawLayout(dc, result, ppiX, ppiY, TPoint{clip.Left, clip.Top}, clip, &FDoc);
    }
    // Stop is the first character not laid out. It equals the range end when every line fitted.
    return result.Stop;
}

TLayoutResult TRichEdit::LayoutLines(TDeviceContext &dc, int width) const
{
    TRichLayout layout(FDoc, dc);
    // A height of -1 means no limit, so every line of the text is returned.
    return layout.Layout({0, -1}, width, -1);
}

std::vector<AnsiString> TRichEdit::Lines(TDeviceContext &dc, int width, int codePage) const
{
    std::vector<AnsiString> out;
    for (const TLayoutLine &line : LayoutLines(dc, width).Lines) {
        int32_t end = line.End;
        const std::u16string &text = FDoc.Text();
        // Only trailing paragraph and line end marks are stripped: a line "ab\r" gives "ab".
        // Hanging blanks stay in the text.
        while (end > line.Start && (text[static_cast<size_t>(end - 1)] == kParagraphEnd ||
                                    text[static_cast<size_t>(end - 1)] == kLineBreak))
            --end;
        out.push_back(FDoc.TextRangeAnsi({line.Start, end}, codePage));
    }
    return out;
}

} // namespace qel
