// TZqQelExportText: the plain-text writer.
//
// Every text run of a page goes onto a grid of fixed-width character cells (the cell of "W" in
// Courier New 10 points); lines, shapes and pictures are left out. A run never overwrites another
// run's characters: one that would land on them moves right past them, with a blank between. At the
// end of each page the grid is written as lines ending in CR LF, followed by a blank line (by the
// line spacing), a line of dashes as wide as the page and a form-feed line, into one output file or
// into one file per page (report.txt, report0002.txt, ...). Text stays bytes in the ANSI code page;
// a double-byte character takes two columns.
//
// Order: as the document model's. The writer owns its page runs and lines; the output file
// belongs to the driver. The cell is measured once per writer, with the charset and pitch of
// the first run it ever flushes (a page without text before that uses the default charset).
//
// Memory follows the text: a page larger than any paper never reaches the writer (the driver
// refuses it), so a page's grid stays bounded; with lsActual, rows below the
// page bottom follow the page's last line one after another instead of leaving their gap; the
// lines of a justified paragraph reach the grid without the blank lines between them.
#pragma once

#include "export/ExportDocument.h"
#include "export/ExportIgnoreFigures.h"

#include <vector>

namespace qel
{

enum TTextLineSpacing {
    lsActual,   // a run's line follows its vertical position
    lsNoBlank,  // every distinct row is the next line
    lsOneBlank, // ... with one blank line before it
    lsTwoBlank,
    lsThreeBlank,
    lsFourBlank,
    lsFiveBlank,
};

class TZqQelExportText : public TZqIgnoreFigures<TZqQelExportDocument>
{
public:
    explicit TZqQelExportText(TComponent *owner = nullptr);

    //----- published properties
    TTextLineSpacing LineSpacing = lsOneBlank;
    bool PageBreaks = true;
    bool PageEndLines = true;
    // One file per page; with stream output every page goes to the stream.
    bool SeparateFilePerPage = false;

    //----- operations the writer replaces
    void EndDoc() override;
    void BeginPage() override;
    void EndPage() override;
    void FlushText() override;
    void DrawRichText(const TRect &rect, TStream &stream, int startPos, int endPos,
                      uint8_t flag) override;
    void TextRectAligned(const TRect &rect, int x, int y, ByteView text, bool newLine,
                         const TRect &clipRect) override;
    int ExecuteSetupDialog() override;
    void CancelDoc() override;
    void ResetExportState() override;

    //----- the grid (for the writer and its tests)
    int CellWidth() const { return FCellWidth; }
    int CellHeight() const { return FCellHeight; }
    int ColumnOf(double v) const; // Round(v / cell width)
    int RowOf(double v) const;    // Round(v / cell height)
    const std::vector<AnsiString> &Lines() const { return FLines; }
    // The page's flushed runs, their X the starting column; in reading order (by row, then by
    // column, equal ones as they came) once the page is laid out.
    const TZqTextRuns &SortedRuns() const { return FSortedRuns; }

private:
    void MeasureCell(TFontCharset charset, TFontPitch pitch);
    int FullLineLength() const;
    void AddBlankLines(int count);
    void PutText(int n, int position, const AnsiString &text);
    void LayOutPage();
    void WritePage();

    int FCellWidth = 0;
    int FCellHeight = 0;
    // The entry of GeneratedFiles named for this page's own file and not yet made: a cancel
    // before the file is written must not delete a file of that name that was there before.
    static constexpr size_t NoUnmadePageFile = size_t(-1);
    size_t FUnmadePageFile = NoUnmadePageFile;
    TZqTextRuns FSortedRuns;
    std::vector<AnsiString> FLines;
    std::vector<size_t> FLineEnds; // per line: the column after the last run put on it
};

// Blank lines a line spacing puts before each line (0 for lsActual and lsNoBlank).
int BlankLines(TTextLineSpacing spacing);

} // namespace qel
