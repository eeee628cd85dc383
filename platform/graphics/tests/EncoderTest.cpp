// The GIF encoder's files read back through giflib with the right size and colours.
#include "platform/graphics/GifEncoder.h"
#include "platform/graphics/GifLzw.h"
#include "platform/rtl/Exceptions.h"

#include <gif_lib.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <span>
#include <string>

namespace qel
{
namespace
{

// Records where ReadFromMemory has got to in the bytes; giflib reaches it through UserData.
struct TReadState {
    const std::vector<uint8_t> *Bytes;
    size_t Pos;
};

// Hands giflib up to n bytes and returns how many it gave, which is fewer than n at the end of the
// data.
int ReadFromMemory(GifFileType *gif, GifByteType *out, int n)
{
    auto *s = static_cast<TReadState *>(gif->UserData);
    size_t take = std::min<size_t>(size_t(n), s->Bytes->size() - s->Pos);
    std::memcpy(out, s->Bytes->data() + s->Pos, take);
    s->Pos += take;
    return int(take);
}

// Closes a giflib reader when its TGif goes away; the error code it reports is not checked.
struct TGifCloser {
    void operator()(GifFileType *g) const
    {
        int e = 0;
        DGifCloseFile(g, &e);
    }
};
using TGif = std::unique_ptr<GifFileType, TGifCloser>;

// state must outlive the returned reader, because giflib reads through a pointer to it. A failed
// open reports giflib's message and returns an empty TGif.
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
    // An image's own colour map takes precedence over the global one.
    ColorMapObject *map = img.ImageDesc.ColorMap ? img.ImageDesc.ColorMap : gif->SColorMap;
    GifColorType c = map->Colors[img.RasterBits[y * img.ImageDesc.Width + x]];
    // Alpha is 0, so results compare directly with plain 0xRRGGBB values.
    return MakeArgb(c.Red, c.Green, c.Blue, 0);
}

TEST(GifEncoder, FewColoursAreKeptExactly)
{
    // A white picture with three other colours, four in all.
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
    // Red and green step by 4 across the columns and rows and blue follows their sum, so each of
    // the 4096 pixels has its own colour.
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
        // The web palette may be off by up to 26 per channel, the optimized one by up to 24.
        EXPECT_LE(worst, palette == gpWeb ? 26 : 24);
    }
}

// A giflib writer that appends to the vector in UserData; returning n reports every byte as
// written.
int AppendBytes(GifFileType *gif, const GifByteType *bytes, int n)
{
    auto *out = static_cast<std::vector<uint8_t> *>(gif->UserData);
    out->insert(out->end(), bytes, bytes + n);
    return n;
}

// A GIF of width x height indices with a grey map of 1 << bits entries, its pixel data written
// by code().
std::vector<uint8_t> GifWith(int width, int height, int bits,
                             const std::function<void(GifFileType *)> &code)
{
    std::vector<uint8_t> out;
    int error = 0;
    GifFileType *gif = EGifOpen(&out, AppendBytes, &error);
    // Entry i is the grey (i, i, i).
    ColorMapObject *map = GifMakeMapObject(1 << bits, nullptr);
    for (int i = 0; i < (1 << bits); ++i)
        map->Colors[i] = GifColorType{uint8_t(i), uint8_t(i), uint8_t(i)};
    // The screen and the image both cover the whole picture, with colour resolution `bits`, no
    // interlace and no local map, so the two files differ only in their pixel data.
    EXPECT_EQ(EGifPutScreenDesc(gif, width, height, bits, 0, map), GIF_OK);
    EXPECT_EQ(EGifPutImageDesc(gif, 0, 0, width, height, false, nullptr), GIF_OK);
    code(gif);
    EXPECT_EQ(EGifCloseFile(gif, &error), GIF_OK);
    GifFreeMapObject(map);
    return out;
}

// Our coder writes the bytes giflib's own encoder writes, and they decode to the indices: for
// a lone pixel, the smallest code size, runs of every length across rows, and noise that fills
// the string table again and again.
TEST(GifLzw, CodesAsGiflibDoesAndDecodesBack)
{
    // A fixed seed makes every run draw the same pixels.
    std::mt19937 random(35);
    struct TCase {
        const char *Name;
        int Width, Height, Bits;
        std::function<uint8_t()> Next;
    };
    // Run state shared by every runs() generator. When left has counted down past zero, a new run
    // starts whose length is the new left + 1; for example, left set to 3 gives this pixel and 3
    // more the same colour.
    int left = 0;
    uint8_t colour = 0;
    auto runs = [&](int colours, int longest) {
        return [&, colours, longest]() {
            if (left-- == 0) {
                left = int(random() % uint32_t(longest));
                colour = uint8_t(random() % uint32_t(colours));
            }
            return colour;
        };
    };
    const TCase cases[] = {
        {"one pixel", 1, 1, 1, [] { return uint8_t(1); }},
        {"two colours in turn", 37, 5, 1, [n = 0]() mutable { return uint8_t(n++ % 2); }},
        {"one colour", 400, 300, 2, [] { return uint8_t(3); }},
        {"runs of four colours", 300, 200, 2, runs(4, 900)},
        {"short runs of 16 colours", 250, 200, 4, runs(16, 12)},
        {"noise of 256 colours", 257, 300, 8, [&] { return uint8_t(random()); }},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<uint8_t> indices(size_t(c.Width) * size_t(c.Height));
        for (uint8_t &i : indices)
            i = c.Next();
        // giflib's own encoder, fed one row at a time.
        const std::vector<uint8_t> giflib = GifWith(c.Width, c.Height, c.Bits, [&](GifFileType *g) {
            std::vector<uint8_t> row(size_t(c.Width));
            for (int y = 0; y < c.Height; ++y) {
                std::memcpy(row.data(), &indices[size_t(y) * size_t(c.Width)], row.size());
                ASSERT_EQ(EGifPutLine(g, row.data(), c.Width), GIF_OK);
            }
        });
        const std::vector<uint8_t> ours = GifWith(c.Width, c.Height, c.Bits, [&](GifFileType *g) {
            // A GIF's minimum code size is at least 2, so one-bit pictures are coded with 2, the
            // same value passed to EGifPutCode below.
            TGifLzw lzw(std::max(c.Bits, 2));
            for (int y = 0; y < c.Height; ++y)
                lzw.Add(&indices[size_t(y) * size_t(c.Width)], size_t(c.Width));
            const std::vector<uint8_t> &blocks = lzw.Finish();
            // Finish gives length-prefixed sub-blocks, so the next one begins its first byte plus
            // one further on. The first goes through EGifPutCode and the rest through
            // EGifPutCodeNext, and a null block ends the data.
            for (size_t at = 0; at < blocks.size(); at += size_t(blocks[at]) + 1)
                ASSERT_EQ(at == 0 ? EGifPutCode(g, std::max(c.Bits, 2), &blocks[at])
                                  : EGifPutCodeNext(g, &blocks[at]),
                          GIF_OK);
            ASSERT_EQ(EGifPutCodeNext(g, nullptr), GIF_OK);
        });
        // Our bytes must match giflib's byte for byte.
        EXPECT_EQ(ours, giflib);
        TReadState state;
        TGif gif = ReadGif(ours, state);
        ASSERT_TRUE(gif);
        ASSERT_EQ(gif->ImageCount, 1);
        // Decoding must give back every pixel's index.
        EXPECT_TRUE(std::equal(indices.begin(), indices.end(), gif->SavedImages[0].RasterBits));
    }
}

TEST(GifEncoder, EmptyPictureIsRefused)
{
    EXPECT_THROW(EncodeGif(TPixelBuffer()), EWriteError);
}

// A write fails at every byte of the file in turn, and every write after it too (a full disk)
// or only that one (memory that was short for a moment): the encoder raises the writer's
// failure wherever giflib was writing (descriptors and the trailer included), and never ends as
// if a file with bytes missing were whole.
TEST(GifEncoder, AFailedWriteIsRaisedWhereverItFalls)
{
    TPixelBuffer px(9, 4, 0xFFFFFFFF);
    px.At(2, 1) = 0xFF0000FF;
    px.At(8, 3) = 0xFF00FF00;
    const std::vector<uint8_t> whole = EncodeGif(px);
    std::vector<uint8_t> written;
    // The callback form of EncodeGif must write the same bytes as the form that returns them.
    EncodeGif(RowsOf(px), gpOptimized, [&](std::span<const uint8_t> bytes) {
        written.insert(written.end(), bytes.begin(), bytes.end());
    });
    EXPECT_EQ(written, whole);
    for (bool onlyOnce : {false, true})
        for (size_t at = 0; at < whole.size(); ++at) {
            SCOPED_TRACE(std::string(onlyOnce ? "the write" : "every write") + " from byte " +
                         std::to_string(at) + " of " + std::to_string(whole.size()) + " fails");
            size_t taken = 0;
            bool failed = false;
            auto write = [&](std::span<const uint8_t> bytes) {
                // The write that would reach byte `at` throws. With onlyOnce, the writes after
                // that first failure go through.
                if (taken + bytes.size() > at && !(onlyOnce && failed)) {
                    failed = true;
                    throw EWriteError("no room left");
                }
                taken += bytes.size();
            };
            try {
                EncodeGif(RowsOf(px), gpOptimized, write);
                // Reaching this line means EncodeGif returned even though a write had failed.
                ADD_FAILURE() << "a file of " << taken << " bytes ended as if whole";
            } catch (const EWriteError &e) {
                EXPECT_EQ(e.Message(), "no room left");
            }
        }
}

} // namespace
} // namespace qel
