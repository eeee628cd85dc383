// Parts of DIBs at their own depth: every picked pixel keeps its value, colour table and masks
// come along, and run-length encoded pictures stay encoded when that is smaller.
#include "platform/gdi/DibPart.h"
#include "platform/gdi/GdiConsts.h"
#include "platform/gdi/tests/PatternDibs.h"

#include <gtest/gtest.h>

#include <functional>

namespace qel
{
namespace
{

using test::PatternColor;
using test::PatternDibs;
using test::PatternHeader;
using test::TPatternDib;

// Every depth's picked part is a picture of that depth, table and masks, whose pixel (i, j) is
// the source's pixel (columns[i], rows[j]); a run-length encoded picture's part is encoded when
// that is smaller than its plain rows.
TEST(DibPart, PickedPixelsKeepTheirValueAtTheirDepth)
{
    constexpr int W = 137, H = 23;
    const std::vector<int> columns = {0, 5, 5, 136, 1, 17, 82, 81, 9, 8, 99};
    const std::vector<int> rows = {22, 0, 3, 3, 10, 4, 13};
    std::vector<int> allColumns, allRows;
    for (int x = 0; x < W; ++x)
        allColumns.push_back(x);
    for (int y = 0; y < H; ++y)
        allRows.push_back(y);
    for (const TPatternDib &s : PatternDibs(W, H)) {
        SCOPED_TRACE(s.Name);
        const TDibPixels whole = DecodeDib(s.Info, s.Bits.data(), s.Bits.size());
        for (bool everything : {false, true}) {
            const std::vector<int> &cs = everything ? allColumns : columns;
            const std::vector<int> &rs = everything ? allRows : rows;
            const TDibPart part = PickDibPixels(s.Info, s.Bits.data(), s.Bits.size(), cs, rs);
            const TBitmapInfoHeader &h = part.Info.bmiHeader;
            EXPECT_EQ(h.biBitCount, s.Info.bmiHeader.biBitCount);
            EXPECT_EQ(part.Info.bmiColors.size(), s.Info.bmiColors.size());
            EXPECT_EQ(part.Info.Masks, s.Info.Masks);
            EXPECT_EQ(h.biSizeImage, part.Bits.size());
            const size_t plain = size_t(part.Info.RowBytes()) * rs.size();
            if (s.Info.Rle())
                EXPECT_EQ(part.Info.Rle(), part.Bits.size() < plain);
            else
                EXPECT_EQ(part.Bits.size(), plain);
            const TDibPixels got = DecodeDib(part.Info, part.Bits.data(), part.Bits.size());
            ASSERT_EQ(got.Width, int(cs.size()));
            ASSERT_EQ(got.Height, int(rs.size()));
            for (size_t j = 0; j < rs.size(); ++j)
                for (size_t i = 0; i < cs.size(); ++i)
                    ASSERT_EQ(got.At(int(i), int(j)), whole.At(cs[i], rs[j]))
                        << "(" << i << ", " << j << ")";
        }
    }
}

// Run-length encoding of colour-table indices decodes to the same indices: runs longer than a
// code, RLE4's two colours in turn, pixels too mixed for runs, rows ending in colour 0 and rows
// of colour 0 alone (a picture of colour 0 alone is the one code "end of bitmap").
TEST(DibPart, EncodedRunsDecodeToTheirIndices)
{
    struct TCase {
        const char *Name;
        int Width, Height;
        std::function<unsigned(int, int)> Index;
        size_t Most8, Most4; // bytes of the RLE8 and RLE4 data at most (0: no bound)
    };
    const TCase cases[] = {
        {"colour 0 alone", 600, 500, [](int, int) { return 0u; }, 2, 2},
        {"long runs", 1000, 3, [](int x, int) { return x < 700 ? 3u : 9u; }, 36, 36},
        {"two colours in turn", 64, 4, [](int x, int) { return x % 2 ? 5u : 12u; }, 0, 16},
        {"mixed", 41, 6, [](int x, int y) { return unsigned((x * 7 + y * 3) % 13); }, 0, 0},
        {"ends of rows and blank rows", 50, 900,
         [](int x, int y) { return y % 300 == 7 && x < 20 ? 4u : 0u; }, 36, 36},
        {"single pixels", 9, 9, [](int x, int y) { return x == y ? 1u : 0u; }, 0, 0},
    };
    for (const TCase &c : cases) {
        for (bool four : {false, true}) {
            SCOPED_TRACE(std::string(c.Name) + (four ? ", RLE4" : ", RLE8"));
            std::vector<uint8_t> indices;
            for (int y = 0; y < c.Height; ++y)
                for (int x = 0; x < c.Width; ++x)
                    indices.push_back(uint8_t(c.Index(x, y)));
            const std::vector<uint8_t> rle = EncodeRle(indices, c.Width, four);
            if (const size_t most = four ? c.Most4 : c.Most8) {
                EXPECT_LE(rle.size(), most);
            }
            TBitmapInfo info =
                PatternHeader(c.Width, c.Height, four ? 4 : 8, four ? BI_RLE4 : BI_RLE8);
            const TDibPixels got = DecodeDib(info, rle.data(), rle.size());
            for (int y = 0; y < c.Height; ++y)
                for (int x = 0; x < c.Width; ++x)
                    ASSERT_EQ(got.At(x, y), PatternColor(c.Index(x, y))) << x << ", " << y;
        }
    }
}

} // namespace
} // namespace qel
