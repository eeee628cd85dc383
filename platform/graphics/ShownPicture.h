// What a page shows of a bitmap drawn larger or smaller than its own size.
//
// ShownSamples tells which of the picture's pixels each device pixel inside `shown` takes when a
// DIB of width x height is drawn as StretchDIBits(dest, source rectangle) draws it there with a
// stretch mode that picks pixels (any but HALFTONE): the device is asked, with pictures of
// column and row numbers drawn at the very device pixels and over the very part the page draws
// it at and over, so the answer is exactly the page's. Columns[i] is the picture column that
// device column shown.Left + i shows, Rows[j] the picture row (from the top) that device row
// shown.Top + j shows. It costs a device of the page's part and a row and a column of numbers,
// whatever the picture's size. Only for pictures the device decodes before drawing (any but plain
// 32-bit rows, which it draws where they lie, bottom row first).
//
// SampleShownPart gives the pixels a raster device of the page shows inside `shown` when a DIB
// is drawn as StretchDIBits(dest, source rectangle) draws it there: drawn at the same device
// pixels, so they are exactly the pixels playing the whole picture onto the page gives there.
// dest is in device pixels (positive sizes), the source rectangle counts its top row from the
// picture's top, shown lies inside dest. Only the source rows the part shown samples are
// decoded (plain 32-bit rows are read where they lie), so a large picture of which a few rows
// show costs those rows. Raises EReadError on damaged data. A pure function; owns nothing.
//
// StretchedSamples tells the same along one axis for a picture stretched over the whole of a
// bitmap (as a canvas stretches a picture over a bitmap, or a picture is drawn into a bitmap of
// its natural size): which of `from` picture pixels each of the `to` pixels of the bitmap's row
// (or column, with vertical; rows counted from the picture's top) takes. The device is asked, with
// a row or column of numbers drawn over a row or column as long as the bitmap's, so the answer is
// exactly the bitmap's; plainBottomUp draws them as plain 32-bit rows stored bottom row first,
// which the device draws where they lie. It costs `from` + `to` pixels. Lengths beyond what the
// device can draw (32767) take the pixel under each pixel's middle.
#pragma once

#include "platform/gdi/Dib.h"
#include "platform/gdi/GdiTypes.h"
#include "platform/gdi/PixelBuffer.h"

#include <vector>

namespace qel
{

struct TShownSamples {
    std::vector<int> Columns;
    std::vector<int> Rows;
};

TShownSamples ShownSamples(const TRect &dest, int xSrc, int srcTop, int wSrc, int hSrc, int width,
                           int height, const TRect &shown, int stretchMode);

std::vector<int> StretchedSamples(int from, int to, bool vertical, bool plainBottomUp);

TPixelBuffer SampleShownPart(const TRect &dest, int xSrc, int srcTop, int wSrc, int hSrc,
                             const TBitmapInfo &info, const uint8_t *bits, size_t bitsSize,
                             const TRect &shown, int stretchMode);

} // namespace qel
