// What a page shows of a bitmap drawn larger or smaller than its own size.
//
// SampleShownPart gives the pixels a raster device of the page shows inside `shown` when a DIB
// is drawn as StretchDIBits(dest, source rectangle) draws it there: drawn at the same device
// pixels, so they are exactly the pixels playing the whole picture onto the page gives there.
// dest is in device pixels (positive sizes), the source rectangle counts its top row from the
// picture's top, shown lies inside dest. Only the source rows the part shown samples are
// decoded (plain 32-bit rows are read where they lie), so a large picture of which a few rows
// show costs those rows. Raises EReadError on damaged data. A pure function; owns nothing.
#pragma once

#include "platform/gdi/Dib.h"
#include "platform/gdi/GdiTypes.h"
#include "platform/gdi/PixelBuffer.h"

namespace qel
{

TPixelBuffer SampleShownPart(const TRect &dest, int xSrc, int srcTop, int wSrc, int hSrc,
                             const TBitmapInfo &info, const uint8_t *bits, size_t bitsSize,
                             const TRect &shown, int stretchMode);

} // namespace qel
