// The spreadsheet writer: the records of the worksheet file, the number test, the grid and line
// spacing, cells meeting an occupied position, fonts, labels cut between characters.
#include "ExcelRecords.h"
#include "ReportFixtures.h"

#include "export/ExportExcel.h"
#include "export/ExportMessages.h"
#include "platform/gdi/GdiConsts.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/StringTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace qel
{
namespace
{

using testing::MakeFont;
using testing::TBiffRecord;
using testing::ReadBiffRecords;
using testing::TBiffCell;
using testing::CellsOf;

// Letter paper: 816 by 1056 pixels at 96 per inch is 8.5 by 11 inches.
TZqDocumentInfo LetterInfo()
{
    TZqDocumentInfo info;
    info.PageWidth = 816;
    info.PageHeight = 1056;
    info.PixelsPerInchX = info.PixelsPerInchY = 96;
    return info;
}

// Drives the writer by hand: pages of runs given as (x, y, text, alignment).
struct TRun {
    int X, Y;
    AnsiString Text;
    // Left and top alignment and Arial 10 plain by default, the same font as the writer's default
    // font.
    uint16_t Align = TA_LEFT | TA_TOP;
    const char *Face = "Arial";
    int Points = 10;
    TFontStyles Style = {};
};

// Runs one manual export into memory and returns the file's bytes. A font is set only when face,
// size or style differ from the previous run, across pages too; the first run always sets one.
AnsiString Export(TZqQelExportExcel &w, const std::vector<std::vector<TRun>> &pages)
{
    TMemoryStream out;
    w.StartManualExport(out, LetterInfo(), int(pages.size()));
    w.BeginDoc();
    const TRun *last = nullptr;
    for (const auto &page : pages) {
        w.BeginPage();
        for (const TRun &run : page) {
            if (!last || std::strcmp(last->Face, run.Face) != 0 || last->Points != run.Points ||
                last->Style != run.Style) {
                TFont font = MakeFont(run.Face, run.Points);
                font.SetStyle(run.Style);
                w.SetFont(font);
            }
            w.SetTextAlign(run.Align);
            w.TextOut(run.X, run.Y, run.Text);
            last = &run;
        }
        w.EndPage();
    }
    w.EndDoc();
    // None of these exports may end cancelled.
    EXPECT_FALSE(w.Cancelled());
    return AnsiString(reinterpret_cast<const char *>(out.Memory()), size_t(out.Size()));
}

// The display name is held in code page 950 and compared after conversion to UTF-8.
TEST(ExcelWriter, DefaultsAndNames)
{
    TZqQelExportExcel w;
    EXPECT_EQ(AnsiToUtf8(w.DisplayName, 950), "Excel 文件 (*.xls)");
    EXPECT_EQ(w.FileExtension, "*.xls");
    EXPECT_EQ(w.DefaultFont().Name(), "Arial");
    EXPECT_EQ(w.DefaultFont().Size(), 10);
    EXPECT_EQ(w.LineSpacing, lsNoBlank);
    EXPECT_TRUE(w.SetCellAttributes);
    EXPECT_TRUE(w.IncludeRichText);
}

// With no text the file holds five records in order and no cell: the header, a ten-byte zero
// record, the code page, one font record for the default font, and the end record.
TEST(ExcelWriter, ReportWithoutTextHasHeaderOneFontAndEnd)
{
    TZqQelExportExcel w;
    const AnsiString file = Export(w, {{}});
    const std::vector<TBiffRecord> records = ReadBiffRecords(file);
    ASSERT_EQ(records.size(), 5u);
    EXPECT_EQ(records[0].Type, 0x0809);
    // Version 2, the version of the cell records: readers then take the cells' attributes.
    EXPECT_EQ(records[0].Data, AnsiString("\x00\x02\x10\x00\x00\x00", 6));
    EXPECT_EQ(records[1].Type, 0x0200);
    EXPECT_EQ(records[1].Data, AnsiString(10, '\0'));
    EXPECT_EQ(records[2].Type, 0x0042);
    EXPECT_EQ(records[2].Data, AnsiString("\xB6\x03", 2)) << "code page 950";
    EXPECT_EQ(records[3].Type, 0x0031);
    EXPECT_EQ(records[3].Data, AnsiString("\xC8\x00\x00\x00\x05" "Arial", 10));
    EXPECT_EQ(records[4].Type, 0x000A);
    EXPECT_TRUE(records[4].Data.empty());
}

// NumberType gives the class, and the record depends on the value: only integers 0 to 65535 use
// the 16-bit INTEGER record, other numbers the eight-byte NUMBER. Commas group digits, surrounding
// spaces are ignored and an exponent counts, so "1E5" gives 100000.
TEST(ExcelWriter, NumberTestAndRecordKinds)
{
    struct TCase {
        const char *Text;
        TZqExcelCellType Type; // by the number test
        uint16_t Record;       // as written
        double Value;
    };
    const TCase cases[] = {
        {"1,234", ctInteger, 0x0002, 1234},
        {"12.5", ctNumber, 0x0003, 12.5},
        {"3000000000", ctText, 0x0004, 0},
        {"2147483647", ctInteger, 0x0003, 2147483647.0}, // beyond INTEGER's 16 bits
        {"-5", ctInteger, 0x0003, -5},                   // INTEGER holds no sign
        {"65535", ctInteger, 0x0002, 65535},
        {"65536", ctInteger, 0x0003, 65536},
        {"0", ctInteger, 0x0002, 0},
        {" 42 ", ctInteger, 0x0002, 42},
        {"1E5", ctInteger, 0x0003, 100000},
        {"-1,234.5", ctNumber, 0x0003, -1234.5},
        {"-99999999999", ctInteger, 0x0003, -99999999999.0},
        {"abc", ctText, 0x0004, 0},
        {"12a", ctText, 0x0004, 0},
        {".", ctText, 0x0004, 0},
        {"1e", ctText, 0x0004, 0},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Text);
        TZqQelExportExcel w;
        EXPECT_EQ(w.NumberType(c.Text), c.Type);
        const std::vector<TBiffCell> cells = CellsOf(Export(w, {{{100, 100, c.Text}}}));
        ASSERT_EQ(cells.size(), 1u);
        EXPECT_EQ(cells[0].Record, c.Record);
        // Labels are checked by their text, numbers by their value.
        if (c.Record == 0x0004)
            EXPECT_EQ(cells[0].Text, c.Text);
        else
            EXPECT_EQ(cells[0].Value, c.Value);
    }
}

// Runs one pixel apart meet at one grid position; the second takes the next column of the same
// row.
TEST(ExcelWriter, CellsAtOneGridPositionMoveRight)
{
    TZqQelExportExcel w;
    const auto cells = CellsOf(Export(w, {{{100, 100, "first"}, {101, 100, "second"}}}));
    ASSERT_EQ(cells.size(), 2u);
    EXPECT_EQ(cells[0].Row, cells[1].Row);
    EXPECT_EQ(cells[0].Text, "first");
    EXPECT_EQ(cells[1].Column, cells[0].Column + 1);
}

// Runs arrive bottom-right first; cells come out by row, then column. With the default spacing y
// 100 and y 300 fill rows 0 and 1, with no blank row between.
TEST(ExcelWriter, CellsOrderedByRowThenColumnWhateverTheirArrival)
{
    TZqQelExportExcel w;
    const auto cells =
        CellsOf(Export(w, {{{500, 300, "d"}, {100, 300, "c"}, {500, 100, "b"}, {100, 100, "a"}}}));
    ASSERT_EQ(cells.size(), 4u);
    EXPECT_EQ(cells[0].Text + cells[1].Text + cells[2].Text + cells[3].Text, "abcd");
    EXPECT_EQ(cells[0].Row, 0);
    EXPECT_EQ(cells[2].Row, 1);
    EXPECT_GT(cells[1].Column, cells[0].Column);
}

// With one blank row each line goes below a blank one: rows 1, 3 and then 5 on page 2, since rows
// continue across pages. The default spacing gives rows 0 and 1.
TEST(ExcelWriter, LineSpacingPutsBlankRowsBetweenLines)
{
    {
        TZqQelExportExcel w;
        w.LineSpacing = lsOneBlank;
        const auto cells = CellsOf(Export(w, {{{10, 100, "a"}, {10, 200, "b"}}, {{10, 100, "c"}}}));
        ASSERT_EQ(cells.size(), 3u);
        EXPECT_EQ(cells[0].Row, 1);
        EXPECT_EQ(cells[1].Row, 3);
        EXPECT_EQ(cells[2].Row, 5) << "rows run on across pages";
    }
    TZqQelExportExcel w;
    const auto cells = CellsOf(Export(w, {{{10, 100, "a"}, {10, 200, "b"}}}));
    ASSERT_EQ(cells.size(), 2u);
    EXPECT_EQ(cells[0].Row, 0);
    EXPECT_EQ(cells[1].Row, 1);
}

// Each page starts at its index times RowsPerPage, so the same y on pages 1 and 2 differs by one
// page of rows, and y 0 on page 3 lands at row 2 × perPage.
TEST(ExcelWriter, ActualSpacingStartsEachPageAtItsRows)
{
    TZqQelExportExcel w;
    w.LineSpacing = lsActual;
    const auto cells = CellsOf(Export(w, {{{10, 300, "a"}}, {{10, 300, "b"}}, {{10, 0, "c"}}}));
    ASSERT_EQ(cells.size(), 3u);
    const int perPage = w.RowsPerPage();
    ASSERT_GT(perPage, 0);
    EXPECT_EQ(cells[1].Row - cells[0].Row, perPage);
    EXPECT_EQ(cells[2].Row, 2 * perPage) << "text at a page's top stays in its first row";
}

// The third attribute byte holds the alignment: 3 right, 2 centre, 1 left; with SetCellAttributes
// off every cell gets 1.
TEST(ExcelWriter, AlignmentByte)
{
    for (bool attributes : {true, false}) {
        TZqQelExportExcel w;
        w.SetCellAttributes = attributes;
        const auto cells = CellsOf(Export(w, {{{300, 100, "r", TA_RIGHT | TA_TOP},
                                               {300, 200, "c", TA_CENTER | TA_TOP},
                                               {300, 300, "l"}}}));
        ASSERT_EQ(cells.size(), 3u);
        EXPECT_EQ(cells[0].Attributes[2], attributes ? 3 : 1);
        EXPECT_EQ(cells[1].Attributes[2], attributes ? 2 : 1);
        EXPECT_EQ(cells[2].Attributes[2], 1);
    }
}

// Arial 10 is font 0, then Times New Roman 12, Courier New 9 and Arial 14 take 1 to 3, and Arial
// 16 finds no room. The second attribute byte holds the font number times 64.
TEST(ExcelWriter, FourFontsWrittenFifthUsesFontZero)
{
    TZqQelExportExcel w;
    std::vector<TRun> page;
    const char *faces[] = {"Arial", "Times New Roman", "Courier New", "Arial", "Arial"};
    const int points[] = {10, 12, 9, 14, 16};
    for (int i = 0; i < 5; ++i)
        page.push_back({10, 100 + 40 * i, "t" + std::to_string(i), TA_LEFT | TA_TOP, faces[i],
                        points[i]});
    const AnsiString file = Export(w, {page});
    int fontRecords = 0;
    for (const TBiffRecord &r : ReadBiffRecords(file))
        fontRecords += r.Type == 0x0031;
    EXPECT_EQ(fontRecords, 4);
    EXPECT_EQ(w.FontCount(), 0) << "released at the end";
    const auto cells = CellsOf(file);
    ASSERT_EQ(cells.size(), 5u);
    EXPECT_EQ(cells[0].Attributes[1], 0 * 64) << "Arial 10 is the default font, number 0";
    EXPECT_EQ(cells[1].Attributes[1], 1 * 64);
    EXPECT_EQ(cells[2].Attributes[1], 2 * 64);
    EXPECT_EQ(cells[3].Attributes[1], 3 * 64);
    EXPECT_EQ(cells[4].Attributes[1], 0) << "a fifth font has no record";
}

// Style words follow a fixed order, not the order of the set: Bold, Italic, UnderLine, StrikeOut.
TEST(ExcelWriter, FontKeys)
{
    EXPECT_EQ(TZqQelExportExcel::FontKey("Arial", 10, {}), "Arial 10");
    EXPECT_EQ(TZqQelExportExcel::FontKey("Arial", 9, {fsStrikeOut, fsBold, fsUnderline, fsItalic}),
              "Arial 9 Bold Italic UnderLine StrikeOut");
}

// OnEncodeText may turn a number into a label, so "007" keeps its zeros; asking for a number on
// non-numeric text is ignored, and an untouched "8" stays an INTEGER.
TEST(ExcelWriter, EncodeTextHandlerMayKeepANumberAsLabel)
{
    TZqQelExportExcel w;
    w.OnEncodeText = [](TZqQelExportFilter &, AnsiString &text, TZqExcelCellType &type) {
        if (text == "007")
            type = ctText;
        if (text == "x")
            type = ctNumber; // not a number: stays a label
    };
    const auto cells = CellsOf(Export(w, {{{10, 100, "007"}, {10, 200, "x"}, {10, 300, "8"}}}));
    ASSERT_EQ(cells.size(), 3u);
    EXPECT_EQ(cells[0].Record, 0x0004);
    EXPECT_EQ(cells[0].Text, "007");
    EXPECT_EQ(cells[1].Record, 0x0004);
    EXPECT_EQ(cells[2].Record, 0x0002);
}

// The text is "ab" and 200 two-byte characters, 402 bytes in all, over the 255-byte label limit.
// Lead bytes sit at even offsets, so offset 254, the 255th byte, starts a character and the label
// stops at 254 bytes; single-byte text fills all 255.
TEST(ExcelWriter, LongLabelCutBetweenCharacters)
{
    const AnsiString big5 = Utf8ToAnsi("報", 950, cmStrict);
    ASSERT_EQ(big5.size(), 2u);
    AnsiString text = "ab";
    for (int i = 0; i < 200; ++i)
        text += big5;
    TZqQelExportExcel w;
    const auto cells = CellsOf(Export(w, {{{10, 100, text}}}));
    ASSERT_EQ(cells.size(), 1u);
    EXPECT_EQ(cells[0].Text.size(), 254u) << "the 255th byte would be a lead byte alone";
    EXPECT_EQ(cells[0].Text, text.substr(0, 254));
    AnsiString latin(300, 'x');
    TZqQelExportExcel w2;
    EXPECT_EQ(CellsOf(Export(w2, {{{10, 100, latin}}}))[0].Text.size(), 255u);
}

// An empty text writes no cell, and CR and LF are removed from the rest.
TEST(ExcelWriter, EmptyTextsWriteNoCellAndLineBreaksAreDropped)
{
    TZqQelExportExcel w;
    const auto cells = CellsOf(Export(w, {{{10, 100, ""}, {10, 200, "a\r\nb"}}}));
    ASSERT_EQ(cells.size(), 1u);
    EXPECT_EQ(cells[0].Text, "ab");
}

// 300 runs at one position take columns start, start+1, up to start+299.
TEST(ExcelWriter, ManyCellsInOneRowPlaceEachOnce)
{
    // Cells that all meet the same position walk right past every occupied one.
    TZqQelExportExcel w;
    std::vector<TRun> page;
    for (int i = 0; i < 300; ++i)
        page.push_back({10, 100, "c"});
    const auto cells = CellsOf(Export(w, {page}));
    ASSERT_EQ(cells.size(), 300u);
    for (size_t i = 0; i < cells.size(); ++i)
        EXPECT_EQ(cells[i].Column, cells[0].Column + int(i));
}

TEST(ExcelWriter, ARowWithoutAFreeColumnDropsTheRestWithOneNotice)
{
    // 70,000 runs at one grid position: the row holds 65,536 cells; the others are dropped with
    // one notice, and the export goes on to the next page.
    TZqQelExportExcel w;
    std::vector<AnsiString> notices;
    w.OnError = [&](TQelExportFilter &, const AnsiString &m) { notices.push_back(m); };
    std::vector<TRun> crowded(70000, TRun{10, 100, "c"});
    crowded.push_back({10, 300, "next row"});
    const auto cells = CellsOf(Export(w, {crowded, {{10, 100, "page 2"}}}));
    // 65,536 cells from the crowded row, plus "next row" and "page 2".
    ASSERT_EQ(cells.size(), 65536u + 2);
    EXPECT_EQ(notices, std::vector<AnsiString>{LoadStr(sZqRowFull)});
    EXPECT_EQ(cells[65535].Column, 65535);
    EXPECT_EQ(cells[65536].Text, "next row");
    EXPECT_EQ(cells[65537].Text, "page 2");
    EXPECT_FALSE(w.Cancelled());
}

TEST(ExcelWriter, FreeColumnsFoundPastRunsOfTakenOnes)
{
    // Cells meeting taken columns from several starts, interleaved: each lands on the first
    // free column at or after its own, and no two share one.
    TZqQelExportExcel w;
    // The probe export fixes the column width, so x = s × width puts a run at column s. Traced in
    // arrival order: 0→0, 2→2, 0→1, 5→5, 2→3, 1→4, 9→9, 0→6; sorted, that is 0 to 6 and 9.
    const double cw = [] {
        TZqQelExportExcel probe;
        CellsOf(Export(probe, {{{0, 100, "x"}}}));
        return probe.ColumnWidth();
    }();
    std::vector<TRun> page;
    const int starts[] = {0, 2, 0, 5, 2, 1, 9, 0};
    for (int s : starts)
        page.push_back({int(s * cw), 100, std::to_string(s)});
    const auto cells = CellsOf(Export(w, {page}));
    ASSERT_EQ(cells.size(), 8u);
    std::vector<int> columns;
    for (const auto &c : cells)
        columns.push_back(c.Column);
    std::sort(columns.begin(), columns.end());
    EXPECT_EQ(columns, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 9}));
}

// Reaches the same row limit through a whole export of a recorded report with 70,000 runs on one
// line. With dialog and progress off it ends with one notice and 65,536 cells.
TEST(ExcelWriter, ReportOfSeventyThousandRunsOnOneLineEnds)
{
    TMemoryStream report;
    report.LoadFromFile(AnsiString(QEL_SOURCE_DIR) +
                        "/export/tests/corpus/writers/one-row-70000-runs.qel");
    TZqQelExportExcel w;
    w.ShowSetupDialog = false;
    w.ShowProgress = false;
    std::vector<AnsiString> notices;
    w.OnError = [&](TQelExportFilter &, const AnsiString &m) { notices.push_back(m); };
    TMemoryStream out;
    w.ExportToStream(report, out, 1);
    EXPECT_FALSE(w.Cancelled());
    EXPECT_EQ(notices, std::vector<AnsiString>{LoadStr(sZqRowFull)});
    const AnsiString file(reinterpret_cast<const char *>(out.Memory()), size_t(out.Size()));
    EXPECT_EQ(CellsOf(file).size(), 65536u);
}

} // namespace
} // namespace qel
