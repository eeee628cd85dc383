#include "export/ExportExcel.h"

#include "export/ExportMessages.h"
#include "export/ExportUtils.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/MathUtil.h"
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

bool IsBlankOrControl(char c)
{
    return static_cast<unsigned char>(c) <= ' ';
}

AnsiString TrimBlanks(const AnsiString &s)
{
    size_t b = 0, e = s.size();
    while (b < e && IsBlankOrControl(s[b]))
        ++b;
    while (e > b && IsBlankOrControl(s[e - 1]))
        --e;
    return s.substr(b, e - b);
}

AnsiString WithoutLineBreaks(const AnsiString &text)
{
    AnsiString out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            ++i;
            continue;
        }
        out += text[i];
    }
    return out;
}

// A floating-point number of the locale: optional sign, digits with at most one decimal
// separator (one digit at least), an optional exponent; blanks around it allowed.
bool ParseNumber(const AnsiString &text, char decimal, double &value)
{
    const AnsiString s = TrimBlanks(text);
    size_t i = 0;
    AnsiString c; // the number in the C locale's form
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        c += s[i++];
    int digits = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
        c += s[i++];
        ++digits;
    }
    if (i < s.size() && s[i] == decimal) {
        c += '.';
        ++i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
            c += s[i++];
            ++digits;
        }
    }
    if (digits == 0)
        return false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        c += 'e';
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-'))
            c += s[i++];
        int expDigits = 0;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
            c += s[i++];
            ++expDigits;
        }
        if (expDigits == 0)
            return false;
    }
    if (i != s.size())
        return false;
    char *end = nullptr;
    value = std::strtod(c.c_str(), &end);
    return end && *end == '\0' && std::isfinite(value);
}

// A whole number written with digits only (and a sign).
bool ParseInteger(const AnsiString &text, int64_t &value)
{
    const AnsiString s = TrimBlanks(text);
    size_t i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        negative = s[i++] == '-';
    if (i == s.size())
        return false;
    int64_t v = 0;
    for (; i < s.size(); ++i) {
        if (s[i] < '0' || s[i] > '9')
            return false;
        v = v * 10 + (s[i] - '0');
        if (v > (int64_t(1) << 40))
            return false;
    }
    value = negative ? -v : v;
    return true;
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
    FUsedCells.clear();
    AnsiString head;
    AnsiString bof;
    PutU16(bof, 0);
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

TZqExcelCellType TZqQelExportExcel::NumberType(const AnsiString &text) const
{
    const AnsiString s = WithoutThousands(text);
    double value = 0;
    if (!ParseNumber(s, DecimalSeparator, value) || value > 2147483647.0)
        return ctText;
    return s.find(DecimalSeparator) != AnsiString::npos ? ctNumber : ctInteger;
}

void TZqQelExportExcel::MakeCell(const TZqTextDetails &run)
{
    TZqExcelTextDetails cell;
    cell.Text = WithoutLineBreaks(run.Text);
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
    InsertCell(std::move(cell));
}

void TZqQelExportExcel::InsertCell(TZqExcelTextDetails cell)
{
    auto after = std::upper_bound(FPageCells.begin(), FPageCells.end(), cell,
                                  [](const TZqExcelTextDetails &a, const TZqExcelTextDetails &b) {
                                      if (a.Row != b.Row)
                                          return a.Row < b.Row;
                                      return a.Column < b.Column;
                                  });
    FPageCells.insert(after, std::move(cell));
}

void TZqQelExportExcel::EndPage()
{
    if (Cancelled())
        return;
    if (PendingText)
        FlushText();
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
    // Positions are those of the file (16 bits each), so no two records share one.
    const uint64_t r = uint16_t(row);
    for (;;) {
        const uint64_t key = (r << 32) | uint16_t(column);
        if (FUsedCells.insert(key).second)
            return column;
        ++column;
    }
}

void TZqQelExportExcel::WriteCell(int row, int column, const uint8_t attributes[3],
                                  TZqExcelCellType type, const AnsiString &text)
{
    column = ReserveCell(row, column);
    const AnsiString numeric = TrimBlanks(WithoutThousands(text));
    AnsiString data;
    PutU16(data, uint16_t(row));
    PutU16(data, uint16_t(column));
    data.append(reinterpret_cast<const char *>(attributes), 3);
    uint16_t record = biff::Label;
    int64_t integer = 0;
    double number = 0;
    if (type == ctInteger && ParseInteger(numeric, integer) && integer >= 0 && integer <= 0xFFFF) {
        record = biff::Integer;
        PutU16(data, unsigned(integer));
    } else if (type != ctText && ParseNumber(numeric, DecimalSeparator, number)) {
        // Integers outside what INTEGER holds, and exponent forms, are written as NUMBER.
        record = biff::Number;
        data += Double(number);
    } else {
        // A label, or a text a handler typed as a number that does not read as one.
        const AnsiString label = text.substr(0, CharBoundary(text, biff::MaxLabelBytes));
        data += char(label.size());
        data += label;
    }
    PutRecord(FCells, record, data);
}

void TZqQelExportExcel::EndDoc()
{
    if (!Cancelled()) {
        AnsiString tail;
        for (size_t i = 0; i < FFonts.size() && i < size_t(biff::MaxFonts); ++i)
            WriteFontRecord(tail, FFonts[i]);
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
        FUsedCells.clear();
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
