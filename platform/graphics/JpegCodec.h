// JPEG decoding and encoding through libjpeg-turbo.
//
// libjpeg reports fatal errors by calling an error handler that must not return. The handler
// here jumps back (longjmp) into a small C-style frame that holds no C++ objects, which then
// returns a failure; only after returning is EInvalidGraphic (reading) or EWriteError (writing)
// thrown. The library never calls exit(). A JPEG whose data ends before its last scan line is
// refused, as is one claiming more than kMaxPicturePixels pixels.
#pragma once

#include "platform/gdi/PixelBuffer.h"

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
TPixelBuffer DecodeJpeg(std::span<const uint8_t> data, TJpegInfo *info = nullptr);

struct TJpegWriteOptions {
    int Quality = 90; // 1..100
    bool Progressive = false;
    bool Grayscale = false;
    int32_t DotsPerInch = 0; // 0: no density in the file
};

std::vector<uint8_t> EncodeJpeg(const TPixelBuffer &pixels, const TJpegWriteOptions &options);

} // namespace qel
