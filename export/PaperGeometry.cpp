/*
 * Turns a device-mode paper code into a width and height, and a printer setup's paper into a page
 * size in pixels. PaperDimensions scans the table for the code and converts the stored sides when
 * the requested unit differs from the stored one. It then assigns the long and short sides to
 * width and height by orientation. The pixel functions multiply the setup's inches by pixels per
 * inch, round halves to even and clamp to the 32-bit range.
 */
#include "export/PaperGeometry.h"

#include "platform/rtl/MathUtil.h"
#include "report/format/QelPrinterSetup.h"

#include <array>

namespace qel
{

namespace
{

// Exactly 25.4 mm make an inch; all four conversions in this file use this one factor.
constexpr double MillimetresPerInch = 25.4;

struct TPaperEntry {
    int Code;
    double Long;  // stored first
    double Short; // stored second
    bool Metric;  // stored in millimetres, else inches
};

// The stored sizes. Ledger (4) is stored short side first, as the printers report it: its
// portrait width is 17 and its height 11.
constexpr std::array<TPaperEntry, 27> PaperTable{{
    {1, 11, 8.5, false},       {2, 11, 8.5, false},     {3, 17, 11, false},
    {4, 11, 17, false},        {5, 14, 8.5, false},     {6, 8.5, 5.5, false},
    {7, 10.5, 7.25, false},    {8, 420, 297, true},     {9, 297, 210, true},
    {10, 297, 210, true},      {11, 210, 148, true},    {12, 354, 250, true},
    {13, 257, 182, true},      {14, 13, 8.5, false},    {15, 275, 215, true},
    {16, 14, 10, false},       {17, 17, 11, false},     {18, 11, 8.5, false},
    {19, 8.875, 3.875, false}, {20, 9.5, 4.125, false}, {21, 10.375, 4.5, false},
    {22, 11, 4.75, false},     {23, 11.5, 5, false},    {24, 22, 17, false},
    {25, 34, 22, false},       {26, 44, 34, false},     {PaperUserDefined, 0, 0, false},
}};

} // namespace

// Example: A4 (9, 297 by 210 mm) in inches, portrait, gives width 210/25.4 ≈ 8.27 and height
// 297/25.4 ≈ 11.69.
void PaperDimensions(int orientation, int paperCode, double &width, double &height, int units)
{
    double longSide = 0, shortSide = 0;
    for (const TPaperEntry &e : PaperTable) {
        if (e.Code != paperCode)
            continue;
        longSide = e.Long;
        shortSide = e.Short;
        // A units value other than 0 or 1 matches neither branch and gets the sides in their
        // stored unit.
        if (e.Metric && units == puInches) {
            longSide /= MillimetresPerInch;
            shortSide /= MillimetresPerInch;
        } else if (!e.Metric && units == puMillimetres) {
            longSide *= MillimetresPerInch;
            shortSide *= MillimetresPerInch;
        }
        // Codes in the table are unique, so the first match is the only one.
        break;
    }
    // Any orientation other than 2, invalid ones included, is taken as portrait.
    if (orientation == OrientationLandscape) {
        width = longSide;
        height = shortSide;
    } else {
        width = shortSide;
        height = longSide;
    }
}

void PaperSizeInches(int orientation, int paperCode, double &width, double &height)
{
    PaperDimensions(orientation, paperCode, width, height, puInches);
}

double InchesToMillimetres(double value)
{
    return value * MillimetresPerInch;
}

double MillimetresToInches(double value)
{
    return value / MillimetresPerInch;
}

int PageWidthPixels(const TQelPrinterSetup &setup, double pixelsPerInchX)
{
    // Example: a width of 8.5 inches at 96 pixels per inch gives 816.
    return ClampToInt32(RoundHalfEven(pixelsPerInchX * setup.PaperWidth()));
}

int PageHeightPixels(const TQelPrinterSetup &setup, double pixelsPerInchY)
{
    return ClampToInt32(RoundHalfEven(pixelsPerInchY * setup.PaperLength()));
}

} // namespace qel
