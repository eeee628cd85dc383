// Zoom settings of the page preview and the arithmetic of fixed and fitted zooms.
//
// TQelZoom names the preview's zoom: seven fixed percentages and three fits (the page's width,
// height, or the whole page in the control). The engine's preview settings name the viewer's
// starting zoom with it. The functions here are pure; TQelPreview applies them.
#pragma once

#include <cstdint>

namespace qel
{

enum TQelZoom : uint8_t {
    az200 = 0,
    az150 = 1,
    az100 = 2,
    az75 = 3,
    az50 = 4,
    az25 = 5,
    az10 = 6,
    azWidth = 7,
    azHeight = 8,
    azPage = 9,
};

// Zoom percentages are kept within these bounds, so a tiny control or a fit repeated on a
// page of odd size never gives a zero, negative or runaway zoom.
inline constexpr int QelMinZoom = 1;
inline constexpr int QelMaxZoom = 1000;
int ClampZoom(int percent);

// The percentage of a fixed zoom; 0 for the fits and any other ordinal.
int FixedZoomPercent(int zoom);

// Fitted zooms of a control of the given outer size on a page of the given size in inches, at
// the screen's pixels per inch: Round(size x 100 / (paper x ppi)) - 2, clamped. A paper
// length of 0 or less gives 100.
int FitWidthPercent(int controlWidth, double paperWidth, int ppi);
int FitHeightPercent(int controlHeight, double paperLength, int ppi);
// Whole page: true when the control is relatively taller than the page (fit to width), false
// (fit to height) otherwise, ties included. Compared by cross-multiplication of the control's
// pixels and the paper's tenths of a millimetre, so a tie is exact.
bool FitPageByWidth(int controlWidth, int controlHeight, double paperWidth, double paperLength);

// The zoomed page size in screen pixels: Round(ppi x paper x percent / 100), halves to even.
int ZoomedPageExtent(double paperInches, int percent, int ppi);

} // namespace qel
