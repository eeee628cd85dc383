// Paper sizes by device-mode paper code and unit conversions of the page geometry.
//
// PaperDimensions looks a paper code up in the table of stored sizes (long side first, in the
// unit the paper is defined in) and answers width and height in inches or millimetres for an
// orientation. Codes outside the table, user-defined paper (256) included, answer 0 by 0.
// PageWidthPixels and PageHeightPixels give a report page's size in recording pixels from its
// printer setup. Pure functions; nothing is owned.
#pragma once

namespace qel
{

class TQelPrinterSetup;

enum TZqPaperUnits { puInches = 0, puMillimetres = 1 };

inline constexpr int PaperUserDefined = 256; // device-mode code of a custom paper size
inline constexpr int OrientationPortrait = 1;
inline constexpr int OrientationLandscape = 2;

// Width and height of a paper in units; with orientation 2 (landscape) the width is the long
// side, otherwise the short side.
void PaperDimensions(int orientation, int paperCode, double &width, double &height, int units);
void PaperSizeInches(int orientation, int paperCode, double &width, double &height);

// The largest paper side any printer is set to: a device mode holds custom paper sizes in
// tenths of a millimetre in 16 bits, so 3276.7 mm (about 129 inches). Writers refuse pages
// beyond it rather than lay out a grid or a canvas of that size.
inline constexpr double MaxPaperSideInches = 3276.7 / 25.4;

double InchesToMillimetres(double value);
double MillimetresToInches(double value);

// A page of the setup's paper width and length (inches) in recording pixels per inch, rounded
// halves to even and held to the 32-bit range.
int PageWidthPixels(const TQelPrinterSetup &setup, double pixelsPerInchX);
int PageHeightPixels(const TQelPrinterSetup &setup, double pixelsPerInchY);

} // namespace qel
