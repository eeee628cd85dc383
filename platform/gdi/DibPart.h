// Part of a DIB at its own depth: chosen rows and columns of its pixels, as a DIB of their own.
//
// PickDibPixels gives the picture whose pixel (i, j) is the source's pixel (columns[i], rows[j]):
// the same bit count, colour table and bit-field masks, so every pixel keeps its exact value
// (a palette index stays that index). A run-length encoded source gives an RLE picture again when
// that is smaller than its plain rows, else plain rows of its depth (8 or 4 bits). Only the
// pixels picked are read (an RLE source's codes are read once, to their end), and the picture
// costs what it holds. The result owns its bits; a pure function otherwise.
#pragma once

#include "platform/gdi/Dib.h"

#include <cstdint>
#include <span>
#include <vector>

namespace qel
{

// A DIB with the pixel data it owns (Info.bmiHeader.biSizeImage is the data's size).
struct TDibPart {
    TBitmapInfo Info;
    std::vector<uint8_t> Bits;
};

// columns and rows count from the picture's left and top and lie inside it. Raises EReadError on
// damaged data, as DecodeDib does.
TDibPart PickDibPixels(const TBitmapInfo &info, const uint8_t *bits, size_t n,
                       std::span<const int> columns, std::span<const int> rows);

// RLE data (RLE8, or RLE4 with four) of a picture of rows of colour-table indices, each
// `width` long, given top row first. Pixels of index 0 at the end of a row or of the picture are
// left to the decoder's colour 0.
std::vector<uint8_t> EncodeRle(std::span<const uint8_t> indices, int width, bool four);

} // namespace qel
