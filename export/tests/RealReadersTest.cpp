// What the RTF and spreadsheet writers make, opened by real readers: xlrd and LibreOffice read
// the worksheet back cell by cell; LibreOffice lays the RTF out as PDF, whose text comes back in
// order through pdftotext and whose first page becomes a PNG under build/.../demo for a person
// to look at. Each reader starts once per test.
#include "ExcelRecords.h"
#include "Readers.h"
#include "ReportFixtures.h"

#include "export/ExportExcel.h"
#include "export/ExportImages.h"
#include "export/ExportRtf.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/GdiConsts.h"
#include "platform/gdi/RasterDC.h"
#include "platform/gdi/tests/PatternDibs.h"
#include "platform/graphics/Bitmap.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cairo.h>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <tuple>

namespace qel
{
namespace
{

using testing::HaveCommand;
using testing::LibreOfficeConvert;
using testing::MakeFont;
using testing::ReadText;
using testing::RenderPdfPage;
using testing::TPagePixels;
using testing::MakeReport;
using testing::TScratchFolder;

AnsiString Big5(const char *utf8)
{
    return Utf8ToAnsi(utf8, 950, cmStrict);
}

//----- spreadsheet

std::unique_ptr<TMemoryStream> SheetReport()
{
    return MakeReport(2, [](TQelQelFile &doc, int page) {
        doc.SelectFont(MakeFont("Arial", 10));
        doc.WriteTextAlign(TA_LEFT | TA_TOP);
        if (page == 1) {
            doc.WriteTextOut(20, 100, "Item");
            doc.WriteTextOut(300, 100, Big5("銷售報表{功}"));
            doc.WriteTextOut(20, 140, "Apples");
            doc.WriteTextAlign(TA_RIGHT | TA_TOP);
            doc.WriteTextOut(400, 140, "1,234");
            doc.WriteTextOut(600, 140, "12.5");
            doc.WriteTextOut(760, 140, "50.00");
            doc.WriteTextAlign(TA_LEFT | TA_TOP);
            doc.WriteTextOut(20, 180, "Pears");
            doc.WriteTextOut(300, 180, "-5");
            doc.WriteTextOut(500, 180, "3000000000");
        } else {
            doc.WriteTextOut(20, 100, "70000");
            doc.WriteTextOut(300, 100, "café");
        }
    });
}

TEST(RealReaders, SpreadsheetReadByXlrdAndLibreOffice)
{
    TScratchFolder dir;
    auto report = SheetReport();
    TZqQelExportExcel w;
    w.ShowSetupDialog = false;
    w.ShowProgress = false;
    w.ExportToFile(*report, dir / "sheet.xls", 1);
    ASSERT_FALSE(w.Cancelled());
    const auto cells = testing::CellsOf(ReadText(dir / "sheet.xls"));
    ASSERT_EQ(cells.size(), 11u);

    // The rows and columns the writer chose, as the readers must find them.
    std::ostringstream expected;
    for (const auto &c : cells) {
        expected << c.Row << "\t" << c.Column << "\t";
        if (c.Record == 0x0004)
            expected << "text\t" << AnsiToUtf8(c.Text, 950);
        else
            expected << "number\t" << c.Value;
        expected << "\n";
    }

    if (!std::filesystem::exists("/usr/bin/python3") ||
        std::system("/usr/bin/python3 -c 'import xlrd' >/dev/null 2>&1") != 0) {
        ADD_FAILURE() << "python3-xlrd is not installed (scripts/deps.txt)";
    } else {
        std::ofstream(dir / "read.py") << R"(import sys, xlrd
book = xlrd.open_workbook(sys.argv[1], formatting_info=True)
sheet = book.sheet_by_index(0)
out = open(sys.argv[2], 'w', encoding='utf-8')
formats = open(sys.argv[3], 'w', encoding='utf-8')
for r in range(sheet.nrows):
    for c in range(sheet.ncols):
        cell = sheet.cell(r, c)
        if cell.ctype == xlrd.XL_CELL_TEXT:
            out.write('%d\t%d\ttext\t%s\n' % (r, c, cell.value))
        elif cell.ctype == xlrd.XL_CELL_NUMBER:
            v = cell.value
            out.write('%d\t%d\tnumber\t%s\n' % (r, c, int(v) if v == int(v) else v))
            key = book.xf_list[cell.xf_index].format_key
            formats.write('%s\t%s\n' % (v, book.format_map[key].format_str if key in book.format_map else 'General'))
)";
        const std::string cmd = "/usr/bin/python3 '" + dir / "read.py" + "' '" + dir / "sheet.xls" +
                                "' '" + dir / "cells.txt" + "' '" + dir / "formats.txt" +
                                "' 2>'" + dir / "err.txt" + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0) << ReadText(dir / "err.txt");
        EXPECT_EQ(ReadText(dir / "cells.txt"), expected.str());
        const std::string got = ReadText(dir / "cells.txt");
        EXPECT_NE(got.find("text\t銷售報表{功}"), std::string::npos);
        EXPECT_NE(got.find("number\t1234\n"), std::string::npos);
        EXPECT_NE(got.find("number\t12.5\n"), std::string::npos);
        EXPECT_NE(got.find("number\t-5\n"), std::string::npos);
        EXPECT_NE(got.find("number\t70000\n"), std::string::npos);
        EXPECT_NE(got.find("text\t3000000000\n"), std::string::npos);
        // A number keeps the decimals it was printed with; whole numbers stay General.
        const std::string formats = ReadText(dir / "formats.txt");
        EXPECT_NE(formats.find("50.0\t0.00\n"), std::string::npos) << formats;
        EXPECT_NE(formats.find("12.5\t0.0\n"), std::string::npos) << formats;
        EXPECT_NE(formats.find("70000.0\tGeneral\n"), std::string::npos) << formats;
    }

    if (!HaveCommand("libreoffice"))
        GTEST_SKIP() << "libreoffice is not installed; the sheet is not checked by it";
    ASSERT_TRUE(LibreOfficeConvert(dir, "csv:Text - txt - csv (StarCalc):9,34,76", "sheet.xls"));
    const std::string csv = ReadText(dir / "sheet.csv");
    // Row by row, cells at the columns the writer chose (tab separated).
    std::vector<std::vector<std::string>> grid;
    std::istringstream lines(csv);
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string> row;
        std::istringstream fields(line);
        for (std::string f; std::getline(fields, f, '\t');)
            row.push_back(f);
        grid.push_back(row);
    }
    for (const auto &c : cells) {
        ASSERT_LT(size_t(c.Row), grid.size()) << csv;
        ASSERT_LT(size_t(c.Column), grid[size_t(c.Row)].size()) << csv;
        std::string field = grid[size_t(c.Row)][size_t(c.Column)];
        if (field.size() >= 2 && field.front() == '"')
            field = field.substr(1, field.size() - 2);
        if (c.Record == 0x0004) {
            EXPECT_EQ(field, AnsiToUtf8(c.Text, 950));
        } else {
            EXPECT_EQ(std::stod(field), c.Value) << field;
        }
        if (c.Record == 0x0003 && c.Value == 50) {
            EXPECT_EQ(field, "50.00") << "shown as printed";
        }
    }
}

//----- RTF

AnsiString SmallBmp()
{
    TBitmap b(40, 20);
    b.Canvas().Brush().SetColor(TColor(0x00A000));
    b.Canvas().FillRect(TRect{0, 0, 40, 20});
    b.Canvas().Brush().SetColor(TColor(0x0000FF));
    b.Canvas().FillRect(TRect{10, 5, 30, 15});
    b.SetPixelFormat(pf24bit);
    TMemoryStream s;
    b.SaveToStream(s);
    return AnsiString(reinterpret_cast<const char *>(s.Memory()), size_t(s.Size()));
}

std::unique_ptr<TMemoryStream> VariedReport()
{
    return MakeReport(2, [](TQelQelFile &doc, int page) {
        TFont title = MakeFont("Arial", 16);
        title.SetStyle({fsBold});
        doc.SelectFont(title);
        doc.WriteTextAlign(TA_LEFT | TA_TOP);
        doc.WriteTextOut(40, 30, page == 1 ? "Quarterly {Sales} \\ Report" : "Second page");
        TFont ming = MakeFont("PMingLiU", 12);
        ming.SetCharset(136);
        doc.SelectFont(ming);
        doc.WriteTextOut(40, 80, Big5("功能說明{括號}與\\反斜線"));
        doc.SelectFont(MakeFont("Times New Roman", 11));
        doc.WriteTextOut(40, 120, "Latin line: plain ASCII");
        TPen pen;
        pen.SetColor(TColor(0x800000));
        pen.SetWidth(2);
        doc.SelectPen(pen);
        TBrush brush;
        brush.SetColor(TColor(0xF0E0C0));
        doc.SelectBrush(brush);
        doc.WriteRectangle(40, 160, 300, 260);
        doc.WriteEllipse(340, 160, 500, 260);
        doc.WriteMoveTo(40, 280);
        doc.WriteLineTo(500, 280);
        doc.WriteStretchBitmap(Rect(540, 160, 700, 240), SmallBmp());
        doc.WriteRichText(Rect(40, 300, 500, 400), false, 0, -1,
                          "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}{\\colortbl ;\\red200"
                          "\\green0\\blue0;}\\f0\\fs24 Rich \\cf1 red\\cf0  text\\par}");
        doc.SelectFont(MakeFont("Arial", 10));
        doc.WriteTextOut(40, 420, "End of page " + std::to_string(page));
    });
}

TEST(RealReaders, RtfLaidOutByLibreOffice)
{
    if (!HaveCommand("libreoffice") || !HaveCommand("pdftotext") || !HaveCommand("pdftoppm"))
        GTEST_SKIP() << "libreoffice or poppler is not installed; the RTF is not checked";
    TScratchFolder dir;
    auto report = VariedReport();
    for (auto mode : {omPositionalAccuracy, omEaseOfEditing}) {
        TZqQelExportRTF w;
        w.ShowSetupDialog = false;
        w.ShowProgress = false;
        w.OptimizationMode = mode;
        w.ExportToFile(*report, dir / (mode == omPositionalAccuracy ? "frames.rtf" : "lines.rtf"),
                       1);
        ASSERT_FALSE(w.Cancelled());
    }
    ASSERT_TRUE(LibreOfficeConvert(dir, "pdf", "frames.rtf lines.rtf"));
    const AnsiString demo = AnsiString(QEL_BINARY_DIR) + "/demo";
    ForceDirectories(demo);
    for (const char *name : {"frames", "lines"}) {
        SCOPED_TRACE(name);
        const std::string pdf = dir / (std::string(name) + ".pdf");
        const std::string txt = dir / (std::string(name) + ".txt");
        ASSERT_EQ(std::system(("pdftotext -layout '" + pdf + "' '" + txt + "'").c_str()), 0);
        const std::string text = ReadText(txt);
        const char *inOrder[] = {"Quarterly {Sales} \\ Report", "功能說明{括號}與\\反斜線",
                                 "Latin line: plain ASCII", "End of page 1", "Second page",
                                 "End of page 2"};
        size_t at = 0;
        for (const char *part : inOrder) {
            const size_t found = text.find(part, at);
            EXPECT_NE(found, std::string::npos) << part << " after " << at << " in\n" << text;
            if (found != std::string::npos)
                at = found;
        }
        EXPECT_NE(text.find("Rich"), std::string::npos) << "merged rich text";
        const std::string png = demo + "/rtf_" + name;
        ASSERT_EQ(std::system(("pdftoppm -r 60 -f 1 -l 1 -png -singlefile '" + pdf + "' '" + png +
                               "'")
                                  .c_str()),
                  0);
        EXPECT_TRUE(FileExists(png + ".png"));
    }
}

TEST(RealReaders, RtfPositionedTextIsReadByReadersThatSkipShapes)
{
    // Converters that skip drawing objects and shapes read the text of every run, and of the
    // merged rich text, in page order.
    if (!HaveCommand("pandoc") || !HaveCommand("unrtf"))
        GTEST_SKIP() << "pandoc or unrtf is not installed (scripts/deps.txt)";
    TScratchFolder dir;
    auto report = VariedReport();
    TZqQelExportRTF w;
    w.ShowSetupDialog = false;
    w.ShowProgress = false;
    w.ExportToFile(*report, dir / "frames.rtf", 1);
    ASSERT_FALSE(w.Cancelled());
    const std::string rtf = dir / "frames.rtf";
    for (const std::string reader : {"pandoc -f rtf -t plain --wrap=none", "unrtf --text"}) {
        SCOPED_TRACE(reader);
        const std::string txt = dir / "read.txt";
        ASSERT_EQ(std::system((reader + " '" + rtf + "' >'" + txt + "'").c_str()), 0);
        const std::string text = ReadText(txt);
        size_t at = 0;
        for (const char *part : {"Quarterly {Sales} \\ Report", "Latin line: plain ASCII",
                                 "Rich red text", "End of page 1", "Second page",
                                 "Latin line: plain ASCII", "Rich red text", "End of page 2"}) {
            const size_t found = text.find(part, at);
            EXPECT_NE(found, std::string::npos) << part << " after " << at << " in\n" << text;
            if (found != std::string::npos)
                at = found;
        }
    }
}

// The top of the first word "word" on page 1 of a PDF in points, by pdftotext's boxes; -1 if
// none.
double WordTop(const TScratchFolder &dir, const std::string &pdf, const std::string &word)
{
    const std::string html = dir / "boxes.html";
    if (std::system(("pdftotext -f 1 -l 1 -bbox '" + pdf + "' '" + html + "'").c_str()) != 0)
        return -1;
    const std::string boxes = ReadText(html);
    const size_t at = boxes.find(">" + word + "</word>");
    if (at == std::string::npos)
        return -1;
    const size_t yMin = boxes.rfind("yMin=\"", at);
    return std::stod(boxes.substr(yMin + 6));
}

TEST(RealReaders, BitmapModeRtfShowsItsPicturesAndPlacesItsParagraphs)
{
    // Pictures as bitmaps in metafiles must carry their size, or LibreOffice draws nothing; a
    // paragraph flushed with a title above it belongs at its own place, not a page further down.
    if (!HaveCommand("libreoffice") || !HaveCommand("pdftotext") || !HaveCommand("pdftoppm"))
        GTEST_SKIP() << "libreoffice or poppler is not installed; the RTF is not checked";
    TScratchFolder dir;
    auto report = MakeReport(1, [](TQelQelFile &doc, int) {
        doc.SelectFont(MakeFont("Arial", 12));
        doc.WriteTextAlign(TA_LEFT | TA_TOP);
        doc.WriteTextOut(40, 30, "Title");
        const TRect clip = Rect(96, 600, 500, 632);
        doc.WriteJustifiedText(Rect(96, 600, 500, 616), 96, 600, "Paragraph first line", false,
                               clip);
        doc.WriteJustifiedText(Rect(96, 616, 500, 632), 96, 616, "ends here.", true, clip);
        doc.WriteStretchBitmap(Rect(100, 300, 300, 400), SmallBmp());
        doc.WriteCheckMark(Rect(400, 300, 440, 340), 1, clBlue, 4);
    });
    TZqQelExportRTF w;
    w.ShowSetupDialog = false;
    w.ShowProgress = false;
    w.SetExportImageFormat(ifBMP);
    w.ExportToFile(*report, dir / "bitmaps.rtf", 1);
    ASSERT_FALSE(w.Cancelled());
    ASSERT_TRUE(LibreOfficeConvert(dir, "pdf", "bitmaps.rtf"));
    const TPagePixels page = RenderPdfPage(dir, dir / "bitmaps.pdf");
    ASSERT_GT(page.Width, 0);
    ASSERT_EQ(page.Width, 816);
    // The picture: green with a red middle, where the raster playback has it.
    EXPECT_EQ(page.At(110, 310) & 0xF0F0F0, 0x00A000u) << std::hex << page.At(110, 310);
    EXPECT_EQ(page.At(200, 350) & 0xF0F0F0, 0xF00000u) << std::hex << page.At(200, 350);
    // The check mark leaves blue pixels in its box.
    int blue = 0;
    for (int y = 300; y < 340; ++y)
        for (int x = 400; x < 440; ++x)
            blue += (page.At(x, y) & 0xFFFF00) == 0 && (page.At(x, y) & 0xFF) > 0x80;
    EXPECT_GT(blue, 20);
    // The paragraph within a line of its place (600 pixels, 450 points, from the page top).
    const double top = WordTop(dir, dir / "bitmaps.pdf", "Paragraph");
    EXPECT_NEAR(top, 450, 14) << ReadText(dir / "boxes.html");
}

// The raster playback of page 1 of a report with the installed fonts, as pixels.
TPagePixels RasterPage(TStream &report)
{
    TQelQelFile doc;
    report.SetPosition(0);
    doc.LoadFromStream(report);
    TRasterDeviceContext dc(816, 1056);
    dc.SetFakeFonts(false);
    doc.PlayPage(dc, 1);
    cairo_surface_t *surface = dc.Surface();
    cairo_surface_flush(surface);
    TPagePixels page;
    page.Width = cairo_image_surface_get_width(surface);
    page.Height = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const uint8_t *data = cairo_image_surface_get_data(surface);
    for (int y = 0; y < page.Height; ++y)
        for (int x = 0; x < page.Width; ++x) {
            const uint32_t p =
                reinterpret_cast<const uint32_t *>(data + size_t(y) * size_t(stride))[x];
            page.Rgb += char(p >> 16 & 255);
            page.Rgb += char(p >> 8 & 255);
            page.Rgb += char(p & 255);
        }
    return page;
}

// The box around the dark pixels in area (right and bottom excluded); empty when none.
TRect InkBox(const TPagePixels &page, const TRect &area)
{
    TRect ink{area.Right, area.Bottom, area.Left, area.Top};
    for (int y = area.Top; y < area.Bottom; ++y)
        for (int x = area.Left; x < area.Right; ++x)
            if ((page.At(x, y) >> 16) < 0x80) {
                ink.Left = std::min(ink.Left, x);
                ink.Top = std::min(ink.Top, y);
                ink.Right = std::max(ink.Right, x + 1);
                ink.Bottom = std::max(ink.Bottom, y + 1);
            }
    return ink;
}

// A report exported as RTF with the writer's settings as they stand; false when cancelled.
bool ExportRtf(TStream &report, const AnsiString &file)
{
    TZqQelExportRTF w;
    w.ShowSetupDialog = false;
    w.ShowProgress = false;
    report.SetPosition(0);
    w.ExportToFile(report, file, 1);
    return !w.Cancelled();
}

// Page 1 of a PDF as build/.../demo/NAME.png, for a person to look at.
void SaveDemoPage(const std::string &pdf, const std::string &name)
{
    const AnsiString demo = AnsiString(QEL_BINARY_DIR) + "/demo";
    ForceDirectories(demo);
    std::system(
        ("pdftoppm -r 96 -png -singlefile '" + pdf + "' '" + demo + "/" + name + "'").c_str());
}

// How much ink areas of a page hold (testing::MeanInk).
double MeanInk(const TPagePixels &page, const std::vector<TRect> &areas)
{
    return testing::MeanInk([&](int x, int y) { return page.At(x, y); }, areas);
}

TEST(RealReaders, RtfTextLetsWhatLiesUnderItShowAndSitsWhereThePageHasIt)
{
    // A name in its yellow box with a band's vertical rule drawn across it, as the sample
    // report has them: text placed at its page position hides neither, and every text's foot
    // (capitals, no descenders) is on the raster playback's row, in each alignment and size;
    // a picture before rich text and text stays at its place.
    if (!HaveCommand("libreoffice") || !HaveCommand("pdftoppm"))
        GTEST_SKIP() << "libreoffice or poppler is not installed; the RTF is not checked";
    struct TRealFonts {
        TRealFonts() { SetFakeFontsDefault(false); }
        ~TRealFonts() { SetFakeFontsDefault(true); }
    } realFonts;
    // One rule drawn after the name, one before a paragraph that crosses it.
    const TRect box = Rect(64, 56, 318, 85);
    const TRect rules[] = {Rect(150, 40, 151, 110), Rect(250, 480, 251, 560)};
    struct TCase {
        const char *Face;
        int Points;
        uint32_t Align;
        int X, Y;
        TRect Area; // where its letters are, clear of the rule
    };
    const TCase cases[] = {
        {"Arial", 12, TA_LEFT | TA_TOP, 66, 58, Rect(60, 56, 148, 85)}, // the name
        {"Times New Roman", 10, TA_LEFT | TA_TOP, 100, 200, Rect(90, 190, 400, 240)},
        {"Arial", 16, TA_RIGHT | TA_TOP, 700, 300, Rect(400, 290, 720, 340)},
        {"Arial", 8, TA_CENTER | TA_TOP, 400, 410, Rect(300, 395, 500, 440)},
        {"Arial", 8, TA_LEFT | TA_TOP, 100, 1040, Rect(90, 1030, 400, 1056)}, // at the foot
    };
    const TRect paragraph = Rect(100, 500, 400, 532);
    const TRect picture = Rect(500, 480, 580, 520);
    auto report = MakeReport(1, [&](TQelQelFile &doc, int) {
        TPen clear;
        clear.SetStyle(psClear);
        doc.SelectPen(clear);
        TBrush brush;
        brush.SetColor(clYellow);
        doc.SelectBrush(brush);
        doc.WriteFillRect(box);
        for (const TCase &c : cases) {
            doc.SelectFont(MakeFont(c.Face, c.Points));
            doc.WriteTextAlign(c.Align);
            doc.WriteTextOut(c.X, c.Y, "HILL THE NAME IN A BOX");
        }
        doc.WriteStretchBitmap(picture, SmallBmp()); // what follows is not anchored in it
        doc.WriteRichText(Rect(500, 600, 700, 640), false, 0, -1,
                          "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 Rich\\par}");
        brush.SetColor(clBlack);
        doc.SelectBrush(brush);
        doc.WriteFillRect(rules[1]);
        doc.SelectFont(MakeFont("Arial", 10));
        doc.WriteTextAlign(TA_LEFT | TA_TOP);
        doc.WriteJustifiedText(Rect(100, 500, 400, 516), 100, 500,
                               "A paragraph of notes that runs across ", false, paragraph);
        doc.WriteJustifiedText(Rect(100, 516, 400, 532), 100, 516, "the rule.", true, paragraph);
        doc.WriteFillRect(rules[0]);
    });
    TScratchFolder dir;
    TZqQelExportRTF w;
    w.ShowSetupDialog = false;
    w.ShowProgress = false;
    w.ExportToFile(*report, dir / "names.rtf", 1);
    ASSERT_FALSE(w.Cancelled());
    ASSERT_TRUE(LibreOfficeConvert(dir, "pdf", "names.rtf"));
    const TPagePixels page = RenderPdfPage(dir, dir / "names.pdf");
    ASSERT_EQ(page.Width, 816);
    const AnsiString demo = AnsiString(QEL_BINARY_DIR) + "/demo";
    ForceDirectories(demo);
    std::system(
        ("pdftoppm -r 96 -png -singlefile '" + dir / "names.pdf" + "' '" + demo + "/rtf_names'")
            .c_str());
    int white = 0;
    for (int y = box.Top + 1; y < box.Bottom - 1; ++y)
        for (int x = box.Left + 1; x < box.Right - 1; ++x)
            white += (page.At(x, y) & 0xF0F0F0) == 0xF0F0F0;
    EXPECT_EQ(white, 0) << "white pixels in the yellow box";
    for (const TRect &rule : rules) {
        int gaps = 0;
        for (int y = rule.Top + 1; y < rule.Bottom - 1; ++y) {
            bool ink = false;
            for (int x = rule.Left - 1; x <= rule.Left + 1; ++x)
                ink = ink || (page.At(x, y) >> 16) < 0x80;
            gaps += !ink;
        }
        EXPECT_EQ(gaps, 0) << "rows where the rule at " << rule.Left << " is missing";
    }
    EXPECT_EQ(page.At(picture.Left + 5, picture.Top + 5) & 0xF0F0F0, 0x00A000u) << "picture";
    EXPECT_EQ(page.At(picture.Left + 40, picture.Top + 20) & 0xF0F0F0, 0xF00000u) << "picture";
    const TPagePixels raster = RasterPage(*report);
    for (const TCase &c : cases) {
        SCOPED_TRACE(std::string(c.Face) + " " + std::to_string(c.Points));
        const TRect expected = InkBox(raster, c.Area), got = InkBox(page, c.Area);
        ASSERT_GT(expected.Bottom, expected.Top);
        EXPECT_NEAR(got.Bottom, expected.Bottom, 1) << "foot row";
        // Horizontally by the aligned edge: the letters' widths may differ a little.
        if ((c.Align & TA_CENTER) == TA_CENTER)
            EXPECT_NEAR(got.Left + got.Right, expected.Left + expected.Right, 4) << "middle";
        else if (c.Align & TA_RIGHT)
            EXPECT_NEAR(got.Right, expected.Right, 2) << "right edge";
        else
            EXPECT_NEAR(got.Left, expected.Left, 2) << "left edge";
    }
}

// The words of page 1 of a PDF with their boxes in points, by pdftotext.
struct TWordBox {
    std::string Text;
    double Left, Top, Right;
};

std::vector<TWordBox> WordBoxes(const TScratchFolder &dir, const std::string &pdf)
{
    std::vector<TWordBox> words;
    const std::string html = dir / "words.html";
    if (std::system(("pdftotext -f 1 -l 1 -bbox '" + pdf + "' '" + html + "'").c_str()) != 0)
        return words;
    const std::string boxes = ReadText(html);
    auto number = [&](size_t from, const char *name) {
        return std::stod(boxes.substr(boxes.find(name, from) + std::strlen(name)));
    };
    for (size_t at = boxes.find("<word "); at != std::string::npos;
         at = boxes.find("<word ", at + 1)) {
        const size_t text = boxes.find('>', at) + 1;
        words.push_back({boxes.substr(text, boxes.find('<', text) - text), number(at, "xMin=\""),
                         number(at, "yMin=\""), number(at, "xMax=\"")});
    }
    return words;
}

TEST(RealReaders, RtfJustifiedLinesReachBothEdgesOfTheirBoxAndKeepTheirBreaks)
{
    // A justified paragraph in 10-point Arial, its lines wrapped to a box just wide enough for
    // the widest, as memo text is: in LibreOffice every line but the last spans the box from
    // edge to edge, the last keeps its natural spacing, and no line wraps or runs past the box.
    if (!HaveCommand("libreoffice") || !HaveCommand("pdftotext"))
        GTEST_SKIP() << "libreoffice or poppler is not installed; the RTF is not checked";
    struct TRealFonts {
        TRealFonts() { SetFakeFontsDefault(false); }
        ~TRealFonts() { SetFakeFontsDefault(true); }
    } realFonts;
    const char *lines[] = {"Justified text fills its box from the left edge to the right",
                           "edge on every line but the last, which keeps its own natural",
                           "spacing of the words."};
    auto screen = CreateScreenDC();
    TFont arial = MakeFont("Arial", 10);
    screen->SelectFont(CreateFontIndirect(arial.GetLogFont()));
    int width = 0;
    for (const char *line : lines) {
        TSize size;
        screen->GetTextExtentPoint32(line, size);
        width = std::max(width, int(size.cx));
    }
    const TRect paragraph{96, 200, 96 + width + 1, 248};
    // The lines flushed together, and one by one as the engine draws memo text.
    TScratchFolder dir;
    for (const bool apart : {false, true}) {
        auto report = MakeReport(1, [&](TQelQelFile &doc, int) {
            doc.SelectFont(arial);
            doc.WriteTextAlign(TA_LEFT | TA_TOP);
            for (int i = 0; i < 3; ++i) {
                const TRect box{paragraph.Left, 200 + 16 * i, paragraph.Right, 216 + 16 * i};
                doc.WriteJustifiedText(box, box.Left, box.Top, lines[i], i == 2, paragraph);
                if (apart)
                    doc.WriteMoveTo(0, 0);
            }
        });
        TZqQelExportRTF w;
        w.ShowSetupDialog = false;
        w.ShowProgress = false;
        w.ExportToFile(*report, dir / (apart ? "apart.rtf" : "together.rtf"), 1);
        ASSERT_FALSE(w.Cancelled());
    }
    ASSERT_TRUE(LibreOfficeConvert(dir, "pdf", "together.rtf apart.rtf"));
    for (const char *name : {"together", "apart"}) {
        SCOPED_TRACE(name);
        // The words line by line, by their tops.
        std::map<long, std::vector<TWordBox>> rows;
        for (const TWordBox &word : WordBoxes(dir, dir / (std::string(name) + ".pdf")))
            rows[std::lround(word.Top)].push_back(word);
        ASSERT_EQ(rows.size(), 3u) << ReadText(dir / "words.html");
        const double left = paragraph.Left * 0.75, right = paragraph.Right * 0.75; // points
        int row = 0;
        for (const auto &[top, words] : rows) {
            SCOPED_TRACE(words.front().Text);
            EXPECT_NEAR(words.front().Left, left, 1.5);
            if (row++ < 2)
                EXPECT_NEAR(words.back().Right, right, 1.5) << "a line spread to the right edge";
            else
                EXPECT_LT(words.back().Right, right - 50) << "the last line keeps its spacing";
        }
    }
}

TEST(RealReaders, RtfHatchedFiguresKeepTheirHatchInLibreOffice)
{
    // Hatched figures of every kind: inside each, LibreOffice puts about as much ink as the
    // playback does (the hatch's lines), neither none (a lost hatch) nor all (a solid fill).
    if (!HaveCommand("libreoffice") || !HaveCommand("pdftoppm"))
        GTEST_SKIP() << "libreoffice or poppler is not installed; the RTF is not checked";
    struct TCase {
        const char *Name;
        TBrushStyle Style;
        TRect Inside; // a part of the figure's inside, clear of its outline
    };
    const TCase cases[] = {
        {"rectangle", bsFDiagonal, Rect(110, 110, 290, 190)},
        {"ellipse", bsCross, Rect(460, 120, 540, 180)},
        {"round rectangle", bsHorizontal, Rect(120, 260, 280, 340)},
        {"polygon", bsVertical, Rect(440, 300, 520, 340)},
        {"chord", bsDiagCross, Rect(130, 480, 270, 520)},
        {"pie", bsBDiagonal, Rect(490, 490, 530, 530)},
    };
    auto report = MakeReport(1, [&](TQelQelFile &doc, int) {
        TPen pen;
        pen.SetColor(clBlack);
        doc.SelectPen(pen);
        for (const TCase &c : cases) {
            TBrush brush;
            brush.SetColor(clBlue);
            brush.SetStyle(c.Style);
            doc.SelectBrush(brush);
            if (c.Style == bsFDiagonal)
                doc.WriteRectangle(100, 100, 300, 200);
            else if (c.Style == bsCross)
                doc.WriteEllipse(400, 100, 600, 200);
            else if (c.Style == bsHorizontal)
                doc.WriteRoundRect(100, 250, 300, 350, 30, 30);
            else if (c.Style == bsVertical) {
                const TPoint triangle[] = {{400, 360}, {560, 360}, {480, 260}};
                doc.WritePolygon(0, triangle);
            } else if (c.Style == bsDiagCross) // the lower half of an ellipse
                doc.WriteArc(1, 100, 400, 300, 560, 100, 480, 300, 480);
            else // its lower right quarter
                doc.WriteArc(2, 400, 400, 560, 560, 480, 560, 560, 480);
        }
    });
    TScratchFolder dir;
    ASSERT_TRUE(ExportRtf(*report, dir / "hatched.rtf"));
    ASSERT_TRUE(LibreOfficeConvert(dir, "pdf", "hatched.rtf"));
    const TPagePixels page = RenderPdfPage(dir, dir / "hatched.pdf");
    ASSERT_EQ(page.Width, 816);
    const TPagePixels raster = RasterPage(*report);
    SaveDemoPage(dir / "hatched.pdf", "rtf_hatched");
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        const double want = MeanInk(raster, {c.Inside}), got = MeanInk(page, {c.Inside});
        ASSERT_GT(want, 0.05);
        EXPECT_GT(got, want / 2) << "a lost hatch";
        EXPECT_LT(got, std::min(want * 2, 0.6)) << "a solid fill";
    }
}

TEST(RealReaders, RtfHatchedFiguresDrawnAgainOnThemselvesKeepTheirHatchInLibreOffice)
{
    // Figures hatched alike drawn three times at one place, as reports repeat a frame: inside
    // each, LibreOffice puts as much ink as the page's image has, within a few per cent (once a
    // later figure's fill covered the only copy of the hatch's lines, leaving its outline).
    if (!HaveCommand("libreoffice") || !HaveCommand("pdftoppm"))
        GTEST_SKIP() << "libreoffice or poppler is not installed; the RTF is not checked";
    struct TCase {
        const char *Name;
        std::function<void(TQelQelFile &)> Draw;
        TRect Inside; // a part of the figure's inside, clear of its outline
    };
    const TPoint triangle[] = {{60, 460}, {760, 460}, {410, 1000}};
    const TCase cases[] = {
        {"rectangles", [](TQelQelFile &d) { d.WriteRectangle(60, 60, 400, 400); },
         Rect(70, 70, 390, 390)},
        {"ellipses", [](TQelQelFile &d) { d.WriteEllipse(440, 60, 780, 400); },
         Rect(540, 160, 680, 300)},
        {"polygons", [&](TQelQelFile &d) { d.WritePolygon(0, triangle); },
         Rect(330, 480, 490, 700)},
    };
    const TBrushStyle styles[] = {bsCross, bsDiagCross, bsHorizontal};
    auto report = MakeReport(1, [&](TQelQelFile &doc, int) {
        for (size_t i = 0; i < std::size(cases); ++i) {
            TBrush brush;
            brush.SetColor(clBlack);
            brush.SetStyle(styles[i]);
            doc.SelectBrush(brush);
            for (int k = 0; k < 3; ++k)
                cases[i].Draw(doc);
        }
    });
    // And the report that showed it: three page-size cross-hatched rectangles.
    TMemoryStream pageSize;
    pageSize.LoadFromFile(AnsiString(QEL_SOURCE_DIR) +
                          "/export/tests/corpus/writers/hatch-rects-3.qel");
    TScratchFolder dir;
    ASSERT_TRUE(ExportRtf(*report, dir / "alike.rtf"));
    ASSERT_TRUE(ExportRtf(pageSize, dir / "page.rtf"));
    ASSERT_TRUE(LibreOfficeConvert(dir, "pdf", "alike.rtf page.rtf"));
    std::vector<std::tuple<std::string, TStream *, std::string, TRect>> areas;
    for (const TCase &c : cases)
        areas.emplace_back(c.Name, report.get(), "alike.pdf", c.Inside);
    areas.emplace_back("three over the page", &pageSize, "page.pdf", Rect(40, 40, 776, 1016));
    for (const auto &[name, stream, pdf, inside] : areas) {
        SCOPED_TRACE(name);
        const TPagePixels page = RenderPdfPage(dir, dir / pdf);
        ASSERT_EQ(page.Width, 816);
        const double want = MeanInk(RasterPage(*stream), {inside}), got = MeanInk(page, {inside});
        ASSERT_GT(want, 0.1);
        EXPECT_NEAR(got / want, 1, 0.08) << got << " where the page's image has " << want;
    }
}

TEST(RealReaders, RtfHatchedFiguresPastABudgetAreOnePictureInTheirPlaceInLibreOffice)
{
    // A word, then 40 hatched rectangles over the page, each a little different, then a yellow
    // box with a word on it over them: past a budget of drawing lines the rectangles are one
    // picture, which LibreOffice shows as the page's image shows them (within a few per cent of
    // its ink), under the box and the word drawn after them (a framed picture would be over both).
    if (!HaveCommand("libreoffice") || !HaveCommand("pdftoppm") || !HaveCommand("pdftotext"))
        GTEST_SKIP() << "libreoffice or poppler is not installed; the RTF is not checked";
    auto report =
        MakeReport(1, [](TQelQelFile &doc, int) { testing::WriteHatchedRunPage(doc, 40); });
    TScratchFolder dir;
    ASSERT_TRUE(ExportRtf(*report, dir / "run.rtf"));
    const std::string rtf = ReadText(dir / "run.rtf");
    ASSERT_NE(rtf.find("\\dptxbxtext\\pard\\plain {\\pict"), std::string::npos) << "a picture";
    ASSERT_TRUE(LibreOfficeConvert(dir, "pdf", "run.rtf"));
    const TPagePixels page = RenderPdfPage(dir, dir / "run.pdf");
    ASSERT_EQ(page.Width, 816);
    const TPagePixels raster = RasterPage(*report);
    SaveDemoPage(dir / "run.pdf", "rtf_hatch_run");
    for (const TRect &r : {Rect(60, 80, 760, 280), Rect(60, 420, 760, 900)}) {
        SCOPED_TRACE(std::to_string(r.Top));
        const double want = MeanInk(raster, {r}), got = MeanInk(page, {r});
        ASSERT_GT(want, 0.1);
        EXPECT_NEAR(got / want, 1, 0.08) << got << " where the page's image has " << want;
    }
    // The box over the picture: yellow above the word, the word dark on it.
    int yellow = 0;
    for (int y = 305; y < 350; ++y)
        for (int x = 305; x < 495; ++x)
            yellow += (page.At(x, y) & 0xF0F0F0) == 0xF0F000;
    EXPECT_GT(yellow, 190 * 45 * 9 / 10);
    EXPECT_NEAR(WordTop(dir, dir / "run.pdf", "After"), 360 * 0.75, 6);
    const TRect word = InkBox(page, Rect(305, 350, 495, 395));
    EXPECT_FALSE(word.IsEmpty()) << "the word is not on the box";
    EXPECT_NEAR(WordTop(dir, dir / "run.pdf", "Before"), 10 * 0.75, 6);
}

TEST(RealReaders, RtfHatchedFiguresOfManyPiecesKeepTheirHatchWithinThemInLibreOffice)
{
    // Figures whose hatch has thousands of pieces, which the writer draws as pictures: a
    // 32,000-point star and a comb. Inside each, LibreOffice puts about as much ink as the
    // playback does; between its points and teeth, where the figure is not, and beside it, none.
    if (!HaveCommand("libreoffice") || !HaveCommand("pdftoppm"))
        GTEST_SKIP() << "libreoffice or poppler is not installed; the RTF is not checked";
    constexpr double Pi = 3.14159265358979323846;
    std::vector<TPoint> star; // about (200, 250): 128 points out to 150, the inside within 60
    for (int i = 0; i < 32000; ++i) {
        const double r = i % 250 < 125 ? 150 - 90.0 * (i % 125) / 125 : 60 + 90.0 * (i % 125) / 125;
        const double a = 2 * Pi * i / 32000;
        star.push_back(
            {int(std::lround(200 + r * std::cos(a))), int(std::lround(250 + r * std::sin(a)))});
    }
    std::vector<TPoint> comb{{420, 520}}; // 25 teeth 8 wide, 8 apart, from y 300 down to 500
    for (int k = 0; k < 25; ++k) {
        const int x = 420 + 16 * k;
        comb.insert(comb.end(), {{x, 300}, {x + 8, 300}, {x + 8, 500}, {x + 16, 500}});
    }
    comb.push_back({820, 520});
    auto report = MakeReport(1, [&](TQelQelFile &doc, int) {
        TPen none;
        none.SetStyle(psClear);
        doc.SelectPen(none);
        TBrush brush;
        brush.SetColor(clBlue);
        brush.SetStyle(bsDiagCross);
        doc.SelectBrush(brush);
        doc.WritePolygon(0, star);
        brush.SetStyle(bsHorizontal);
        doc.SelectBrush(brush);
        doc.WritePolygon(0, comb);
    });
    TScratchFolder dir;
    ASSERT_TRUE(ExportRtf(*report, dir / "many.rtf"));
    const std::string rtf = ReadText(dir / "many.rtf");
    size_t pictures = 0;
    for (size_t at = rtf.find("{\\pict"); at != std::string::npos; at = rtf.find("{\\pict", at + 1))
        ++pictures;
    ASSERT_EQ(pictures, 2u) << "both are pictures";
    ASSERT_TRUE(LibreOfficeConvert(dir, "pdf", "many.rtf"));
    const TPagePixels page = RenderPdfPage(dir, dir / "many.pdf");
    ASSERT_EQ(page.Width, 816);
    const TPagePixels raster = RasterPage(*report);
    SaveDemoPage(dir / "many.pdf", "rtf_hatched_many");
    std::vector<TRect> teeth, gaps;
    for (int k = 0; k < 24; ++k) {
        teeth.push_back(Rect(421 + 16 * k, 310, 427 + 16 * k, 490));
        gaps.push_back(Rect(430 + 16 * k, 310, 434 + 16 * k, 490));
    }
    const struct {
        const char *Name;
        std::vector<TRect> Areas;
        bool Inside;
    } areas[] = {
        {"the star's inside", {Rect(165, 215, 235, 285)}, true},
        {"the star's box beyond its points",
         {Rect(52, 102, 82, 132), Rect(318, 368, 348, 398)},
         false},
        {"beside the star", {Rect(200, 420, 400, 460)}, false},
        {"the comb's teeth", teeth, true},
        {"between the comb's teeth", gaps, false},
        {"beside the comb", {Rect(420, 560, 800, 600)}, false},
    };
    for (const auto &a : areas) {
        SCOPED_TRACE(a.Name);
        const double want = MeanInk(raster, a.Areas), got = MeanInk(page, a.Areas);
        if (a.Inside) {
            ASSERT_GT(want, 0.05);
            EXPECT_GT(got, want / 2) << "a lost hatch";
            EXPECT_LT(got, std::min(want * 2, 0.6)) << "a solid fill";
        } else {
            EXPECT_LT(want, 0.01);
            EXPECT_LT(got, 0.03) << "ink outside the figure";
        }
    }
}

// Metafile pages hold each bitmap record as far as the page shows it, at its own depth: an RLE8
// picture's part as RLE8 (runs, skipped rows, ends of rows), an RLE4 one shrunk, a 1-bit one
// running past the page's foot and a 4-bit one enlarged past its edge. LibreOffice, which lays
// a metafile out on a page of its own paper, shows each, EMF and WMF alike, as the raster
// playback shows it: nearly every pixel of the page, placed as LibreOffice places the page,
// has the playback's colour there.
TEST(RealReaders, MetafilePagesShowTheirBitmapPartsInLibreOffice)
{
    if (!HaveCommand("libreoffice") || !HaveCommand("pdftoppm"))
        GTEST_SKIP() << "libreoffice or poppler is not installed; the metafiles are not checked";
    TScratchFolder dir;
    // Blocks of 15 colours, with bands of colour 0 (which RLE leaves to the decoder).
    const std::vector<test::TPatternDib> pictures = test::PatternDibs(600, 500, [](int x, int y) {
        return y / 20 % 5 == 2 || x / 30 % 7 == 6 ? 0u : unsigned((x / 30 + y / 20) % 15 + 1);
    });
    auto bmp = [&](const char *name) {
        for (const test::TPatternDib &p : pictures)
            if (p.Name == name)
                return p.BmpFile();
        ADD_FAILURE() << name;
        return std::string();
    };
    // The parts cover the page's corners, so the page's drawing spans the whole page.
    auto report = MakeReport(1, [&](TQelQelFile &doc, int) {
        doc.WriteDrawBitmap(-100, -50, bmp("RLE8"));
        doc.WriteStretchBitmap(Rect(520, 20, 799, 219), bmp("RLE4"));
        doc.WriteDrawBitmap(0, 700, bmp("1 bit"));
        doc.WriteStretchBitmap(Rect(640, 300, 1839, 1299), bmp("4 bits"));
    });
    const TPagePixels expected = RasterPage(*report);
    TZqQelExportEMF emf;
    TZqQelExportWMF wmf;
    for (TZqQelExportGraphic *w :
         {static_cast<TZqQelExportGraphic *>(&emf), static_cast<TZqQelExportGraphic *>(&wmf)}) {
        w->ShowSetupDialog = false;
        w->ShowProgress = false;
        report->SetPosition(0);
        w->ExportToFile(*report, dir / (w == &emf ? "emf.emf" : "wmf.wmf"), 1);
        ASSERT_FALSE(w->Cancelled());
    }
    ASSERT_TRUE(LibreOfficeConvert(dir, "pdf", "emf.emf wmf.wmf"));
    for (const char *pdf : {"emf.pdf", "wmf.pdf"}) {
        SCOPED_TRACE(pdf);
        const TPagePixels page = RenderPdfPage(dir, dir / pdf, 192);
        ASSERT_GT(page.Width, 0);
        // Where the page lies: the box of what is not white.
        TRect box{page.Width, page.Height, 0, 0};
        for (int y = 0; y < page.Height; ++y)
            for (int x = 0; x < page.Width; ++x)
                if ((page.At(x, y) & 0xF0F0F0) != 0xF0F0F0)
                    box = TRect{std::min(box.Left, x), std::min(box.Top, y),
                                std::max(box.Right, x + 1), std::max(box.Bottom, y + 1)};
        ASSERT_GT(box.Width(), 816) << "the page drawn larger than at 96 pixels an inch";
        int near = 0, all = 0;
        for (int y = 0; y < 1056; y += 3)
            for (int x = 0; x < 816; x += 3, ++all) {
                const uint32_t want = expected.At(x, y);
                const uint32_t got = page.At(box.Left + int((x + 0.5) * box.Width() / 816),
                                             box.Top + int((y + 0.5) * box.Height() / 1056));
                bool close = true;
                for (int shift : {0, 8, 16})
                    close =
                        close && std::abs(int(got >> shift & 255) - int(want >> shift & 255)) <= 48;
                near += close;
            }
        EXPECT_GT(near, all * 95 / 100) << near << " of " << all;
    }
}

TEST(RealReaders, WindowsMetafilePagesShowBig5TextAsChinese)
{
    if (!HaveCommand("libreoffice") || !HaveCommand("pdftotext"))
        GTEST_SKIP() << "libreoffice or poppler is not installed; the metafile is not checked";
    TScratchFolder dir;
    auto report = MakeReport(1, [](TQelQelFile &doc, int) {
        doc.SelectFont(MakeFont("Arial", 16)); // the default charset
        doc.WriteTextAlign(TA_LEFT | TA_TOP);
        doc.WriteTextOut(40, 40, Big5("銷售報表"));
        doc.WriteTextOut(40, 80, "Latin");
    });
    TZqQelExportWMF w;
    w.ShowSetupDialog = false;
    w.ShowProgress = false;
    w.ExportToFile(*report, dir / "page.wmf", 1);
    ASSERT_FALSE(w.Cancelled());
    ASSERT_TRUE(LibreOfficeConvert(dir, "pdf", "page.wmf"));
    ASSERT_EQ(
        std::system(("pdftotext '" + dir / "page.pdf" + "' '" + dir / "page.txt" + "'").c_str()),
        0);
    std::string text = ReadText(dir / "page.txt");
    text.erase(std::remove(text.begin(), text.end(), ' '), text.end()); // letters drawn apart
    EXPECT_NE(text.find("銷售報表"), std::string::npos) << text;
    EXPECT_NE(text.find("Latin"), std::string::npos) << text;
}

} // namespace
} // namespace qel
