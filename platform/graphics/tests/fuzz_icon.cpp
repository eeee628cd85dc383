// Fuzz target: icon files through the icon reader, drawn onto a small raster device.
#include "platform/classes/Stream.h"
#include "platform/gdi/Canvas.h"
#include "platform/gdi/RasterDC.h"
#include "platform/graphics/Icon.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace qel;
    SetFakeFontsDefault(true); // fixed metrics, no font files: fast and the same everywhere
    try {
        TMemoryStream stream(std::vector<uint8_t>(data, data + size));
        TIcon icon;
        icon.LoadFromStream(stream);
        TRasterDeviceContext dc(16, 16);
        TCanvas canvas;
        canvas.SetHandle(&dc);
        canvas.StretchDraw(TRect{0, 0, 16, 16}, icon);
    } catch (const Exception &) {
    }
    return 0;
}
