// The seed corpus of the picture-loader fuzz target, made from the test pictures. Run with
// --gtest_also_run_disabled_tests --gtest_filter='*WriteGraphicCorpus' to write it anew into
// report/format/tests/corpus/graphic.
#include "report/format/tests/DrawFixtures.h"

#include <gtest/gtest.h>

#include <fstream>

namespace qel
{
namespace
{

using namespace qel::test;

// Writes each seed into the corpus directory under its own name, mixing well-formed pictures of
// each kind with damaged ones, so that the fuzzer starts from both accepted and rejected inputs.
TEST(QelGraphicCorpus, DISABLED_WriteGraphicCorpus)
{
    const std::vector<uint32_t> four = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF};
    auto split = [](int x, int y) { return SplitPixel(8, x, y); };
    // (x + y) % 4 stays within the four-entry palette, and the value fits in both 4-bit and 8-bit
    // pixels.
    auto index = [](int x, int y) { return (x + y) % 4; };
    Bytes bmp8 = BmpIndexed(8, 4, 8, four, index);
    Bytes wrapped = bmp8;
    // Offset 14 + 32 is the colours-used field of the info header, which follows the 14-byte file
    // header; multiplied by four bytes per palette entry, 0x40000001 comes to 4 in 32-bit
    // arithmetic.
    PutU32(wrapped, 14 + 32, 0x40000001u);
    // The cut seed keeps 60 bytes: the 54 header bytes and only 6 of the 16 palette bytes.
    const std::pair<const char *, Bytes> seeds[] = {
        {"bmp24.bmp", Bmp24(8, 4, split, 2835)},
        {"bmp24-topdown.bmp", Bmp24(8, 4, split, 0, true)},
        {"bmp32-bitfields.bmp", Bmp32BitFields(8, 4, split)},
        {"bmp8.bmp", bmp8},
        {"bmp4.bmp", BmpIndexed(8, 4, 4, four, index)},
        {"bmp1.bmp", BmpIndexed(8, 4, 1, {0, 0xFFFFFF}, index)},
        {"bmp-core24.bmp", BmpCore24(8, 4, split)},
        {"bmp-core8.bmp", BmpIndexed(8, 4, 8, four, index, true)},
        {"bmp-rle8.bmp", BmpRle8(8, 4, four, [](int y) { return y % 4; })},
        {"bmp-colour-count-wraps.bmp", wrapped},
        {"bmp-cut.bmp", Bytes(bmp8.begin(), bmp8.begin() + 60)},
        {"bmp-in-database-field.bin", WithDatabaseHeader(Bmp24(8, 4, split))},
        {"jpeg.jpg", Jpeg(8, 8, split)},
        {"placeable.wmf", PlaceableWmf(16, 8)},
        {"placeable-bad-checksum.wmf", PlaceableWmf(16, 8, false)},
        {"enhanced.emf", Emf(16, 8)},
        {"icon.ico", Icon(8, 8, split)},
        {"empty.bin", {}},
    };
    const std::string dir = std::string(QEL_SOURCE_DIR) + "/report/format/tests/corpus/graphic/";
    for (const auto &[name, bytes] : seeds) {
        std::ofstream out(dir + name, std::ios::binary);
        out.write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
        // A failed write stops the test and names the seed.
        ASSERT_TRUE(out.good()) << name;
    }
}

} // namespace
} // namespace qel
