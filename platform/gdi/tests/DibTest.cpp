// Reading DIB headers and bits: good ones decode, damaged ones are refused with a clear error.
#include "platform/gdi/Dib.h"
#include "platform/classes/BinaryIO.h"
#include "platform/gdi/GdiConsts.h"
#include "platform/rtl/Exceptions.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace qel
{
namespace
{

// Builds the 40 bytes of an info header: header size 40 at offset 0, width at 4, height at 8, one
// plane at 12, bit count at 14, compression at 16 and the colours-used count at 32. Every other
// field stays zero, so biSizeImage is 0 and the bits' size must be worked out from width, height
// and depth.
std::vector<uint8_t> InfoHeader(int w, int h, int bits, uint32_t compression = 0,
                                uint32_t colors = 0)
{
    std::vector<uint8_t> b(40, 0);
    PutI32(&b[0], 40);
    PutI32(&b[4], w);
    PutI32(&b[8], h);
    PutI16(&b[12], 1);
    PutI16(&b[14], int16_t(bits));
    PutI32(&b[16], int32_t(compression));
    PutI32(&b[32], int32_t(colors));
    return b;
}

// A height of -2 marks a top-down picture whose Height() is 2. A row of three 1-bit pixels is
// padded to 32 bits, so RowBytes() is 4. With a colours-used count of 0 the table holds 2^1 = 2
// entries, so 40 + 2 × 4 = 48 bytes are used.
TEST(Dib, ParsesInfoAndCoreHeadersWithTheirColourTables)
{
    std::vector<uint8_t> info = InfoHeader(3, -2, 1);
    for (uint8_t v : {0, 0, 0, 0, 255, 255, 255, 0})
        info.push_back(v);
    size_t used = 0;
    TBitmapInfo bi = ParseBitmapInfo(info.data(), info.size(), &used);
    EXPECT_EQ(used, 48u);
    EXPECT_TRUE(bi.TopDown());
    EXPECT_EQ(bi.Height(), 2);
    EXPECT_EQ(bi.RowBytes(), 4);
    ASSERT_EQ(bi.bmiColors.size(), 2u);
    EXPECT_EQ(bi.bmiColors[1].rgbRed, 255);

    // A 12-byte core header with 3-byte colour triples.
    std::vector<uint8_t> core(12, 0);
    // Core header: size 12, then 16-bit width 2, height 1, one plane and bit count 1. Its table
    // entries are 3-byte triples in blue, green, red order, so 12 + 2 × 3 = 18 bytes are used and
    // {0, 0, 255} is pure red.
    PutI32(&core[0], 12);
    PutI16(&core[4], 2);
    PutI16(&core[6], 1);
    PutI16(&core[8], 1);
    PutI16(&core[10], 1);
    for (uint8_t v : {0, 0, 255, 255, 0, 0})
        core.push_back(v);
    bi = ParseBitmapInfo(core.data(), core.size(), &used);
    EXPECT_EQ(used, 18u);
    EXPECT_EQ(bi.bmiColors[0].rgbRed, 255);
    // The most significant bit is the leftmost pixel: 0x40 gives pixel 0 index 0 (red, 0xFFFF0000)
    // and pixel 1 index 1 (blue, 0xFF0000FF). Decoded pixels are ARGB with alpha 0xFF.
    const uint8_t bits[4] = {0x40, 0, 0, 0}; // pixel 0 -> colour 0, pixel 1 -> colour 1
    TDibPixels px = DecodeDib(bi, bits, sizeof bits);
    EXPECT_EQ(px.At(0, 0), 0xFFFF0000u);
    EXPECT_EQ(px.At(1, 0), 0xFF0000FFu);
}

// Each case must throw EReadError with the given text inside its message. Any other exception type
// escapes the loop and fails the test.
TEST(Dib, RefusesDamagedHeaders)
{
    struct TCase {
        const char *name;
        std::vector<uint8_t> bytes;
        const char *message;
    };
    // The header declares 4 colours of 4 bytes each, but only 8 bytes (2 entries) follow it.
    std::vector<uint8_t> shortTable = InfoHeader(2, 2, 8, 0, 4);
    shortTable.resize(40 + 8);
    std::vector<uint8_t> truncated = InfoHeader(2, 2, 24);
    truncated.resize(30);
    std::vector<uint8_t> unknownSize = InfoHeader(2, 2, 24);
    PutI32(&unknownSize[0], 20);
    std::vector<uint8_t> os2v2 = InfoHeader(2, 2, 24);
    PutI32(&os2v2[0], 64);
    os2v2.resize(64);
    std::vector<uint8_t> twoPlanes = InfoHeader(2, 2, 24);
    PutI16(&twoPlanes[12], 2);
    std::vector<uint8_t> core16(12, 0);
    PutI32(&core16[0], 12);
    PutI16(&core16[4], 2);
    PutI16(&core16[6], 2);
    PutI16(&core16[8], 1);
    PutI16(&core16[10], 16);
    auto withMasks = [](uint32_t r, uint32_t g, uint32_t b) {
        std::vector<uint8_t> h = InfoHeader(2, 2, 16, BI_BITFIELDS);
        h.resize(52);
        PutI32(&h[40], int32_t(r));
        PutI32(&h[44], int32_t(g));
        PutI32(&h[48], int32_t(b));
        return h;
    };
    // withMasks appends three 32-bit masks after a 16-bit BI_BITFIELDS header. Cutting to 48 bytes
    // drops the blue mask.
    std::vector<uint8_t> shortMasks = withMasks(0xF800, 0x07E0, 0x1F);
    shortMasks.resize(48);
    // The pixel bound is 8192 × 4096 = 33554432, and 8192 × 4097 = 33562624 exceeds it. A height
    // of 40000 or INT32_MIN is refused on its own range, before any product.
    const TCase cases[] = {
        {"empty", {}, "header missing"},
        {"cut info header", truncated, "info header cut short"},
        {"unknown header size", unknownSize, "unknown header size 20"},
        {"bit count 7", InfoHeader(2, 2, 7), "unsupported bit count 7"},
        {"zero width", InfoHeader(0, 2, 24), "size out of range"},
        {"huge height", InfoHeader(2, 40000, 24), "size out of range"},
        {"more pixels than the picture bound", InfoHeader(8192, 4097, 24),
         "picture of 8192 x 4097 pixels is refused: more than 33554432 pixels"},
        {"lowest height", InfoHeader(2, INT32_MIN, 24), "size out of range"},
        {"64-byte header", os2v2, "unknown header size 64"},
        {"two planes", twoPlanes, "2 colour planes"},
        {"16 bits in a core header", core16, "unsupported bit count 16"},
        {"RLE8 top-down", InfoHeader(2, -2, 8, BI_RLE8), "does not fit"},
        {"JPEG inside", InfoHeader(2, 2, 24, BI_JPEG), "JPEG or PNG"},
        {"more colours than 4 bits hold", InfoHeader(2, 2, 4, 0, 17), "17 entries"},
        {"masks cut", shortMasks, "masks cut short"},
        {"masks with a gap", withMasks(0xF00F, 0x07E0, 0x1F), "not contiguous"},
        {"masks all zero", withMasks(0, 0, 0), "all zero"},
        {"RLE8 on 24 bits", InfoHeader(2, 2, 24, 1), "does not fit"},
        {"short colour table", shortTable, "colour table cut short"},
    };
    // ADD_FAILURE records the accepted case and lets the remaining cases still run.
    for (const TCase &c : cases) {
        try {
            ParseBitmapInfo(c.bytes.data(), c.bytes.size());
            ADD_FAILURE() << c.name << " was accepted";
        } catch (const EReadError &e) {
            EXPECT_THAT(e.Message(), ::testing::HasSubstr(c.message)) << c.name;
        }
    }
}

// The default bound admits 8192 × 4096 exactly. With a limit of 100, 10 × 10 = 100 passes and 10 ×
// 11 = 110 is refused, so the limit is inclusive. A limit above kMaxPicturePixels is clamped to
// it. The last call restores the default for the tests that follow.
TEST(Dib, AProgramsOwnPixelBoundRefusesLargerHeaders)
{
    const auto bound = InfoHeader(8192, 4096, 24);
    EXPECT_NO_THROW(ParseBitmapInfo(bound.data(), bound.size()));
    SetPicturePixelLimit(100);
    const auto fits = InfoHeader(10, 10, 24), larger = InfoHeader(10, 11, 24);
    EXPECT_NO_THROW(ParseBitmapInfo(fits.data(), fits.size()));
    EXPECT_THROW(ParseBitmapInfo(larger.data(), larger.size()), EReadError);
    SetPicturePixelLimit(uint64_t(1) << 40); // never above the largest bitmap
    EXPECT_EQ(PicturePixelLimit(), kMaxPicturePixels);
    SetPicturePixelLimit(kDefaultPicturePixelLimit);
}

// Four 24-bit pixels fill a 12-byte row with no padding, so two rows need 24 bytes. Both 23 bytes
// and no bits at all are refused.
TEST(Dib, ShortBitsAreRefusedAndRleStopsSafely)
{
    TBitmapInfo bi;
    bi.bmiHeader.biWidth = 4;
    bi.bmiHeader.biHeight = 2;
    bi.bmiHeader.biBitCount = 24;
    std::vector<uint8_t> bits(23, 0);
    EXPECT_THROW(DecodeDib(bi, bits.data(), bits.size()), EReadError);
    EXPECT_THROW(DecodeDib(bi, nullptr, 0), EReadError);

    // RLE8: a run of 3 of colour 1, a run past the row's end and a delta out of the picture:
    // what lies outside is dropped and decoding stops there.
    bi.bmiHeader.biBitCount = 8;
    bi.bmiHeader.biCompression = BI_RLE8;
    bi.bmiColors = {{0, 0, 0, 0}, {0, 0, 255, 0}};
    // The picture is bottom-up, so row 1 is the first decoded. The run of 3 fills x = 0..2 with
    // red. The run of 9 has only x = 3 left in the row. The delta (0, 2, 200, 200) leaves the
    // picture, so the trailing absolute code is never read and the top row keeps colour 0 (black).
    const uint8_t rle[] = {3, 1, 9, 1, 0, 2, 200, 200, 0, 5, 1};
    TDibPixels px = DecodeDib(bi, rle, sizeof rle);
    EXPECT_EQ(px.At(0, 1), 0xFFFF0000u); // bottom row, first pixel: red
    EXPECT_EQ(px.At(3, 1), 0xFFFF0000u);
    EXPECT_EQ(px.At(0, 0), 0xFF000000u);

    // Data that ends at a code boundary keeps what was decoded; a code cut in two is refused.
    const uint8_t noEnd[] = {2, 1};
    EXPECT_EQ(DecodeDib(bi, noEnd, sizeof noEnd).At(1, 1), 0xFFFF0000u);
    const uint8_t cutRun[] = {0, 5, 1, 1};
    const uint8_t cutDelta[] = {0, 2, 1};
    const uint8_t cutCode[] = {2, 1, 3};
    EXPECT_THROW(DecodeDib(bi, cutRun, sizeof cutRun), EReadError);
    EXPECT_THROW(DecodeDib(bi, cutDelta, sizeof cutDelta), EReadError);
    EXPECT_THROW(DecodeDib(bi, cutCode, sizeof cutCode), EReadError);
}

// A V5 header with its masks (alpha among them), an icon image of doubled height, and where a
// packed DIB's pixels lie.
TEST(Dib, PackedDibsWithLongHeadersIconHeightsAndBitsOffsets)
{
    // A 124-byte header with red, green, blue and alpha masks at offsets 40 to 52. The masks lie
    // inside the header, so the bits start at 124. Each pixel value fills a whole two-pixel row: 4
    // rows × 8 bytes = 32 bytes.
    std::vector<uint8_t> v5 = InfoHeader(2, 4, 32, BI_BITFIELDS);
    PutI32(&v5[0], 124);
    v5.resize(124);
    PutI32(&v5[40], 0x00FF0000);
    PutI32(&v5[44], 0x0000FF00);
    PutI32(&v5[48], 0x000000FF);
    PutI32(&v5[52], int32_t(0xFF000000u));
    for (uint32_t px : {0x80112233u, 0x80445566u, 0x10000000u, 0x20000000u})
        for (int i = 0; i < 2; ++i) {
            v5.resize(v5.size() + 4);
            PutI32(&v5[v5.size() - 4], int32_t(px));
        }
    TPackedDib dib = ParsePackedDib(v5);
    EXPECT_EQ(dib.BitsOffset, 124u);
    EXPECT_EQ(dib.BitsSize, 32u);
    EXPECT_EQ(dib.Info.Masks[3], 0xFF000000u);
    auto bits = dib.Bits(v5);
    // Row 3 of the bottom-up picture is the first stored row. Without the last argument alpha
    // reads as 0xFF; with true the stored 0x80 is kept.
    EXPECT_EQ(DecodeDib(dib.Info, bits.data(), bits.size()).At(0, 3), 0xFF112233u);
    EXPECT_EQ(DecodeDib(dib.Info, bits.data(), bits.size(), true).At(0, 3), 0x80112233u);

    // With a doubled height, the stated height 4 counts as 2 picture rows, so only 2 × 8 = 16
    // bytes are the picture's bits.
    TDibOptions icon;
    icon.HeightIsDoubled = true;
    dib = ParsePackedDib(v5, icon);
    EXPECT_EQ(dib.Info.Height(), 2);
    EXPECT_EQ(dib.BitsSize, 16u);

    // A stated offset counts when it lies behind the table and inside the data.
    std::vector<uint8_t> gap = InfoHeader(1, 1, 24);
    gap.resize(40 + 4 + 4, 0xEE);
    EXPECT_EQ(ParsePackedDib(gap, {}, 44).BitsOffset, 44u);
    EXPECT_EQ(ParsePackedDib(gap, {}, 20).BitsOffset, 40u);
    EXPECT_EQ(ParsePackedDib(gap, {}, 4000).BitsOffset, 40u);
    EXPECT_THROW(ParsePackedDib(gap, {}, 46), EReadError); // the row would end past the data
}

TEST(Dib, WrittenHeaderReadsBackToTheSamePixels)
{
    TBitmapInfo info;
    info.bmiHeader.biWidth = 3;
    info.bmiHeader.biHeight = 2;
    info.bmiHeader.biBitCount = 24;
    const std::vector<uint8_t> bits = {0x30, 0x20, 0x10, 0x60, 0x50, 0x40, 0x90, 0x80,
                                       0x70, 0,    0,    0,    0xC0, 0xB0, 0xA0, 0xF0,
                                       0xE0, 0xD0, 0,    0,    0,    0,    0,    0};
    // Each 9-byte row is padded to 12. Pixels come out top row first, and each stored triple is
    // blue, green, red: the second stored row C0 B0 A0 becomes 0xFFA0B0C0.
    std::vector<uint8_t> header = BitmapInfoBytes(info);
    TBitmapInfo back = ParseBitmapInfo(header.data(), header.size());
    TDibPixels px = DecodeDib(back, bits.data(), bits.size());
    EXPECT_EQ(px.Pixels, (std::vector<uint32_t>{0xFFA0B0C0, 0xFFD0E0F0, 0xFF000000, 0xFF102030,
                                                0xFF405060, 0xFF708090}));
}

} // namespace
} // namespace qel
