#include "platform/graphics/GifEncoder.h"

#include "platform/graphics/ColorQuantizer.h"
#include "platform/graphics/GifLzw.h"
#include "platform/rtl/Exceptions.h"

#include <gif_lib.h>

#include <algorithm>
#include <memory>
#include <string>

namespace qel
{

namespace
{

constexpr int kGifMaxSide = 65535;

extern "C" int AppendToVector(GifFileType *gif, const GifByteType *bytes, int length)
{
    auto *out = static_cast<std::vector<uint8_t> *>(gif->UserData);
    try {
        out->insert(out->end(), bytes, bytes + length);
    } catch (...) {
        return 0; // giflib reports a write error
    }
    return length;
}

[[noreturn]] void GifFail(const char *step, int error)
{
    const char *text = GifErrorString(error);
    throw EWriteError(std::string("GIF: ") + step + " failed: " + (text ? text : "unknown error"));
}

struct TGifCloser {
    void operator()(GifFileType *gif) const
    {
        int error = 0;
        EGifCloseFile(gif, &error);
    }
};
struct TMapFreer {
    void operator()(ColorMapObject *map) const { GifFreeMapObject(map); }
};

} // namespace

const std::vector<uint32_t> &WebPalette()
{
    static const std::vector<uint32_t> palette = [] {
        std::vector<uint32_t> p;
        for (int r = 0; r < 6; ++r)
            for (int g = 0; g < 6; ++g)
                for (int b = 0; b < 6; ++b)
                    p.push_back(MakeArgb(uint8_t(r * 51), uint8_t(g * 51), uint8_t(b * 51), 0));
        return p;
    }();
    return palette;
}

std::vector<uint8_t> EncodeGif(const TPixelBuffer &pixels, TGifPalette palette)
{
    return EncodeGif(RowsOf(pixels), palette);
}

std::vector<uint8_t> EncodeGif(const TPixelRows &pixels, TGifPalette palette)
{
    if (pixels.Empty() || pixels.Width > kGifMaxSide || pixels.Height > kGifMaxSide)
        throw EWriteError("GIF: sides must be 1 to 65535 pixels");

    std::vector<uint32_t> colors;
    switch (palette) {
    case gpWeb:
        colors = WebPalette();
        break;
    case gpMonochrome:
        colors = {0x000000, 0xFFFFFF};
        break;
    case gpOptimized:
        colors = QuantizePalette(pixels, 256);
        break;
    }

    // The colour map of a GIF has a power-of-two size; unused entries are black.
    int bits = 1;
    while ((1 << bits) < int(colors.size()))
        ++bits;
    std::unique_ptr<ColorMapObject, TMapFreer> map(GifMakeMapObject(1 << bits, nullptr));
    if (!map)
        throw EOutOfResources("GIF: no memory for the colour map");
    for (int i = 0; i < (1 << bits); ++i) {
        uint32_t c = i < int(colors.size()) ? colors[i] : 0;
        map->Colors[i] = GifColorType{RedOf(c), GreenOf(c), BlueOf(c)};
    }

    std::vector<uint8_t> out;
    int error = 0;
    std::unique_ptr<GifFileType, TGifCloser> gif(EGifOpen(&out, AppendToVector, &error));
    if (!gif)
        GifFail("opening the encoder", error);
    EGifSetGifVersion(gif.get(), true);
    if (EGifPutScreenDesc(gif.get(), pixels.Width, pixels.Height, bits, 0, map.get()) == GIF_ERROR)
        GifFail("writing the screen descriptor", gif->Error);
    if (EGifPutImageDesc(gif.get(), 0, 0, pixels.Width, pixels.Height, false, nullptr) == GIF_ERROR)
        GifFail("writing the image descriptor", gif->Error);
    // Each row is mapped to the palette and coded as it is read; giflib frames the coded data.
    TNearestColors nearest(colors);
    const int codeSize = std::max(bits, 2); // GIF's least
    TGifLzw lzw(codeSize);
    std::vector<uint8_t> row(size_t(pixels.Width));
    for (int32_t y = 0; y < pixels.Height; ++y) {
        nearest.MapRow(pixels.Row(y), pixels.Width, row.data());
        lzw.Add(row.data(), row.size());
    }
    const std::vector<uint8_t> &blocks = lzw.Finish();
    for (size_t at = 0; at < blocks.size(); at += size_t(blocks[at]) + 1) {
        const int put = at == 0 ? EGifPutCode(gif.get(), codeSize, &blocks[at])
                                : EGifPutCodeNext(gif.get(), &blocks[at]);
        if (put == GIF_ERROR)
            GifFail("writing pixels", gif->Error);
    }
    if (EGifPutCodeNext(gif.get(), nullptr) == GIF_ERROR)
        GifFail("writing pixels", gif->Error);
    GifFileType *raw = gif.release();
    if (EGifCloseFile(raw, &error) == GIF_ERROR)
        GifFail("finishing the file", error);
    return out;
}

} // namespace qel
