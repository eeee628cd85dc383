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
    const uint8_t bits[4] = {0x40, 0, 0, 0}; // pixel 0 -> colour 0, pixel 1 -> colour 1
    TDibPixels px = DecodeDib(bi, bits, sizeof bits);
    EXPECT_EQ(px.At(0, 0), 0xFFFF0000u);
    EXPECT_EQ(px.At(1, 0), 0xFF0000FFu);
}

TEST(Dib, RefusesDamagedHeaders)
{
    struct TCase {
        const char *name;
        std::vector<uint8_t> bytes;
        const char *message;
    };
    std::vector<uint8_t> shortTable = InfoHeader(2, 2, 8, 0, 4);
    shortTable.resize(40 + 8);
    std::vector<uint8_t> truncated = InfoHeader(2, 2, 24);
    truncated.resize(30);
    std::vector<uint8_t> unknownSize = InfoHeader(2, 2, 24);
    PutI32(&unknownSize[0], 20);
    const TCase cases[] = {
        {"empty", {}, "header missing"},
        {"cut info header", truncated, "info header cut short"},
        {"unknown header size", unknownSize, "unknown header size 20"},
        {"bit count 7", InfoHeader(2, 2, 7), "unsupported bit count 7"},
        {"zero width", InfoHeader(0, 2, 24), "size out of range"},
        {"huge height", InfoHeader(2, 40000, 24), "size out of range"},
        {"RLE8 on 24 bits", InfoHeader(2, 2, 24, 1), "does not fit"},
        {"short colour table", shortTable, "colour table cut short"},
    };
    for (const TCase &c : cases) {
        try {
            ParseBitmapInfo(c.bytes.data(), c.bytes.size());
            ADD_FAILURE() << c.name << " was accepted";
        } catch (const EReadError &e) {
            EXPECT_THAT(e.Message(), ::testing::HasSubstr(c.message)) << c.name;
        }
    }
}

TEST(Dib, ShortBitsAreRefusedAndRleStopsSafely)
{
    TBitmapInfo bi;
    bi.bmiHeader.biWidth = 4;
    bi.bmiHeader.biHeight = 2;
    bi.bmiHeader.biBitCount = 24;
    std::vector<uint8_t> bits(23, 0);
    EXPECT_THROW(DecodeDib(bi, bits.data(), bits.size()), EReadError);
    EXPECT_THROW(DecodeDib(bi, nullptr, 0), EReadError);

    // RLE8: a run of 3 of colour 1, a run past the row's end, a delta out of the picture and a
    // stream that stops in the middle of an absolute run: decoded as far as it goes.
    bi.bmiHeader.biBitCount = 8;
    bi.bmiHeader.biCompression = BI_RLE8;
    bi.bmiColors = {{0, 0, 0, 0}, {0, 0, 255, 0}};
    const uint8_t rle[] = {3, 1, 9, 1, 0, 2, 200, 200, 0, 5, 1};
    TDibPixels px = DecodeDib(bi, rle, sizeof rle);
    EXPECT_EQ(px.At(0, 1), 0xFFFF0000u); // bottom row, first pixel: red
    EXPECT_EQ(px.At(3, 1), 0xFFFF0000u);
    EXPECT_EQ(px.At(0, 0), 0xFF000000u);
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
    std::vector<uint8_t> header = BitmapInfoBytes(info);
    TBitmapInfo back = ParseBitmapInfo(header.data(), header.size());
    TDibPixels px = DecodeDib(back, bits.data(), bits.size());
    EXPECT_EQ(px.Pixels, (std::vector<uint32_t>{0xFFA0B0C0, 0xFFD0E0F0, 0xFF000000, 0xFF102030,
                                                0xFF405060, 0xFF708090}));
}

} // namespace
} // namespace qel
