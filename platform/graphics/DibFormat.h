// Constants of the Windows bitmap formats (.bmp files and packed device-independent bitmaps)
// beyond those GdiConsts.h names (compression values and colour usage live there).
#pragma once

#include "platform/gdi/GdiConsts.h"

#include <cstdint>

namespace qel::dib
{

constexpr uint16_t kBmpSignature = 0x4D42; // "BM"
constexpr uint32_t kFileHeaderSize = 14;

// Header sizes: core (OS/2 1.x), info, info with RGB masks, with RGBA masks, V4, V5.
constexpr uint32_t kCoreHeaderSize = 12;
constexpr uint32_t kInfoHeaderSize = 40;
constexpr uint32_t kInfoV2HeaderSize = 52;
constexpr uint32_t kInfoV3HeaderSize = 56;
constexpr uint32_t kV4HeaderSize = 108;
constexpr uint32_t kV5HeaderSize = 124;

// Compression values and colour usage not in GdiConsts.h.
constexpr uint32_t BI_ALPHABITFIELDS = 6;

// RLE escape codes (after a zero count byte).
constexpr uint8_t kRleEndOfLine = 0;
constexpr uint8_t kRleEndOfBitmap = 1;
constexpr uint8_t kRleDelta = 2;

// Default masks.
constexpr uint32_t kMask555Red = 0x7C00, kMask555Green = 0x03E0, kMask555Blue = 0x001F;
constexpr uint32_t kMask565Red = 0xF800, kMask565Green = 0x07E0, kMask565Blue = 0x001F;
constexpr uint32_t kMask888Red = 0xFF0000, kMask888Green = 0xFF00, kMask888Blue = 0xFF;

// Pixels per metre of 96 pixels per inch (96 / 0.0254, rounded).
constexpr int32_t kPelsPerMeter96 = 3780;

} // namespace qel::dib
