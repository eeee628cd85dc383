// The page a device mode gives on a printer: paper size and unprintable margins as the page is
// seen (landscape turns them), the resolution, and the device capabilities of its device
// context.
//
// Pure computation from a TDeviceMode and the printer's TPrinterCapabilities; nothing is kept.
#pragma once

#include "platform/gdi/DeviceContext.h"
#include "platform/printing/DeviceMode.h"
#include "platform/printing/PrinterCapabilities.h"

namespace qel
{

struct TPageGeometry {
    // Hundredths of a millimetre, as the page is seen: a landscape page is wider than long.
    int32_t Width = 0;
    int32_t Length = 0;
    int32_t MarginLeft = 0;
    int32_t MarginTop = 0;
    int32_t MarginRight = 0;
    int32_t MarginBottom = 0;
    int DpiX = 0;
    int DpiY = 0;

    double WidthPt() const; // the PDF page
    double LengthPt() const;
    // Device pixels at the resolution.
    int PixelsX(int32_t hmm) const;
    int PixelsY(int32_t hmm) const;
    TDeviceCaps Caps() const; // a raster printer with this paper and printable area
};

// The resolution a device mode prints at: a positive print quality is the x resolution and the
// y resolution, when set, the y one; when the printer does not offer that pair but offers the
// square one of the x resolution, that one. The quality codes and an unset quality take the
// printer's own resolution; 600 dots per inch when the printer names none.
void DeviceResolution(const TDeviceMode &mode, const TPrinterCapabilities &caps, int &dpiX,
                      int &dpiY);

// The paper is the one the form name or the paper code selects, a custom size of DMPAPER_USER
// with its length and width, or a size the paper table knows; otherwise the printer's default
// paper, and for a printer without one the locale's (Letter or A4, PaperSizes.h). Sizes that
// do not come with margins take those of that default paper.
TPageGeometry ComputePageGeometry(const TDeviceMode &mode, const TPrinterCapabilities &caps);

} // namespace qel
