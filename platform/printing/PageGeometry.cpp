// The page a device mode gives on a printer.
#include "platform/printing/PageGeometry.h"

#include "platform/printing/JobOptions.h"
#include "platform/printing/PaperSizes.h"
#include "platform/rtl/MathUtil.h"

#include <algorithm>
#include <utility>

namespace qel
{

namespace
{

// Used only when the device mode, the printer defaults and the printer's resolution list all give
// no resolution.
constexpr int FallbackDpi = 600;
// DeviceResolution clamps both axes to this range, so it never yields zero or more than 9600 dpi.
constexpr int MinDpi = 1;
constexpr int MaxDpi = 9600;

// There are 72 points to the inch, so A4's 21000 hundredths of a millimetre give 21000 × 72 /
// 2540, about 595.3 points.
double HmmToPoints(int32_t hmm)
{
    return hmm * 72.0 / HmmPerInch;
}

// The printer's default paper; for a printer that names none, the locale's paper when the
// printer lists it.
const TPrinterPaper *DefaultPaper(const TPrinterCapabilities &caps)
{
    const TDeviceMode &d = caps.Defaults;
    if (const TPrinterPaper *p = SelectedPaper(d, caps))
        return p;
    return caps.PaperByCode(LocalePaperCode());
}

void TakeMargins(TPageGeometry &g, const TPrinterPaper *paper)
{
    // Without a paper the margins stay zero.
    if (!paper)
        return;
    g.MarginLeft = paper->MarginLeft;
    g.MarginTop = paper->MarginTop;
    g.MarginRight = paper->MarginRight;
    g.MarginBottom = paper->MarginBottom;
}

// Portrait paper size and margins.
TPageGeometry PortraitPaper(const TDeviceMode &mode, const TPrinterCapabilities &caps)
{
    TPageGeometry g;
    const TPrinterPaper *def = DefaultPaper(caps);
    if (const TPrinterPaper *paper = SelectedPaper(mode, caps)) {
        g.Width = paper->Width;
        g.Length = paper->Length;
        TakeMargins(g, paper);
        return g;
    }
    // Sizes not taken from a printer paper keep the default paper's margins, or zero margins when
    // there is no default paper.
    TakeMargins(g, def);
    if (mode.Has(DM_PAPERSIZE) && mode.dmPaperSize == DMPAPER_USER && mode.Has(DM_PAPERLENGTH) &&
        mode.Has(DM_PAPERWIDTH) && mode.dmPaperLength > 0 && mode.dmPaperWidth > 0) {
        // Device mode sizes are in tenths of a millimetre and the geometry is in hundredths, hence
        // × 10: 2100 becomes 21000.
        g.Width = mode.dmPaperWidth * 10;
        g.Length = mode.dmPaperLength * 10;
    } else if (const TPaperSizeInfo *known =
                   mode.Has(DM_PAPERSIZE) ? PaperSizeByCode(mode.dmPaperSize) : nullptr) {
        g.Width = known->Width * 10;
        g.Length = known->Length * 10;
    } else if (def) {
        g.Width = def->Width;
        g.Length = def->Length;
    } else {
        const TPaperSizeInfo *local = PaperSizeByCode(LocalePaperCode());
        g.Width = local->Width * 10;
        g.Length = local->Length * 10;
    }
    return g;
}

} // namespace

double TPageGeometry::WidthPt() const
{
    return HmmToPoints(Width);
}
double TPageGeometry::LengthPt() const
{
    return HmmToPoints(Length);
}
int TPageGeometry::PixelsX(int32_t hmm) const
{
    // For example, 21000 hundredths of a millimetre at 600 dpi give 21000 × 600 / 2540, about 4960
    // pixels.
    return MulDiv(hmm, DpiX, HmmPerInch);
}
int TPageGeometry::PixelsY(int32_t hmm) const
{
    return MulDiv(hmm, DpiY, HmmPerInch);
}

TDeviceCaps TPageGeometry::Caps() const
{
    TDeviceCaps caps;
    caps.Technology = DT_RASPRINTER;
    caps.LogPixelsX = DpiX;
    caps.LogPixelsY = DpiY;
    caps.PhysicalWidth = PixelsX(Width);
    caps.PhysicalHeight = PixelsY(Length);
    caps.PhysicalOffsetX = PixelsX(MarginLeft);
    caps.PhysicalOffsetY = PixelsY(MarginTop);
    // The printable width is the paper less both margins, held at zero when the margins overlap.
    caps.HorzRes = std::max(0, caps.PhysicalWidth - caps.PhysicalOffsetX - PixelsX(MarginRight));
    caps.VertRes = std::max(0, caps.PhysicalHeight - caps.PhysicalOffsetY - PixelsY(MarginBottom));
    return caps;
}

void DeviceResolution(const TDeviceMode &mode, const TPrinterCapabilities &caps, int &dpiX,
                      int &dpiY)
{
    const TDeviceMode &def = caps.Defaults;
    // The device mode's quality wins, then the printer defaults' quality, then the first listed
    // resolution, then FallbackDpi.
    if (mode.Has(DM_PRINTQUALITY) && mode.dmPrintQuality > 0) {
        dpiX = mode.dmPrintQuality;
        dpiY = mode.Has(DM_YRESOLUTION) && mode.dmYResolution > 0 ? mode.dmYResolution : dpiX;
        // For example, 600 by 1200 on a printer with only 600 by 600 becomes 600 by 600; if
        // neither pair is offered, the requested pair stays.
        if (!caps.HasResolution(dpiX, dpiY) && caps.HasResolution(dpiX, dpiX))
            dpiY = dpiX;
    } else if (def.Has(DM_PRINTQUALITY) && def.dmPrintQuality > 0) {
        // The printer's own default pair is taken without checking the resolution list.
        dpiX = def.dmPrintQuality;
        dpiY = def.Has(DM_YRESOLUTION) && def.dmYResolution > 0 ? def.dmYResolution : dpiX;
    } else if (!caps.Resolutions.empty()) {
        dpiX = caps.Resolutions.front().X;
        dpiY = caps.Resolutions.front().Y;
    } else {
        dpiX = dpiY = FallbackDpi;
    }
    dpiX = std::clamp(dpiX, MinDpi, MaxDpi);
    dpiY = std::clamp(dpiY, MinDpi, MaxDpi);
}

TPageGeometry ComputePageGeometry(const TDeviceMode &mode, const TPrinterCapabilities &caps)
{
    TPageGeometry g = PortraitPaper(mode, caps);
    if (mode.IsLandscape()) {
        // The page is turned a quarter counter-clockwise onto the paper: its top lies along
        // the paper's left edge and its left along the paper's bottom.
        std::swap(g.Width, g.Length);
        // Margins move a quarter turn: portrait left 5, top 10, right 6, bottom 20 become
        // landscape left 20, top 5, right 10, bottom 6.
        int32_t left = g.MarginBottom, top = g.MarginLeft, right = g.MarginTop,
                bottom = g.MarginRight;
        g.MarginLeft = left;
        g.MarginTop = top;
        g.MarginRight = right;
        g.MarginBottom = bottom;
    }
    // Resolution does not depend on orientation, so it is set after the turn, unchanged.
    DeviceResolution(mode, caps, g.DpiX, g.DpiY);
    return g;
}

} // namespace qel
