#include "export/ExportText.h"

#include "export/ExportMessages.h"
#include "export/ExportUtils.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/MathUtil.h"
#include "platform/rtl/StringTable.h"

#include <algorithm>
#include <cmath>

namespace qel
{

namespace
{

constexpr const char *CellFontFace = "Courier New";
constexpr int CellFontPoints = 10;
constexpr const char *CellSample = "W";
constexpr char FormFeed = '\f';

} // namespace

int BlankLines(TTextLineSpacing spacing)
{
    return spacing <= lsNoBlank ? 0 : int(spacing) - int(lsNoBlank);
}

TZqQelExportText::TZqQelExportText(TComponent *owner)
    : TZqIgnoreFigures<TZqQelExportDocument>(owner)
{
    DisplayName = LoadStr(sZqTextDisplayName);
    FileExtension = "*." + LoadStr(sZqTextExtension);
}

int TZqQelExportText::ExecuteSetupDialog()
{
    ProcessExportMessages();
    return RunSetupDialog(*this);
}

//----- the cell grid

void TZqQelExportText::MeasureCell(TFontCharset charset, TFontPitch pitch)
{
    TFont font;
    font.SetName(CellFontFace);
    font.SetSize(CellFontPoints);
    font.SetCharset(charset);
    font.SetPitch(pitch);
    std::unique_ptr<TDeviceContext> screen;
    TDeviceContext *dc = DC;
    if (!dc) {
        screen = CreateScreenDC();
        dc = screen.get();
    }
    TSize cell = GetTextSize(*dc, font, CellSample);
    // A font that measures nothing would divide by zero below: one pixel at least.
    FCellWidth = cell.cx > 0 ? cell.cx : 1;
    FCellHeight = cell.cy > 0 ? cell.cy : 1;
}

int TZqQelExportText::ColumnOf(double v) const
{
    return FCellWidth > 0 ? ClampToInt32(RoundHalfEven(v / FCellWidth)) : 0;
}

int TZqQelExportText::RowOf(double v) const
{
    return FCellHeight > 0 ? ClampToInt32(RoundHalfEven(v / FCellHeight)) : 0;
}

int TZqQelExportText::FullLineLength() const
{
    const TZqDocumentInfo *info = DocumentInfo();
    if (!info || FCellWidth <= 0 || !(info->PageWidth > 0))
        return 0;
    return ClampToInt32(RoundHalfEven(info->PageWidth / FCellWidth));
}

void TZqQelExportText::AddBlankLines(int count)
{
    for (int i = 0; i < count; ++i) {
        FLines.emplace_back(size_t(FullLineLength()), ' ');
        FLineEnds.push_back(0);
    }
}

void TZqQelExportText::PutText(int n, int position, const AnsiString &text)
{
    if (n < 1)
        n = 1;
    while (int(FLines.size()) < n)
        AddBlankLines(1);
    AnsiString &line = FLines[size_t(n - 1)];
    size_t &end = FLineEnds[size_t(n - 1)];
    if (position < 1 && end == 0) {
        // Before the first character: in front of the line, which moves right.
        line.insert(0, text);
        end = text.size();
        return;
    }
    // A run never overwrites another's characters: one that would land on them moves right
    // past them, with a blank between. Past the line's end the text follows the line.
    size_t at = position < 1 ? 0 : size_t(position - 1);
    if (at < end) {
        at = end + 1;
        if (line.size() < at)
            line.resize(at, ' ');
    }
    if (at >= line.size()) {
        at = line.size();
        line += text;
    } else {
        // Only blanks lie from the last run's end on, so no character is cut here.
        line.replace(at, std::min(text.size(), line.size() - at), text);
    }
    end = at + text.size();
}

//----- document and pages

void TZqQelExportText::ResetExportState()
{
    FSortedRuns.clear();
    FLines.clear();
    FLineEnds.clear();
    FUnmadePageFile = NoUnmadePageFile;
}

void TZqQelExportText::EndDoc()
{
    if (!Cancelled()) {
        FSortedRuns.clear();
        FLines.clear();
        FLineEnds.clear();
        if (!SeparateFilePerPage)
            CloseOutputFile();
    }
    TZqQelExportDocument::EndDoc();
}

void TZqQelExportText::BeginPage()
{
    if (Cancelled())
        return;
    TZqQelExportDocument::BeginPage();
    FLines.clear();
    FLineEnds.clear();
    const int k = PagesExported();
    if (SeparateFilePerPage && !CallerOwnsStream() && k > 1) {
        // The output name's extension when the writer lists it, else the writer's first one.
        AnsiString ext = ListedExtension(OutputFileName);
        AnsiString name =
            ExtractFilePath(OutputFileName) + MakePageFileName(OutputFileName, ext, k);
        MakeReportFileName(name, k);
        FUnmadePageFile = size_t(k - 1);
    }
}

void TZqQelExportText::CancelDoc()
{
    if (FUnmadePageFile != NoUnmadePageFile)
        ForgetGeneratedFile(FUnmadePageFile);
    FUnmadePageFile = NoUnmadePageFile;
    TZqQelExportDocument::CancelDoc();
}

void TZqQelExportText::FlushText()
{
    if (Cancelled())
        return;
    TZqTextRuns &runs = TextRuns();
    if (FCellWidth == 0 && !runs.empty())
        MeasureCell(runs.front().Font.Charset, runs.front().Font.Pitch);
    // The runs are the writer's to clear: each moves to the page's list, which is put in
    // reading order once, at the end of the page.
    for (TZqTextDetails &run : runs) {
        StripLineBreaks(run.Text);
        const int64_t length = int64_t(run.Text.size());
        int64_t column;
        if (run.Flags & tfRight)
            column = int64_t(ColumnOf(run.X + run.Width)) - length;
        else if (run.Flags & tfCenter)
            column = int64_t(ColumnOf(run.X + run.Width / 2)) - length / 2;
        else
            column = ColumnOf(run.X);
        run.X = double(ClampToInt32(column));
        FSortedRuns.push_back(std::move(run));
    }
    ClearTextRuns();
}

void TZqQelExportText::LayOutPage()
{
    if (FCellWidth == 0)
        MeasureCell(DEFAULT_CHARSET, fpDefault);
    // By row, then by column, so that every line is filled from the left (equal positions as
    // they came).
    std::stable_sort(FSortedRuns.begin(), FSortedRuns.end(),
                     [this](const TZqTextDetails &a, const TZqTextDetails &b) {
                         const int ra = RowOf(a.Y), rb = RowOf(b.Y);
                         return ra != rb ? ra < rb : a.X < b.X;
                     });
    const int blanks = BlankLines(LineSpacing);
    const TZqDocumentInfo *info = DocumentInfo();
    const int rows = info && info->PageHeight > 0 ? RowOf(info->PageHeight) : 0;
    int n = 0;
    int lastRow = -1;
    int below = rows; // the last line taken by a row below the page
    for (const TZqTextDetails &run : FSortedRuns) {
        int row = RowOf(run.Y);
        if (LineSpacing == lsActual) {
            if (row <= rows) {
                n = row < 1 ? 1 : row; // a text within half a cell of the top goes on line 1
            } else {
                // Below the page: each further row takes the next line, its gap left out.
                if (row != lastRow)
                    ++below;
                n = below;
            }
            lastRow = row;
        } else if (row != lastRow) {
            n += blanks + 1;
            lastRow = row;
        }
        PutText(n, SatAdd(ClampToInt32(int64_t(run.X)), 1), run.Text);
    }
    if (LineSpacing == lsActual) {
        if (int(FLines.size()) < rows)
            AddBlankLines(rows - int(FLines.size()));
    } else {
        AddBlankLines(blanks);
    }
    if (PageEndLines)
        FLines.emplace_back(size_t(FullLineLength()), '-');
    if (PageBreaks)
        FLines.emplace_back(1, FormFeed);
}

void TZqQelExportText::WritePage()
{
    AnsiString page;
    size_t size = 0;
    for (const AnsiString &line : FLines)
        size += line.size() + 2;
    page.reserve(size);
    for (const AnsiString &line : FLines) {
        page += line;
        page += ZqLineBreak;
    }
    if (SeparateFilePerPage && !CallerOwnsStream()) {
        CloseOutputFile();
        const int k = PagesExported();
        const std::vector<AnsiString> &files = GeneratedFiles();
        if (k < 1 || size_t(k) > files.size())
            throw EFCreateError("No file name for page " + std::to_string(k));
        std::unique_ptr<TStream> file;
        try {
            file = CreateExportFile(files[size_t(k - 1)]);
        } catch (const EStreamError &) {
            ForgetGeneratedFile(size_t(k - 1));
            FUnmadePageFile = NoUnmadePageFile;
            throw;
        }
        FUnmadePageFile = NoUnmadePageFile;
        file->WriteBuffer(page.data(), int64_t(page.size()));
        return;
    }
    WriteString(page);
}

void TZqQelExportText::EndPage()
{
    if (Cancelled())
        return;
    if (PendingText)
        FlushText();
    LayOutPage();
    WritePage();
    FSortedRuns.clear();
    TZqQelExportDocument::EndPage();
}

void TZqQelExportText::TextRectAligned(const TRect &rect, int x, int y, ByteView text,
                                       bool newLine, const TRect &clipRect)
{
    if (Cancelled())
        return;
    // The model puts the blank lines between two lines of a paragraph before the second one,
    // as line breaks, when the first is still pending; this writer drops line breaks, so it
    // flushes first and no gap (of up to a page of breaks a line) is ever built.
    if (PendingText)
        FlushText();
    TZqQelExportDocument::TextRectAligned(rect, x, y, text, newLine, clipRect);
}

void TZqQelExportText::DrawRichText(const TRect &rect, TStream &stream, int startPos, int endPos,
                                    uint8_t flag)
{
    if (Cancelled())
        return;
    if (PendingText)
        FlushText();
    if (IncludeRichText)
        TZqQelExportDocument::DrawRichText(rect, stream, startPos, endPos, flag);
}

} // namespace qel
