// Reading and writing Windows icon files (.ico).
//
// An icon file is a 6-byte directory header, 16-byte entries and the entries' images. Each image
// read here is a packed DIB whose header counts twice the rows: the colour (XOR) rows followed by
// a 1-bit AND mask, where a set bit makes the pixel transparent. PNG-compressed entries are
// listed but not decoded. Every entry's offset and size are checked against the data; damage
// raises EInvalidGraphic.
#pragma once

#include "platform/gdi/PixelBuffer.h"

#include <cstdint>
#include <span>
#include <vector>

namespace qel
{

struct TIconEntryInfo {
    int32_t Width = 0; // from the directory; 0 there means 256
    int32_t Height = 0;
    uint16_t BitCount = 0;
    uint64_t Offset = 0;
    uint64_t Size = 0;
    bool Png = false;
};

struct TIconDirectory {
    uint16_t Type = 1; // 1 icon, 2 cursor
    std::vector<TIconEntryInfo> Entries;
};

TIconDirectory ParseIconDirectory(std::span<const uint8_t> file);

// The entry drawn by default: the largest DIB entry, then the one with the most colours.
// Raises EInvalidGraphic when the file holds only PNG entries.
size_t BestIconEntry(const TIconDirectory &dir);

// Decodes one DIB entry: colour pixels with the AND mask applied as alpha 0 (32-bit entries
// with an alpha channel keep it).
TPixelBuffer DecodeIconEntry(std::span<const uint8_t> file, const TIconEntryInfo &entry);

// Writes a one-entry icon file: a 32-bit DIB with alpha and its AND mask. Sides up to 256.
std::vector<uint8_t> EncodeIcon(const TPixelBuffer &pixels);

} // namespace qel
