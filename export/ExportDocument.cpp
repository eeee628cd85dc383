/*
 * Turns the driver's drawing calls into positioned text runs for the document writers. Each text
 * call measures its text on a device context, moves its corner by the alignment flags, copies the
 * current font into the run and appends it to the run list, setting PendingText. Pen, brush and
 * current-point changes, and polygons, first hand pending runs to the writer's FlushText, and
 * shapes go to the writers' own operations. RunPages lends the screen's device context to the
 * export only while the pages play. BeginDoc resets the page state, and EndDoc drops any runs
 * still pending.
 */
#include "export/ExportDocument.h"

#include "export/ExportMessages.h"
#include "export/ExportUtils.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/MathUtil.h"
#include "platform/rtl/StringTable.h"
#include "platform/text/RichDocument.h"
#include "platform/text/RichLayout.h"
#include "platform/text/RtfReader.h"
#include "platform/text/RtfWriter.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace qel
{

TZqQelExportDocument::TZqQelExportDocument(TComponent *owner)
    : TZqQelExportFilter(owner), Creator(LoadStr(sZqDefaultCreator))
{
}

TZqQelExportDocument::~TZqQelExportDocument() = default;

//----- export run

void TZqQelExportDocument::RunPages(int currentPage)
{
    if (Cancelled())
        return;
    DrawDirect = false;
    std::unique_ptr<TDeviceContext> screen = CreateScreenDC();
    DC = screen.get();
    // The guard sets DC back to null when ExportPages returns or throws. It is declared after
    // screen, so it runs before screen destroys the context, and DC never points at a freed
    // context.
    struct TRelease {
        TZqQelExportDocument &Doc;
        ~TRelease() { Doc.DC = nullptr; }
    } release{*this};
    ExportPages(currentPage);
}

void TZqQelExportDocument::ExportToFile(TStream &reportStream, const AnsiString &fileName,
                                        int currentPage)
{
    // The base class prepares the report first; only then are the pages played onto the screen
    // context.
    TZqQelExportFilter::ExportToFile(reportStream, fileName, currentPage);
    RunPages(currentPage);
}

void TZqQelExportDocument::ExportToStream(TStream &reportStream, TStream &output, int currentPage)
{
    TZqQelExportFilter::ExportToStream(reportStream, output, currentPage);
    RunPages(currentPage);
}

void TZqQelExportDocument::BeginDoc()
{
    TZqQelExportFilter::BeginDoc();
    FTextRuns.clear();
    PendingText = false;
    FCurrentFont.Assign(TFont());
    FCurrentPen.Assign(TPen());
    FCurrentBrush.Assign(TBrush());
    FTextAlignment = 0;
    FFontAngle = 0;
    CurrentX = CurrentY = 0;
    // -1 matches no page, so the first BlankLinesLeft call of the document starts its count at
    // zero.
    FBlankPage = -1;
    FBlankHeight = 0;
}

void TZqQelExportDocument::EndDoc()
{
    // Runs still pending here are dropped, not written.
    ClearTextRuns();
    TZqQelExportFilter::EndDoc();
}

//----- state

void TZqQelExportDocument::SetFont(const TFont &font)
{
    if (Cancelled())
        return;
    FCurrentFont.Assign(font);
}

void TZqQelExportDocument::SelectFont(const TFont &font, const TQelFontRecord &fontRecord)
{
    if (Cancelled())
        return;
    FCurrentFont.Assign(font);
    TFontStyles style;
    // A weight of 400 stays regular; only 401 and above count as bold.
    if (fontRecord.Weight > 400)
        style << fsBold;
    if (fontRecord.Italic)
        style << fsItalic;
    if (fontRecord.Underline)
        style << fsUnderline;
    if (fontRecord.StrikeOut)
        style << fsStrikeOut;
    FCurrentFont.SetStyle(style);
    // Escapement is in tenths of a degree: 900 gives 90, and 4500 gives 450 % 360 = 90.
    FFontAngle = (fontRecord.Escapement / 10) % 360;
}

void TZqQelExportDocument::SelectPen(const TPen *pen)
{
    if (Cancelled())
        return;
    // Runs added before this call are written before anything drawn with the new pen.
    if (PendingText)
        FlushText();
    // A null pen keeps the current pen's other attributes and only clears its style, so outlines
    // vanish; SelectBrush does the same with the brush.
    if (pen)
        FCurrentPen.Assign(*pen);
    else
        FCurrentPen.SetStyle(psClear);
}

void TZqQelExportDocument::SelectBrush(const TBrush *brush)
{
    if (Cancelled())
        return;
    if (PendingText)
        FlushText();
    if (brush)
        FCurrentBrush.Assign(*brush);
    else
        FCurrentBrush.SetStyle(bsClear);
}

void TZqQelExportDocument::SetTextAlign(uint16_t flags)
{
    if (Cancelled())
        return;
    // TA_CENTER includes the TA_RIGHT bit, so centre must be tested by equality before right;
    // likewise TA_BASELINE includes TA_BOTTOM.
    uint8_t horizontal = (flags & TA_CENTER) == TA_CENTER ? tfCenter
                         : (flags & TA_RIGHT)             ? tfRight
                                                          : tfLeft;
    uint8_t vertical = (flags & TA_BASELINE) == TA_BASELINE ? tfBaseline
                       : (flags & TA_BOTTOM)                ? tfBottom
                                                            : tfTop;
    FTextAlignment = uint8_t(horizontal | vertical);
}

void TZqQelExportDocument::SetBkColor(TColor color)
{
    if (Cancelled())
        return;
    // The background colour lives in the brush's colour.
    FCurrentBrush.SetColor(color);
}

void TZqQelExportDocument::MoveTo(int x, int y)
{
    if (Cancelled())
        return;
    if (PendingText)
        FlushText();
    CurrentX = x;
    CurrentY = y;
}

//----- runs

TDeviceContext &TZqQelExportDocument::MeasureDC()
{
    // During an export the driver's context measures text; outside one, a screen context is made
    // on first use and kept for the document's life.
    if (DC)
        return *DC;
    if (!FMeasureDC)
        FMeasureDC = CreateScreenDC();
    return *FMeasureDC;
}

TSize TZqQelExportDocument::MeasureText(ByteView text)
{
    // The current font stays selected on the measuring device context between runs: it is
    // selected again only when the font or the context's selection has changed.
    TDeviceContext &dc = MeasureDC();
    const HFONT &font = FCurrentFont.Handle();
    if (dc.GetCurrentFont() != font)
        dc.SelectFont(font);
    TSize size;
    dc.GetTextExtentPoint32(text, size);
    return size;
}

void TZqQelExportDocument::FillRunFont(TZqFontAttrib &font) const
{
    font.Charset = FCurrentFont.Charset();
    font.Name = FCurrentFont.Name();
    font.Pitch = FCurrentFont.Pitch();
    // The font's size can come back negative; runs store it positive.
    font.Size = std::abs(FCurrentFont.Size());
    font.Height = FCurrentFont.Height();
    font.Color = FCurrentFont.Color();
    font.Style = FCurrentFont.Style();
    font.Angle = FFontAngle;
}

void TZqQelExportDocument::Align(TZqTextDetails &run) const
{
    // With a run of width 30 and height 20 at (50, 100): bottom gives Y 80, baseline (taken as the
    // middle) gives 90, right gives X 20, centre gives 35.
    if (run.Flags & tfBottom)
        run.Y -= run.Height;
    else if (run.Flags & tfBaseline)
        run.Y -= run.Height / 2;
    if (run.Flags & tfRight)
        run.X -= run.Width;
    else if (run.Flags & tfCenter)
        run.X -= run.Width / 2;
}

void TZqQelExportDocument::AddRun(TZqTextDetails run)
{
    FillRunFont(run.Font);
    // PendingText makes the next pen, brush, move or polygon flush these runs first.
    PendingText = true;
    FTextRuns.push_back(std::move(run));
}

void TZqQelExportDocument::TextOut(int x, int y, ByteView text)
{
    if (Cancelled())
        return;
    TZqTextDetails run;
    run.Text = AnsiString(text);
    TSize extent = MeasureText(text);
    run.Width = extent.cx;
    run.Height = extent.cy;
    run.X = x;
    run.Y = y;
    run.Flags = FTextAlignment;
    Align(run);
    AddRun(std::move(run));
}

namespace
{

// The characters a counted text record hands over: count bytes, never past a zero byte's
// absence of data (a negative count is none).
ByteView CountedText(const char *text, int count)
{
    // A null pointer or a count of zero or less yields empty text rather than a read.
    if (!text || count <= 0)
        return ByteView();
    return ByteView(text, size_t(count));
}

} // namespace

void TZqQelExportDocument::TextOutLen(int x, int y, const char *text, int count)
{
    if (Cancelled())
        return;
    TextOut(x, y, CountedText(text, count));
}

void TZqQelExportDocument::ExtTextOut(int x, int y, uint16_t options, const TRect &rect,
                                      const char *text, int count)
{
    (void)options;
    if (Cancelled())
        return;
    TextRect(rect, x, y, CountedText(text, count));
}

void TZqQelExportDocument::TextRect(const TRect &rect, int x, int y, ByteView text)
{
    if (Cancelled())
        return;
    const TSize extent = MeasureText(text);
    const int available = rect.Right - rect.Left;
    // When the text's measured width is zero it is never cut; otherwise FitText gets the room
    // available and the full width.
    if (extent.cx <= 0 || available >= extent.cx) { // fits: no copy to cut
        TextOut(x, y, text);
        return;
    }
    TextOut(x, y, FitText(AnsiString(text), available, extent.cx));
}

void TZqQelExportDocument::TextRectAligned(const TRect &rect, int x, int y, ByteView text,
                                           bool newLine, const TRect &clipRect)
{
    if (Cancelled())
        return;
    TZqTextDetails run;
    run.Text = AnsiString(text);
    if (!FTextRuns.empty()) {
        const TZqTextDetails &last = FTextRuns.back();
        // A blank line between two lines of a paragraph reaches the writer as an empty line.
        // Only between lines of one paragraph (one clip rectangle): a line that starts a
        // paragraph is placed at its own position, and a gap to whatever came before it is no
        // blank line of the paragraph.
        const bool sameParagraph = last.ClipRect == clipRect && clipRect.Right > clipRect.Left;
        if (sameParagraph && y != last.Y && last.Height > 0) {
            // Height is a double, so the gap is a real number of line heights: last.Y 100, Height
            // 20, y 160 gives 3, and 2.5 rounds to 2.
            int64_t n = RoundHalfEven((y - last.Y) / last.Height);
            if (n > 1)
                n = 1 + BlankLinesLeft(n - 1, last.Height);
            if (n > 1) { // built once: inserting pair by pair is quadratic in the gap
                AnsiString breaks;
                breaks.reserve(size_t(n - 1) * 2);
                for (int64_t i = 1; i < n; ++i)
                    breaks += ZqLineBreak;
                // The breaks go in front of the later line, so the writer sees the blank lines
                // before its text.
                run.Text.insert(0, breaks);
            }
        }
    }
    if (newLine)
        run.Text += ZqLineBreak;
    // Left-aligned lines take the box from x to the rectangle's right edge; right and centred
    // lines need their measured extent, because Align subtracts the width.
    run.Width = rect.Right - x;
    run.Height = rect.Bottom - rect.Top;
    if (FTextAlignment & (tfRight | tfCenter)) {
        TSize extent = MeasureText(text);
        run.Width = extent.cx;
        run.Height = extent.cy;
    }
    run.X = x;
    run.Y = y;
    run.ClipRect = clipRect;
    run.Flags = FTextAlignment;
    Align(run);
    // Added after Align, and only to left-aligned lines, so right and centred lines are never
    // justified.
    if (!(FTextAlignment & (tfRight | tfCenter)))
        run.Flags |= tfJustify;
    AddRun(std::move(run));
}

int64_t TZqQelExportDocument::BlankLinesLeft(int64_t wanted, double lineHeight)
{
    // The blank lines of a page together cover no more than the page's height: honest pages
    // never come near it, and a file that places lines at the ends of the coordinate range
    // cannot make a page of blank lines that no page holds.
    const TZqDocumentInfo *info = DocumentInfo();
    if (!info)
        return wanted;
    // A new page number restarts the count of blank-line height.
    if (FBlankPage != PagesExported()) {
        FBlankPage = PagesExported();
        FBlankHeight = 0;
    }
    // With a page height of 1000, 950 already used and lines of 20, room is 50 and at most 2 lines
    // are granted.
    const double room = std::max(0.0, info->PageHeight - FBlankHeight);
    const int64_t lines = std::min<int64_t>(wanted, int64_t(room / lineHeight));
    FBlankHeight += double(lines) * lineHeight;
    return lines;
}

//----- rich text

namespace
{

void LoadRichText(TRichDocument &doc, TStream &stream)
{
    // The whole stream is read from its start, whatever its position. Content that looks like RTF
    // is parsed as RTF, anything else as plain text.
    stream.SetPosition(0);
    AnsiString bytes(size_t(stream.Size()), '\0');
    stream.ReadBuffer(bytes.data(), int64_t(bytes.size()));
    if (LooksLikeRtf(bytes))
        LoadRtf(doc, bytes);
    else
        LoadPlainText(doc, bytes);
}

// The text of a laid-out line without its line or paragraph end.
AnsiString LineText(const TRichDocument &doc, const TLayoutLine &line)
{
    AnsiString text = doc.TextRangeAnsi(TCharRange{line.Start, line.End});
    // Any run of trailing CR, LF or VT is stripped, so a line ending in CR LF loses both.
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n' || text.back() == '\v'))
        text.pop_back();
    return text;
}

} // namespace

AnsiString TZqQelExportDocument::RichTextRange(TStream &stream, int startPos, int endPos)
{
    TRichDocument doc;
    LoadRichText(doc, stream);
    return StreamOutRtf(doc, TCharRange{startPos, endPos});
}

std::vector<AnsiString> TZqQelExportDocument::RichTextLines(TStream &stream, int startPos,
                                                            int endPos, int width)
{
    TRichDocument doc;
    LoadRichText(doc, stream);
    // Laying out on the measuring context makes the line breaks use the same widths as
    // MeasureText.
    TRichLayout layout(doc, MeasureDC());
    TLayoutResult result = layout.Layout(TCharRange{startPos, endPos}, width, -1);
    std::vector<AnsiString> lines;
    lines.reserve(result.Lines.size());
    for (const TLayoutLine &line : result.Lines)
        lines.push_back(LineText(doc, line));
    return lines;
}

void TZqQelExportDocument::DrawRichText(const TRect &rect, TStream &stream, int startPos,
                                        int endPos, uint8_t flag)
{
    (void)flag;
    if (Cancelled() || !IncludeRichText)
        return;
    // Lines break where they broke in the report: at the rectangle's width in pixels.
    std::vector<AnsiString> lines =
        RichTextLines(stream, startPos, endPos, rect.Right - rect.Left + 1);
    uint8_t saved = FTextAlignment;
    // Alignment 0 makes each line's given point its top-left corner, so lines stack from rect.Top;
    // the saved value comes back afterwards.
    FTextAlignment = 0;
    int y = rect.Top;
    for (const AnsiString &line : lines) {
        TextOut(rect.Left, y, line);
        // The appended "W" gives an empty line a nonzero height, so the next line still moves
        // down.
        y += MeasureText(line + "W").cy;
    }
    FTextAlignment = saved;
}

//----- shapes

void TZqQelExportDocument::FillRect(const TRect &rect)
{
    if (Cancelled())
        return;
    TPenStyle saved = FCurrentPen.Style();
    // With the pen cleared only the brush paints, so the rectangle is filled without an outline;
    // the style is restored afterwards.
    FCurrentPen.SetStyle(psClear);
    Rectangle(rect.Left, rect.Top, rect.Right, rect.Bottom);
    FCurrentPen.SetStyle(saved);
}

void TZqQelExportDocument::ArcShape(uint8_t kind, int x1, int y1, int x2, int y2, int x3, int y3,
                                    int x4, int y4)
{
    if (Cancelled())
        return;
    // Kind 0 is an arc, 1 a chord and 2 a pie; any other kind draws nothing.
    switch (kind) {
    case 0:
        Arc(x1, y1, x2, y2, x3, y3, x4, y4);
        break;
    case 1:
        Chord(x1, y1, x2, y2, x3, y3, x4, y4);
        break;
    case 2:
        Pie(x1, y1, x2, y2, x3, y3, x4, y4);
        break;
    default:
        break;
    }
}

void TZqQelExportDocument::PolyShape(uint8_t kind, std::span<const TPoint> points)
{
    if (Cancelled())
        return;
    // Unlike ArcShape, this flushes itself; arcs, chords and pies rely on the writers to flush
    // before their own shapes.
    if (PendingText)
        FlushText();
    if (kind == 0)
        Polygon(points);
    else
        Polyline(points);
}

//----- text helpers

void TZqQelExportDocument::EncodeText(ByteView text, AnsiString &result)
{
    result = AnsiString(text);
}

void TZqQelExportDocument::NumberToText(AnsiString &s, double value)
{
    char buf[32];
    // Halves round to even: 2.5 gives "2", 3.5 gives "4", and -2.5 gives "-2".
    std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(RoundHalfEven(value)));
    s = buf;
}

void TZqQelExportDocument::ClearTextRuns(TZqTextRuns &runs)
{
    // ProcessExportMessages is called once per run before the list is emptied.
    for (size_t i = 0; i < runs.size(); ++i)
        ProcessExportMessages();
    runs.clear();
}

namespace
{

bool RunBefore(const TZqTextDetails &a, const TZqTextDetails &b)
{
    // A strict order, top to bottom and then left to right; runs at equal positions are neither
    // before the other.
    return a.Y < b.Y || (a.Y == b.Y && a.X < b.X);
}

} // namespace

void TZqQelExportDocument::AddRunSorted(TZqTextDetails run, TZqTextRuns &runs)
{
    // A run that is not before the last one is appended without a search. Otherwise upper_bound
    // places it after every run at its own position, keeping arrival order.
    if (runs.empty() || !RunBefore(run, runs.back())) {
        runs.push_back(std::move(run));
        return;
    }
    auto at = std::upper_bound(runs.begin(), runs.end(), run, RunBefore);
    runs.insert(at, std::move(run));
}

void TZqQelExportDocument::SortRuns(TZqTextRuns &runs)
{
    // The O(n) check skips the sort when runs already came in order; stable_sort keeps equal
    // positions in list order.
    if (std::is_sorted(runs.begin(), runs.end(), RunBefore))
        return;
    std::stable_sort(runs.begin(), runs.end(), RunBefore);
}

TRect TZqQelExportDocument::PageArea() const
{
    const TZqDocumentInfo *info = DocumentInfo();
    if (!info)
        return Rect(INT_MIN, INT_MIN, INT_MAX, INT_MAX);
    auto edge = [](double pixels) {
        // Edges round up and clamp to INT_MAX, and a size of zero or less gives 0: a width of
        // 595.3 gives 596.
        return pixels > 0 ? int(std::min(std::ceil(pixels), double(INT_MAX))) : 0;
    };
    return Rect(0, 0, edge(info->PageWidth), edge(info->PageHeight));
}

} // namespace qel
