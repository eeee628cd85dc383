// Test pictures of every DIB depth showing one pattern of 16 colours: 1, 4 and 8 bits (one
// top-down), 16 bits (5-5-5, and 5-6-5 fields), 24 and 32 bits, RLE8 and RLE4. The default
// pattern has runs, single pixels, rows and stripes of colour 0; the 1-bit picture shows the
// pattern's low bit. The
// RLE data is written plainly (RLE8: runs of equal indices; RLE4: runs of two pixels; an end of
// line after every row). Header-only, for the tests of several modules.
#pragma once

#include "platform/gdi/Dib.h"
#include "platform/gdi/GdiConsts.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace qel::test
{

inline unsigned PatternIndex(int x, int y)
{
    if (y % 9 == 4 || x % 100 > 80)
        return 0;
    return unsigned((x / 4 + y / 3 + (x * y % 7 == 0 ? 5 : 0)) % 16);
}

// Colour-table entry i (0xFFRRGGBB): neighbours far apart, none near white.
inline uint32_t PatternColor(unsigned index)
{
    return 0xFF000000u | (index * 67 + 7) % 200 << 16 | (255 - index * 101 % 256) << 8 |
           (index * 151 % 220);
}

using TPatternIndex = std::function<unsigned(int, int)>;

struct TPatternDib {
    std::string Name;
    TBitmapInfo Info;
    std::vector<uint8_t> Bits;

    // The picture as a .bmp file.
    std::string BmpFile() const
    {
        const std::vector<uint8_t> info = BitmapInfoBytes(Info);
        const uint32_t bitsAt = 14 + uint32_t(info.size());
        std::string b = "BM";
        for (uint32_t v : {bitsAt + uint32_t(Bits.size()), 0u, bitsAt})
            for (int k = 0; k < 4; ++k)
                b += char(v >> (8 * k) & 0xFF);
        b.append(info.begin(), info.end());
        b.append(Bits.begin(), Bits.end());
        return b;
    }
};

inline TBitmapInfo PatternHeader(int w, int h, int bits, uint32_t compression)
{
    TBitmapInfo info;
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biHeight = h;
    info.bmiHeader.biBitCount = uint16_t(bits);
    info.bmiHeader.biCompression = compression;
    if (bits <= 8)
        for (unsigned i = 0; i < (1u << bits); ++i) {
            const uint32_t c = PatternColor(i);
            info.bmiColors.push_back(TRgbQuad{uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16), 0});
        }
    return info;
}

// Plain rows of `bits` bits a pixel, value(x, y) each; top-down when the height is negative.
inline TPatternDib PlainPatternDib(const char *name, int w, int h, int bits, uint32_t compression,
                                   const std::function<uint32_t(int, int)> &value)
{
    TPatternDib s{name, PatternHeader(w, h, bits, compression), {}};
    const int rows = h < 0 ? -h : h;
    const size_t stride = size_t(s.Info.RowBytes());
    s.Bits.assign(stride * size_t(rows), 0);
    for (int y = 0; y < rows; ++y) {
        uint8_t *row = s.Bits.data() + size_t(h < 0 ? y : rows - 1 - y) * stride;
        for (int x = 0; x < w; ++x) {
            const uint32_t v = value(x, y);
            if (bits == 1)
                row[x / 8] |= uint8_t(v << (7 - x % 8));
            else if (bits == 4)
                row[x / 2] |= uint8_t(x % 2 ? v : v << 4);
            else
                for (int b = 0; b < bits / 8; ++b)
                    row[size_t(x) * size_t(bits / 8) + size_t(b)] = uint8_t(v >> (8 * b));
        }
    }
    s.Info.bmiHeader.biSizeImage = uint32_t(s.Bits.size());
    return s;
}

inline TPatternDib RlePatternDib(const char *name, int w, int h, bool four,
                                 const TPatternIndex &index)
{
    TPatternDib s{name, PatternHeader(w, h, four ? 4 : 8, four ? BI_RLE4 : BI_RLE8), {}};
    for (int y = h - 1; y >= 0; --y) {
        for (int x = 0; x < w;) {
            if (four) {
                const int n = std::min(2, w - x);
                s.Bits.insert(s.Bits.end(),
                              {uint8_t(n), uint8_t(index(x, y) << 4 | index(x + 1, y))});
                x += n;
                continue;
            }
            int n = 1;
            while (x + n < w && n < 255 && index(x + n, y) == index(x, y))
                ++n;
            s.Bits.insert(s.Bits.end(), {uint8_t(n), uint8_t(index(x, y))});
            x += n;
        }
        s.Bits.insert(s.Bits.end(), {0, uint8_t(y > 0 ? 0 : 1)});
    }
    s.Info.bmiHeader.biSizeImage = uint32_t(s.Bits.size());
    return s;
}

// Every depth's picture of the pattern `pattern` (indices below 16), by default PatternIndex.
inline std::vector<TPatternDib> PatternDibs(int w, int h,
                                            const TPatternIndex &pattern = PatternIndex)
{
    auto index = [&](int x, int y) { return uint32_t(pattern(x, y)); };
    auto rgb = [&](int x, int y) { return PatternColor(pattern(x, y)) & 0xFFFFFF; };
    auto rgb555 = [&](int x, int y) {
        const uint32_t c = PatternColor(pattern(x, y));
        return (c >> 19 & 0x1F) << 10 | (c >> 11 & 0x1F) << 5 | (c >> 3 & 0x1F);
    };
    auto rgb565 = [&](int x, int y) {
        const uint32_t c = PatternColor(pattern(x, y));
        return (c >> 19 & 0x1F) << 11 | (c >> 10 & 0x3F) << 5 | (c >> 3 & 0x1F);
    };
    std::vector<TPatternDib> out;
    out.push_back(RlePatternDib("RLE8", w, h, false, pattern));
    out.push_back(RlePatternDib("RLE4", w, h, true, pattern));
    out.push_back(
        PlainPatternDib("1 bit", w, h, 1, BI_RGB, [&](int x, int y) { return pattern(x, y) & 1; }));
    out.push_back(PlainPatternDib("4 bits", w, h, 4, BI_RGB, index));
    out.push_back(PlainPatternDib("8 bits", w, h, 8, BI_RGB, index));
    out.push_back(PlainPatternDib("8 bits, top-down", w, -h, 8, BI_RGB, index));
    out.push_back(PlainPatternDib("16 bits", w, h, 16, BI_RGB, rgb555));
    out.push_back(PlainPatternDib("16 bits, 5-6-5 fields", w, h, 16, BI_BITFIELDS, rgb565));
    out.back().Info.Masks = {0xF800, 0x07E0, 0x001F, 0};
    out.push_back(PlainPatternDib("24 bits", w, h, 24, BI_RGB, rgb));
    out.push_back(PlainPatternDib("32 bits", w, h, 32, BI_RGB, rgb));
    return out;
}

} // namespace qel::test
