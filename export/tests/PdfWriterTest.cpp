// The PDF writer with the fake font: the syntax pieces, the font table, golden bytes of a small
// page, object numbering and offsets, the page content of each drawing operation and the
// mended faults (double-byte text, information strings, zero sizes, failures midway).
#include "ReportFixtures.h"

#include "export/ExportPDF.h"
#include "export/PdfFormat.h"
#include "platform/gdi/GdiConsts.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/JPEGImage.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Files.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>

namespace qel
{
namespace
{

using testing::MakeFont;
using testing::MakeReport;
using testing::TScratchFolder;

AnsiString ReadAll(const AnsiString &name)
{
    std::ifstream in(name, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

AnsiString Big5(const char *utf8)
{
    return Utf8ToAnsi(utf8, 950, cmStrict);
}

// Time zone pinned for the duration of a test.
class TZone
{
public:
    explicit TZone(const char *tz)
    {
        if (const char *old = std::getenv("TZ"))
            FOld = old, FHadOld = true;
        setenv("TZ", tz, 1);
        tzset();
    }
    ~TZone()
    {
        if (FHadOld)
            setenv("TZ", FOld.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    std::string FOld;
    bool FHadOld = false;
};

void Quiet(TZqQelExportPDF &w)
{
    w.ShowSetupDialog = false;
    w.ShowProgress = false;
}

AnsiString ExportToBytes(TZqQelExportPDF &w, TStream &report)
{
    Quiet(w);
    TMemoryStream out;
    report.SetPosition(0);
    w.ExportToStream(report, out, 1);
    EXPECT_FALSE(w.Cancelled());
    return AnsiString(out.Bytes().begin(), out.Bytes().end());
}

AnsiString BmpBytes(int w, int h, uint32_t color)
{
    TBitmap bitmap(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            bitmap.ScanLine(y)[x] = 0xFF000000u | color;
    TMemoryStream s;
    bitmap.SaveToStream(s);
    return AnsiString(s.Bytes().begin(), s.Bytes().end());
}

// One page: a run of text, a line, a filled rectangle and a picture.
std::unique_ptr<TMemoryStream> SmallReport()
{
    return MakeReport(1, [](TQelQelFile &doc, int) {
        doc.SelectFont(MakeFont("Arial", 12));
        doc.WriteTextAlign(TA_LEFT | TA_TOP);
        doc.WriteTextOut(40, 40, "Total (net)");
        TPen pen;
        pen.SetWidth(2);
        pen.SetColor(clBlue);
        doc.SelectPen(pen);
        doc.WriteMoveTo(40, 80);
        doc.WriteLineTo(400, 80);
        TBrush brush;
        brush.SetColor(clRed);
        doc.SelectBrush(brush);
        doc.WriteFillRect(Rect(40, 100, 200, 140));
        doc.WriteDrawBitmap(300, 100, BmpBytes(2, 2, 0x00FF8000));
    });
}

// The objects of a PDF by the cross-reference table: number -> offset, checked to point at
// "N 0 obj".
std::map<int, size_t> CheckedXref(const AnsiString &pdf)
{
    std::map<int, size_t> objects;
    const size_t startxref = pdf.rfind("startxref\r\n");
    EXPECT_NE(startxref, AnsiString::npos);
    const size_t xref = std::stoul(pdf.substr(startxref + 11));
    EXPECT_EQ(pdf.compare(xref, 6, "xref\r\n"), 0);
    size_t at = pdf.find("\r\n", xref + 6) + 2;
    const int count = std::stoi(pdf.substr(xref + 8));
    for (int k = 0; k < count; ++k, at += 20) {
        const AnsiString entry = pdf.substr(at, 20);
        EXPECT_EQ(entry.size(), 20u);
        if (k == 0) {
            EXPECT_EQ(entry, "0000000000 65535 f\r\n");
            continue;
        }
        EXPECT_EQ(entry.substr(10, 10), " 00000 n\r\n") << k;
        const size_t offset = std::stoul(entry.substr(0, 10));
        const AnsiString header = std::to_string(k) + " 0 obj\r\n";
        EXPECT_EQ(pdf.compare(offset, header.size(), header), 0) << "object " << k;
        objects[k] = offset;
    }
    EXPECT_EQ(pdf.compare(at, 9, "trailer\r\n"), 0);
    return objects;
}

//----- syntax

TEST(PdfFormat, NumbersHaveFourDecimalsWhateverTheLocale)
{
    const char *old = std::setlocale(LC_NUMERIC, nullptr);
    std::string saved = old ? old : "C";
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8"); // a decimal comma where the locale exists
    EXPECT_EQ(PdfNumber(0), "0.0000");
    EXPECT_EQ(PdfNumber(595.27559), "595.2756");
    EXPECT_EQ(PdfNumber(-12.5), "-12.5000");
    EXPECT_EQ(PdfNumber(-0.00001), "0.0000");
    std::setlocale(LC_NUMERIC, saved.c_str());
    TZqQelExportPDF w;
    AnsiString s = "old";
    w.NumberToText(s, 2.5);
    EXPECT_EQ(s, "2.5000");
}

// Every number is the correctly rounded decimal of the double (as std::to_chars gives it),
// also next to a rounding tie and far from the page.
TEST(PdfFormat, NumbersAreTheCorrectlyRoundedDecimal)
{
    auto reference = [](double v) {
        char buf[400];
        auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 4);
        EXPECT_EQ(ec, std::errc());
        AnsiString s(buf, end);
        return s == "-0.0000" ? AnsiString("0.0000") : s;
    };
    std::vector<double> values = {0,       -0.0,     0.00005,  -0.00005, 0.00015,  1.00005,
                                  2.5,     123.45675, 1e11 + 0.00005, 1e12,  -1e12, 4.5e15,
                                  1e-300,  -1e-300,  0.99995,  -0.99995, 792.0,    0.75};
    uint64_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        return seed >> 11;
    };
    for (int i = 0; i < 200000; ++i) {
        const double r = double(next()) / double(1ull << 53);
        values.push_back((r - 0.5) * 2e6);                      // anywhere on a page and past it
        values.push_back(double(int64_t(next() % 4000000) - 2000000) / 20000); // decimal ties
        values.push_back(double(next() % 100000) * 0.75 / 7);   // pixels to points, thirds
    }
    int wrong = 0;
    for (double v : values) {
        const AnsiString expected = reference(v);
        if (PdfNumber(v) != expected && ++wrong < 10)
            ADD_FAILURE() << std::hexfloat << v << ": " << PdfNumber(v) << " not " << expected;
    }
    EXPECT_EQ(wrong, 0);
}

TEST(PdfFormat, ColoursDashesAndPaintOperators)
{
    EXPECT_EQ(PdfColor(TColor(0x000080FF)), "1.0000 0.5020 0.0000"); // orange
    EXPECT_EQ(PdfColor(TColor(0x80000005)), "0.0000 0.0000 0.0000"); // a system colour
    EXPECT_STREQ(DashPattern(psSolid), "[]0 d\r");
    EXPECT_STREQ(DashPattern(psDashDotDot), "[8 4 2 4 2 8]0 d\r");
    EXPECT_STREQ(DashPattern(psClear), "");
    EXPECT_STREQ(DashPattern(psInsideFrame), "");
    TPen pen;
    TBrush brush;
    TPen clearPen;
    clearPen.SetStyle(psClear);
    TBrush clearBrush;
    clearBrush.SetStyle(bsClear);
    EXPECT_STREQ(PaintOperator(&pen, &brush), "b*");
    EXPECT_STREQ(PaintOperator(&clearPen, &brush), "f");
    EXPECT_STREQ(PaintOperator(&pen, &clearBrush), "s");
    EXPECT_STREQ(PaintOperator(&clearPen, nullptr), "n");
}

TEST(PdfFormat, PageTextNamesAndInformationStrings)
{
    AnsiString t;
    AppendPdfText(t, "a(b)\\c\rd");
    EXPECT_EQ(t, "a\\050b\\051\\134c\\015d");
    // A Big5 character whose second byte is a backslash keeps its lead byte.
    AnsiString big5 = Big5("功");
    ASSERT_EQ(big5.size(), 2u);
    ASSERT_EQ(big5[1], '\\');
    t.clear();
    AppendPdfText(t, big5);
    EXPECT_EQ(t, AnsiString(1, big5[0]) + "\\134");

    EXPECT_EQ(PdfName("Arial,Bold"), "Arial,Bold");
    EXPECT_EQ(PdfName("My Font(1)#"), "My#20Font#281#29#23");
    EXPECT_EQ(PdfName("A,B", true), "#41#2C#42");

    EXPECT_EQ(EscapeInfoText("a(b)"), "a\\(b\\)");
    EXPECT_EQ(EscapeInfoText("a\\b"), "a\\\\b");
    EXPECT_EQ(PdfInfoString("a(b)"), "(a\\(b\\))");
    EXPECT_EQ(PdfInfoString(Big5("報表")), "<FEFF58318868>");
    EXPECT_EQ(PdfInfoString(""), "()");
}

TEST(PdfFormat, TimeZonesAndDates)
{
    EXPECT_EQ(PdfTimeZone(480 * 60), "+08'00'");
    EXPECT_EQ(PdfTimeZone(-300 * 60), "-05'00'");
    EXPECT_EQ(PdfTimeZone(330 * 60), "+05'30'");
    EXPECT_EQ(PdfTimeZone(0), "+00'00'");
    {
        TZone zone("Asia/Taipei");
        EXPECT_EQ(PdfDate(0), "D:19700101080000+08'00'");
    }
    {
        // Daylight saving counts: New York in July is four hours behind UTC.
        TZone zone("America/New_York");
        EXPECT_EQ(PdfDate(1783000000), "D:20260702094640-04'00'");
    }
}

//----- fonts

TEST(PdfFonts, KeysFlagsAndSharedEntries)
{
    TZqFontAttrib f;
    f.Name = "Times New Roman";
    f.Style << fsBold << fsItalic;
    EXPECT_EQ(PdfFontKey(f), "TimesNewRoman,BoldItalic");
    f.Name = "Courier New";
    f.Style = TFontStyles{fsItalic, fsUnderline};
    EXPECT_EQ(PdfFontKey(f), "CourierNew,Italic");
    f.Name = "Arial";
    f.Style = TFontStyles{};
    EXPECT_EQ(PdfFontKey(f), "Arial");

    EXPECT_EQ(PdfFontFlags(0x00, ANSI_CHARSET, 0), 1 + 32);
    EXPECT_EQ(PdfFontFlags(0x01 | 0x10, ANSI_CHARSET, 1), 2 + 32 + 64);
    EXPECT_EQ(PdfFontFlags(0x41, SYMBOL_CHARSET, 0), 4 + 8);

    TZqPDFFontTable table;
    int next = 5;
    auto allocate = [&] { return ++next; };
    auto dc = CreateScreenDC();
    TZqFontAttrib bold10;
    bold10.Name = "Arial";
    bold10.Size = 10;
    bold10.Height = -13;
    bold10.Style << fsBold;
    TZqFontAttrib bold24 = bold10;
    bold24.Size = 24;
    bold24.Name = "ARIAL";
    TZqFontAttrib plain = bold10;
    plain.Style = TFontStyles{};
    EXPECT_EQ(table.FontIndex(bold10, false, *dc, allocate), 0);
    EXPECT_EQ(table.FontIndex(bold24, false, *dc, allocate), 0); // size and case do not count
    EXPECT_EQ(table.FontIndex(plain, false, *dc, allocate), 1);
    EXPECT_EQ(table.Info(0).FontObject, 6);
    EXPECT_EQ(table.Info(0).DescriptorObject, 7);
    EXPECT_EQ(table.Info(1).FontObject, 8);
    // A Latin face drawing Chinese gets a composite entry of its own.
    EXPECT_EQ(table.FontIndex(plain, true, *dc, allocate), 2);
    EXPECT_TRUE(table.Info(2).Composite);
    EXPECT_EQ(table.Info(2).BaseName, "MingLiU");
    EXPECT_FALSE(table.Info(1).Composite);
    // A Chinese face is composite whatever its text.
    TZqFontAttrib ming = plain;
    ming.Name = Big5("新細明體");
    ming.Style << fsBold;
    EXPECT_EQ(table.FontIndex(ming, false, *dc, allocate), 3);
    EXPECT_TRUE(table.Info(3).Composite);

    AnsiString written;
    table.WriteFontObjects(fePDFDocEncoding, allocate, [&](const AnsiString &body, int number) {
        written += std::to_string(number) + ":" + body + "\n";
    });
    // The document encoding is no font encoding: WinAnsi reads its text alike.
    EXPECT_NE(written.find("/BaseFont /Arial,Bold\r\n/Encoding /WinAnsiEncoding"), AnsiString::npos);
    EXPECT_NE(written.find("/Subtype /Type0\r\n/Name /F2\r\n/BaseFont /MingLiU\r\n"),
              AnsiString::npos);
    // The Chinese face name is written as escapes of every byte, ",Bold" included.
    AnsiString escaped = PdfName(Big5("新細明體") + ",Bold", true);
    EXPECT_NE(written.find("/BaseFont /" + escaped + "\r\n"), AnsiString::npos);
    EXPECT_NE(written.find("#2C#42#6F#6C#64"), AnsiString::npos);
    EXPECT_NE(written.find("/Encoding /ETenms-B5-H"), AnsiString::npos);
    EXPECT_NE(written.find("/DW 1000\r\n/W [\r\n1 95 500\r\n]"), AnsiString::npos);
    EXPECT_NE(written.find("/FontBBox [-250 "), AnsiString::npos);
    EXPECT_EQ(next, 15); // two descendants allocated at the end
}

// The descriptor of an italic face carries the face's italic angle (the fake font's slant is
// 12 degrees), an upright face's is 0; both name the encoding of the setting.
TEST(PdfFonts, DescriptorsCarryTheItalicAngleAndEncoding)
{
    auto report = MakeReport(1, [](TQelQelFile &doc, int) {
        TFont italic = MakeFont("Arial", 10);
        italic.SetStyle({fsItalic});
        doc.SelectFont(italic);
        doc.WriteTextOut(10, 10, "slanted");
        doc.SelectFont(MakeFont("Arial", 10));
        doc.WriteTextOut(10, 40, "upright");
    });
    const std::pair<TPDFFontEncoding, const char *> encodings[] = {
        {feWinAnsiEncoding, "WinAnsiEncoding"},  {feMacRomanEncoding, "MacRomanEncoding"},
        {feMacExpertEncoding, "MacRomanEncoding"}, {feStandardEncoding, "WinAnsiEncoding"},
        {fePDFDocEncoding, "WinAnsiEncoding"},
    };
    for (const auto &[encoding, name] : encodings) {
        TZqQelExportPDF w;
        w.Encoding = encoding;
        const AnsiString pdf = ExportToBytes(w, *report);
        const size_t italic = pdf.find("/FontName /Arial,Italic\r\n");
        const size_t upright = pdf.find("/FontName /Arial\r\n");
        ASSERT_NE(italic, AnsiString::npos);
        ASSERT_NE(upright, AnsiString::npos);
        EXPECT_EQ(pdf.substr(pdf.find("/ItalicAngle ", italic), 18), "/ItalicAngle -12\r\n");
        EXPECT_EQ(pdf.substr(pdf.find("/ItalicAngle ", upright), 16), "/ItalicAngle 0\r\n");
        EXPECT_NE(pdf.find("/BaseFont /Arial,Italic\r\n/Encoding /" + AnsiString(name) + "\r\n"),
                  AnsiString::npos)
            << name;
    }
}

TEST(PdfFonts, NaturalWidthsOfSimpleAndCompositeFonts)
{
    TZqPDFFontTable table;
    int next = 5;
    auto allocate = [&] { return ++next; };
    auto dc = CreateScreenDC();
    TZqFontAttrib arial;
    arial.Name = "Arial";
    arial.Size = 10;
    table.FontIndex(arial, false, *dc, allocate);
    table.FontIndex(arial, true, *dc, allocate);
    int spaced = 0;
    const TZqPDFFontInfo &info = table.Info(0);
    const double expected = (info.Widths['A' - 32] + info.Widths['b' - 32]) * 10 / 1000.0;
    EXPECT_DOUBLE_EQ(table.NaturalWidth(0, "Ab", 10, spaced), expected);
    EXPECT_EQ(spaced, 2);
    // Composite: 500 for a single byte, 1000 for a double-byte character, spacing per character.
    EXPECT_DOUBLE_EQ(table.NaturalWidth(1, "A" + Big5("中文"), 10, spaced), 25.0);
    EXPECT_EQ(spaced, 3);
}

//----- the document

TEST(PdfWriter, SettingsAndRefusedImageFormat)
{
    TZqQelExportPDF w;
    EXPECT_EQ(w.ExportImageFormat(), ifBMP);
    EXPECT_EQ(w.FileExtension, "*.pdf");
    EXPECT_EQ(w.Encoding, feWinAnsiEncoding);
    EXPECT_EQ(w.BackgroundColor, clWhite);
    EXPECT_TRUE(w.UseCompression);
    EXPECT_EQ(w.CompressionMethod, cmMaxCompress);
    AnsiString error;
    w.OnError = [&](TQelExportFilter &, const AnsiString &message) { error = message; };
    w.SetExportImageFormat(ifJPG);
    EXPECT_EQ(w.ExportImageFormat(), ifJPG);
    w.SetExportImageFormat(ifGIF);
    EXPECT_EQ(w.ExportImageFormat(), ifJPG);
    EXPECT_EQ(AnsiToUtf8(error), "PDF 輸出只支援 JPEG 或 點陣圖兩種格式");
}

TEST(PdfWriter, GoldenSmallPage)
{
    TZone zone("UTC");
    auto report = SmallReport();
    TZqQelExportPDF w;
    w.Title = "Golden";
    w.Author = "Qel";
    w.CreationTime = 1767323045; // 2026-01-02 03:04:05 UTC
    w.UseCompression = false;    // plain, byte for byte as it has always been written
    const AnsiString pdf = ExportToBytes(w, *report);
    const AnsiString goldenName =
        AnsiString(QEL_SOURCE_DIR) + "/export/tests/golden/pdf_small_page.pdf";
    const AnsiString golden = ReadAll(goldenName);
    if (pdf != golden) {
        std::ofstream(AnsiString(QEL_BINARY_DIR) + "/pdf_small_page.actual.pdf", std::ios::binary)
            << pdf;
    }
    EXPECT_EQ(pdf, golden) << "actual bytes in " << QEL_BINARY_DIR << "/pdf_small_page.actual.pdf";
    CheckedXref(pdf);
}

// One object of a document: its text up to "stream" (or "endobj"), and its stream's bytes.
struct TObject {
    AnsiString Head;
    AnsiString Stream;
    bool HasStream = false;
};

std::map<int, TObject> ObjectsOf(const AnsiString &pdf)
{
    const std::map<int, size_t> offsets = CheckedXref(pdf);
    std::map<int, TObject> objects;
    for (const auto &[number, offset] : offsets) {
        TObject &o = objects[number];
        const size_t end = pdf.find("endobj", offset);
        const size_t stream = pdf.find("stream\r\n", offset);
        o.HasStream = stream < end;
        o.Head = pdf.substr(offset, (o.HasStream ? stream : end) - offset);
    }
    for (auto &[number, o] : objects) {
        if (!o.HasStream)
            continue;
        std::smatch m;
        const std::regex length("/Length (\\d+)( 0 R)?");
        EXPECT_TRUE(std::regex_search(o.Head, m, length)) << o.Head;
        size_t size = std::stoul(m[1]);
        if (m[2].matched) {
            const AnsiString &body = objects[int(size)].Head;
            size = std::stoul(body.substr(body.find("\r\n") + 2));
        }
        o.Stream = pdf.substr(offsets.at(number) + o.Head.size() + 8, size);
    }
    return objects;
}

// A zlib stream inflated by zlib itself, expected to hold size bytes.
AnsiString Inflated(const AnsiString &deflated, size_t size)
{
    AnsiString out(size + 1, '\0');
    uLongf got = uLongf(out.size());
    const int status = uncompress(reinterpret_cast<Bytef *>(out.data()), &got,
                                  reinterpret_cast<const Bytef *>(deflated.data()),
                                  uLong(deflated.size()));
    EXPECT_EQ(status, Z_OK);
    out.resize(got);
    return out;
}

// A plain document's content as a compressed one writes it: every number without the
// decimals that say nothing.
AnsiString ShortNumbers(const AnsiString &content)
{
    AnsiString out;
    const std::regex number("-?\\d+\\.\\d{4}");
    size_t done = 0;
    for (auto it = std::sregex_iterator(content.begin(), content.end(), number);
         it != std::sregex_iterator(); ++it) {
        out.append(content, done, size_t(it->position()) - done);
        AnsiString n = it->str();
        n.erase(n.find_last_not_of('0') + 1);
        if (n.back() == '.')
            n.pop_back();
        out += n;
        done = size_t(it->position() + it->length());
    }
    return out + content.substr(done);
}

// Compressed, every stream (page content, pictures, the background pattern) is a zlib stream of
// the bytes the plain document holds, at every level, the content's numbers written short,
// and every other object is the same; the cross-reference section stays a plain table.
TEST(PdfWriter, CompressedStreamsHoldThePlainContent)
{
    TZone zone("UTC");
    auto report = MakeReport(2, [](TQelQelFile &doc, int page) {
        doc.SelectFont(MakeFont("Arial", 12));
        for (int row = 0; row < 40; ++row)
            doc.WriteTextOut(40, 40 + 20 * row, "Row " + std::to_string(row) + " of page " +
                                                    std::to_string(page));
        doc.WriteDrawBitmap(300, 100, BmpBytes(40, 30, 0x00FF8000));
    });
    auto exportWith = [&](bool compress, TPDFCompressionMethod method) {
        TZqQelExportPDF w;
        w.CreationTime = 1767323045;
        w.UseCompression = compress;
        w.CompressionMethod = method;
        auto picture = std::make_unique<TBitmap>(8, 8);
        TPicture background;
        background.SetGraphic(std::move(picture));
        w.SetBackgroundImage(background);
        return ExportToBytes(w, *report);
    };
    const AnsiString plain = exportWith(false, cmMaxCompress);
    EXPECT_EQ(plain.find("/Filter /FlateDecode"), AnsiString::npos);
    EXPECT_EQ(plain.find("/Filter/FlateDecode"), AnsiString::npos);
    const std::map<int, TObject> plainObjects = ObjectsOf(plain);
    for (TPDFCompressionMethod method : {cmFastest, cmNormal, cmMaxCompress}) {
        SCOPED_TRACE(int(method));
        const AnsiString packed = exportWith(true, method);
        EXPECT_LT(packed.size() * 2, plain.size());
        EXPECT_NE(packed.find("\r\nxref\r\n0 "), AnsiString::npos);
        EXPECT_EQ(packed.find("/ObjStm"), AnsiString::npos);
        EXPECT_EQ(packed.find("/XRef"), AnsiString::npos);
        const std::map<int, TObject> objects = ObjectsOf(packed);
        ASSERT_EQ(objects.size(), plainObjects.size());
        int streams = 0;
        for (const auto &[number, o] : objects) {
            SCOPED_TRACE(number);
            const TObject &p = plainObjects.at(number);
            ASSERT_EQ(o.HasStream, p.HasStream);
            if (!o.HasStream) {
                // Only the length objects of the page contents differ.
                if (o.Head != p.Head) {
                    EXPECT_TRUE(std::regex_match(o.Head, std::regex("\\d+ 0 obj\r\n\\d+\r\n")))
                        << o.Head;
                }
                continue;
            }
            ++streams;
            const bool picture = p.Head.find("/Subtype/Image") != AnsiString::npos;
            EXPECT_EQ(Inflated(o.Stream, p.Stream.size()),
                      picture ? p.Stream : ShortNumbers(p.Stream));
            std::smatch filter;
            EXPECT_TRUE(std::regex_search(o.Head, filter, std::regex("(\\r\\n| )?/Filter ?/FlateDecode")))
                << o.Head;
            AnsiString head = o.Head;
            head.erase(size_t(filter.position()), size_t(filter.length()));
            const std::regex length("/Length \\d+ *"); // a picture's padded to its bound
            EXPECT_EQ(std::regex_replace(head, length, "/Length"),
                      std::regex_replace(p.Head, length, "/Length"));
        }
        EXPECT_EQ(streams, 2 + 2 + 1 + 1); // two pages, two pictures, the background, its pattern
    }
}

// A JPEG picture keeps its own compression: its data is not deflated again.
TEST(PdfWriter, JpegPicturesAreNotDeflatedAgain)
{
    auto report = MakeReport(1, [](TQelQelFile &doc, int) {
        doc.WriteDrawBitmap(10, 10, BmpBytes(16, 16, 0x00336699));
    });
    TZqQelExportPDF w;
    w.SetExportImageFormat(ifJPG);
    const AnsiString pdf = ExportToBytes(w, *report);
    const size_t image = pdf.find("/Subtype/Image");
    ASSERT_NE(image, AnsiString::npos);
    const AnsiString head = pdf.substr(image, pdf.find(">>", image) - image);
    EXPECT_NE(head.find("/Filter/DCTDecode/Length "), AnsiString::npos) << head;
    EXPECT_EQ(head.find("Flate"), AnsiString::npos) << head;
    EXPECT_EQ(pdf.compare(pdf.find("stream\r\n", image) + 8, 2, "\xFF\xD8"), 0);
}

// Rows of samples with their PNG predictors undone (filter byte, then the row; bpp bytes a
// pixel).
AnsiString Unpredicted(const AnsiString &rows, size_t rowBytes, size_t bpp)
{
    AnsiString out;
    std::vector<uint8_t> prev(rowBytes, 0), cur(rowBytes, 0);
    for (size_t at = 0; at + rowBytes + 1 <= rows.size(); at += rowBytes + 1) {
        const int filter = uint8_t(rows[at]);
        EXPECT_LE(filter, 4);
        for (size_t i = 0; i < rowBytes; ++i) {
            const int a = i >= bpp ? cur[i - bpp] : 0, b = prev[i];
            const int c = i >= bpp ? prev[i - bpp] : 0;
            int predicted = 0;
            if (filter == 1)
                predicted = a;
            else if (filter == 2)
                predicted = b;
            else if (filter == 3)
                predicted = (a + b) / 2;
            else if (filter == 4) {
                const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b),
                          pc = std::abs(p - c);
                predicted = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
            }
            cur[i] = uint8_t(uint8_t(rows[at + 1 + i]) + predicted);
        }
        out.append(cur.begin(), cur.end());
        prev = cur;
    }
    return out;
}

// A picture of many rows (200 x 150, 90,000 bytes of samples) is deflated with PNG row
// predictors: undone, its rows give back exactly its samples, in fewer bytes than the samples
// deflated as they are. A small picture (a bar code) is deflated as it is: there the predictor's
// parameters cost more than they save.
TEST(PdfWriter, LargePicturesAreDeflatedWithRowPredictors)
{
    const int w = 200, h = 150;
    TBitmap bitmap(w, h);
    AnsiString samples;
    uint32_t seed = 12345;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            seed ^= seed << 13, seed ^= seed >> 17, seed ^= seed << 5;
            const int noise = int(seed % 5);
            const uint8_t r = uint8_t(x * 250 / w + noise), g = uint8_t(y * 250 / h + noise),
                          b = uint8_t((x + y) / 2);
            bitmap.ScanLine(y)[x] = 0xFF000000u | uint32_t(r) << 16 | uint32_t(g) << 8 | b;
            samples += char(r);
            samples += char(g);
            samples += char(b);
        }
    TMemoryStream bmp;
    bitmap.SaveToStream(bmp);
    const AnsiString bmpBytes(bmp.Bytes().begin(), bmp.Bytes().end());
    auto report = MakeReport(1, [&](TQelQelFile &doc, int) {
        doc.WriteDrawBitmap(10, 10, bmpBytes);
        doc.WriteDrawBitmap(10, 200, BmpBytes(112, 27, 0x00000000));
    });
    TZqQelExportPDF writer;
    const AnsiString pdf = ExportToBytes(writer, *report);
    std::vector<TObject> pictures;
    for (const auto &[number, o] : ObjectsOf(pdf))
        if (o.Head.find("/Subtype/Image") != AnsiString::npos)
            pictures.push_back(o);
    ASSERT_EQ(pictures.size(), 2u);
    const TObject &large = pictures[0], &small = pictures[1];
    EXPECT_NE(large.Head.find("/Filter/FlateDecode/DecodeParms<</Predictor 15/Colors 3"
                              "/BitsPerComponent 8/Columns 200>>/Length "),
              AnsiString::npos)
        << large.Head;
    const AnsiString rows = Inflated(large.Stream, size_t(w * 3 + 1) * h);
    ASSERT_EQ(rows.size(), size_t(w * 3 + 1) * h);
    EXPECT_TRUE(Unpredicted(rows, size_t(w) * 3, 3) == samples);
    uLongf plainSize = compressBound(uLong(samples.size()));
    std::vector<Bytef> plain(plainSize);
    ASSERT_EQ(compress2(plain.data(), &plainSize, reinterpret_cast<const Bytef *>(samples.data()),
                        uLong(samples.size()), 9),
              Z_OK);
    EXPECT_LT(large.Stream.size() * 10, plainSize * 9)
        << "predicted " << large.Stream.size() << ", as they are " << plainSize;
    EXPECT_EQ(small.Head.find("/DecodeParms"), AnsiString::npos) << small.Head;
    EXPECT_EQ(Inflated(small.Stream, 112 * 27 * 3).size(), 112u * 27 * 3);
}

TEST(PdfWriter, ObjectNumbersOfThreePagesInOneFont)
{
    auto report = MakeReport(3, [](TQelQelFile &doc, int page) {
        doc.SelectFont(MakeFont("Arial", 10));
        doc.WriteTextOut(10, 10, "page " + std::to_string(page));
    });
    TZqQelExportPDF w;
    const AnsiString pdf = ExportToBytes(w, *report);
    EXPECT_EQ(w.ObjectCount(), 16);
    std::map<int, size_t> objects = CheckedXref(pdf);
    EXPECT_EQ(objects.size(), 16u);
    EXPECT_NE(pdf.find("/Size 17\r\n"), AnsiString::npos);
    EXPECT_NE(pdf.find("/Kids [6 0 R 11 0 R 14 0 R]"), AnsiString::npos);
    EXPECT_NE(pdf.find("/Count 3\r\n"), AnsiString::npos);
    EXPECT_NE(pdf.find("/F0 9 0 R\r\n"), AnsiString::npos);
    // Order in the file: page 1's objects, then the font after the tree and the resources.
    EXPECT_LT(objects[6], objects[7]);
    EXPECT_LT(objects[8], objects[11]);
    EXPECT_LT(objects[2], objects[5]);
    EXPECT_LT(objects[5], objects[4]);
    EXPECT_LT(objects[4], objects[9]);
    EXPECT_LT(objects[10], objects[3]);
    EXPECT_EQ(pdf.substr(pdf.size() - 5), "%%EOF");
    // Every stream length counts the bytes between "stream\r\n" and "\r\nendstream".
    std::regex lengthRef("(\\d+) 0 obj\r\n<< /Length (\\d+) 0 R >>\r\nstream\r\n");
    for (std::sregex_iterator it(pdf.begin(), pdf.end(), lengthRef), end; it != end; ++it) {
        const size_t start = size_t(it->position() + it->length());
        const size_t stop = pdf.find("\r\nendstream", start);
        const int lengthObject = std::stoi((*it)[2]);
        const size_t at = objects[lengthObject] + std::to_string(lengthObject).size() + 8;
        EXPECT_EQ(std::stoul(pdf.substr(at)), stop - start);
    }
}

TEST(PdfWriter, AReportWithoutTextListsArialAndNoImages)
{
    auto report = MakeReport(1, [](TQelQelFile &doc, int) {
        doc.WriteMoveTo(10, 10);
        doc.WriteLineTo(100, 10);
    });
    TZqQelExportPDF w;
    AnsiString pdf = ExportToBytes(w, *report);
    EXPECT_NE(pdf.find("/Font <<\r\n/F0 "), AnsiString::npos);
    EXPECT_NE(pdf.find("/BaseFont /Arial\r\n"), AnsiString::npos);
    EXPECT_EQ(pdf.find("/XObject"), AnsiString::npos);
    EXPECT_NE(pdf.find("[/PDF /Text /ImageC]"), AnsiString::npos);
    TZqQelExportPDF noImages;
    noImages.IncludeImages = false;
    pdf = ExportToBytes(noImages, *report);
    EXPECT_NE(pdf.find("4 0 obj\r\n[/PDF /Text]\r\nendobj"), AnsiString::npos);
}

TEST(PdfWriter, InformationDictionaryInUtf16WhenNotAscii)
{
    TZone zone("UTC");
    auto report = testing::NumberedReport(1);
    TZqQelExportPDF w;
    w.Title = Big5("銷售報表");
    w.Author = "a(b)";
    w.Subject = "a\\b";
    w.CreationTime = 1767323045;
    const AnsiString pdf = ExportToBytes(w, *report);
    EXPECT_NE(pdf.find("/Title <FEFF92B7552E58318868>"), AnsiString::npos)
        << pdf.substr(pdf.find("3 0 obj"));
    EXPECT_NE(pdf.find("/Author (a\\(b\\))"), AnsiString::npos);
    EXPECT_NE(pdf.find("/Subject (a\\\\b)"), AnsiString::npos);
    EXPECT_NE(pdf.find("/CreationDate (D:20260102030405+00'00')"), AnsiString::npos);
    EXPECT_NE(pdf.find("/Creator (Qel Reporter)"), AnsiString::npos);
}

//----- page content

class TPdfPage : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Quiet(W);
        W.UseCompression = Compress; // plain unless a test says otherwise
        TZqDocumentInfo info;
        info.PageWidth = 816;
        info.PageHeight = 1056;
        W.StartManualExport(Out, info, 1);
        W.BeginDoc();
        W.BeginPage();
    }
    // The content drawn since the page's background.
    AnsiString Drawn()
    {
        W.FlushText();
        const AnsiString &c = W.PageContent();
        const size_t after = c.find("f\rQ\r\n") + 5;
        return c.substr(after);
    }
    TZqQelExportPDF W;
    TMemoryStream Out;
    bool Compress = false;
};

TEST_F(TPdfPage, BackgroundComesFirst)
{
    EXPECT_EQ(W.PageContent(),
              "q\r0 w\r1.0000 1.0000 1.0000 rg\r0.0000 0.0000 612.0000 792.0000 re\rf\rQ\r\n");
}

TEST_F(TPdfPage, LinesContinueFromTheirEnd)
{
    W.MoveTo(10, 10);
    W.LineTo(100, 10);
    W.LineTo(100, 50);
    const AnsiString s = Drawn();
    EXPECT_NE(s.find("7.5000 784.5000 m\r75.0000 784.5000 l\rs"), AnsiString::npos);
    EXPECT_NE(s.find("75.0000 784.5000 m\r75.0000 754.5000 l\rs"), AnsiString::npos);
}

TEST_F(TPdfPage, PolylineStaysOpenAndEmptyOnesDrawNothing)
{
    const TPoint points[] = {{0, 0}, {10, 0}, {10, 10}};
    W.PolyShape(1, points);
    AnsiString s = Drawn();
    EXPECT_NE(s.find("7.5000 784.5000 l\rS\rQ"), AnsiString::npos);
    EXPECT_EQ(s.find("h\r"), AnsiString::npos);
    W.PolyShape(1, std::span<const TPoint>());
    W.PolyShape(0, std::span<const TPoint>());
    EXPECT_EQ(Drawn(), s);
}

TEST_F(TPdfPage, RuleRectangleAndStateBeforeThePath)
{
    TBrush brush;
    brush.SetColor(clRed);
    W.SelectBrush(&brush);
    W.FillRect(Rect(10, 10, 110, 11));
    // A rule keeps its pixel of thickness (a path without area fills nothing in most readers);
    // the fill state precedes the path.
    EXPECT_EQ(Drawn(), "q\r0.7500 w\r0.0000 0.0000 0.0000 RG\r0 w\r1.0000 0.0000 0.0000 rg\r"
                       "7.5000 784.5000 75.0000 -0.7500 re\rf\rQ\r\n");
    W.FillRect(Rect(10, 10, 11, 110));
    EXPECT_NE(Drawn().find("7.5000 784.5000 0.7500 -75.0000 re\rf\rQ"), AnsiString::npos);
    // Outlined by a pen, a one-pixel rectangle is a line of the pen's width.
    W.Rectangle(10, 10, 110, 11);
    EXPECT_NE(Drawn().find("7.5000 784.5000 74.2500 0.0000 re\rb*\rQ"), AnsiString::npos);
}

TEST_F(TPdfPage, HatchedRectangle)
{
    TBrush brush;
    brush.SetStyle(bsHorizontal);
    brush.SetColor(clGreen);
    W.SelectBrush(&brush);
    W.Rectangle(0, 0, 32, 32);
    const AnsiString s = Drawn();
    const size_t clip = s.find(" re\rW\rs []0 d\r1 w 0.0000 0.5020 0.0000 RG ");
    ASSERT_NE(clip, AnsiString::npos) << s;
    EXPECT_NE(s.find("\r0.0000 792.0000 m 24.0000 792.0000 l\r0.0000 784.0000 m "),
              AnsiString::npos);
    EXPECT_NE(s.find("\rS\r"), AnsiString::npos);
    // The outline on top, closed like every painted outline.
    EXPECT_NE(s.find("24.0000 -24.0000 re s\rQ"), AnsiString::npos);
}

// A hatched shape far larger than the page (200,000 pixels each way around it) hatches what the
// page shows: the lines of the whole box that cross the page and a margin, 8 points apart with
// none missing, and no more; a shape beside the page hatches nothing.
TEST_F(TPdfPage, HatchingOfAShapeBeyondThePageCoversThePageOnly)
{
    // The box in points: left and right, top and bottom (the page is 612 x 792).
    const int x1 = -100003, y1 = -100005, x2 = 100001, y2 = 100007;
    const double L = x1 * 0.75, R = x2 * 0.75, T = 792 - y1 * 0.75;
    struct TCase {
        TBrushStyle Style;
        // What is constant along a line of the style, the span of it the page holds, and the
        // box corner the lines are counted from.
        std::function<double(double, double)> Along;
        double From, To, CornerX;
    };
    const auto y = [](double, double y) { return y; };
    const auto x = [](double x, double) { return x; };
    const auto sum = [](double x, double y) { return x + y; };
    const auto difference = [](double x, double y) { return x - y; };
    const TCase cases[] = {
        {bsHorizontal, y, 0, 792, L},
        {bsVertical, x, 0, 612, L},
        {bsFDiagonal, sum, 0, 612 + 792, R},
        {bsBDiagonal, difference, -792, 612, L},
        {bsCross, y, 0, 792, L},
        {bsDiagCross, sum, 0, 612 + 792, R},
    };
    const std::regex line("(-?[\\d.]+) (-?[\\d.]+) m (-?[\\d.]+) (-?[\\d.]+) l");
    for (const TCase &c : cases) {
        SCOPED_TRACE(int(c.Style));
        TBrush brush;
        brush.SetStyle(c.Style);
        W.SelectBrush(&brush);
        const size_t before = Drawn().size();
        W.Rectangle(x1, y1, x2, y2);
        const std::string s = Drawn().substr(before);
        std::set<double> constants;
        int lines = 0;
        for (std::sregex_iterator it(s.begin(), s.end(), line), end; it != end; ++it, ++lines) {
            const double xa = std::stod((*it)[1]), ya = std::stod((*it)[2]);
            const double xb = std::stod((*it)[3]), yb = std::stod((*it)[4]);
            // The style's own lines (not the other ones of a cross, nor a line of no length).
            if (c.Along(xa, ya) == c.Along(xb, yb) && (xa != xb || ya != yb))
                constants.insert(c.Along(xa, ya));
        }
        // At most two directions, each over twice the page's longer side and the margins.
        EXPECT_LE(lines, 2 * 2 * (792 + 32) / 8 + 4);
        ASSERT_FALSE(constants.empty());
        EXPECT_LE(*constants.begin(), c.From);
        EXPECT_GE(*constants.rbegin(), c.To);
        // The whole box's lines: 8 points apart from its corner's line, none left out.
        const double first = *constants.begin();
        EXPECT_NEAR(std::remainder(first - c.Along(c.CornerX, T), 8), 0, 1e-6);
        double previous = first - 8;
        for (double k : constants) {
            EXPECT_NEAR(k - previous, 8, 1e-6);
            previous = k;
        }
    }
    SCOPED_TRACE("beside the page");
    TBrush brush;
    brush.SetStyle(bsDiagCross);
    W.SelectBrush(&brush);
    const size_t before = Drawn().size();
    W.Rectangle(-200000, 10, -100000, 20);
    const std::string s = Drawn().substr(before);
    EXPECT_FALSE(std::regex_search(s, line)) << s;
    EXPECT_NE(s.find("W\rs []0 d"), std::string::npos) << s;
}

TEST_F(TPdfPage, ChordAndArcs)
{
    W.Chord(0, 0, 100, 100, 100, 50, 0, 50);
    AnsiString s = Drawn();
    EXPECT_NE(s.find("b*\rQ"), AnsiString::npos);
    EXPECT_LT(s.find(" rg\r"), s.find(" m\r"));
    TBrush clear;
    clear.SetStyle(bsClear);
    W.SelectBrush(&clear);
    W.Chord(0, 0, 100, 100, 100, 50, 0, 50);
    s = Drawn();
    EXPECT_EQ(s.substr(s.size() - 6), "\rs\rQ\r\n");
    // Radial points on one ray: only the start point.
    TPen pen;
    pen.SetStyle(psInsideFrame);
    W.SelectPen(&pen);
    const size_t before = Drawn().size();
    W.Arc(0, 0, 100, 100, 100, 50, 120, 50);
    s = Drawn().substr(before);
    EXPECT_EQ(s.rfind("q\r", 0), 0u);
    EXPECT_EQ(s.find(" c"), AnsiString::npos);
    EXPECT_NE(s.find(" m\rS\rQ"), AnsiString::npos);
}

TEST_F(TPdfPage, TextFitRotationAndDecorations)
{
    TFont font = MakeFont("Arial", 10);
    TQelFontRecord record{};
    record.Weight = 400;
    record.Underline = 1;
    record.StrikeOut = 1;
    W.SelectFont(font, record);
    W.SetTextAlign(TA_LEFT | TA_TOP);
    W.TextOut(10, 10, "Total");
    AnsiString s = Drawn();
    EXPECT_EQ(s.find("BT\r0.0000 0.0000 0.0000 rg\r/F0 10 Tf\r"), 0u) << s;
    EXPECT_NE(s.find(") Tj\rET\r0.0000 0.0000 0.0000 RG\r"), AnsiString::npos);
    EXPECT_EQ(std::count(s.begin(), s.end(), 'S'), 2);
    // Rotated by 90 degrees, right-aligned: the run ends at the point of alignment.
    record.Underline = record.StrikeOut = 0;
    record.Escapement = 900;
    W.SelectFont(font, record);
    W.SetTextAlign(TA_RIGHT | TA_TOP);
    const size_t before = s.size();
    W.TextOut(200, 200, "Up");
    s = Drawn().substr(before);
    EXPECT_NE(s.find("0.0000 1.0000 -1.0000 0.0000 "), AnsiString::npos) << s;
    EXPECT_NE(s.find(" Tm (Up) Tj"), AnsiString::npos);
}

// What each drawing operation writes, by pen, brush and the order of its box's corners: the
// operators and every coordinate. The page is Letter at 96 pixels per inch, so a pixel is 0.75
// point and the pixel row y is the page height 792 points less 0.75 y.
namespace shapes
{

const AnsiString Black = "0.0000 0.0000 0.0000";
const AnsiString Red = "1.0000 0.0000 0.0000";
const AnsiString Blue = "0.5020 0.7529 0.9412"; // 0xF0C080
const AnsiString SolidPen = "[]0 d\r0.7500 w\r" + Black + " RG";
const AnsiString ClearPen = "0.7500 w\r" + Black + " RG";
AnsiString Fill(const AnsiString &color)
{
    return "\r0 w\r" + color + " rg";
}
AnsiString Element(const AnsiString &s)
{
    return "q\r" + s + "\rQ\r\n";
}
// The hatching of a path: clipped to it, the path stroked with the pen (or ended), the lines in
// the brush colour, then, with a visible pen, the outline again on top, closed.
AnsiString Hatched(const AnsiString &state, const AnsiString &path, bool pen,
                   const AnsiString &lines)
{
    AnsiString s = state + "\r" + path + "\rW\r" + (pen ? "s" : "n") + " []0 d\r1 w " + Red +
                   " RG " + lines + "\rS";
    if (pen)
        s += "\r" + state + "\r" + path + " s";
    return Element(s);
}

// The box (0, 0)-(32, 32) pixels is x 0 to 24 and y 768 to 792 points; hatch lines 8 points
// apart, diagonals past the box (the clip cuts them).
const AnsiString Horizontal = "\r0.0000 792.0000 m 24.0000 792.0000 l"
                              "\r0.0000 784.0000 m 24.0000 784.0000 l"
                              "\r0.0000 776.0000 m 24.0000 776.0000 l";
const AnsiString Vertical = "\r0.0000 792.0000 m 0.0000 768.0000 l"
                            "\r8.0000 792.0000 m 8.0000 768.0000 l"
                            "\r16.0000 792.0000 m 16.0000 768.0000 l";
const AnsiString Forward = "\r24.0000 792.0000 m 24.0000 792.0000 l"
                           "\r16.0000 792.0000 m 24.0000 784.0000 l"
                           "\r8.0000 792.0000 m 24.0000 776.0000 l"
                           "\r0.0000 792.0000 m 24.0000 768.0000 l"
                           "\r-8.0000 792.0000 m 24.0000 760.0000 l"
                           "\r-16.0000 792.0000 m 24.0000 752.0000 l";
const AnsiString Backward = "\r0.0000 792.0000 m 0.0000 792.0000 l"
                            "\r8.0000 792.0000 m 0.0000 784.0000 l"
                            "\r16.0000 792.0000 m 0.0000 776.0000 l"
                            "\r24.0000 792.0000 m 0.0000 768.0000 l"
                            "\r32.0000 792.0000 m 0.0000 760.0000 l"
                            "\r40.0000 792.0000 m 0.0000 752.0000 l";

const AnsiString Box = "0.0000 792.0000 24.0000 -24.0000 re";
const AnsiString ReversedBox = "24.0000 768.0000 -24.0000 24.0000 re";
// Ellipse (0, 0)-(32, 24): centre (12, 783), control points k = 0.5523 of each half axis away.
const AnsiString EllipsePath = "12.0000 792.0000 m"
                               "\r18.6274 792.0000 24.0000 787.9706 24.0000 783.0000 c"
                               "\r24.0000 778.0294 18.6274 774.0000 12.0000 774.0000 c"
                               "\r5.3726 774.0000 0.0000 778.0294 0.0000 783.0000 c"
                               "\r0.0000 787.9706 5.3726 792.0000 12.0000 792.0000 c";
// Round rectangle (0, 0)-(40, 32) with corners 16 x 8: x 0 to 30, y 768 to 792.
const AnsiString RoundRectPath = "6.0000 792.0000 m\r24.0000 792.0000 l"
                                 "\r27.3137 792.0000 30.0000 790.6569 30.0000 789.0000 c"
                                 "\r30.0000 771.0000 l"
                                 "\r30.0000 769.3431 27.3137 768.0000 24.0000 768.0000 c"
                                 "\r6.0000 768.0000 l"
                                 "\r2.6863 768.0000 0.0000 769.3431 0.0000 771.0000 c"
                                 "\r0.0000 789.0000 l"
                                 "\r0.0000 790.6569 2.6863 792.0000 6.0000 792.0000 c";
// Arcs in the box (0, 0)-(32, 32), counter-clockwise from the right (0 degrees) to the top (90)
// and on to the left (180).
const AnsiString QuarterArc = "24.0000 780.0000 m"
                              "\r24.0000 786.6274 18.6274 792.0000 12.0000 792.0000 c";
const AnsiString HalfArc = QuarterArc + "\r5.3726 792.0000 0.0000 786.6274 0.0000 780.0000 c";
const AnsiString ToCentre = "\r12.0000 780.0000 l";
const AnsiString PieState = SolidPen + "\r0.7500 w\r" + Black + " RG";

} // namespace shapes

TEST_F(TPdfPage, EachShapeByPenBrushAndCornerOrder)
{
    using namespace shapes;
    struct TRow {
        const char *Name;
        TPenStyle Pen;
        TBrushStyle Brush;
        std::function<void(TZqQelExportPDF &)> Draw;
        AnsiString Expected;
    };
    auto rect = [](int x1, int y1, int x2, int y2) {
        return [=](TZqQelExportPDF &w) { w.Rectangle(x1, y1, x2, y2); };
    };
    const std::vector<TRow> rows = {
        {"filled rectangle", psSolid, bsSolid, rect(0, 0, 32, 32),
         Element(SolidPen + Fill(Blue) + "\r" + Box + "\rb*")},
        {"horizontal hatch", psSolid, bsHorizontal, rect(0, 0, 32, 32),
         Hatched(SolidPen + Fill(Red), Box, true, Horizontal)},
        {"horizontal hatch, corners reversed", psSolid, bsHorizontal, rect(32, 32, 0, 0),
         Hatched(SolidPen + Fill(Red), ReversedBox, true, Horizontal)},
        {"vertical hatch", psSolid, bsVertical, rect(0, 0, 32, 32),
         Hatched(SolidPen + Fill(Red), Box, true, Vertical)},
        {"vertical hatch, corners reversed", psSolid, bsVertical, rect(32, 32, 0, 0),
         Hatched(SolidPen + Fill(Red), ReversedBox, true, Vertical)},
        {"forward diagonal hatch", psSolid, bsFDiagonal, rect(0, 0, 32, 32),
         Hatched(SolidPen + Fill(Red), Box, true, Forward)},
        {"backward diagonal hatch, corners reversed", psSolid, bsBDiagonal, rect(32, 32, 0, 0),
         Hatched(SolidPen + Fill(Red), ReversedBox, true, Backward)},
        {"cross hatch", psSolid, bsCross, rect(0, 0, 32, 32),
         Hatched(SolidPen + Fill(Red), Box, true, Vertical + Horizontal)},
        {"diagonal cross hatch", psSolid, bsDiagCross, rect(0, 0, 32, 32),
         Hatched(SolidPen + Fill(Red), Box, true, Forward + Backward)},
        {"hatch with a clear pen: no outline", psClear, bsHorizontal, rect(0, 0, 32, 32),
         Hatched(ClearPen + Fill(Red), Box, false, Horizontal)},
        {"ellipse", psSolid, bsSolid, [](TZqQelExportPDF &w) { w.Ellipse(0, 0, 32, 24); },
         Element(SolidPen + Fill(Blue) + "\r" + EllipsePath + "\rb*")},
        {"ellipse, clear brush", psSolid, bsClear,
         [](TZqQelExportPDF &w) { w.Ellipse(32, 24, 0, 0); },
         Element(SolidPen + "\r" + EllipsePath + "\rs")},
        {"hatched ellipse, clear pen", psClear, bsHorizontal,
         [](TZqQelExportPDF &w) { w.Ellipse(0, 0, 32, 24); },
         Hatched(ClearPen + Fill(Red), EllipsePath, false, Horizontal)},
        {"round rectangle", psSolid, bsSolid,
         [](TZqQelExportPDF &w) { w.RoundRect(0, 0, 40, 32, 16, 8); },
         Element(SolidPen + Fill(Blue) + "\r" + RoundRectPath + "\rb*")},
        {"round rectangle, corners reversed", psSolid, bsSolid,
         [](TZqQelExportPDF &w) { w.RoundRect(40, 32, 0, 0, 16, 8); },
         Element(SolidPen + Fill(Blue) + "\r" + RoundRectPath + "\rb*")},
        {"pie", psSolid, bsSolid,
         [](TZqQelExportPDF &w) { w.Pie(0, 0, 32, 32, 32, 16, 16, 0); },
         Element(PieState + Fill(Blue) + "\r" + QuarterArc + ToCentre + "\rb*")},
        {"hatched pie: the outline closes at the start", psSolid, bsHorizontal,
         [](TZqQelExportPDF &w) { w.Pie(0, 0, 32, 32, 32, 16, 16, 0); },
         Hatched(PieState + Fill(Red), QuarterArc + ToCentre, true, Horizontal)},
        {"chord", psSolid, bsSolid,
         [](TZqQelExportPDF &w) { w.Chord(0, 0, 32, 32, 32, 16, 0, 16); },
         Element(SolidPen + Fill(Blue) + "\r" + HalfArc + "\rb*")},
        {"hatched chord", psSolid, bsHorizontal,
         [](TZqQelExportPDF &w) { w.Chord(0, 0, 32, 32, 32, 16, 0, 16); },
         Hatched(SolidPen + Fill(Red), HalfArc, true, Horizontal)},
        {"arc", psSolid, bsSolid, [](TZqQelExportPDF &w) { w.Arc(0, 0, 32, 32, 32, 16, 0, 16); },
         Element(SolidPen + "\r" + HalfArc + "\rS")},
        {"arc, dashed pen", psDash, bsSolid,
         [](TZqQelExportPDF &w) { w.Arc(0, 0, 32, 32, 32, 16, 16, 0); },
         Element("[16 8]0 d\r0.7500 w\r" + Black + " RG\r" + QuarterArc + "\rS")},
        {"arc, clear pen: nothing stroked", psClear, bsSolid,
         [](TZqQelExportPDF &w) { w.Arc(0, 0, 32, 32, 32, 16, 16, 0); },
         Element(ClearPen + "\r" + QuarterArc + "\rn")},
        {"hatched polygon: closed outline", psSolid, bsHorizontal,
         [](TZqQelExportPDF &w) {
             const TPoint points[] = {{0, 0}, {32, 0}, {0, 32}};
             w.Polygon(points);
         },
         Hatched(SolidPen + Fill(Red),
                 "0.0000 792.0000 m\r0.0000 792.0000 l\r24.0000 792.0000 l\r0.0000 768.0000 l",
                 true, Horizontal)},
    };
    for (const TRow &row : rows) {
        SCOPED_TRACE(row.Name);
        TPen pen;
        pen.SetStyle(row.Pen);
        W.SelectPen(&pen);
        TBrush brush;
        brush.SetColor(row.Brush == bsSolid ? TColor(0xF0C080) : clRed);
        brush.SetStyle(row.Brush); // after the colour, which makes a clear brush solid
        W.SelectBrush(&brush);
        const size_t before = Drawn().size();
        row.Draw(W);
        EXPECT_EQ(Drawn().substr(before), row.Expected);
    }
}

// Deflated, page content is written compact: numbers without the digits that say nothing, and
// no pen settings (dash, width, stroke colour) where nothing is stroked. Each case's element.
class TPdfCompactPage : public TPdfPage
{
protected:
    void SetUp() override
    {
        Compress = true;
        TPdfPage::SetUp();
    }
};

TEST_F(TPdfCompactPage, NumbersAndStateSayOnlyWhatIsDrawn)
{
    EXPECT_EQ(W.PageContent(), "q\r0 w\r1 1 1 rg\r0 0 612 792 re\rf\rQ\r\n");
    struct TRow {
        const char *Name;
        TPenStyle Pen;
        TBrushStyle Brush;
        std::function<void(TZqQelExportPDF &)> Draw;
        AnsiString Expected;
    };
    const std::vector<TRow> rows = {
        {"a rule: filled, no pen", psSolid, bsSolid,
         [](TZqQelExportPDF &w) { w.FillRect(Rect(10, 10, 110, 11)); },
         "q\r1 0 0 rg\r7.5 784.5 75 -0.75 re\rf\rQ\r\n"},
        {"outlined and filled", psSolid, bsSolid,
         [](TZqQelExportPDF &w) { w.Rectangle(0, 0, 33, 33); },
         "q\r[]0 d\r0.75 w\r0 0 0 RG\r0 w\r1 0 0 rg\r0 792 24.75 -24.75 re\rb*\rQ\r\n"},
        {"clear pen and brush", psClear, bsClear,
         [](TZqQelExportPDF &w) { w.Ellipse(0, 0, 32, 24); },
         "q\r12 792 m\r18.6274 792 24 787.9706 24 783 c\r24 778.0294 18.6274 774 12 774 c"
         "\r5.3726 774 0 778.0294 0 783 c\r0 787.9706 5.3726 792 12 792 c\rn\rQ\r\n"},
        {"hatched, clear pen", psClear, bsHorizontal,
         [](TZqQelExportPDF &w) { w.Rectangle(0, 0, 32, 8); },
         "q\r1 0 0 rg\r0 792 24 -6 re\rW\rn []0 d\r1 w 1 0 0 RG \r0 792 m 24 792 l\rS\rQ\r\n"},
        {"pie, clear pen", psClear, bsSolid,
         [](TZqQelExportPDF &w) { w.Pie(0, 0, 32, 32, 32, 16, 16, 0); },
         "q\r1 0 0 rg\r24 780 m\r24 786.6274 18.6274 792 12 792 c\r12 780 l\rf\rQ\r\n"},
        {"chord, clear pen", psClear, bsSolid,
         [](TZqQelExportPDF &w) { w.Chord(0, 0, 32, 32, 32, 16, 16, 0); },
         "q\r1 0 0 rg\r24 780 m\r24 786.6274 18.6274 792 12 792 c\rf\rQ\r\n"},
        {"line, clear pen", psClear, bsSolid,
         [](TZqQelExportPDF &w) {
             w.MoveTo(0, 0);
             w.LineTo(10, 0);
         },
         "q\r0 792 m\r7.5 792 l\rn\rQ\r\n"},
    };
    for (const TRow &row : rows) {
        SCOPED_TRACE(row.Name);
        TPen pen;
        pen.SetStyle(row.Pen);
        W.SelectPen(&pen);
        TBrush brush;
        brush.SetColor(clRed);
        brush.SetStyle(row.Brush);
        W.SelectBrush(&brush);
        const size_t before = Drawn().size();
        row.Draw(W);
        EXPECT_EQ(Drawn().substr(before), row.Expected);
    }
    TFont font = MakeFont("Arial", 10);
    TQelFontRecord record{};
    record.Weight = 400;
    W.SelectFont(font, record);
    W.SetTextAlign(TA_LEFT | TA_TOP);
    const size_t before = Drawn().size();
    W.TextOut(10, 10, "Total");
    const AnsiString text = Drawn().substr(before);
    EXPECT_TRUE(std::regex_match(text, std::regex("BT\r0 0 0 rg\r/F0 10 Tf\r(-?[0-9.]+ Tc\r)?"
                                                  "7.5 7[0-9.]+ Td \\(Total\\) Tj\rET\r\n")))
        << text;
}

// A line in each pen style: its dash array in points, stroked there and back ("s", the same
// line) when solid, stroked open ("S") when dashed, as the way back would dash the gaps over.
TEST_F(TPdfPage, LinesInEveryPenStyle)
{
    struct TRow {
        TPenStyle Style;
        const char *Dash, *Paint;
    };
    const TRow rows[] = {
        {psSolid, "[]0 d\r", "s"},         {psDash, "[16 8]0 d\r", "S"},
        {psDot, "[3 4]0 d\r", "S"},        {psDashDot, "[8 4 2 4]0 d\r", "S"},
        {psDashDotDot, "[8 4 2 4 2 8]0 d\r", "S"}, {psInsideFrame, "", "s"},
        {psClear, "", "n"},
    };
    for (const TRow &row : rows) {
        SCOPED_TRACE(row.Dash);
        TPen pen;
        pen.SetStyle(row.Style);
        pen.SetWidth(2);
        pen.SetColor(clRed);
        W.SelectPen(&pen);
        const size_t before = Drawn().size();
        W.MoveTo(0, 0);
        W.LineTo(32, 8);
        EXPECT_EQ(Drawn().substr(before), "q\r" + AnsiString(row.Dash) +
                                              "1.5000 w\r1.0000 0.0000 0.0000 RG\r"
                                              "0.0000 792.0000 m\r24.0000 786.0000 l\r" +
                                              row.Paint + "\rQ\r\n");
    }
}

// Rotated text turns about its reference point, as the device turns it: the point of the
// alignment on the top, the baseline or the bottom of the run. The fake font is 16 pixels high
// at 12 points (ascent 13, descent 3) and 8 pixels a character. Decorations are offset across
// the turned baseline.
TEST_F(TPdfPage, RotatedTextTurnsAboutItsReferencePoint)
{
    struct TRow {
        int Angle;
        uint16_t Align;
        const char *Matrix; // the text matrix of "Up" drawn at (100, 100)
        const char *Underline, *StrikeOut;
    };
    const TRow rows[] = {
        // Baseline 13 pixels right of the point, running up from it.
        {90, TA_LEFT | TA_TOP, "0.0000 1.0000 -1.0000 0.0000 84.7500 717.0000",
         "85.7500 717.0000 m\r85.7500 729.0000 l", "81.7500 717.0000 m\r81.7500 729.0000 l"},
        // Ends at the point, the bottom of the cell on it: the baseline 3 pixels left of it.
        {90, TA_RIGHT | TA_BOTTOM, "0.0000 1.0000 -1.0000 0.0000 72.7500 705.0000",
         "73.7500 705.0000 m\r73.7500 717.0000 l", "69.7500 705.0000 m\r69.7500 717.0000 l"},
        // Upside down, centred: the baseline 13 pixels above the point, starting 8 right of it.
        {180, TA_CENTER | TA_TOP, "-1.0000 0.0000 0.0000 -1.0000 81.0000 726.7500",
         "81.0000 727.7500 m\r69.0000 727.7500 l", "81.0000 723.7500 m\r69.0000 723.7500 l"},
        {270, TA_LEFT | TA_TOP, "0.0000 -1.0000 1.0000 0.0000 65.2500 717.0000",
         "64.2500 717.0000 m\r64.2500 705.0000 l", "68.2500 717.0000 m\r68.2500 705.0000 l"},
        // A baseline alignment puts the point on the middle of the run's box (the report's
        // vertically centred labels): the baseline 5 pixels right of it.
        {90, TA_LEFT | TA_BASELINE, "0.0000 1.0000 -1.0000 0.0000 78.7500 717.0000",
         "79.7500 717.0000 m\r79.7500 729.0000 l", "75.7500 717.0000 m\r75.7500 729.0000 l"},
    };
    TFont font = MakeFont("Arial", 12);
    for (const TRow &row : rows) {
        SCOPED_TRACE(std::to_string(row.Angle) + " " + std::to_string(row.Align));
        TQelFontRecord record{};
        record.Underline = record.StrikeOut = 1;
        record.Escapement = uint16_t(row.Angle * 10);
        W.SelectFont(font, record);
        W.SetTextAlign(row.Align);
        const size_t before = Drawn().size();
        W.TextOut(100, 100, "Up");
        const AnsiString s = Drawn().substr(before);
        EXPECT_NE(s.find(AnsiString(row.Matrix) + " Tm (Up) Tj\rET"), AnsiString::npos) << s;
        const size_t under = s.find(row.Underline);
        const size_t strike = s.find(row.StrikeOut);
        EXPECT_NE(under, AnsiString::npos) << s;
        EXPECT_NE(strike, AnsiString::npos) << s;
        EXPECT_LT(under, strike);
    }
}

TEST_F(TPdfPage, CharacterSpacingIsSetBackAfterARunThatNeededIt)
{
    TFont font = MakeFont("Arial", 10);
    W.SetFont(font);
    W.SetTextAlign(TA_LEFT | TA_TOP);
    W.TextOut(10, 10, "abc");
    // The same text stretched wider than its natural width gets a positive spacing.
    W.TextRuns().back().Width += 30;
    W.TextOut(10, 40, "abc");
    // The fake font's bytes are 500 thousandths wide: 15 points, 20 pixels, at 10 points.
    W.TextRuns().back().Width = 20;
    const AnsiString s = Drawn();
    const size_t first = s.find(" Tc\r");
    ASSERT_NE(first, AnsiString::npos) << s;
    EXPECT_NE(s.rfind("\r", first), AnsiString::npos);
    const size_t second = s.find("\r0.0000 Tc\r", first + 1);
    EXPECT_NE(second, AnsiString::npos) << s;
    EXPECT_EQ(s.find(" Tc\r", second + 12), AnsiString::npos);
}

TEST_F(TPdfPage, DoubleByteTextInALatinFontIsDrawnThroughACompositeFont)
{
    W.SetFont(MakeFont("Arial", 12));
    W.SetTextAlign(TA_LEFT | TA_TOP);
    W.TextOut(10, 10, "Total");
    W.TextOut(10, 40, Big5("合計"));
    Drawn();
    ASSERT_EQ(W.FontTable().Count(), 2);
    EXPECT_FALSE(W.FontTable().Info(0).Composite);
    EXPECT_TRUE(W.FontTable().Info(1).Composite);
    EXPECT_NE(W.PageContent().find("/F1 12 Tf"), AnsiString::npos);
}

TEST_F(TPdfPage, PicturesOfNoSizeWriteNothing)
{
    TBitmap empty;
    W.DrawGraphic(10, 10, empty);
    W.StretchDraw(Rect(10, 10, 10, 50), empty);
    EXPECT_EQ(Drawn(), "");
    TBitmap one(2, 2);
    W.StretchDraw(Rect(10, 10, 106, 58), one);
    EXPECT_NE(Drawn().find("72.0000 0 0 36.0000 7.5000 748.5000 cm\r/Img0 Do"), AnsiString::npos);
}

TEST_F(TPdfPage, ImageResolution)
{
    W.ImageDPI = 150;
    TBitmap picture(10, 10);
    W.StretchDraw(Rect(0, 0, 96, 48), picture);
    W.EndPage();
    W.EndDoc();
    const AnsiString pdf(Out.Bytes().begin(), Out.Bytes().end());
    EXPECT_NE(pdf.find("/Width 150/Height 75/BitsPerComponent 8/ColorSpace/DeviceRGB/Length 33750"),
              AnsiString::npos);
    EXPECT_NE(pdf.find("72.0000 0 0 36.0000 0.0000 756.0000 cm"), AnsiString::npos);
}

TEST_F(TPdfPage, AJpegAtItsSizeIsStoredAsItDraws)
{
    TBitmap gradient(40, 30);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            gradient.ScanLine(y)[x] = 0xFF000000u | uint32_t(x * 6 << 16) | uint32_t(y * 8 << 8);
    TJPEGImage encoder;
    encoder.Assign(gradient);
    TMemoryStream bytes;
    encoder.SaveToStream(bytes);
    auto load = [&bytes](TJPEGImage &jpeg) {
        bytes.SetPosition(0);
        jpeg.LoadFromStream(bytes);
    };
    TJPEGImage jpeg, again;
    load(jpeg);
    load(again);
    W.DrawGraphic(10, 10, jpeg);
    W.EndPage();
    W.EndDoc();
    // The image's pixels are those of the picture drawn at its size on white.
    TBitmap drawn(40, 30);
    drawn.Canvas().Draw(0, 0, again);
    AnsiString expected;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) {
            const uint32_t p = drawn.ScanLine(y)[x];
            expected += {char(p >> 16 & 0xFF), char(p >> 8 & 0xFF), char(p & 0xFF)};
        }
    const AnsiString pdf(Out.Bytes().begin(), Out.Bytes().end());
    const AnsiString head = "/Width 40/Height 30/BitsPerComponent 8/ColorSpace/DeviceRGB"
                            "/Length 3600 >>\r\nstream\r\n";
    const size_t at = pdf.find(head);
    ASSERT_NE(at, AnsiString::npos);
    EXPECT_TRUE(pdf.compare(at + head.size(), expected.size(), expected) == 0);
}

// The samples of the first raw image object of a document, 0xRRGGBB, row by row.
std::vector<uint32_t> FirstImageSamples(const AnsiString &pdf, int &width, int &height)
{
    std::smatch m;
    const std::regex head("/Width (\\d+)/Height (\\d+)/BitsPerComponent 8/ColorSpace/DeviceRGB"
                          "/Length (\\d+) >>\r\nstream\r\n");
    std::vector<uint32_t> samples;
    if (!std::regex_search(pdf, m, head))
        return samples;
    width = std::stoi(m[1]);
    height = std::stoi(m[2]);
    const size_t at = size_t(m.position() + m.length());
    for (size_t i = 0; i + 2 < std::stoul(m[3]); i += 3)
        samples.push_back(uint32_t(uint8_t(pdf[at + i])) << 16 |
                          uint32_t(uint8_t(pdf[at + i + 1])) << 8 | uint8_t(pdf[at + i + 2]));
    return samples;
}

// A shade is the 8 x 8 pattern of its level in the colours the device gives it: the text colour
// (the current font's) for the pattern's 0 bits, the background colour (the current brush's, or
// the last background colour record's) for its 1 bits.
TEST_F(TPdfPage, ShadesTakeTheTextAndBackgroundColours)
{
    TFont font = MakeFont("Arial", 10);
    font.SetColor(clRed);
    W.SelectFont(font, TQelFontRecord{});
    TBrush brush;
    brush.SetColor(TColor(0xF0C080));
    W.SelectBrush(&brush);
    W.ShadeRect(Rect(8, 16, 24, 24), 2);
    W.EndPage();
    W.EndDoc();
    int w = 0, h = 0;
    const std::vector<uint32_t> samples =
        FirstImageSamples(AnsiString(Out.Bytes().begin(), Out.Bytes().end()), w, h);
    ASSERT_EQ(w, 16);
    ASSERT_EQ(h, 8);
    ASSERT_EQ(samples.size(), 128u);
    const uint8_t rows[8] = {0x55, 0xBB, 0x66, 0xDD, 0x55, 0xBB, 0x66, 0xDD}; // the dark shade
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x) {
            const bool back = rows[y] >> (7 - x % 8) & 1;
            EXPECT_EQ(samples[size_t(y * 16 + x)], back ? 0x80C0F0u : 0xFF0000u) << x << "," << y;
        }
}

// Pictures take the colours a bitmap of the writer's pixel format holds: what a .bmp file of
// that format keeps of them. 24 bits and more keep every colour.
TEST(PdfWriter, PicturesTakeTheColoursOfThePixelFormat)
{
    TBitmap picture(32, 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            picture.ScanLine(y)[x] = 0xFF000000u | uint32_t(x * 8 + 3) << 16 |
                                     uint32_t(y * 8 + 5) << 8 | uint32_t((x + y) * 4 + 1);
    TMemoryStream bmp;
    picture.SaveToStream(bmp);
    const AnsiString bmpBytes(bmp.Bytes().begin(), bmp.Bytes().end());
    auto report = MakeReport(1, [&](TQelQelFile &doc, int) { doc.WriteDrawBitmap(10, 10, bmpBytes); });
    for (TPixelFormat format :
         {pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit, pfDevice, pfCustom}) {
        SCOPED_TRACE(int(format));
        // What a .bmp file of the format keeps.
        TBitmap kept;
        kept.Assign(picture);
        kept.SetPixelFormat(format);
        TMemoryStream file;
        kept.SaveToStream(file);
        file.SetPosition(0);
        kept.LoadFromStream(file);
        TZqQelExportPDF w;
        w.UseCompression = false;
        w.ImagePixelFormat = format;
        int width = 0, height = 0;
        const std::vector<uint32_t> samples = FirstImageSamples(ExportToBytes(w, *report), width, height);
        ASSERT_EQ(samples.size(), 32u * 32u);
        int differ = 0, changed = 0;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                const uint32_t got = samples[size_t(y * 32 + x)];
                differ += got != (kept.ScanLine(y)[x] & 0xFFFFFF);
                changed += got != (picture.ScanLine(y)[x] & 0xFFFFFF);
            }
        EXPECT_EQ(differ, 0);
        EXPECT_EQ(changed > 0, BitsOfPixelFormat(format) < 24) << changed;
    }
}

TEST(PdfWriter, BackgroundImageIsOnePatternOverEveryPage)
{
    auto report = MakeReport(2, [](TQelQelFile &doc, int page) {
        doc.SelectFont(MakeFont("Arial", 10));
        doc.WriteTextOut(10, 10, "page " + std::to_string(page));
    });
    TZqQelExportPDF w;
    w.UseCompression = false; // the pattern's content read plain
    auto picture = std::make_unique<TBitmap>(96, 48);
    TPicture background;
    background.SetGraphic(std::move(picture));
    w.SetBackgroundImage(background);
    w.BackgroundImageDisplayType = dtCenter;
    const AnsiString pdf = ExportToBytes(w, *report);
    CheckedXref(pdf);
    // Letter, 612 x 792 points; the picture 72 x 36 points, centred.
    const AnsiString fill = "/Pattern cs \r/P1 scn\r270.0000 378.0000 72.0000 36.0000 re\rf\r\n";
    size_t first = pdf.find(fill);
    ASSERT_NE(first, AnsiString::npos);
    EXPECT_NE(pdf.find(fill, first + 1), AnsiString::npos); // on the second page too
    size_t images = 0;
    for (size_t at = pdf.find("/Subtype/Image"); at != AnsiString::npos;
         at = pdf.find("/Subtype/Image", at + 1))
        ++images;
    EXPECT_EQ(images, 1u);
    EXPECT_NE(pdf.find("/Pattern << /P1 "), AnsiString::npos);
    EXPECT_NE(pdf.find("/Matrix [1 0 0 1 270.0000 414.0000]\r\n/XStep 72.0000\r\n/YStep 36.0000"),
              AnsiString::npos);
    EXPECT_NE(pdf.find("q\r\n72.0000 0 0 36.0000 0 0  cm\r\n/Img0 Do\r\nQ\r\nendstream"),
              AnsiString::npos);
}

TEST(PdfWriter, AFailedExportLeavesNoFile)
{
    TScratchFolder dir;
    auto report = MakeReport(3, [](TQelQelFile &doc, int page) {
        doc.SelectFont(MakeFont("Arial", 10));
        doc.WriteTextOut(10, 10, "page " + std::to_string(page));
    });
    TZqQelExportPDF w;
    Quiet(w);
    w.OnError = [](TQelExportFilter &, const AnsiString &) {};
    w.OnEndPage = [](TQelExportFilter &f) {
        if (static_cast<TZqQelExportFilter &>(f).PagesExported() == 2)
            throw EWriteError("disk full");
    };
    // The export is cancelled and the failure reaches the caller.
    EXPECT_THROW(w.ExportToFile(*report, dir / "broken.pdf", 1), EWriteError);
    EXPECT_TRUE(w.Cancelled());
    EXPECT_FALSE(FileExists(dir / "broken.pdf"));
}

} // namespace
} // namespace qel
