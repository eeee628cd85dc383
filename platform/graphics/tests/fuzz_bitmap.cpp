// Fuzz target: .bmp files through the bitmap reader, drawn onto a small raster device.
#include "platform/classes/Stream.h"
#include "platform/gdi/RasterDC.h"
#include "platform/graphics/Bitmap.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace qel;
    SetFakeFontsDefault(true); // fixed metrics, no font files: fast and the same everywhere
    try {
        TMemoryStream stream(std::vector<uint8_t>(data, data + size));
        TBitmap bitmap;
        bitmap.LoadFromStream(stream);
        TRasterDeviceContext dc(16, 16);
        TCanvas canvas;
        canvas.SetHandle(&dc);
        canvas.StretchDraw(TRect{0, 0, 16, 16}, bitmap);
    } catch (const Exception &) {
    }
    return 0;
}
