// Helpers of the pixel tests: a small raster page and ways to look at its pixels.
#pragma once

#include "platform/gdi/RasterDC.h"

#include <string>

namespace qel::test
{

inline constexpr TColorRef kBlack = 0x000000;
inline constexpr TColorRef kWhite = 0xFFFFFF;
inline constexpr TColorRef kRed = 0x0000FF;
inline constexpr TColorRef kBlue = 0xFF0000;

// The rows of a device rectangle as text: '#' for `ink`, '.' for anything else.
inline std::string Picture(TRasterDeviceContext &dc, const TRect &r, TColorRef ink = kBlack)
{
    std::string s;
    for (int y = r.Top; y < r.Bottom; ++y) {
        for (int x = r.Left; x < r.Right; ++x)
            s += dc.GetPixel(x, y) == ink ? '#' : '.';
        s += '\n';
    }
    return s;
}

// The bounding box of the pixels that differ from `paper`; empty when there are none.
inline TRect InkBox(TRasterDeviceContext &dc, TColorRef paper = kWhite)
{
    TRect box;
    bool any = false;
    for (int y = 0; y < dc.Height(); ++y)
        for (int x = 0; x < dc.Width(); ++x)
            if (dc.GetPixel(x, y) != paper) {
                if (!any)
                    box = TRect{x, y, x + 1, y + 1};
                box = UnionRect(box, TRect{x, y, x + 1, y + 1});
                any = true;
            }
    return box;
}

inline int CountInk(TRasterDeviceContext &dc, const TRect &r, TColorRef paper = kWhite)
{
    int n = 0;
    for (int y = r.Top; y < r.Bottom; ++y)
        for (int x = r.Left; x < r.Right; ++x)
            n += dc.GetPixel(x, y) != paper;
    return n;
}

} // namespace qel::test
