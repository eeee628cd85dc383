#include "platform/graphics/GifEncoder.h"

#include "platform/graphics/ColorQuantizer.h"
#include "platform/graphics/GifLzw.h"
#include "platform/rtl/Exceptions.h"

#include <gif_lib.h>

#include <algorithm>
#include <exception>
#include <memory>
#include <new>
#include <string>

namespace qel
{

namespace
{

constexpr int kGifMaxSide = 65535;

// Where giflib's writes go: the writer, and its failure, kept to be raised once giflib returns
// (giflib passes over a failed write of the image descriptor and of the trailer).
struct TGifOutput {
    const TGifWriter &Write;
    std::exception_ptr Failure;
};

extern "C" int WriteToOutput(GifFileType *gif, const GifByteType *bytes, int length)
{
    auto *out = static_cast<TGifOutput *>(gif->UserData);
    if (out->Failure)
        return 0;
    try {
        out->Write(std::span<const uint8_t>(bytes, size_t(length)));
    } catch (...) {
        out->Failure = std::current_exception();
        return 0; // giflib reports a write error, or goes on as if written
    }
    return length;
}

// giflib's error, raised; want of memory as any allocation raises it.
[[noreturn]] void GifFail(const char *step, int error)
{
    if (error == E_GIF_ERR_NOT_ENOUGH_MEM)
        throw std::bad_alloc();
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
    std::vector<uint8_t> out;
    EncodeGif(pixels, palette, [&](std::span<const uint8_t> bytes) {
        out.insert(out.end(), bytes.begin(), bytes.end());
    });
    return out;
}

void EncodeGif(const TPixelRows &pixels, TGifPalette palette, const TGifWriter &write)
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
        throw std::bad_alloc();
    for (int i = 0; i < (1 << bits); ++i) {
        uint32_t c = i < int(colors.size()) ? colors[i] : 0;
        map->Colors[i] = GifColorType{RedOf(c), GreenOf(c), BlueOf(c)};
    }

    TGifOutput output{write, nullptr};
    int error = 0;
    std::unique_ptr<GifFileType, TGifCloser> gif(EGifOpen(&output, WriteToOutput, &error));
    // A failed write first, then giflib's own error.
    auto check = [&](int result, const char *step) {
        if (output.Failure)
            std::rethrow_exception(output.Failure);
        if (result == GIF_ERROR)
            GifFail(step, gif ? gif->Error : error);
    };
    if (!gif)
        GifFail("opening the encoder", error);
    EGifSetGifVersion(gif.get(), true);
    check(EGifPutScreenDesc(gif.get(), pixels.Width, pixels.Height, bits, 0, map.get()),
          "writing the screen descriptor");
    check(EGifPutImageDesc(gif.get(), 0, 0, pixels.Width, pixels.Height, false, nullptr),
          "writing the image descriptor");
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
    for (size_t at = 0; at < blocks.size(); at += size_t(blocks[at]) + 1)
        check(at == 0 ? EGifPutCode(gif.get(), codeSize, &blocks[at])
                      : EGifPutCodeNext(gif.get(), &blocks[at]),
              "writing pixels");
    check(EGifPutCodeNext(gif.get(), nullptr), "writing pixels");
    const int closed = EGifCloseFile(gif.release(), &error); // writes the trailer
    check(closed, "finishing the file");
}

} // namespace qel
