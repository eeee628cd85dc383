/*
 * Builds a palette by counting each 24-bit colour of a picture in a hash table, keeping the
 * colours themselves when there are few enough and otherwise splitting boxes of them by median cut
 * and averaging each box. Pixels are then mapped to the nearest entry, with a cache per colour and
 * one look-up per run of equal pixels.
 */
#include "platform/graphics/ColorQuantizer.h"

#include <algorithm>
#include <array>

namespace qel
{

namespace
{

struct TColorCount {
    uint32_t Rgb;
    uint64_t Count;
};

struct TBox {
    size_t First, Last; // range in the colour list, Last exclusive
    uint64_t Pixels;
    int WidestChannel; // 0 red, 1 green, 2 blue
    int Range;         // extent of that channel
};

int Channel(uint32_t rgb, int c)
{
    return c == 0 ? RedOf(rgb) : c == 1 ? GreenOf(rgb) : BlueOf(rgb);
}

TBox MakeBox(const std::vector<TColorCount> &colors, size_t first, size_t last)
{
    // Pixels totals the counts; WidestChannel is the first channel with the largest spread, so a
    // box of one colour keeps red and Range 0.
    TBox box{first, last, 0, 0, 0};
    std::array<int, 3> lo{255, 255, 255}, hi{0, 0, 0};
    for (size_t i = first; i < last; ++i) {
        box.Pixels += colors[i].Count;
        for (int c = 0; c < 3; ++c) {
            int v = Channel(colors[i].Rgb, c);
            lo[c] = std::min(lo[c], v);
            hi[c] = std::max(hi[c], v);
        }
    }
    for (int c = 0; c < 3; ++c)
        if (hi[c] - lo[c] > box.Range) {
            box.Range = hi[c] - lo[c];
            box.WidestChannel = c;
        }
    return box;
}

uint32_t AverageColor(const std::vector<TColorCount> &colors, const TBox &box)
{
    std::array<uint64_t, 3> sum{0, 0, 0};
    for (size_t i = box.First; i < box.Last; ++i)
        for (int c = 0; c < 3; ++c)
            sum[c] += uint64_t(Channel(colors[i].Rgb, c)) * colors[i].Count;
    // Rounded mean weighted by pixel counts; Pixels is at least 1 because every listed colour was
    // counted at least once. The result's alpha is 0.
    auto avg = [&](int c) { return uint8_t((sum[c] + box.Pixels / 2) / box.Pixels); };
    return MakeArgb(avg(0), avg(1), avg(2), 0);
}

std::vector<uint32_t> MedianCut(std::vector<TColorCount> colors, int maxColors)
{
    std::vector<TBox> boxes{MakeBox(colors, 0, colors.size())};
    while (int(boxes.size()) < maxColors) {
        // Split the box with the widest channel range that still holds two colours.
        auto it = std::max_element(boxes.begin(), boxes.end(), [](const TBox &a, const TBox &b) {
            // Boxes of one colour score -1 so any box with two colours wins; if the best still has
            // one colour, all do and the loop stops.
            int ra = a.Last - a.First > 1 ? a.Range : -1;
            int rb = b.Last - b.First > 1 ? b.Range : -1;
            return ra < rb;
        });
        if (it->Last - it->First < 2)
            break;
        TBox box = *it;
        int c = box.WidestChannel;
        std::sort(colors.begin() + box.First, colors.begin() + box.Last,
                  [c](const TColorCount &a, const TColorCount &b) {
                      return Channel(a.Rgb, c) < Channel(b.Rgb, c);
                  });
        // The split follows the first colour where the running count reaches half the pixels, but
        // stops one short of Last so both boxes keep a colour: counts 1, 1, 10 give half 6 and a
        // split after the second colour.
        uint64_t half = box.Pixels / 2, seen = 0;
        size_t split = box.First + 1;
        for (size_t i = box.First; i < box.Last - 1; ++i) {
            seen += colors[i].Count;
            split = i + 1;
            if (seen >= half)
                break;
        }
        *it = MakeBox(colors, box.First, split);
        boxes.push_back(MakeBox(colors, split, box.Last));
    }
    std::vector<uint32_t> palette;
    for (const TBox &b : boxes)
        palette.push_back(AverageColor(colors, b));
    return palette;
}

} // namespace

uint8_t NearestColor(const std::vector<uint32_t> &palette, uint32_t rgb)
{
    int best = 0;
    // Squared distance is at most 3*255*255 = 195075, well within int; the strict < keeps the
    // first of equally near entries.
    int bestDistance = INT32_MAX;
    for (size_t i = 0; i < palette.size(); ++i) {
        int dr = int(RedOf(palette[i])) - RedOf(rgb);
        int dg = int(GreenOf(palette[i])) - GreenOf(rgb);
        int db = int(BlueOf(palette[i])) - BlueOf(rgb);
        int d = dr * dr + dg * dg + db * db;
        if (d < bestDistance) {
            bestDistance = d;
            best = int(i);
        }
    }
    return uint8_t(best);
}

uint8_t TNearestColors::operator()(uint32_t pixel)
{
    // Alpha is masked off so pixels that differ only in alpha share one cache entry.
    const uint32_t rgb = pixel & 0xFFFFFFu;
    if (const uint8_t *known = FCache.Find(rgb))
        return *known;
    const uint8_t index = NearestColor(FPalette, rgb);
    FCache[rgb] = index;
    return index;
}

void TNearestColors::MapRow(const uint32_t *row, int32_t width, uint8_t *out)
{
    // Pages are mostly runs of one colour: one look-up a run.
    for (int32_t x = 0; x < width;) {
        const uint32_t rgb = row[x] & 0xFFFFFFu;
        // The run continues while pixels match in their low 24 bits.
        const uint8_t index = (*this)(rgb);
        do
            out[x++] = index;
        while (x < width && (row[x] & 0xFFFFFFu) == rgb);
    }
}

std::vector<uint32_t> QuantizePalette(const TPixelRows &picture, int maxColors)
{
    // Requests outside 2 to 256 are clamped.
    maxColors = std::clamp(maxColors, 2, 256);
    TColorTable<uint64_t> histogram;
    if (!picture.Empty())
        for (int32_t y = 0; y < picture.Height; ++y) {
            const uint32_t *row = picture.Row(y);
            // Counted by runs of one colour, as pages mostly are.
            for (int32_t x = 0; x < picture.Width;) {
                const uint32_t rgb = row[x] & 0xFFFFFFu;
                int32_t end = x + 1;
                while (end < picture.Width && (row[end] & 0xFFFFFFu) == rgb)
                    ++end;
                histogram[rgb] += uint64_t(end - x);
                x = end;
            }
        }
    // An empty picture gets a one-entry palette of black.
    if (histogram.Size() == 0)
        return {0};
    std::vector<TColorCount> colors;
    colors.reserve(histogram.Size());
    histogram.ForEach([&](uint32_t rgb, uint64_t count) { colors.push_back({rgb, count}); });
    // Sorted by colour so the palette does not depend on the hash table's order.
    std::sort(colors.begin(), colors.end(),
              [](const TColorCount &a, const TColorCount &b) { return a.Rgb < b.Rgb; });

    if (int(colors.size()) <= maxColors) {
        std::vector<uint32_t> palette;
        for (const auto &c : colors)
            palette.push_back(c.Rgb);
        return palette;
    }
    return MedianCut(std::move(colors), maxColors);
}

TIndexedPicture QuantizeColors(const TPixelBuffer &picture, int maxColors)
{
    TIndexedPicture result;
    result.Palette = QuantizePalette(RowsOf(picture), maxColors);
    if (picture.Empty())
        return result;
    TNearestColors nearest(result.Palette);
    result.Indices.resize(picture.Pixels.size());
    // The whole buffer is mapped as one long row, so runs carry on across row ends.
    nearest.MapRow(picture.Pixels.data(), int32_t(picture.Pixels.size()), result.Indices.data());
    return result;
}

const std::vector<uint32_t> &VgaPalette()
{
    // 16 entries in 0x00RRGGBB form.
    static const std::vector<uint32_t> palette{
        0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
        0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
    return palette;
}

} // namespace qel
