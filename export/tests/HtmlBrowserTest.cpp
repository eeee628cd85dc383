// The HTML writer checked by a real browser: headless Chromium loads a three-page export of a
// varied report (Latin and Big5 text, boxes, lines, figures, a picture, bar codes, a text that
// looks like markup) through a small harness page, which reports the text of every page, its
// pictures, style sheet, navigator and where each navigator link leads. A screenshot of page 1
// and the raster playback of the same page are written to <build>/demo/html/ for a person to
// compare. Real fonts are used, so that text boxes measure as the browser draws them.
#include "Chromium.h"
#include "ReportFixtures.h"

#include "export/HtmlExport.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/GdiConsts.h"
#include "platform/gdi/RasterDC.h"
#include "platform/graphics/Bitmap.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cairo.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace qel
{
namespace
{

using testing::MakeFont;
using testing::MakeReport;
using testing::RunChromium;
using testing::TChromiumRun;

const std::string MarkupText = "<script>alert(1)</script> & \"quoted\"";

AnsiString Big5(const char *utf8)
{
    return Utf8ToAnsi(utf8, 950, cmStrict);
}

// A .bmp file of a colour gradient.
std::string GradientBmp(int w, int h)
{
    TBitmap bitmap(w, h);
    for (int y = 0; y < h; ++y) {
        uint32_t *row = bitmap.ScanLine(y);
        for (int x = 0; x < w; ++x)
            row[x] = 0xFF000000u | uint32_t(255 - y * 2) << 16 | uint32_t(x * 2) << 8 | 160u;
    }
    bitmap.SetPixelFormat(pf24bit);
    TMemoryStream stream;
    bitmap.SaveToStream(stream);
    return std::string(stream.Bytes().begin(), stream.Bytes().end());
}

std::unique_ptr<TMemoryStream> VariedReport()
{
    return MakeReport(3, [](TQelQelFile &doc, int page) {
        TFont title = MakeFont("Arial", 18);
        title.SetStyle({fsBold});
        title.SetColor(clNavy);
        TFont chinese = MakeFont("", 14);
        chinese.SetName(Big5("細明體"));
        chinese.SetCharset(136);
        TFont body = MakeFont("Arial", 10);
        TBrush clear;
        clear.SetStyle(bsClear);
        doc.SelectBrush(clear);
        doc.SelectFont(title);
        doc.WriteTextOut(40, 30, "Quarterly report");
        doc.SelectFont(body);
        doc.WriteTextAlign(TA_RIGHT | TA_TOP);
        doc.WriteTextOut(776, 1010, "Page " + std::to_string(page) + " of 3");
        doc.WriteTextAlign(TA_LEFT | TA_TOP);
        TPen pen;
        pen.SetWidth(2);
        pen.SetColor(clTeal);
        doc.SelectPen(pen);
        doc.WriteMoveTo(40, 70);
        doc.WriteLineTo(776, 70);
        if (page != 1)
            return;
        doc.SelectFont(chinese);
        doc.WriteTextOut(40, 90, Big5("銷售報表:客戶與金額"));
        doc.SelectFont(body);
        doc.WriteTextOut(40, 130, MarkupText);
        TBrush yellow;
        yellow.SetColor(clYellow);
        doc.SelectBrush(yellow);
        TPen thin;
        doc.SelectPen(thin);
        doc.WriteRectangle(40, 160, 380, 240);
        doc.SelectBrush(clear);
        doc.WriteTextOut(50, 170, "A filled box with text on it");
        TBrush blue;
        blue.SetColor(RGB(0xF0, 0xC0, 0x80));
        doc.SelectBrush(blue);
        doc.WriteEllipse(420, 160, 560, 240);
        doc.WriteMoveTo(600, 160);
        doc.WriteLineTo(760, 240);
        doc.WriteShadeRect(Rect(40, 260, 200, 300), 3);
        doc.WriteDrawBitmap(240, 260, GradientBmp(120, 80));
        doc.WriteCheckMark(Rect(400, 260, 420, 280), 0, clRed, 2);
        TBrush black;
        black.SetColor(clBlack);
        doc.SelectBrush(black);
        doc.WriteBarCode3of9(40, 360, 0, 50, 2, 5, false, false, "QEL-2026");
        doc.WriteBarCode2of5(420, 360, 0, 50, 2, 5, false, false, "123456");
        // A justified paragraph in 10-point Arial, its lines wrapped to a box just wide enough
        // for the widest, as memo text is: the last line keeps its natural spacing.
        doc.SelectFont(MakeFont("Arial", 10));
        doc.WriteTextAlign(TA_LEFT | TA_TOP);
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
        for (int i = 0; i < 3; ++i) {
            const TRect box{40, 440 + 16 * i, 40 + width + 1, 456 + 16 * i};
            doc.WriteJustifiedText(box, 40, box.Top, lines[i], i == 2, box);
        }
    });
}

// The harness: each page in a frame, then every navigator link followed in another frame.
const char *Harness = R"(<!DOCTYPE html>
<html><head><meta charset="utf-8"></head><body><pre id="out">pending</pre>
<script>
const pages = ["report.htm", "report0002.htm", "report0003.htm"];
function load(src) {
  return new Promise(done => {
    const f = document.createElement('iframe');
    f.width = 900; f.height = 1200;
    f.onload = () => setTimeout(() => done(f), 300);
    f.src = src;
    document.body.appendChild(f);
  });
}
function pageOf(d) {
  const m = /Page (\d) of 3/.exec(d.body.innerText.replace(/\s+/g, ' '));
  return m ? m[1] : 'none';
}
(async () => {
  const out = [];
  try {
    for (let i = 0; i < pages.length; ++i) {
      const f = await load(pages[i]);
      const d = f.contentDocument;
      const p = 'page ' + (i + 1) + ' ';
      out.push(p + 'is ' + pageOf(d));
      out.push(p + 'text ' + d.body.innerText.replace(/\s+/g, ' '));
      const imgs = Array.from(d.images);
      out.push(p + 'images ' + imgs.length + ' loaded ' +
               imgs.filter(m => m.complete && m.naturalWidth > 0).length);
      let rules = 0;
      for (const s of Array.from(d.styleSheets)) rules += s.cssRules.length;
      out.push(p + 'sheets ' + d.styleSheets.length + ' rules ' + rules);
      for (const div of Array.from(d.querySelectorAll('div'))) {
        if (!div.textContent.startsWith('Justified') && !div.textContent.startsWith('edge') &&
            !div.textContent.startsWith('spacing')) continue;
        const r = d.createRange();
        r.selectNodeContents(div);
        const t = r.getBoundingClientRect(), b = div.getBoundingClientRect();
        out.push(p + 'justified "' + div.textContent.split(' ')[0] + '" left ' +
                 Math.round(t.left - b.left) + ' right ' + Math.round(b.right - t.right));
      }
      const nav = d.getElementById('ZqNavigator');
      out.push(p + 'navigator ' + (nav ? getComputedStyle(nav).visibility : 'none'));
      for (const a of Array.from(d.querySelectorAll('#ZqNavigator a')))
        out.push(p + 'arrow ' + a.title + (a.hasAttribute('href') ? ' live ' : ' disabled ') +
                 getComputedStyle(a).color);
      for (const a of Array.from(d.querySelectorAll('a[href]'))) {
        const g = await load(a.href);
        out.push(p + 'link ' + a.title + ' to ' + pageOf(g.contentDocument));
      }
    }
  } catch (e) {
    out.push('error ' + e);
  }
  document.getElementById('out').textContent = out.join('\n');
})();
</script></body></html>
)";

TEST(HtmlInBrowser, ChromiumShowsTheExportAndFollowsItsNavigator)
{
    ASSERT_TRUE(FileExists(testing::ChromiumPath))
        << "Debian's package chromium is needed (scripts/deps.txt)";
    const std::string folder = std::string(QEL_BINARY_DIR) + "/demo/html";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    auto report = VariedReport();

    TZqQelExportHTML w;
    w.ShowSetupDialog = false;
    w.ShowProgress = false;
    std::vector<AnsiString> errors;
    w.OnError = [&](TQelExportFilter &, const AnsiString &m) { errors.push_back(m); };
    w.Title = Big5("銷售報表");
    w.ExportToFile(*report, folder + "/report.htm", 1);
    ASSERT_FALSE(w.Cancelled());
    ASSERT_TRUE(errors.empty()) << errors.front();
    ASSERT_EQ(w.GeneratedFiles().size(), 3u);
    std::ofstream(folder + "/harness.html", std::ios::binary) << Harness;

    // The raster playback of page 1, to look at beside the browser's screenshot.
    {
        TQelQelFile doc;
        report->SetPosition(0);
        doc.LoadFromStream(*report);
        TRasterDeviceContext dc(816, 1056);
        dc.SetFakeFonts(false);
        doc.PlayPage(dc, 1);
        dc.SaveToPng(folder + "/page1_raster.png");
    }

    TChromiumRun harness = RunChromium(
        folder, "harness",
        "--allow-file-access-from-files --virtual-time-budget=20000 --enable-logging=stderr"
        " --v=0 --dump-dom file://" +
            folder + "/harness.html");
    // What the harness wrote into its PRE element.
    ASSERT_EQ(harness.Status, 0) << harness.Err;
    const std::string dom = testing::HarnessOutput(harness);
    ASSERT_FALSE(dom.empty()) << harness.Out;
    // No console message at all: no script error, no resource that failed to load.
    std::istringstream err(harness.Err);
    for (std::string line; std::getline(err, line);)
        EXPECT_EQ(line.find("CONSOLE"), std::string::npos) << line;
    EXPECT_EQ(dom.find("error "), std::string::npos) << dom;
    for (int p = 1; p <= 3; ++p) {
        const std::string page = "page " + std::to_string(p) + " ";
        EXPECT_NE(dom.find(page + "is " + std::to_string(p)), std::string::npos) << dom;
        EXPECT_NE(dom.find(page + "sheets 1 rules "), std::string::npos) << dom;
        EXPECT_EQ(dom.find(page + "sheets 1 rules 0\n"), std::string::npos) << dom;
        EXPECT_NE(dom.find(page + "navigator visible"), std::string::npos) << dom;
    }
    // Big5 text shows as Chinese; the markup-like text as text.
    EXPECT_NE(dom.find("Page 1 of 3 銷售報表:客戶與金額"), std::string::npos) << dom;
    EXPECT_NE(dom.find("&lt;script&gt;alert(1)&lt;/script&gt; &amp; \"quoted\""), std::string::npos)
        << dom;
    // Every picture arrived: a diagonal line, an ellipse, a shade, the picture, the check mark
    // and two bar codes.
    EXPECT_NE(dom.find("page 1 images 7 loaded 7"), std::string::npos) << dom;
    // The navigator's links lead to the right pages.
    const char *links[] = {"page 1 link 次頁 to 2", "page 1 link 末頁 to 3",
                           "page 2 link 首頁 to 1", "page 2 link 上頁 to 1",
                           "page 2 link 次頁 to 3", "page 2 link 末頁 to 3",
                           "page 3 link 首頁 to 1", "page 3 link 上頁 to 2"};
    for (const char *link : links)
        EXPECT_NE(dom.find(link), std::string::npos) << link << "\n" << dom;
    EXPECT_EQ(dom.find("page 1 link 首頁"), std::string::npos); // disabled: no HREF
    EXPECT_EQ(dom.find("page 3 link 末頁"), std::string::npos);
    // Justified lines flush with both edges of their box, the last one flush left only.
    for (const char *line : {"page 1 justified \"Justified\" left 0 right 0\n",
                             "page 1 justified \"edge\" left 0 right 0\n"})
        EXPECT_NE(dom.find(line), std::string::npos) << line << "\n" << dom;
    const std::string lastLine = "page 1 justified \"spacing\" left 0 right ";
    const size_t last = dom.find(lastLine);
    ASSERT_NE(last, std::string::npos) << dom;
    EXPECT_GT(std::stoi(dom.substr(last + lastLine.size())), 50) << "the last line is spread";
    // Disabled arrows in grey, live ones in the link colour.
    const char *arrows[] = {"page 1 arrow 首頁 disabled rgb(128, 128, 128)",
                            "page 1 arrow 上頁 disabled rgb(128, 128, 128)",
                            "page 1 arrow 次頁 live rgb(0, 0, 255)",
                            "page 3 arrow 末頁 disabled rgb(128, 128, 128)",
                            "page 3 arrow 首頁 live rgb(0, 0, 255)"};
    for (const char *arrow : arrows)
        EXPECT_NE(dom.find(arrow), std::string::npos) << arrow << "\n" << dom;

    // The screenshot of page 1.
    const TChromiumRun shot =
        RunChromium(folder, "screenshot",
                    "--hide-scrollbars --window-size=816,1056 --virtual-time-budget=5000"
                    " --screenshot=" +
                        folder + "/page1_chromium.png file://" + folder + "/report.htm");
    EXPECT_EQ(shot.Status, 0) << shot.Err;
    EXPECT_GT(FileSize(folder + "/page1_chromium.png"), 10000);
    EXPECT_GT(FileSize(folder + "/page1_raster.png"), 2000);
}

// A page's screenshot as pixels, 0xRRGGBB row by row; empty when it can't be read.
std::vector<uint32_t> Screenshot(const std::string &png, int &width)
{
    std::vector<uint32_t> pixels;
    cairo_surface_t *surface = cairo_image_surface_create_from_png(png.c_str());
    if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) {
        width = cairo_image_surface_get_width(surface);
        const int height = cairo_image_surface_get_height(surface);
        const int stride = cairo_image_surface_get_stride(surface);
        const uint8_t *data = cairo_image_surface_get_data(surface);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                pixels.push_back(reinterpret_cast<const uint32_t *>(data + size_t(y) * stride)[x] &
                                 0xFFFFFF);
    }
    cairo_surface_destroy(surface);
    return pixels;
}

TEST(HtmlInBrowser, HatchedFiguresShowTheHatchThePageShows)
{
    // Page 1: a hatched rectangle, an ellipse drawn three times at one place, a hatched polygon.
    // Page 2: 40 hatched rectangles over the page, each a little different, then a yellow box
    // with a word on it. Chromium shows the hatch where the page's image shows it, within a few
    // per cent of its ink (a hatched figure was once a solid fill), and the box and the word over
    // the picture the rectangles past a budget make.
    ASSERT_TRUE(FileExists(testing::ChromiumPath))
        << "Debian's package chromium is needed (scripts/deps.txt)";
    const std::string folder = std::string(QEL_BINARY_DIR) + "/demo/html_hatch";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    auto report = MakeReport(2, [](TQelQelFile &doc, int page) {
        TBrush brush;
        if (page == 2)
            return testing::WriteHatchedRunPage(doc, 40);
        brush.SetStyle(bsCross);
        brush.SetColor(clBlue);
        doc.SelectBrush(brush);
        doc.WriteRectangle(60, 60, 400, 400);
        brush.SetStyle(bsDiagCross);
        brush.SetColor(clBlack);
        doc.SelectBrush(brush);
        for (int i = 0; i < 3; ++i)
            doc.WriteEllipse(440, 60, 780, 400);
        brush.SetStyle(bsHorizontal);
        doc.SelectBrush(brush);
        const TPoint triangle[] = {{60, 460}, {760, 460}, {410, 1000}};
        doc.WritePolygon(0, triangle);
    });
    TZqQelExportHTML w;
    w.ShowSetupDialog = false;
    w.ShowProgress = false;
    w.ShowNavigator = false;
    w.ExportToFile(*report, folder + "/hatch.htm", 1);
    ASSERT_FALSE(w.Cancelled());
    EXPECT_LE(w.ImageFiles().size(), 3u + 3u);
    const struct {
        const char *File;
        int Page;
        std::vector<TRect> Areas; // clear of outlines, the box and the word
    } pages[] = {
        {"hatch.htm",
         1,
         {Rect(70, 70, 390, 390), Rect(540, 160, 680, 300), Rect(330, 480, 490, 700)}},
        {"hatch0002.htm", 2, {Rect(60, 80, 760, 280), Rect(60, 420, 760, 900)}},
    };
    for (const auto &p : pages) {
        SCOPED_TRACE(p.File);
        const std::string png = folder + "/page" + std::to_string(p.Page) + "_chromium.png";
        const TChromiumRun shot = RunChromium(
            folder, "screenshot",
            "--hide-scrollbars --window-size=816,1056 --virtual-time-budget=5000 --screenshot=" +
                png + " file://" + folder + "/" + p.File);
        ASSERT_EQ(shot.Status, 0) << shot.Err;
        int width = 0;
        const std::vector<uint32_t> shown = Screenshot(png, width);
        ASSERT_EQ(width, 816);
        const std::vector<uint32_t> page = testing::PageImage(*report, p.Page);
        for (const TRect &area : p.Areas) {
            SCOPED_TRACE(std::to_string(area.Left) + "," + std::to_string(area.Top));
            const double want = testing::MeanInk(
                [&](int x, int y) { return page[size_t(y) * testing::PageImageWidth + size_t(x)]; },
                {area});
            const double got = testing::MeanInk(
                [&](int x, int y) { return shown[size_t(y) * size_t(width) + size_t(x)]; }, {area});
            ASSERT_GT(want, 0.1);
            EXPECT_NEAR(got / want, 1, 0.08) << got << " where the page's image has " << want;
        }
        if (p.Page == 2) {
            int yellow = 0;
            for (int y = 305; y < 350; ++y)
                for (int x = 305; x < 495; ++x)
                    yellow += (shown[size_t(y) * size_t(width) + size_t(x)] & 0xF0F0F0) == 0xF0F000;
            EXPECT_GT(yellow, 190 * 45 * 9 / 10);
            int dark = 0; // the word on the box
            for (int y = 355; y < 395; ++y)
                for (int x = 305; x < 495; ++x)
                    dark += (shown[size_t(y) * size_t(width) + size_t(x)] >> 16) < 0x80;
            EXPECT_GT(dark, 20);
        }
    }
}

} // namespace
} // namespace qel
