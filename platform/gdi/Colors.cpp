#include "platform/gdi/Colors.h"

#include "platform/gdi/GdiObjects.h"

namespace qel
{

TColorRef ColorToRGB(TColor color)
{
    if (color < 0)
        return GetSysColor(int(uint32_t(color) & 0xFF));
    return TColorRef(color);
}

} // namespace qel
