// Small pictures built byte by byte for the tests and the fuzz seed corpora: bitmaps of every
// header and bit depth, RLE, icons, JPEG, EMF and placeable WMF, and damaged variants.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qel::test
{

using TBytes = std::vector<uint8_t>;

// The 4 x 2 picture every sample bitmap shows (0x00RRGGBB, top row first).
extern const uint32_t kSampleColors[2][4];

enum TSampleBitmap {
    sb1Bit,
    sb4Bit,
    sb8Bit,
    sb16Bit555,
    sb16Bit565,
    sb24Bit,
    sb32Bit,
    sb24BitTopDown,
    sbCore8Bit,
    sbCore24Bit,
    sbRle8,
    sbRle4,
    sbV5Bitfields32
};

// A .bmp file of the sample picture (palette kinds use exactly its colours).
TBytes SampleBmp(TSampleBitmap kind);

void Put16(TBytes &b, uint16_t v);
void Put32(TBytes &b, uint32_t v);
void Patch32(TBytes &b, size_t at, uint32_t v);

// A one-entry 4 x 4 icon, 4 bits with an AND mask making its left column transparent.
TBytes SampleIcon();
// A JPEG of 16 x 8 pixels, left half red, right half blue.
TBytes SampleJpeg();
// An EMF drawn by the metafile device context: a filled rectangle, a line, an ellipse, text.
TBytes SampleEmf();
// A placeable WMF converted from SampleEmf.
TBytes SampleWmf();

} // namespace qel::test
