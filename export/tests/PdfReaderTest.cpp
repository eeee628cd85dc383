// The PDF writer read back by real readers, with the real fonts: qpdf checks the structure,
// pdfinfo the page sizes, pdftotext the words in reading order (Traditional Chinese included)
// and pdftoppm renders the page, which is compared with the raster playback of the same report
// page. The pair is left in ${QEL_BINARY_DIR}/demo/ (pdf_page_pdftoppm.png, pdf_page_raster.png)
// for a person to look at.
#include "ReportFixtures.h"

#include "export/ExportPDF.h"
#include "platform/gdi/GdiConsts.h"
#include "platform/gdi/RasterDC.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Files.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace qel
{
namespace
{

using testing::MakeFont;
using testing::MakeReport;
using testing::TScratchFolder;

// The Status field holds the raw std::system result and stays -1 until a command has run; Out and
// Err hold what the command wrote to its standard output and standard error.
struct TRun {
    int Status = -1;
    std::string Out, Err;
};

// Reads the whole file as bytes. If the file can't be opened, nothing is read and the result is an
// empty string, so a command that wrote nothing compares equal to "".
std::string ReadText(const std::string &name)
{
    std::ifstream in(name, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Runs a command line of our own making (fixed programs, file names from the scratch folder).
TRun RunCommand(const std::string &command, const std::string &scratch)
{
    // Both outputs go to fixed names that are appended to scratch as it is, so each run overwrites
    // the files of the run before it.
    const std::string out = scratch + "cmd.out", err = scratch + "cmd.err";
    TRun r;
    // The redirection targets are single-quoted, as the callers quote their file names, so paths
    // with blanks stay whole. A Status of 0 means the command exited with 0.
    r.Status = std::system((command + " >'" + out + "' 2>'" + err + "'").c_str());
    r.Out = ReadText(out);
    r.Err = ReadText(err);
    return r;
}

AnsiString Big5(const char *utf8)
{
    // Converts UTF-8 to code page 950 in strict mode, because the report records carry ANSI bytes.
    // The readers' UTF-8 output is then matched against the original UTF-8 literals, so the writer
    // must map the bytes back.
    return Utf8ToAnsi(utf8, 950, cmStrict);
}

// A 64 x 48 colour gradient as a .bmp file.
std::string GradientBmp()
{
    // Each pixel is opaque, with red y*5, green x*4 and blue 255-y*5. At the far corner (x 63, y
    // 47) that gives red 235, green 252 and blue 20, so no channel spills past 255 into its
    // neighbour.
    TBitmap bitmap(64, 48);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
            bitmap.ScanLine(y)[x] = 0xFF000000u | uint32_t((y * 5) << 16) | uint32_t((x * 4) << 8) |
                                    uint32_t(255 - y * 5);
    TMemoryStream s;
    bitmap.SaveToStream(s);
    return std::string(s.Bytes().begin(), s.Bytes().end());
}

// Every kind of record, Latin and Big5 text.
void DrawVariedPage(TQelQelFile &doc, int page)
{
    // The page starts with a clear brush. Later fills select their own brush, and the clear brush
    // is selected again before the rich text.
    TBrush clear;
    clear.SetStyle(bsClear);
    doc.SelectBrush(clear);
    TFont title = MakeFont("Arial", 18);
    title.SetStyle({fsBold});
    title.SetColor(clNavy);
    doc.SelectFont(title);
    doc.WriteTextAlign(TA_LEFT | TA_TOP);
    doc.WriteTextOut(40, 30, "Quarterly report page " + std::to_string(page));
    // The font name and the text are both Big5 bytes, so font lookup by a non-Latin name and text
    // decoding in code page 950 are both exercised.
    doc.SelectFont(MakeFont(Big5("新細明體").c_str(), 14));
    doc.WriteTextOut(40, 64, Big5("銷售報表") + " 2026");
    TFont body = MakeFont("Times New Roman", 11);
    doc.SelectFont(body);
    // Latin and Big5 characters share one text record, so a single run must switch between
    // scripts.
    doc.WriteTextOut(300, 64, "Arial and " + Big5("中文") + " together");

    // The rule is drawn with a 2-wide teal pen. A default pen is then selected for the shapes that
    // follow.
    TPen pen;
    pen.SetWidth(2);
    pen.SetColor(clTeal);
    doc.SelectPen(pen);
    doc.WriteMoveTo(40, 100);
    doc.WriteLineTo(700, 100);
    TPen thin;
    doc.SelectPen(thin);

    const char *lines[] = {"Every line of this paragraph but the last is spread to the",
                           "right edge of its rectangle by widening the blanks evenly."};
    // The flag i == 1 marks the second line as the last one, so only the first line is widened.
    // The final rectangle spans both lines.
    for (int i = 0; i < 2; ++i)
        doc.WriteJustifiedText(Rect(40, 120 + i * 18, 420, 136 + i * 18), 40, 120 + i * 18,
                               lines[i], i == 1, Rect(40, 120, 420, 160));

    TBrush yellow;
    yellow.SetColor(clYellow);
    doc.SelectBrush(yellow);
    doc.WriteFillRect(Rect(460, 120, 560, 170));
    doc.WriteTextRect(Rect(470, 130, 550, 150), 474, 132, "text rect");
    doc.WriteRectangle(580, 120, 680, 170);
    doc.WriteRoundRect(580, 190, 680, 240, 20, 20);
    TBrush blue;
    blue.SetColor(0xF0C080);
    doc.SelectBrush(blue);
    doc.WriteEllipse(40, 190, 180, 260);
    TBrush hatch;
    hatch.SetStyle(bsDiagCross);
    hatch.SetColor(clRed);
    doc.SelectBrush(hatch);
    doc.WriteRectangle(200, 190, 300, 260);
    doc.SelectBrush(blue);
    // Shades 1 to 3 are drawn as 44-wide boxes spaced 50 apart, at x = 320, 370 and 420.
    for (int shade = 1; shade <= 3; ++shade)
        doc.WriteShadeRect(Rect(320 + (shade - 1) * 50, 190, 364 + (shade - 1) * 50, 234), shade);
    // Three arc kinds, each bounded by an 80 x 80 box followed by its two end points.
    doc.WriteArc(0, 40, 280, 120, 360, 120, 320, 40, 320);
    doc.WriteArc(1, 140, 280, 220, 360, 220, 320, 140, 320);
    doc.WriteArc(2, 240, 280, 320, 360, 320, 320, 280, 280);
    const TPoint star[] = {{400, 280}, {420, 340}, {360, 300}, {440, 300}, {380, 340}};
    // Polygon kinds 0 and 1 are given five points each. The star's edges cross one another.
    doc.WritePolygon(0, star);
    const TPoint zigzag[] = {{460, 340}, {490, 280}, {520, 340}, {550, 280}, {580, 340}};
    doc.WritePolygon(1, zigzag);
    doc.WriteCheckMark(Rect(600, 280, 620, 300), 1, clGreen, 2);

    const std::string bmp = GradientBmp();
    // The same gradient is drawn once at its own size and once stretched into a 140 x 60
    // rectangle.
    doc.WriteDrawBitmap(40, 380, bmp);
    doc.WriteStretchGraphic(Rect(120, 380, 260, 440), bmp);
    TBrush black;
    black.SetColor(clBlack);
    doc.SelectBrush(black);
    doc.WriteBarCode3of9(300, 380, 0, 50, 1, 3, false, false, "QEL-2026");
    doc.SelectBrush(clear);
    // RTF with a bold group and a paragraph break, inside a 460 x 60 rectangle.
    doc.WriteRichText(Rect(40, 470, 500, 530), true, 0, -1,
                      "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs22 Rich text with "
                      "{\\b bold} words.\\par Second paragraph.}");
    doc.SelectFont(body);
    // With right alignment the text ends at x = 700. Left alignment is restored so any record
    // written after this function starts from it.
    doc.WriteTextAlign(TA_RIGHT | TA_TOP);
    doc.WriteTextOut(700, 560, "Total 1,234.50");
    doc.WriteTextAlign(TA_LEFT | TA_TOP);
}

void SetPaper(TQelQelFile &doc, int orientation, int paper)
{
    doc.PrinterSetup().SetOrientation(orientation);
    doc.PrinterSetup().SetPaperSize(paper);
}

// Defaults: no background, compression on, maximum compression. The function returns the file name
// so callers can pass the call straight to a reader.
AnsiString ExportPdf(TStream &report, const AnsiString &file, bool background = false,
                     bool compress = true, TPDFCompressionMethod method = cmMaxCompress)
{
    TZqQelExportPDF w;
    w.UseCompression = compress;
    w.CompressionMethod = method;
    // The background is a 40 x 30 checkerboard of 10-pixel squares. (x/10 + y/10) % 2 picks the
    // tint, e.g. x 15, y 5 gives 1, a tinted pixel, and x 15, y 15 gives 0, a white one.
    if (background) { // a tiled picture under every page
        TPicture picture;
        auto bitmap = std::make_unique<TBitmap>(40, 30);
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x)
                bitmap->ScanLine(y)[x] = (x / 10 + y / 10) % 2 ? 0xFFE0E0FFu : 0xFFFFFFFFu;
        picture.SetGraphic(std::move(bitmap));
        w.SetBackgroundImage(picture);
        w.BackgroundImageDisplayType = dtTile;
    }
    w.ShowSetupDialog = false;
    w.ShowProgress = false;
    w.Title = Big5("銷售報表");
    w.ExportToFile(report, file, 1);
    // ASSERT_* can't be used in a function that returns a value. A cancelled export is therefore
    // recorded here, and the caller's checks still run.
    EXPECT_FALSE(w.Cancelled());
    return file;
}

// Each test gets a fresh scratch folder. Scratch() gives its path in the form RunCommand takes.
class TPdfReaders : public ::testing::Test
{
protected:
    TScratchFolder Dir;
    std::string Scratch() { return Dir.Path(); }
};

TEST_F(TPdfReaders, QpdfPdfinfoAndPdftotextOnEveryPaper)
{
    // Orientation 2 swaps the page's width and height, as the letter pair shows. Each Size is a
    // substring of pdfinfo's output; for A4 only the width is checked.
    struct TCase {
        int Orientation, Paper;
        const char *Size;
    } cases[] = {
        {1, 1, "612 x 792 pts (letter)"},
        {2, 1, "792 x 612 pts (letter)"},
        {1, 9, "595.2"},        // A4
        {2, 5, "1008 x 612"},   // legal, landscape
        {1, 4242, "612 x 792"}, // a paper the writer does not know: the report's own size
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(std::to_string(c.Orientation) + "/" + std::to_string(c.Paper));
        auto report = MakeReport(2, DrawVariedPage,
                                 [&](TQelQelFile &doc) { SetPaper(doc, c.Orientation, c.Paper); });
        // The background is on only for paper 9, so one case covers the tiled pattern.
        const AnsiString file = ExportPdf(*report, Dir / "varied.pdf", c.Paper == 9);
        TRun check = RunCommand("qpdf --check '" + file + "'", Scratch());
        EXPECT_EQ(check.Status, 0) << check.Out << check.Err;
        EXPECT_NE(check.Out.find("No syntax or stream encoding errors"), std::string::npos)
            << check.Out;
        // Warnings are rejected as well as errors, whatever the exit status.
        EXPECT_EQ(check.Out.find("WARNING"), std::string::npos) << check.Out;
        EXPECT_EQ(check.Err, "");

        TRun info = RunCommand("pdfinfo '" + file + "'", Scratch());
        EXPECT_EQ(info.Status, 0);
        EXPECT_NE(info.Out.find("Pages:           2"), std::string::npos) << info.Out;
        EXPECT_NE(info.Out.find(c.Size), std::string::npos) << info.Out;
        // pdfinfo prints the title in UTF-8, so the UTF-8 literal matches the title the writer
        // stored.
        EXPECT_NE(info.Out.find("銷售報表"), std::string::npos) << info.Out; // the title, UTF-16
        EXPECT_EQ(info.Err, "");

        TRun text = RunCommand("pdftotext -enc UTF-8 '" + file + "' -", Scratch());
        EXPECT_EQ(text.Status, 0);
        EXPECT_EQ(text.Err, "");
        const std::string &t = text.Out;
        const size_t title = t.find("Quarterly report page 1");
        const size_t chinese = t.find("銷售報表");
        const size_t mixed = t.find("中文");
        const size_t total = t.find("Total 1,234.50");
        const size_t page2 = t.find("Quarterly report page 2");
        EXPECT_NE(title, std::string::npos) << t;
        EXPECT_NE(chinese, std::string::npos) << t;
        EXPECT_NE(mixed, std::string::npos) << t;
        EXPECT_NE(total, std::string::npos) << t;
        // Comparing the offsets checks reading order: page 1's title, then its Big5 line, then its
        // total, and all of them before page 2 starts.
        EXPECT_LT(title, chinese);
        EXPECT_LT(chinese, total);
        EXPECT_LT(total, page2);
    }
}

// The pixels of a PNG file, or none when it can't be read.
std::vector<uint32_t> PngPixels(const std::string &name, int &width, int &height)
{
    // On failure the result is empty and width and height are left untouched, which is why callers
    // set them to 0 first.
    std::vector<uint32_t> pixels;
    cairo_surface_t *png = cairo_image_surface_create_from_png(name.c_str());
    if (cairo_surface_status(png) == CAIRO_STATUS_SUCCESS) {
        cairo_surface_flush(png);
        width = cairo_image_surface_get_width(png);
        height = cairo_image_surface_get_height(png);
        // Rows are addressed through the stride, which may exceed width * 4. The surface is
        // flushed before its data is read.
        const int stride = cairo_image_surface_get_stride(png);
        const uint8_t *data = cairo_image_surface_get_data(png);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                pixels.push_back(reinterpret_cast<const uint32_t *>(data + size_t(y) * size_t(stride))[x]);
    }
    // The surface is destroyed on both the success and the failure path.
    cairo_surface_destroy(png);
    return pixels;
}

// A 200 x 150 picture of colour gradients with a little noise, as a .bmp file: samples enough
// for the writer's row predictors.
std::string NoisyGradientBmp()
{
    TBitmap bitmap(200, 150);
    // A fixed seed drives an xorshift sequence (shifts 13, 17, 5), so the picture is the same on
    // every run.
    uint32_t seed = 2026;
    for (int y = 0; y < 150; ++y)
        for (int x = 0; x < 200; ++x) {
            seed ^= seed << 13, seed ^= seed >> 17, seed ^= seed << 5;
            const uint32_t noise = seed % 7;
            // The noise is 0 to 6. The largest values, red 199 + 6 and green 149 + 6, stay below
            // 256, and blue tops out at (597 + 149) / 4 = 186.
            bitmap.ScanLine(y)[x] =
                0xFF000000u | (x + noise) << 16 | (y + noise) << 8 | uint32_t((x * 3 + y) / 4);
        }
    TMemoryStream s;
    bitmap.SaveToStream(s);
    return std::string(s.Bytes().begin(), s.Bytes().end());
}

// Deflated at every level, a document passes qpdf, reads back the same words (Latin and Big5)
// and renders pixel for pixel as the plain one in both of poppler's renderers, background
// pattern, pictures (one large enough for row predictors), rules and shapes included.
TEST_F(TPdfReaders, CompressedDocumentsReadAndRenderAsPlainOnes)
{
    const std::string gradient = NoisyGradientBmp();
    // Both pages get the varied content plus the noisy gradient at (500, 600).
    auto report = MakeReport(2, [&](TQelQelFile &doc, int page) {
        DrawVariedPage(doc, page);
        doc.WriteDrawBitmap(500, 600, gradient);
    });
    // Runs qpdf, pdftotext and both renderers on page 1 at 48 dpi. The two renderings are
    // concatenated, so one comparison covers both renderers. -singlefile with the file as root
    // writes file + ".png".
    auto render = [&](const AnsiString &file, std::string &text) {
        TRun check = RunCommand("qpdf --check '" + file + "'", Scratch());
        EXPECT_EQ(check.Status, 0) << check.Out << check.Err;
        EXPECT_EQ(check.Out.find("WARNING"), std::string::npos) << check.Out;
        TRun words = RunCommand("pdftotext -enc UTF-8 '" + file + "' -", Scratch());
        EXPECT_EQ(words.Err, "");
        text = words.Out;
        std::vector<uint32_t> pixels;
        for (const char *renderer : {"pdftoppm", "pdftocairo"}) {
            TRun png = RunCommand(std::string(renderer) + " -r 48 -png -f 1 -l 1 -singlefile '" +
                                      file + "' '" + file + "'",
                                  Scratch());
            EXPECT_EQ(png.Status, 0) << renderer << png.Err;
            int w = 0, h = 0;
            std::vector<uint32_t> page = PngPixels(file + ".png", w, h);
            // A letter page at 48 dpi is 8.5 * 48 = 408 pixels wide.
            EXPECT_EQ(w, 408) << renderer;
            pixels.insert(pixels.end(), page.begin(), page.end());
        }
        return pixels;
    };
    std::string plainText;
    // Every export reads the same report stream, so the stream is rewound before each one.
    report->SetPosition(0);
    const std::vector<uint32_t> plain =
        render(ExportPdf(*report, Dir / "plain.pdf", true, false), plainText);
    ASSERT_FALSE(plain.empty());
    EXPECT_NE(plainText.find("Quarterly report page 2"), std::string::npos);
    EXPECT_NE(plainText.find("銷售報表"), std::string::npos);
    for (TPDFCompressionMethod method : {cmFastest, cmNormal, cmMaxCompress}) {
        SCOPED_TRACE(int(method));
        std::string text;
        report->SetPosition(0);
        const AnsiString file = ExportPdf(*report, Dir / "packed.pdf", true, true, method);
        // Each deflated file must be under a quarter of the plain file's size.
        EXPECT_LT(FileSize(file) * 4, FileSize(Dir / "plain.pdf"));
        const std::vector<uint32_t> packed = render(file, text);
        EXPECT_EQ(text, plainText);
        // Deflate is lossless, so the same content must render to identical pixels.
        EXPECT_TRUE(packed == plain) << "the deflated document renders differently";
    }
}

// Whichever font encoding the writer is set to, the words read back as they were written: the
// printable ASCII characters, blanks and brackets included.
TEST_F(TPdfReaders, EveryEncodingReadsBackTheSameText)
{
    // The line holds every printable ASCII punctuation mark, including brackets, quotes and the
    // backslash, which need escaping in PDF strings.
    const AnsiString line = "Hello World 123 (a+b)*[c]/{d} 'q' `g` ~^_|@#$%&!?;:,.<>=\"\\";
    auto report = MakeReport(1, [&](TQelQelFile &doc, int) {
        doc.SelectFont(MakeFont("Arial", 12));
        doc.WriteTextOut(40, 40, line);
        doc.SelectFont(MakeFont("Times New Roman", 12));
        doc.WriteTextOut(40, 80, "Hello World 123");
    });
    for (TPDFFontEncoding encoding : {feWinAnsiEncoding, feMacRomanEncoding, feMacExpertEncoding,
                                      feStandardEncoding, fePDFDocEncoding}) {
        SCOPED_TRACE(encoding);
        TZqQelExportPDF w;
        w.ShowSetupDialog = false;
        w.ShowProgress = false;
        w.Encoding = encoding;
        report->SetPosition(0);
        w.ExportToFile(*report, Dir / "encoded.pdf", 1);
        ASSERT_FALSE(w.Cancelled());
        TRun text = RunCommand("pdftotext -enc UTF-8 '" + (Dir / "encoded.pdf") + "' -", Scratch());
        EXPECT_EQ(text.Status, 0);
        EXPECT_EQ(text.Err, "");
        // Only the text before the first form feed is compared, which is pdftotext's page break.
        // That text must be the two lines and the blank line pdftotext ends the page with.
        EXPECT_EQ(text.Out.substr(0, text.Out.find('\f')), line + "\nHello World 123\n\n");
    }
}

// Ink per 8 x 8 block of an ARGB image: the share of pixels that are not near white.
std::vector<double> InkBlocks(const uint8_t *data, int stride, int width, int height)
{
    // Block counts round up: 816 x 1056 pixels give 102 x 132 blocks. Each dark pixel adds 1/64,
    // so a fully inked block reaches 1.0, while a partial edge block can't.
    const int bw = (width + 7) / 8, bh = (height + 7) / 8;
    std::vector<double> ink(size_t(bw) * size_t(bh), 0);
    for (int y = 0; y < height; ++y) {
        const uint32_t *row = reinterpret_cast<const uint32_t *>(data + size_t(y) * size_t(stride));
        for (int x = 0; x < width; ++x) {
            const uint32_t p = row[x];
            const int r = (p >> 16) & 255, g = (p >> 8) & 255, b = p & 255;
            // A pixel counts as ink when its channel sum is under 600, i.e. its average is under
            // 200.
            if (r + g + b < 3 * 200)
                ink[size_t(y / 8) * size_t(bw) + size_t(x / 8)] += 1.0 / 64;
        }
    }
    return ink;
}

TEST_F(TPdfReaders, RenderedPageMatchesTheRasterPlayback)
{
    auto report = MakeReport(1, DrawVariedPage);
    const AnsiString file = ExportPdf(*report, Dir / "page.pdf");
    // QEL_BINARY_DIR comes from the build. The demo folder is created so the pair of images stays
    // for viewing.
    const std::string demo = std::string(QEL_BINARY_DIR) + "/demo";
    ForceDirectories(demo);
    TRun render = RunCommand("pdftoppm -r 96 -png -singlefile '" + file + "' '" + demo +
                                 "/pdf_page_pdftoppm'",
                             Scratch());
    ASSERT_EQ(render.Status, 0) << render.Err;
    EXPECT_EQ(render.Err, "");

    TQelQelFile doc;
    report->SetPosition(0);
    doc.LoadFromStream(*report);
    // 816 x 1056 is a letter page at 96 dpi (8.5 and 11 inches), matching pdftoppm -r 96.
    // SetFakeFonts(false) makes the raster side use the real fonts too.
    TRasterDeviceContext dc(816, 1056);
    dc.SetFakeFonts(false);
    doc.PlayPage(dc, 1);
    dc.SaveToPng(demo + "/pdf_page_raster.png");

    cairo_surface_t *png =
        cairo_image_surface_create_from_png((demo + "/pdf_page_pdftoppm.png").c_str());
    ASSERT_EQ(cairo_surface_status(png), CAIRO_STATUS_SUCCESS);
    const int w = cairo_image_surface_get_width(png), h = cairo_image_surface_get_height(png);
    EXPECT_EQ(w, 816);
    EXPECT_EQ(h, 1056);
    cairo_surface_flush(png);
    std::vector<double> pdfInk =
        InkBlocks(cairo_image_surface_get_data(png), cairo_image_surface_get_stride(png), w, h);
    cairo_surface_destroy(png);
    cairo_surface_t *raster = dc.Surface();
    cairo_surface_flush(raster);
    std::vector<double> rasterInk =
        InkBlocks(cairo_image_surface_get_data(raster), cairo_image_surface_get_stride(raster),
                  dc.Width(), dc.Height());
    // A size mismatch would index past the end of one vector in the loop, so it stops the test.
    ASSERT_EQ(pdfInk.size(), rasterInk.size());
    // A block inked on one side and blank on the other is content that is missing or misplaced;
    // anti-aliasing and glyph shapes only move ink within blocks that both sides ink.
    int inked = 0, mismatched = 0;
    for (size_t i = 0; i < pdfInk.size(); ++i) {
        // More than 0.10 means over about 6 of a block's 64 pixels are dark. A mismatch needs that
        // on one side and exactly no ink on the other, so faint edge ink never counts.
        const bool a = pdfInk[i] > 0.10, b = rasterInk[i] > 0.10;
        const bool a0 = pdfInk[i] == 0, b0 = rasterInk[i] == 0;
        if (a || b)
            ++inked;
        if ((a && b0) || (b && a0))
            ++mismatched;
    }
    // At least 500 of the 13,464 blocks must be inked, and fewer than 5% of inked blocks may
    // differ. For example, 800 inked blocks allow up to 39 mismatches.
    EXPECT_GT(inked, 500);
    EXPECT_LT(mismatched, inked / 20) << mismatched << " of " << inked << " inked blocks differ";
}

} // namespace
} // namespace qel
