// Pixel formats of bitmaps, in the class library's order (the export dialogs list them so).
#pragma once

#include <cstdint>

namespace qel
{

enum TPixelFormat : uint8_t {
    pfDevice, // as the screen: 32 bits
    pf1bit,
    pf4bit,
    pf8bit,
    pf15bit,
    pf16bit,
    pf24bit,
    pf32bit,
    pfCustom // no fixed layout: stored as 24 bits
};

// Bits per pixel a bitmap of the format is stored with.
constexpr int BitsOfPixelFormat(TPixelFormat f)
{
    switch (f) {
    case pf1bit:
        return 1;
    case pf4bit:
        return 4;
    case pf8bit:
        return 8;
    case pf15bit:
    case pf16bit:
        return 16;
    case pf24bit:
    case pfCustom:
        return 24;
    case pfDevice:
    case pf32bit:
        return 32;
    }
    return 24;
}

} // namespace qel
