// TZqQelExportExcel: the spreadsheet writer.
//
// Writes the text of the exported pages as one worksheet in the record format of early
// spreadsheet files (BIFF): BOF, DIMENSIONS, CODEPAGE, up to four FONT records, one cell record
// per text run (LABEL for text, INTEGER or NUMBER for texts that read as numbers), EOF. Each run
// is placed on a grid of columns five "W"s wide and rows one "W" high in DefaultFont; the pages
// stack downwards in the one sheet. Lines, shapes and pictures are dropped.
//
// Cells that meet an occupied position move right along their row to its first free column
// (found in amortised constant time, so placing stays linear in the number of cells); a cell
// that finds no free column left of the sheet's 65,536 is left out, which DoError tells once an
// export (string 65242) before the export goes on. Text stays bytes of the ANSI code page; the
// CODEPAGE record names that code page so readers decode double-byte labels, and a label cut at
// 255 bytes ends between characters. INTEGER holds 0..65535; other integers become NUMBER.
// A NUMBER read from a text with decimals ("50.00") carries a number format of as many decimals
// (FORMAT records after the fonts, "General" first), so readers show it as it was printed; such
// a sheet also gets one XF record per font, format and alignment its cells use, which readers
// that take a cell's look from XF records only (LibreOffice) need. The BOF names version 2.
//
// Order: as the document model's; the FONT records must precede the cells, so the cells are
// buffered in memory and written after the fonts at EndDoc. The writer owns its buffers and
// DefaultFont; OnEncodeText may change each cell's text and type before it is placed.
#pragma once

#include "export/ExportDocument.h"
#include "export/ExportIgnoreFigures.h"
#include "export/ExportText.h"

#include <functional>
#include <unordered_map>
#include <vector>

namespace qel
{

// The record a cell is written as.
enum TZqExcelCellType : uint8_t {
    ctText = 0,    // LABEL
    ctInteger = 1, // INTEGER (NUMBER when outside 0..65535)
    ctNumber = 2,  // NUMBER
};

using TZqOnEncodeText =
    std::function<void(TZqQelExportFilter &filter, AnsiString &text, TZqExcelCellType &cellType)>;

// The font of a cell as the FONT record holds it.
struct TZqExcelFontAttrib {
    AnsiString Name;
    int Size = 0; // points
    TFontStyles Style;
};

// One cell of the current page, in grid units until the page is written.
struct TZqExcelTextDetails {
    double Column = 0;
    double Row = 0;
    AnsiString Text;
    TZqFontAttrib Font;
    uint8_t Flags = 0;
    TZqExcelCellType CellType = ctText;
};

// Record types of the worksheet file.
namespace biff
{
inline constexpr uint16_t Integer = 0x0002;
inline constexpr uint16_t Number = 0x0003;
inline constexpr uint16_t Label = 0x0004;
inline constexpr uint16_t Eof = 0x000A;
inline constexpr uint16_t Format = 0x001E;
inline constexpr uint16_t Font = 0x0031;
inline constexpr uint16_t Xf = 0x0043;
inline constexpr uint16_t CodePage = 0x0042;
inline constexpr uint16_t Dimensions = 0x0200;
inline constexpr uint16_t Bof = 0x0809;
inline constexpr uint16_t BofWorksheet = 0x0010;
inline constexpr uint16_t BofVersion2 = 0x0200;
inline constexpr int MaxLabelBytes = 255;
inline constexpr int MaxFonts = 4;
inline constexpr int MaxFormats = 64; // the six format bits of a cell's attributes
inline constexpr int MaxDecimals = 30;
inline constexpr int MaxXfs = 63; // the six XF bits of a cell's attributes; 63 means IXFE
} // namespace biff

class TZqQelExportExcel : public TZqIgnoreFigures<TZqQelExportDocument>
{
public:
    explicit TZqQelExportExcel(TComponent *owner = nullptr);
    ~TZqQelExportExcel() override;

    //----- published properties
    const TFont &DefaultFont() const { return FDefaultFont; }
    void SetDefaultFont(const TFont &font) { FDefaultFont.Assign(font); }
    TTextLineSpacing LineSpacing = lsNoBlank;
    bool SetCellAttributes = true;
    TZqOnEncodeText OnEncodeText;
    // The locale's separators that the number test of a text uses.
    char DecimalSeparator = '.';
    char ThousandSeparator = ',';

    //----- operations the writer replaces
    void BeginDoc() override;
    void EndDoc() override;
    void BeginPage() override;
    void EndPage() override;
    void FlushText() override;
    int ExecuteSetupDialog() override;
    void DrawRichText(const TRect &rect, TStream &stream, int startPos, int endPos,
                      uint8_t flag) override;

    //----- the grid and cells (for the writer and its tests)
    double ColumnWidth() const { return FColumnWidth; }
    double RowHeight() const { return FRowHeight; }
    int RowsPerPage() const { return FRowsPerPage; }
    int CurrentRow() const { return FCurrentRow; }
    // The cell type of a text by the number test: ctNumber, ctInteger or ctText.
    TZqExcelCellType NumberType(const AnsiString &text) const;
    // "Arial 10 Bold": face, size and styles.
    static AnsiString FontKey(const AnsiString &name, int size, TFontStyles style);
    int FontCount() const { return int(FFonts.size()); }

private:
    int AddFont(const AnsiString &name, int size, TFontStyles style);
    void MakeCell(const TZqTextDetails &run);
    void SortPageCells();
    // The first free column at or after column in row, now taken; -1 when the row is full.
    int ReserveCell(int row, int column);
    bool ReadNumber(const AnsiString &text, double &value) const;
    void WriteCell(int row, int column, const uint8_t attributes[3], TZqExcelCellType type,
                   const AnsiString &text);
    void WriteFontRecord(AnsiString &out, const TZqExcelFontAttrib &font);
    // The number format of a numeric text with decimals: its index (0, General, for none).
    int DecimalFormat(const AnsiString &numeric);
    AnsiString WithoutThousands(const AnsiString &text) const;
    void MeasureGrid();

    TFont FDefaultFont;
    AnsiString FCells; // the cell records of all pages
    std::vector<TZqExcelTextDetails> FPageCells;
    std::vector<TZqExcelFontAttrib> FFonts;
    std::unordered_map<AnsiString, int> FFontNumbers; // by key in lower case
    std::vector<AnsiString> FFormats;                 // "General", then "0.0", "0.00", ... as met
    // The XF of every cell: font, format and alignment as a key, in order of first use, and
    // where in FCells each cell's first attribute byte lies, set once the XFs are written.
    std::vector<uint32_t> FXfKeys;
    std::unordered_map<uint32_t, int> FXfNumbers;
    std::vector<std::pair<size_t, uint8_t>> FCellXfs;
    static constexpr uint32_t MaxColumn = 0xFFFF;
    // (row << 32) | column of every written cell -> a column right of it, free when last seen
    std::unordered_map<uint64_t, uint32_t> FTakenCells;
    bool FRowFullTold = false;
    int FCurrentRow = -1;
    double FColumnWidth = 0;
    double FRowHeight = 0;
    int FRowsPerPage = 0;
};

} // namespace qel
