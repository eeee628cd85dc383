// Justified memo lines as the page player draws them at the viewer's zooms, with real fonts on
// the raster device. The lines' boxes end where their text ends at 100 %, the tightest a wrapped
// memo line can be; the fonts at other sizes measure relatively wider or narrower. At 50, 75, 88
// and 100 % every word gap of a justified line is wider than every gap between its letters, each
// word about as wide as the same word drawn alone at that zoom, and the line's ink stays inside
// its box; a line without blanks (Chinese) keeps its last character inside its box too.
#include "report/format/QelQelFile.h"
#include "report/format/QelUtil.h"

#include "platform/classes/Stream.h"
#include "platform/gdi/GdiConsts.h"
#include "platform/gdi/Graphics.h"
#include "platform/gdi/RasterDC.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/MathUtil.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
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
    int First = -1, Last = -1; // ink columns
    int Width() const { return Last - First + 1; }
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

// The line's ink split into words where its widest gaps are, one fewer than words: the words'
// ink spans and the gaps between letters left inside them.
struct TSplit {
    std::vector<TSpan> Words;
    std::vector<int> WordGaps, LetterGaps;
};

TSplit SplitAtWidestGaps(const std::vector<TSpan> &ink, size_t words)
{
    std::vector<size_t> order(ink.size() - 1); // gap i lies after cluster i
    std::iota(order.begin(), order.end(), size_t(0));
    auto gap = [&](size_t i) { return ink[i + 1].First - ink[i].Last - 1; };
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return gap(a) > gap(b); });
    std::vector<bool> breaks(order.size(), false);
    for (size_t k = 0; k + 1 < words && k < order.size(); ++k)
        breaks[order[k]] = true;
    TSplit split;
    split.Words.push_back(ink.front());
    for (size_t i = 0; i < order.size(); ++i) {
        if (breaks[i]) {
            split.WordGaps.push_back(gap(i));
            split.Words.push_back(ink[i + 1]);
        } else {
            split.LetterGaps.push_back(gap(i));
            split.Words.back().Last = ink[i + 1].Last;
        }
    }
    return split;
}

struct TFace {
    const char *Face; // UTF-8
    int Charset;
};

void PlayAt(TMemoryStream &file, int zoom, TRasterDeviceContext &dc)
{
    TQelQelFile doc;
    file.SetPosition(0);
    doc.LoadFromStream(file);
    doc.ZoomX = doc.ZoomY = zoom;
    dc.SetFakeFonts(false);
    dc.Clear(RGB(0xFF, 0xFF, 0xFF));
    doc.PlayPage(dc, 1);
}

// A justified line in a box that ends where its text ends at 100 %, then each word alone on a
// row of its own, 30 pixels apart.
void RecordLineAndWords(const TFont &font, const AnsiString &text, const TRect &box,
                        TMemoryStream &file)
{
    TQelQelFile recorded;
    recorded.SetPixelsPerInchX(96);
    recorded.SetPixelsPerInchY(96);
    recorded.BeginDoc();
    recorded.SelectFont(font);
    recorded.WriteTextAlign(TA_LEFT | TA_TOP);
    recorded.WriteJustifiedText(box, box.Left, box.Top, text, false, box);
    const std::vector<AnsiString> words = Words(text);
    for (size_t k = 0; k < words.size(); ++k)
        recorded.WriteTextOut(box.Left, box.Top + 30 * int(k + 1), words[k]);
    recorded.EndDoc();
    recorded.SaveToStream(file);
}

TFont MakeFont(const TFace &face, int height)
{
    TFont font;
    font.SetName(Utf8ToAnsi(face.Face, 950));
    font.SetCharset(TFontCharset(face.Charset));
    font.SetHeight(height);
    return font;
}

TRect BoxOf(const TFont &font, const AnsiString &text, int x, int y)
{
    TRasterDeviceContext measure(10, 10);
    measure.SetFakeFonts(false);
    measure.SelectFont(CreateFontIndirect(font.GetLogFont()));
    return TRect{x, y, x + TextWidth(measure, text), y + 20};
}

std::string Join(const std::vector<int> &v)
{
    std::string s;
    for (int n : v)
        s += (s.empty() ? "" : " ") + std::to_string(n);
    return s;
}

struct TLine {
    TFace Face;
    const char *Text; // UTF-8
};

TEST(JustifyAtZoom, WordGapsStayWiderThanLetterGapsAndTheLineInItsBox)
{
    SetAnsiCodePage(950);
    // Lines of the sample report's first notes as its memo wraps them in Arial 10 pt, in three
    // faces; and a Chinese line without blanks.
    const char *first = "Inhabits outer reef areas and feeds upon crustaceans and mollusks by";
    const char *second = "crushing them with powerful teeth. They are voracious eaters, and";
    const TLine lines[] = {
        {{"Arial", ANSI_CHARSET}, first},
        {{"Arial", ANSI_CHARSET}, second},
        {{"Times New Roman", ANSI_CHARSET}, first},
        {{"Times New Roman", ANSI_CHARSET}, second},
        {{"Courier New", ANSI_CHARSET}, first},
        {{"Courier New", ANSI_CHARSET}, second},
        {{"新細明體", CHINESEBIG5_CHARSET}, "海膽的主要食物是貝類與蝦蟹的殘骸及藻類等食"},
    };
    const int x = 20, y = 10;
    for (const TLine &line : lines) {
        SCOPED_TRACE(std::string(line.Face.Face) + ": " + line.Text);
        const TFont font = MakeFont(line.Face, -13);
        const AnsiString text = Utf8ToAnsi(line.Text, 950);
        const std::vector<AnsiString> words = Words(text);
        const TRect box = BoxOf(font, text, x, y);
        TMemoryStream file;
        RecordLineAndWords(font, text, box, file);
        for (int zoom : {50, 75, 88, 100}) {
            SCOPED_TRACE("zoom " + std::to_string(zoom));
            TRasterDeviceContext dc(box.Right + 20, 30 * int(words.size() + 2));
            PlayAt(file, zoom, dc);
            // Page pixels at this zoom, as the player scales them.
            const int ppi = MulDiv(96, zoom, 100);
            auto scaled = [&](int v) { return MulDiv(v, ppi, 96); };
            auto band = [&](int top) { return InkColumns(dc, scaled(top), scaled(top + 20)); };
            const int left = scaled(box.Left), right = left + scaled(box.Right - box.Left);

            const std::vector<TSpan> ink = Clusters(band(y));
            ASSERT_GE(ink.size(), words.size());
            EXPECT_GE(ink.front().First, left);
            EXPECT_LT(ink.back().Last, right) << "the last character is cut";

            // The widest gaps split the line into its words: each as wide as it is alone (give
            // or take what narrowed letters lose), every gap between words wider than every gap
            // between letters.
            const TSplit split = SplitAtWidestGaps(ink, words.size());
            if (!split.WordGaps.empty()) {
                const int narrowest = *std::ranges::min_element(split.WordGaps);
                const int widest =
                    split.LetterGaps.empty() ? 0 : *std::ranges::max_element(split.LetterGaps);
                EXPECT_GT(narrowest, widest) << "word gaps " << Join(split.WordGaps)
                                             << ", letter gaps " << Join(split.LetterGaps);
            }
            for (size_t k = 0; k < words.size(); ++k) {
                const std::vector<TSpan> alone = Clusters(band(y + 30 * int(k + 1)));
                ASSERT_FALSE(alone.empty());
                const int width = alone.back().Last - alone.front().First + 1;
                const int got = split.Words[k].Width();
                EXPECT_LE(got, width + 1) << "\"" << words[k] << "\" runs into the next word";
                EXPECT_GE(got, width * 85 / 100 - 1) << "\"" << words[k] << "\" is split";
            }
        }
    }
}

} // namespace
} // namespace qel
