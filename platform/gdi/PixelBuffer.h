// A decoded picture: whole pixels in memory, top row first.
//
// Each pixel is a uint32_t 0xAARRGGBB (straight, not premultiplied alpha). The DIB decoder,
// device contexts reading their pixels back, and the JPEG and icon readers fill it; the bitmap
// class keeps its pixels in it; the encoders read it. The buffer owns its pixels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qel
{

struct TPixelBuffer {
    int32_t Width = 0;
    int32_t Height = 0;
    std::vector<uint32_t> Pixels; // Width * Height values, rows top to bottom

    TPixelBuffer() = default;
    TPixelBuffer(int32_t width, int32_t height, uint32_t fill = 0xFF000000u)
        : Width(width), Height(height),
          Pixels(static_cast<size_t>(width) * static_cast<size_t>(height), fill)
    {
    }
    bool Empty() const { return Width <= 0 || Height <= 0; }
    uint32_t &At(int32_t x, int32_t y) { return Pixels[size_t(y) * size_t(Width) + size_t(x)]; }
    uint32_t At(int32_t x, int32_t y) const
    {
        return Pixels[size_t(y) * size_t(Width) + size_t(x)];
    }
};

// The pixels StretchDIBits decodes and device contexts read back.
using TDibPixels = TPixelBuffer;

// Colour helpers on 0xAARRGGBB values.
constexpr uint32_t MakeArgb(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 0xFF)
{
    return (uint32_t(a) << 24) | (uint32_t(r) << 16) | (uint32_t(g) << 8) | uint32_t(b);
}
constexpr uint8_t RedOf(uint32_t c)
{
    return uint8_t(c >> 16);
}
constexpr uint8_t GreenOf(uint32_t c)
{
    return uint8_t(c >> 8);
}
constexpr uint8_t BlueOf(uint32_t c)
{
    return uint8_t(c);
}
constexpr uint8_t AlphaOf(uint32_t c)
{
    return uint8_t(c >> 24);
}

// The largest bitmap anything holds, in pixels (256 MB decoded); larger ones are refused as
// invalid rather than allowed to claim gigabytes of memory from a few header bytes.
constexpr uint64_t kMaxPicturePixels = uint64_t(1) << 26;

// The picture bound: the most pixels a picture read from outside bytes may have, whatever reads
// it. The bitmap (DIB and icon) and JPEG readers refuse a picture whose header claims more, and
// a metafile whose frame is larger at the screen's resolution is refused as it loads, all before
// anything is decoded or drawn; a refused picture is an invalid one (EInvalidGraphic /
// EReadError), which page playback leaves out as it leaves out any damaged picture.
// kDefaultPicturePixelLimit (2^25 pixels: 128 MB decoded; 8192 x 4096 passes, 8192 x 8192 does
// not) unless the program sets another bound for itself: the web programs derive theirs from
// their memory bound, which at its default gives this same number. Never above
// kMaxPicturePixels.
constexpr uint64_t kDefaultPicturePixelLimit = uint64_t(1) << 25;
uint64_t PicturePixelLimit();
void SetPicturePixelLimit(uint64_t pixels); // kept within 1 .. kMaxPicturePixels
// Whether a picture of width x height pixels is within the bound (sizes of 0 or less are).
bool WithinPicturePixelLimit(int64_t width, int64_t height);
// "picture of W x H pixels is refused: more than N pixels", for the readers' messages.
std::string PictureLimitDetail(int64_t width, int64_t height);

} // namespace qel
