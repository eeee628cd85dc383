// Device measurements, the viewport origin of the preview and the ancestor test of components.
#include "report/format/QelUtil.h"

#include "platform/classes/Component.h"
#include "platform/rtl/MathUtil.h"

namespace qel
{

// Reads device capabilities into points, sizes and rectangles, tests a component's ancestor flag,
// and sets a viewport origin from inch-based units. Each value is read from GetDeviceCaps on every
// call, and the rectangle and origin routines build on the measurement routines.
bool IsAncestorComponent(const TComponent *component)
{
    return component != nullptr && (component->ComponentState() & csAncestor) != 0;
}

bool IsDisplayDevice(const TDeviceContext &dc)
{
    // Only the lowest bit is tested, so every odd technology number counts as display-like.
    return (dc.GetDeviceCaps(TECHNOLOGY) & 1) != 0;
}

TPoint DevicePixelsPerInch(const TDeviceContext &dc)
{
    return TPoint{dc.GetDeviceCaps(LOGPIXELSX), dc.GetDeviceCaps(LOGPIXELSY)};
}

TPoint DevicePhysicalOffset(const TDeviceContext &dc)
{
    return TPoint{dc.GetDeviceCaps(PHYSICALOFFSETX), dc.GetDeviceCaps(PHYSICALOFFSETY)};
}

TSize DevicePrintableSize(const TDeviceContext &dc)
{
    return TSize{dc.GetDeviceCaps(HORZRES), dc.GetDeviceCaps(VERTRES)};
}

TSize DevicePhysicalSize(const TDeviceContext &dc)
{
    return TSize{dc.GetDeviceCaps(PHYSICALWIDTH), dc.GetDeviceCaps(PHYSICALHEIGHT)};
}

TRect DevicePrintableRect(const TDeviceContext &dc)
{
    TPoint offset = DevicePhysicalOffset(dc);
    TSize size = DevicePrintableSize(dc);
    // Right and bottom are offset plus size, so they lie one past the last printable pixel: an
    // offset of (50, 60) and a size of 4800 x 6400 give (50, 60, 4850, 6460).
    return TRect{offset.x, offset.y, offset.x + size.cx, offset.y + size.cy};
}

bool SetViewportOrigin(TDeviceContext &dc, int unitsX, int unitsY, int x, int y)
{
    if (unitsX <= 0 || unitsY <= 0)
        return false;
    TPoint ppi = DevicePixelsPerInch(dc);
    // With 1440 units per inch, x = 720 on a 600-pixels-per-inch device gives an origin x of 300
    // pixels.
    dc.SetViewportOrgEx(MulDiv(x, ppi.x, unitsX), MulDiv(y, ppi.y, unitsY));
    return true;
}

} // namespace qel
