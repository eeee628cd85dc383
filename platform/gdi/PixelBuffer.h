// A decoded picture: whole pixels in memory, top row first.
//
// Each pixel is a uint32_t 0xAARRGGBB (straight, not premultiplied alpha). The DIB decoder,
// device contexts reading their pixels back, and the JPEG and icon readers fill it; the bitmap
// class keeps its pixels in it; the encoders read it. The buffer owns its pixels.
#pragma once

#include <cstddef>
#include <cstdint>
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

// The largest picture any reader decodes, in pixels; larger ones are refused as invalid rather
// than allowed to claim gigabytes of memory from a few header bytes.
constexpr uint64_t kMaxPicturePixels = uint64_t(1) << 26;

// The largest picture the DIB and JPEG readers decode, in pixels: kMaxPicturePixels unless the
// program sets a lower bound for itself (the web programs derive one from their memory bound).
// A picture whose header claims more is refused before anything is allocated for it.
uint64_t PicturePixelLimit();
void SetPicturePixelLimit(uint64_t pixels); // kept within 1 .. kMaxPicturePixels

} // namespace qel
