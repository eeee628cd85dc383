// The writers on the sample report of the generation service (the stored definition run against
// the biolife table), checked by real readers: its text export holds every word its PDF holds,
// both poppler renderers show every rule of its first page, Chromium shows its HTML with the
// navigator's arrows and no line of text over another, and its positional RTF is read as text by
// readers that skip drawing objects (pandoc, unrtf) and drawn as the pages by LibreOffice.
#include "Chromium.h"

#include "export/ExportPDF.h"
#include "export/ExportRtf.h"
#include "export/ExportText.h"
#include "export/HtmlExport.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/RasterDC.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Files.h"
#include "report/format/QelQelFile.h"
#include "report/format/tests/TestPrinters.h"
#include "web/generate/SampleEngine.h"

#include <cairo.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace qel
{
namespace
{

using testing::RunChromium;
using testing::TChromiumRun;

std::string ReadAll(const std::string &name)
{
    std::ifstream in(name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::map<std::string, int> Words(const std::string &text)
{
    std::map<std::string, int> words;
    std::istringstream in(text);
    for (std::string w; in >> w;)
        ++words[w];
    return words;
}

// The sample report as qelweb makes it, once for the program, in build/.../sample_report/<filter>.
class SampleReport : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        SetAnsiCodePage(950);
        SetFakeFontsDefault(false); // the real fonts, as a reader draws them
        test::InstallFakePrinters();
        InstallSampleEngine();
        // A folder of each test program's own: ctest runs the suite's tests side by side, one
        // process each, and a shared folder would be emptied under the other's feet.
        std::string run = GTEST_FLAG_GET(filter);
        std::replace_if(run.begin(), run.end(), [](char c) { return !std::isalnum(c); }, '_');
        FFolder = std::string(QEL_BINARY_DIR) + "/sample_report/" + run + "/";
        std::filesystem::remove_all(FFolder);
        std::filesystem::create_directories(FFolder + "out");
        std::filesystem::copy_file(std::string(QEL_SOURCE_DIR) + "/web/generate/sample/Rbio.dfm",
                                   FFolder + "Rbio.dfm");
        sqlite3 *db = nullptr;
        sqlite3_open((FFolder + "biolife.db").c_str(), &db);
        const std::string sql =
            ReadAll(std::string(QEL_SOURCE_DIR) + "/web/generate/sample/biolife.sql");
        const int loaded = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
        sqlite3_close(db);
        ASSERT_EQ(loaded, SQLITE_OK);
        CreateSampleReport()->Run(FFolder, FFolder + "sample.qel");
        FReport.LoadFromFile(FFolder + "sample.qel");
    }
    static void TearDownTestSuite() { SetSampleReportFactory(nullptr); }

    template <class TWriter> static std::vector<AnsiString> Export(TWriter &w, const char *name)
    {
        w.ShowSetupDialog = false;
        w.ShowProgress = false;
        std::vector<AnsiString> errors;
        w.OnError = [&](TQelExportFilter &, const AnsiString &m) { errors.push_back(m); };
        w.ExportToFile(FReport, FFolder + "out/" + name, 1);
        EXPECT_FALSE(w.Cancelled());
        EXPECT_TRUE(errors.empty()) << errors.front();
        return w.GeneratedFiles();
    }

    static std::string FFolder;
    static TMemoryStream FReport;
};

std::string SampleReport::FFolder;
TMemoryStream SampleReport::FReport;

TEST_F(SampleReport, TextExportHoldsEveryWordOfItsPdf)
{
    // A note's line runs on under the next column's text; the text export shows both in full.
    TZqQelExportText text;
    Export(text, "sample.txt");
    TZqQelExportPDF pdf;
    Export(pdf, "sample.pdf");
    const std::string pdfText = FFolder + "out/sample_pdf.txt";
    ASSERT_EQ(std::system(("pdftotext '" + FFolder + "out/sample.pdf' '" + pdfText + "'").c_str()),
              0);
    const std::map<std::string, int> inPdf = Words(ReadAll(pdfText));
    const std::map<std::string, int> inText =
        Words(AnsiToUtf8(ReadAll(FFolder + "out/sample.txt"), 950));
    ASSERT_GT(inPdf.size(), 100u);
    for (const auto &[word, count] : inPdf) {
        const auto found = inText.find(word);
        EXPECT_GE(found == inText.end() ? 0 : found->second, count) << "\"" << word << "\"";
    }
    // Every word of every note of the table written in Latin letters (lines of Chinese notes
    // break between any two characters; the PDF's words above hold them).
    sqlite3 *db = nullptr;
    sqlite3_open((FFolder + "biolife.db").c_str(), &db);
    sqlite3_stmt *notes = nullptr;
    sqlite3_prepare_v2(db, "SELECT Notes FROM biolife", -1, &notes, nullptr);
    int checked = 0;
    while (sqlite3_step(notes) == SQLITE_ROW) {
        const char *note = reinterpret_cast<const char *>(sqlite3_column_text(notes, 0));
        const std::string text = note ? note : "";
        if (std::any_of(text.begin(), text.end(), [](char c) { return (c & 0x80) != 0; }))
            continue;
        for (const auto &[word, count] : Words(text)) {
            EXPECT_TRUE(inText.count(word)) << "\"" << word << "\" of \"" << note << "\"";
            ++checked;
        }
    }
    sqlite3_finalize(notes);
    sqlite3_close(db);
    EXPECT_GT(checked, 100);
}

// A picture as rows of "dark" flags: a pixel darker than mid grey.
struct TInkMap {
    int W = 0, H = 0;
    std::vector<bool> Dark;
    bool At(int x, int y) const
    {
        return x >= 0 && y >= 0 && x < W && y < H && Dark[size_t(y) * size_t(W) + size_t(x)];
    }
};

TInkMap InkOf(cairo_surface_t *surface)
{
    TInkMap map;
    cairo_surface_flush(surface);
    map.W = cairo_image_surface_get_width(surface);
    map.H = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const uint8_t *data = cairo_image_surface_get_data(surface);
    for (int y = 0; y < map.H; ++y)
        for (int x = 0; x < map.W; ++x) {
            const uint32_t p = reinterpret_cast<const uint32_t *>(data + size_t(y) * stride)[x];
            const int grey = (int(p >> 16 & 255) * 299 + int(p >> 8 & 255) * 587 +
                              int(p & 255) * 114) / 1000;
            map.Dark.push_back(grey < 160);
        }
    return map;
}

// The pixels of the rules of a picture: runs of at least 40 dark pixels along a row or a column.
std::vector<TPoint> RulePixels(const TInkMap &ink)
{
    std::vector<TPoint> rules;
    auto runs = [&](bool rows) {
        const int lines = rows ? ink.H : ink.W, length = rows ? ink.W : ink.H;
        for (int l = 0; l < lines; ++l)
            for (int i = 0; i < length;) {
                auto dark = [&](int k) { return rows ? ink.At(k, l) : ink.At(l, k); };
                int end = i;
                while (end < length && dark(end))
                    ++end;
                if (end - i >= 40)
                    for (int k = i; k < end; ++k)
                        rules.push_back(rows ? TPoint{k, l} : TPoint{l, k});
                i = end + 1;
            }
    };
    runs(true);
    runs(false);
    return rules;
}

TEST_F(SampleReport, PopplerShowsEveryRuleOfThePage)
{
    TZqQelExportPDF pdf;
    Export(pdf, "rules.pdf");
    TQelQelFile doc;
    FReport.SetPosition(0);
    doc.LoadFromStream(FReport);
    // Both renderers at the screen's resolution: a pixel of the page is a pixel of the playback.
    for (const char *renderer : {"pdftocairo", "pdftoppm"}) {
        SCOPED_TRACE(renderer);
        const std::string png = FFolder + "out/rules_" + renderer;
        const std::string command = std::string(renderer) + " -png -r 96 -f 1 -l 1 -singlefile '" +
                                    FFolder + "out/rules.pdf' '" + png + "'";
        ASSERT_EQ(std::system(command.c_str()), 0);
        cairo_surface_t *surface = cairo_image_surface_create_from_png((png + ".png").c_str());
        ASSERT_EQ(cairo_surface_status(surface), CAIRO_STATUS_SUCCESS);
        const TInkMap page = InkOf(surface);
        cairo_surface_destroy(surface);
        TRasterDeviceContext dc(page.W, page.H);
        doc.PlayPage(dc, 1);
        const std::vector<TPoint> rules = RulePixels(InkOf(dc.Surface()));
        ASSERT_GT(rules.size(), 2000u);
        // Each rule pixel of the playback has ink within a pixel in the reader's picture.
        int missing = 0;
        for (const TPoint &p : rules) {
            bool found = false;
            for (int dy = -1; dy <= 1 && !found; ++dy)
                for (int dx = -1; dx <= 1 && !found; ++dx)
                    found = page.At(p.x + dx, p.y + dy);
            missing += !found;
        }
        EXPECT_EQ(missing, 0) << "of " << rules.size() << " rule pixels";
    }
}

bool IsAscii(const std::string &word)
{
    return std::none_of(word.begin(), word.end(), [](char c) { return (c & 0x80) != 0; });
}

// Words of want missing from got (each as often as want has it), for a failure's message.
std::string MissingWords(const std::map<std::string, int> &want,
                         const std::map<std::string, int> &got, bool asciiOnly)
{
    std::string missing;
    for (const auto &[word, count] : want) {
        if (asciiOnly && !IsAscii(word))
            continue;
        const auto found = got.find(word);
        if ((found == got.end() ? 0 : found->second) < count)
            missing += " \"" + word + "\"";
    }
    return missing;
}

TEST_F(SampleReport, RtfIsReadAsTextBySimpleReadersAndDrawnAsThePagesByLibreOffice)
{
    // Converters that skip drawing objects read every word the PDF has (but the ANSI code page's
    // double-byte ones, which pandoc and unrtf's text output do not decode); LibreOffice draws
    // every rule, bar code and picture of every page where the playback has it, and its text
    // holds every word.
    TZqQelExportRTF rtf;
    Export(rtf, "sample.rtf");
    TZqQelExportPDF pdf;
    Export(pdf, "words.pdf");
    const std::string out = FFolder + "out/";
    ASSERT_EQ(std::system(("pdftotext '" + out + "words.pdf' '" + out + "words.txt'").c_str()), 0);
    const std::map<std::string, int> inPdf = Words(ReadAll(out + "words.txt"));
    ASSERT_GT(inPdf.size(), 100u);
    ASSERT_EQ(
        std::system(
            ("pandoc -f rtf -t plain '" + out + "sample.rtf' -o '" + out + "pandoc.txt'").c_str()),
        0);
    EXPECT_EQ(MissingWords(inPdf, Words(ReadAll(out + "pandoc.txt")), true), "") << "pandoc";
    ASSERT_EQ(std::system(("unrtf --text '" + out + "sample.rtf' >'" + out + "unrtf.txt'").c_str()),
              0);
    EXPECT_EQ(MissingWords(inPdf, Words(ReadAll(out + "unrtf.txt")), true), "") << "unrtf";

    const std::string convert = "cd '" + out + "' && HOME='" + out +
                                "' timeout 300 libreoffice --headless --norestore --convert-to "
                                "pdf sample.rtf >/dev/null 2>&1";
    ASSERT_EQ(std::system(convert.c_str()), 0);
    ASSERT_EQ(std::system(("pdftotext '" + out + "sample.pdf' '" + out + "office.txt'").c_str()),
              0);
    EXPECT_EQ(MissingWords(inPdf, Words(ReadAll(out + "office.txt")), false), "") << "LibreOffice";
    TQelQelFile doc;
    FReport.SetPosition(0);
    doc.LoadFromStream(FReport);
    ASSERT_EQ(
        std::system(("pdftoppm -png -r 96 '" + out + "sample.pdf' '" + out + "office'").c_str()),
        0);
    for (int p = 1; p <= doc.PageCount(); ++p) {
        SCOPED_TRACE("page " + std::to_string(p));
        const std::string png = out + "office-" + std::to_string(p) + ".png";
        cairo_surface_t *surface = cairo_image_surface_create_from_png(png.c_str());
        ASSERT_EQ(cairo_surface_status(surface), CAIRO_STATUS_SUCCESS) << png;
        const TInkMap page = InkOf(surface);
        cairo_surface_destroy(surface);
        TRasterDeviceContext dc(page.W, page.H);
        doc.PlayPage(dc, p);
        const std::vector<TPoint> rules = RulePixels(InkOf(dc.Surface()));
        // Each of them has ink within two pixels on LibreOffice's page (twips round).
        int missing = 0;
        for (const TPoint &at : rules) {
            bool found = false;
            for (int dy = -2; dy <= 2 && !found; ++dy)
                for (int dx = -2; dx <= 2 && !found; ++dx)
                    found = page.At(at.x + dx, at.y + dy);
            missing += !found;
        }
        EXPECT_EQ(missing, 0) << "of " << rules.size() << " pixels of rules and pictures";
    }
}

// Each page of the export in a frame of the page's size: the text of its navigator links, and
// every pair of text line boxes that lie over each other (beyond the pixel or so that adjacent
// lines of a font share).
const char *const Harness = R"(<!DOCTYPE html>
<html><head><meta charset="utf-8"></head><body><pre id="out">pending</pre>
<script>
const pages = PAGES;
function load(src) {
  return new Promise(done => {
    const f = document.createElement('iframe');
    f.width = 816; f.height = 1056;
    f.onload = () => setTimeout(() => done(f), 300);
    f.src = src;
    document.body.appendChild(f);
  });
}
(async () => {
  const out = [];
  try {
    for (let i = 0; i < pages.length; ++i) {
      const d = (await load(pages[i])).contentDocument;
      const p = 'page ' + (i + 1) + ' ';
      const links = Array.from(d.querySelectorAll('#ZqNavigator a')).map(a => a.innerText);
      out.push(p + 'navigator ' + links.join(' '));
      const boxes = [];
      for (const div of Array.from(d.querySelectorAll('div'))) {
        if (div.closest('#ZqNavigator') || !div.textContent.trim()) continue;
        const r = d.createRange();
        r.selectNodeContents(div);
        for (const b of Array.from(r.getClientRects()))
          if (b.width > 0 && b.height > 0) boxes.push({b: b, t: div.textContent});
      }
      out.push(p + 'lines ' + boxes.length);
      for (let a = 0; a < boxes.length; ++a)
        for (let c = a + 1; c < boxes.length; ++c) {
          const x = boxes[a].b, y = boxes[c].b;
          const w = Math.min(x.right, y.right) - Math.max(x.left, y.left);
          const h = Math.min(x.bottom, y.bottom) - Math.max(x.top, y.top);
          if (w > 1 && h > 0.4 * Math.min(x.height, y.height))
            out.push(p + 'overlap "' + boxes[a].t + '" "' + boxes[c].t + '"');
        }
    }
  } catch (e) {
    out.push('error ' + e);
  }
  document.getElementById('out').textContent = out.join('\n');
})();
</script></body></html>
)";

TEST_F(SampleReport, ChromiumShowsTheNavigatorsArrowsAndNoLineOverAnother)
{
    ASSERT_TRUE(FileExists(testing::ChromiumPath))
        << "Debian's package chromium is needed (scripts/deps.txt)";
    // The arrows are drawn by a font every installation has (fonts-liberation2 of
    // scripts/deps.txt), not left to a box for a missing glyph.
    ASSERT_EQ(std::system("fc-list ':charset=25c4 25ba' family | grep -q ."), 0)
        << "no font draws the navigator's arrows";
    TZqQelExportHTML html;
    const std::vector<AnsiString> files = Export(html, "sample.htm");
    ASSERT_GT(files.size(), 2u);
    std::string list = "[";
    for (const AnsiString &f : files)
        list += (list.size() > 1 ? ", \"" : "\"") + ExtractFileName(f) + "\"";
    list += "]";
    std::string harness = Harness;
    harness.replace(harness.find("PAGES"), 5, list);
    const std::string folder = FFolder + "out";
    std::ofstream(folder + "/harness.html", std::ios::binary) << harness;
    const TChromiumRun run = RunChromium(
        folder, "sample",
        "--allow-file-access-from-files --virtual-time-budget=30000 --dump-dom file://" + folder +
            "/harness.html");
    ASSERT_EQ(run.Status, 0) << run.Err;
    const std::string dom = testing::HarnessOutput(run);
    ASSERT_FALSE(dom.empty()) << run.Out;
    EXPECT_EQ(dom.find("error "), std::string::npos) << dom;
    EXPECT_EQ(dom.find("overlap "), std::string::npos) << dom;
    for (size_t k = 1; k <= files.size(); ++k) {
        const std::string page = "page " + std::to_string(k) + " ";
        EXPECT_NE(dom.find(page + "navigator |◄ ◄ ► ►|\n"), std::string::npos) << dom;
        EXPECT_EQ(dom.find(page + "lines 0\n"), std::string::npos) << dom;
    }
}

} // namespace
} // namespace qel
