#include "export/ExportExcel.h"

#include "export/ExportMessages.h"
#include "export/ExportUtils.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/MathUtil.h"
#include "platform/rtl/NumberFormat.h"
#include "platform/rtl/StringTable.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace qel
{

namespace
{

void PutU16(AnsiString &out, unsigned v)
{
    out += char(v & 0xFF);
    out += char((v >> 8) & 0xFF);
}

void PutRecord(AnsiString &out, uint16_t type, const AnsiString &data)
{
    PutU16(out, type);
    PutU16(out, unsigned(data.size()));
    out += data;
}

AnsiString Double(double v)
{
    AnsiString out(8, '\0');
    std::memcpy(out.data(), &v, 8); // little-endian IEEE 754 on every platform we build for
    return out;
}

} // namespace

TZqQelExportExcel::TZqQelExportExcel(TComponent *owner)
    : TZqIgnoreFigures<TZqQelExportDocument>(owner)
{
    DisplayName = LoadStr(sZqExcelDisplayName);
    FileExtension = "*." + LoadStr(sZqExcelExtension);
    FDefaultFont.SetName("Arial");
    FDefaultFont.SetSize(10);
}

TZqQelExportExcel::~TZqQelExportExcel() = default;

int TZqQelExportExcel::ExecuteSetupDialog()
{
    const int result = RunSetupDialog(*this);
    ProcessExportMessages();
    return result;
}

//----- fonts

AnsiString TZqQelExportExcel::FontKey(const AnsiString &name, int size, TFontStyles style)
{
    AnsiString key = name + " " + std::to_string(size);
    if (style.Contains(fsBold))
        key += " Bold";
    if (style.Contains(fsItalic))
        key += " Italic";
    if (style.Contains(fsUnderline))
        key += " UnderLine";
    if (style.Contains(fsStrikeOut))
        key += " StrikeOut";
    return key;
}

int TZqQelExportExcel::AddFont(const AnsiString &name, int size, TFontStyles style)
{
    AnsiString key = FontKey(name, size, style);
    std::transform(key.begin(), key.end(), key.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; });
    auto found = FFontNumbers.find(key);
    if (found != FFontNumbers.end())
        return found->second;
    const int number = int(FFonts.size());
    FFonts.push_back({name, size, style});
    FFontNumbers.emplace(std::move(key), number);
    return number;
}

void TZqQelExportExcel::WriteFontRecord(AnsiString &out, const TZqExcelFontAttrib &font)
{
    AnsiString name = font.Name.substr(0, CharBoundary(font.Name, biff::MaxLabelBytes));
    uint8_t attributes = 0;
    if (font.Style.Contains(fsBold))
        attributes |= 1;
    if (font.Style.Contains(fsItalic))
        attributes |= 2;
    if (font.Style.Contains(fsUnderline))
        attributes |= 4;
    if (font.Style.Contains(fsStrikeOut))
        attributes |= 8;
    AnsiString data;
    PutU16(data, unsigned(std::clamp(font.Size * 20, 0, 0xFFFF)));
    data += char(attributes);
    data += '\0';
    data += char(name.size());
    data += name;
    PutRecord(out, biff::Font, data);
}

//----- number formats

int TZqQelExportExcel::DecimalFormat(const AnsiString &numeric)
{
    const size_t point = numeric.find(DecimalSeparator);
    if (point == AnsiString::npos)
        return 0;
    size_t decimals = 0;
    while (point + 1 + decimals < numeric.size() &&
           numeric[point + 1 + decimals] >= '0' && numeric[point + 1 + decimals] <= '9')
        ++decimals;
    // An exponent form or more decimals than a reader shows keeps General.
    if (decimals == 0 || decimals > size_t(biff::MaxDecimals) ||
        point + 1 + decimals != numeric.size())
        return 0;
    const AnsiString format = "0." + AnsiString(decimals, '0');
    if (FFormats.empty())
        FFormats.push_back("General");
    const auto found = std::find(FFormats.begin(), FFormats.end(), format);
    if (found != FFormats.end())
        return int(found - FFormats.begin());
    if (FFormats.size() >= size_t(biff::MaxFormats))
        return 0;
    FFormats.push_back(format);
    return int(FFormats.size()) - 1;
}

//----- document and pages

void TZqQelExportExcel::BeginDoc()
{
    TZqQelExportDocument::BeginDoc();
    if (Cancelled())
        return;
    FCells.clear();
    FPageCells.clear();
    FFonts.clear();
    FFontNumbers.clear();
    FFormats.clear();
    FXfKeys.clear();
    FXfNumbers.clear();
    FCellXfs.clear();
    FTakenCells.clear();
    FRowFullTold = false;
    AnsiString head;
    AnsiString bof;
    PutU16(bof, biff::BofVersion2);
    PutU16(bof, biff::BofWorksheet);
    PutU16(bof, 0);
    PutRecord(head, biff::Bof, bof);
    PutRecord(head, biff::Dimensions, AnsiString(10, '\0'));
    // Readers take the labels' bytes in this code page; without it they guess (and some fail).
    AnsiString codePage;
    PutU16(codePage, unsigned(AnsiCodePage()));
    PutRecord(head, biff::CodePage, codePage);
    WriteString(head);
    FCurrentRow = -1;
    FColumnWidth = 0;
    FRowHeight = 0;
    FRowsPerPage = 0;
}

void TZqQelExportExcel::BeginPage()
{
    if (Cancelled())
        return;
    TZqQelExportDocument::BeginPage();
    if (PagesExported() == 1)
        AddFont(FDefaultFont.Name(), FDefaultFont.Size(), FDefaultFont.Style());
}

void TZqQelExportExcel::MeasureGrid()
{
    std::unique_ptr<TDeviceContext> screen;
    TDeviceContext *dc = DC;
    if (!dc) {
        screen = CreateScreenDC();
        dc = screen.get();
    }
    TSize cell = GetTextSize(*dc, FDefaultFont, "W");
    // A font that measures nothing would divide by zero: one pixel at least.
    const double w = cell.cx > 0 ? cell.cx : 1;
    const double h = cell.cy > 0 ? cell.cy : 1;
    const TZqDocumentInfo *info = DocumentInfo();
    FRowsPerPage = info ? int(RoundHalfEven(info->PageHeight / h)) : 0;
    FColumnWidth = 5 * w;
    FRowHeight = h;
}

void TZqQelExportExcel::FlushText()
{
    if (Cancelled())
        return;
    if (FColumnWidth == 0 || FRowHeight == 0)
        MeasureGrid();
    for (const TZqTextDetails &run : TextRuns())
        MakeCell(run);
    ClearTextRuns();
}

AnsiString TZqQelExportExcel::WithoutThousands(const AnsiString &text) const
{
    if (ThousandSeparator == DecimalSeparator)
        return text;
    AnsiString out;
    out.reserve(text.size());
    for (char c : text)
        if (c != ThousandSeparator)
            out += c;
    return out;
}

bool TZqQelExportExcel::ReadNumber(const AnsiString &text, double &value) const
{
    TFormatSettings settings;
    settings.DecimalSeparator = DecimalSeparator;
    return TryStrToFloat(text, value, settings);
}

TZqExcelCellType TZqQelExportExcel::NumberType(const AnsiString &text) const
{
    const AnsiString s = WithoutThousands(text);
    double value = 0;
    if (!ReadNumber(s, value) || value > 2147483647.0)
        return ctText;
    return s.find(DecimalSeparator) != AnsiString::npos ? ctNumber : ctInteger;
}

void TZqQelExportExcel::MakeCell(const TZqTextDetails &run)
{
    TZqExcelTextDetails cell;
    cell.Text = run.Text;
    StripLineBreaks(cell.Text);
    cell.Font = run.Font;
    AddFont(run.Font.Name, run.Font.Size, run.Font.Style);
    cell.Flags = run.Flags;
    cell.Column = run.X / FColumnWidth;
    // A run within a row of the page's top would fall above it (into the page before, or
    // before the sheet's first row): it stays in the page's first row.
    const double pageRow = std::max((run.Y - run.Height) / FRowHeight, 0.0);
    cell.Row = pageRow + double(PagesExported() - 1) * FRowsPerPage;
    cell.CellType = NumberType(cell.Text);
    if (OnEncodeText)
        OnEncodeText(*this, cell.Text, cell.CellType);
    // Placed in order once the page is complete: inserting each in place is quadratic.
    FPageCells.push_back(std::move(cell));
}

void TZqQelExportExcel::SortPageCells()
{
    // By row, then column; equal positions keep their order of arrival.
    std::stable_sort(FPageCells.begin(), FPageCells.end(),
                     [](const TZqExcelTextDetails &a, const TZqExcelTextDetails &b) {
                         if (a.Row != b.Row)
                             return a.Row < b.Row;
                         return a.Column < b.Column;
                     });
}

void TZqQelExportExcel::EndPage()
{
    if (Cancelled())
        return;
    if (PendingText)
        FlushText();
    SortPageCells();
    const int blanks = BlankLines(LineSpacing);
    int64_t prevRow = -1;
    for (const TZqExcelTextDetails &cell : FPageCells) {
        uint8_t attributes[3] = {0, 0, 1};
        const int font = AddFont(cell.Font.Name, cell.Font.Size, cell.Font.Style);
        attributes[1] = uint8_t((font < biff::MaxFonts ? font : 0) * 64);
        const int64_t row = RoundHalfEven(cell.Row);
        if (LineSpacing == lsActual) {
            FCurrentRow = int(std::min<int64_t>(row, INT32_MAX));
        } else if (row != prevRow) {
            FCurrentRow += blanks + 1;
            prevRow = row;
        }
        if (SetCellAttributes) {
            if (cell.Flags & tfRight)
                attributes[2] = 3;
            else if (cell.Flags & tfCenter)
                attributes[2] = 2;
        }
        if (!cell.Text.empty()) {
            const int column = int(std::clamp<int64_t>(RoundHalfEven(cell.Column), 0, 0xFFFF));
            WriteCell(FCurrentRow, column, attributes, cell.CellType, cell.Text);
        }
    }
    FPageCells.clear();
    TZqQelExportDocument::EndPage();
}

int TZqQelExportExcel::ReserveCell(int row, int column)
{
    // Positions are those of the file (16 bits each), so no two records share one. Every taken
    // position keeps a column to its right that was free when it was last looked at; the first
    // free column at or after any column is found by following those, and every position
    // passed then keeps the one found, so a crowded row is walked once, not once per cell.
    const uint64_t r = uint64_t(uint16_t(row)) << 32;
    const uint32_t from = uint16_t(column);
    uint32_t free = from;
    for (auto taken = FTakenCells.find(r | free); taken != FTakenCells.end();
         taken = FTakenCells.find(r | free))
        free = taken->second;
    for (uint32_t at = from; at != free;) {
        auto taken = FTakenCells.find(r | at);
        at = taken->second;
        taken->second = free;
    }
    if (free > MaxColumn)
        return -1;
    FTakenCells.emplace(r | free, free + 1);
    return int(free);
}

void TZqQelExportExcel::WriteCell(int row, int column, const uint8_t attributes[3],
                                  TZqExcelCellType type, const AnsiString &text)
{
    column = ReserveCell(row, column);
    if (column < 0) {
        // The row is full: the cell is left out, told once an export, and the export goes on.
        if (!FRowFullTold) {
            FRowFullTold = true;
            DoError(LoadStr(sZqRowFull));
        }
        return;
    }
    const AnsiString numeric = Trim(WithoutThousands(text));
    AnsiString data;
    PutU16(data, uint16_t(row));
    PutU16(data, uint16_t(column));
    data.append(reinterpret_cast<const char *>(attributes), 3);
    uint16_t record = biff::Label;
    double number = 0;
    const bool isNumber = type != ctText && ReadNumber(numeric, number);
    if (type == ctInteger && isNumber && number >= 0 && number <= 0xFFFF &&
        number == std::floor(number)) {
        record = biff::Integer;
        PutU16(data, unsigned(number));
    } else if (isNumber) {
        // Integers outside what INTEGER holds, and exponent forms, are written as NUMBER.
        record = biff::Number;
        data[5] = char(uint8_t(data[5]) | uint8_t(DecimalFormat(numeric)));
        data += Double(number);
    } else {
        // A label, or a text a handler typed as a number that does not read as one.
        const AnsiString label = text.substr(0, CharBoundary(text, biff::MaxLabelBytes));
        data += char(label.size());
        data += label;
    }
    // The cell's XF: its font, number format and alignment (XF 0 when the six bits run out).
    const uint32_t key = uint32_t(uint8_t(data[5])) | uint32_t(uint8_t(data[6])) << 8;
    auto [xf, added] = FXfNumbers.try_emplace(key, int(FXfKeys.size()));
    if (added) {
        if (FXfKeys.size() < size_t(biff::MaxXfs))
            FXfKeys.push_back(key);
        else
            xf->second = 0;
    }
    FCellXfs.emplace_back(FCells.size() + 8, uint8_t(xf->second));
    PutRecord(FCells, record, data);
}

void TZqQelExportExcel::EndDoc()
{
    if (!Cancelled()) {
        AnsiString tail;
        for (size_t i = 0; i < FFonts.size() && i < size_t(biff::MaxFonts); ++i)
            WriteFontRecord(tail, FFonts[i]);
        for (const AnsiString &format : FFormats) {
            AnsiString data(1, char(format.size()));
            PutRecord(tail, biff::Format, data + format);
        }
        if (!FFormats.empty()) {
            // Font number, 0, number format, alignment: what the cells' attributes say.
            for (uint32_t key : FXfKeys) {
                AnsiString data(4, '\0');
                data[0] = char((key & 0xFF) >> 6);
                data[2] = char(key & 0x3F);
                data[3] = char((key >> 8) & 0x07);
                PutRecord(tail, biff::Xf, data);
            }
            for (const auto &[at, xf] : FCellXfs)
                FCells[at] = char(xf);
        }
        WriteString(tail);
        WriteString(FCells);
        tail.clear();
        PutRecord(tail, biff::Eof, {});
        WriteString(tail);
        FCells.clear();
        FCells.shrink_to_fit();
        FPageCells.clear();
        FFonts.clear();
        FFontNumbers.clear();
        FFormats.clear();
        FXfKeys.clear();
        FXfNumbers.clear();
        FCellXfs.clear();
        FCellXfs.shrink_to_fit();
        FTakenCells.clear();
    }
    TZqQelExportDocument::EndDoc();
}

void TZqQelExportExcel::DrawRichText(const TRect &rect, TStream &stream, int startPos,
                                     int endPos, uint8_t flag)
{
    if (Cancelled())
        return;
    if (PendingText)
        FlushText();
    if (IncludeRichText)
        TZqQelExportDocument::DrawRichText(rect, stream, startPos, endPos, flag);
}

} // namespace qel
