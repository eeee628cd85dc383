// Justified memo lines as the page player draws them at the viewer's zooms, with real fonts on
// the raster device. At 50, 72, 88 and 100 % the words of a justified line show apart, each
// about as wide as the same word drawn alone at that zoom (so no two run together, nor is one
// split), and the line's ink stays inside its box; a line without blanks (Chinese) keeps its
// last character inside its box too. The fonts at those sizes are relatively wider or narrower
// than at 100 %, where the lines were wrapped to fit.
#include "report/format/QelQelFile.h"
#include "report/format/QelUtil.h"

#include "platform/classes/Stream.h"
#include "platform/gdi/GdiConsts.h"
#include "platform/gdi/Graphics.h"
#include "platform/gdi/RasterDC.h"
#include "platform/rtl/CodePage.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

namespace qel
{
namespace
{

// The columns of a band of rows that hold ink (darker than mid grey).
std::vector<bool> InkColumns(TRasterDeviceContext &dc, int top, int bottom)
{
    cairo_surface_t *s = dc.Surface();
    cairo_surface_flush(s);
    const int w = cairo_image_surface_get_width(s), stride = cairo_image_surface_get_stride(s);
    const uint8_t *data = cairo_image_surface_get_data(s);
    std::vector<bool> ink(size_t(w), false);
    for (int y = top; y < bottom; ++y)
        for (int x = 0; x < w; ++x) {
            const uint32_t p = reinterpret_cast<const uint32_t *>(data + size_t(y) * stride)[x];
            if (int(p >> 16 & 255) + int(p >> 8 & 255) + int(p & 255) < 3 * 128)
                ink[size_t(x)] = true;
        }
    return ink;
}

struct TSpan {
    int First = -1, Last = -1; // ink columns, -1 when none
};

// Runs of ink columns separated by at least one empty column.
std::vector<TSpan> Clusters(const std::vector<bool> &ink)
{
    std::vector<TSpan> out;
    for (int x = 0; x < int(ink.size()); ++x)
        if (ink[size_t(x)]) {
            if (out.empty() || out.back().Last != x - 1)
                out.push_back({x, x});
            else
                out.back().Last = x;
        }
    return out;
}

std::vector<AnsiString> Words(const AnsiString &text)
{
    std::vector<AnsiString> words;
    std::istringstream in(text);
    for (std::string w; in >> w;)
        words.push_back(w);
    return words;
}

struct TLine {
    const char *Name;
    const char *Face; // UTF-8
    int Charset;
    int Height;
    const char *Text; // UTF-8
};

TEST(JustifyAtZoom, WordsShowApartAndTheLineStaysInItsBox)
{
    SetAnsiCodePage(950);
    const TLine lines[] = {
        {"Arial 9 pt", "Arial", ANSI_CHARSET, -12,
         "upon crustaceans and mollusks by crushing them with powerful teeth"},
        {"Arial 10 pt", "Arial", ANSI_CHARSET, -13,
         "The Spotted Eagle Ray feeds upon crustaceans and mollusks by"},
        {"PMingLiU 9 pt, no blanks", "新細明體", CHINESEBIG5_CHARSET, -12,
         "海膽的主要食物是貝類與蝦蟹的殘骸及藻類等食"},
    };
    const int x = 20, y = 10;
    for (const TLine &line : lines) {
        SCOPED_TRACE(line.Name);
        const AnsiString text = Utf8ToAnsi(line.Text, 950);
        const std::vector<AnsiString> words = Words(text);
        TFont font;
        font.SetName(Utf8ToAnsi(line.Face, 950));
        font.SetCharset(TFontCharset(line.Charset));
        font.SetHeight(line.Height);
        // The box ends where the text ends at 100 %, as a wrapped memo line's may.
        TRasterDeviceContext measure(10, 10);
        measure.SetFakeFonts(false);
        measure.SelectFont(CreateFontIndirect(font.GetLogFont()));
        const TRect box{x, y, x + TextWidth(measure, text), y + 20};

        // The line justified, then each word alone on a row of its own.
        TQelQelFile recorded;
        recorded.SetPixelsPerInchX(96);
        recorded.SetPixelsPerInchY(96);
        recorded.BeginDoc();
        recorded.SelectFont(font);
        recorded.WriteTextAlign(TA_LEFT | TA_TOP);
        recorded.WriteJustifiedText(box, x, y, text, false, box);
        for (size_t k = 0; k < words.size(); ++k)
            recorded.WriteTextOut(x, y + 30 * int(k + 1), words[k]);
        recorded.EndDoc();
        TMemoryStream file;
        recorded.SaveToStream(file);

        for (int zoom : {50, 72, 88, 100}) {
            SCOPED_TRACE("zoom " + std::to_string(zoom));
            TQelQelFile doc;
            file.SetPosition(0);
            doc.LoadFromStream(file);
            doc.ZoomX = doc.ZoomY = zoom;
            TRasterDeviceContext dc(800, 30 * int(words.size() + 2));
            dc.SetFakeFonts(false);
            dc.Clear(RGB(0xFF, 0xFF, 0xFF));
            doc.PlayPage(dc, 1);
            auto scaled = [&](int v) { return int(std::lround(v * zoom / 100.0)); };
            auto band = [&](int top) { return InkColumns(dc, scaled(top), scaled(top + 20)); };

            const std::vector<TSpan> ink = Clusters(band(y));
            ASSERT_FALSE(ink.empty());
            // Inside the box: its right edge is where the last advance ends.
            EXPECT_GE(ink.front().First, scaled(box.Left));
            EXPECT_LT(ink.back().Last, scaled(box.Right)) << "the last character is cut";

            // Word by word: the clusters of each word span about its width alone (a word too
            // wide has run into the next; one split leaves a cluster over).
            size_t c = 0;
            for (size_t k = 0; k < words.size() && c < ink.size(); ++k) {
                const std::vector<TSpan> alone = Clusters(band(y + 30 * int(k + 1)));
                ASSERT_FALSE(alone.empty());
                const int width = alone.back().Last - alone.front().First + 1;
                const int first = ink[c].First;
                while (c + 1 < ink.size() && ink[c + 1].Last - first + 1 <= width + 1)
                    ++c;
                const int got = ink[c].Last - first + 1;
                EXPECT_LE(got, width + 1) << "\"" << words[k] << "\" runs into the next word";
                EXPECT_GE(got, width * 85 / 100 - 1) << "\"" << words[k] << "\" is split";
                ++c;
            }
            EXPECT_EQ(c, ink.size()) << "ink after the last word";
        }
    }
}

} // namespace
} // namespace qel
