/*
 * Zoom arithmetic for the page preview: the percentage of a fixed zoom by its ordinal, fitted
 * percentages from control and paper sizes, and zoomed page extents, each bounded so no result is
 * zero, negative or runaway.
 */
#include "viewer/QelZoom.h"

#include "platform/rtl/MathUtil.h"
#include "report/format/QelPrinterSetup.h"

#include <algorithm>

namespace qel
{

int ClampZoom(int percent)
{
    return std::clamp(percent, QelMinZoom, QelMaxZoom);
}

int FixedZoomPercent(int zoom)
{
    static constexpr int percents[] = {200, 150, 100, 75, 50, 25, 10};
    return zoom >= az200 && zoom <= az10 ? percents[zoom] : 0;
}

namespace
{

// Example: an 800-pixel control on 8.5 in paper at 96 ppi gives 816 pixels, 98.04, rounded to 98,
// minus 2 is 96.
int Fit(int controlExtent, double paper, int ppi)
{
    const double pixels = paper * ppi;
    // A NaN paper size also lands here, since the negated comparison is true for it.
    if (!(pixels > 0))
        return 100;
    const double exact = controlExtent * 100.0 / pixels;
    // Bounds the quotient before the conversion to int so that conversion cannot overflow.
    const double bounded = std::clamp(exact, -1e6, 1e6);
    return ClampZoom(static_cast<int>(RoundHalfEven(bounded)) - 2);
}

} // namespace

int FitWidthPercent(int controlWidth, double paperWidth, int ppi)
{
    return Fit(controlWidth, paperWidth, ppi);
}

int FitHeightPercent(int controlHeight, double paperLength, int ppi)
{
    return Fit(controlHeight, paperLength, ppi);
}

bool FitPageByWidth(int controlWidth, int controlHeight, double paperWidth, double paperLength)
{
    // height / width > length / paperWidth, both sides multiplied out.
    const int64_t w = InchesToTenthsMm(paperWidth);
    const int64_t l = InchesToTenthsMm(paperLength);
    // The 64-bit products keep large controls and papers from overflowing.
    return int64_t(controlHeight) * w > l * int64_t(controlWidth);
}

int ZoomedPageExtent(double paperInches, int percent, int ppi)
{
    const double v = ppi * (paperInches * percent / 100.0);
    return static_cast<int>(std::clamp<int64_t>(RoundHalfEven(v), 0, 1 << 20));
}

} // namespace qel
