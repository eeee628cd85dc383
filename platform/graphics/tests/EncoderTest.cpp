// The GIF encoder's files read back through giflib with the right size and colours.
#include "platform/graphics/GifEncoder.h"
#include "platform/rtl/Exceptions.h"

#include <gif_lib.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace qel
{
namespace
{

struct TReadState {
    const std::vector<uint8_t> *Bytes;
    size_t Pos;
};

int ReadFromMemory(GifFileType *gif, GifByteType *out, int n)
{
    auto *s = static_cast<TReadState *>(gif->UserData);
    size_t take = std::min<size_t>(size_t(n), s->Bytes->size() - s->Pos);
    std::memcpy(out, s->Bytes->data() + s->Pos, take);
    s->Pos += take;
    return int(take);
}

struct TGifCloser {
    void operator()(GifFileType *g) const
    {
        int e = 0;
        DGifCloseFile(g, &e);
    }
};
using TGif = std::unique_ptr<GifFileType, TGifCloser>;

TGif ReadGif(const std::vector<uint8_t> &bytes, TReadState &state)
{
    state = {&bytes, 0};
    int error = 0;
    TGif gif(DGifOpen(&state, ReadFromMemory, &error));
    EXPECT_TRUE(gif) << GifErrorString(error);
    if (gif) {
        EXPECT_EQ(DGifSlurp(gif.get()), GIF_OK);
    }
    return gif;
}

uint32_t ColorAt(GifFileType *gif, int x, int y)
{
    const SavedImage &img = gif->SavedImages[0];
    ColorMapObject *map = img.ImageDesc.ColorMap ? img.ImageDesc.ColorMap : gif->SColorMap;
    GifColorType c = map->Colors[img.RasterBits[y * img.ImageDesc.Width + x]];
    return MakeArgb(c.Red, c.Green, c.Blue, 0);
}

TEST(GifEncoder, FewColoursAreKeptExactly)
{
    TPixelBuffer px(7, 5, 0xFFFFFFFF);
    px.At(0, 0) = 0xFF123456;
    px.At(6, 4) = 0xFFAB0000;
    px.At(3, 2) = 0xFF00CD00;
    std::vector<uint8_t> bytes = EncodeGif(px);
    ASSERT_GT(bytes.size(), 6u);
    EXPECT_EQ(std::memcmp(bytes.data(), "GIF89a", 6), 0);
    TReadState state;
    TGif gif = ReadGif(bytes, state);
    ASSERT_TRUE(gif);
    EXPECT_EQ(gif->SWidth, 7);
    EXPECT_EQ(gif->SHeight, 5);
    ASSERT_EQ(gif->ImageCount, 1);
    EXPECT_EQ(gif->SColorMap->ColorCount, 4); // four colours, a power of two
    EXPECT_EQ(ColorAt(gif.get(), 0, 0), 0x123456u);
    EXPECT_EQ(ColorAt(gif.get(), 6, 4), 0xAB0000u);
    EXPECT_EQ(ColorAt(gif.get(), 3, 2), 0x00CD00u);
    EXPECT_EQ(ColorAt(gif.get(), 1, 1), 0xFFFFFFu);
}

TEST(GifEncoder, ManyColoursGetAMedianCutPaletteOfAtMost256)
{
    TPixelBuffer px(64, 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            px.At(x, y) = MakeArgb(uint8_t(x * 4), uint8_t(y * 4), uint8_t((x + y) * 2));
    for (TGifPalette palette : {gpOptimized, gpWeb, gpMonochrome}) {
        std::vector<uint8_t> bytes = EncodeGif(px, palette);
        TReadState state;
        TGif gif = ReadGif(bytes, state);
        ASSERT_TRUE(gif);
        EXPECT_EQ(gif->SWidth, 64);
        EXPECT_LE(gif->SColorMap->ColorCount, 256);
        // Every pixel is close to its colour (the monochrome palette excepted).
        if (palette == gpMonochrome) {
            EXPECT_EQ(gif->SColorMap->ColorCount, 2);
            continue;
        }
        int worst = 0;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) {
                uint32_t got = ColorAt(gif.get(), x, y), want = px.At(x, y);
                worst = std::max({worst, std::abs(int(RedOf(got)) - RedOf(want)),
                                  std::abs(int(GreenOf(got)) - GreenOf(want)),
                                  std::abs(int(BlueOf(got)) - BlueOf(want))});
            }
        EXPECT_LE(worst, palette == gpWeb ? 26 : 24);
    }
}

TEST(GifEncoder, EmptyPictureIsRefused)
{
    EXPECT_THROW(EncodeGif(TPixelBuffer()), EWriteError);
}

} // namespace
} // namespace qel
