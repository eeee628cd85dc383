// JPEG decoding and encoding through libjpeg-turbo.
//
// libjpeg reports fatal errors by calling an error handler that must not return. The handler
// here jumps back (longjmp) into a small C-style frame that holds no C++ objects, which then
// returns a failure; only after returning is EInvalidGraphic (reading) or EWriteError (writing)
// thrown. The library never calls exit(). A JPEG whose data ends before its last scan line is
// refused, as is one claiming more pixels than the picture bound (PicturePixelLimit).
#pragma once

#include "platform/gdi/PixelBuffer.h"
#include "platform/graphics/PixelRows.h"

#include <cstdint>
#include <span>
#include <vector>

namespace qel
{

struct TJpegInfo {
    int32_t Width = 0;
    int32_t Height = 0;
    int Components = 0;       // 1 grey, 3 colour, 4 CMYK
    int32_t DotsPerInchX = 0; // 0 when the file states none
    int32_t DotsPerInchY = 0;
    bool Progressive = false;
};

// Reads the header only.
TJpegInfo ReadJpegInfo(std::span<const uint8_t> data);

// Decodes the whole picture (grey and CMYK pictures become RGB). info receives the header.
// With a scale of 2, 4 or 8 the picture is decoded that many times smaller in each direction
// (rounded up), which costs that much less memory and time; every scan is still read.
TPixelBuffer DecodeJpeg(std::span<const uint8_t> data, TJpegInfo *info = nullptr, int scale = 1);

// The largest decoding scale (1, 2, 4 or 8) at which a width x height picture is still at least
// targetWidth x targetHeight pixels.
int JpegScaleFor(int32_t width, int32_t height, int64_t targetWidth, int64_t targetHeight);

struct TJpegWriteOptions {
    int Quality = 90; // 1..100
    bool Progressive = false;
    bool Grayscale = false;
    int32_t DotsPerInch = 0; // 0: no density in the file
};

// Encodes the pixels row by row as libjpeg asks for them (alpha ignored), without copying them.
std::vector<uint8_t> EncodeJpeg(const TPixelRows &pixels, const TJpegWriteOptions &options);
std::vector<uint8_t> EncodeJpeg(const TPixelBuffer &pixels, const TJpegWriteOptions &options);

} // namespace qel
