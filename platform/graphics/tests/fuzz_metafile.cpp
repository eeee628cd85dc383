// Fuzz target: EMF and placeable WMF files parsed, played onto a raster device and converted.
#include "platform/classes/Stream.h"
#include "platform/gdi/RasterDC.h"
#include "platform/graphics/Metafile.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace qel;
    SetFakeFontsDefault(true); // fixed metrics, no font files: fast and the same everywhere
    try {
        TMemoryStream stream(std::vector<uint8_t>(data, data + size));
        TMetafile metafile;
        metafile.LoadFromStream(stream);
        TRasterDeviceContext dc(32, 32);
        TCanvas canvas;
        canvas.SetHandle(&dc);
        canvas.StretchDraw(TRect{0, 0, 32, 32}, metafile);
        // The other format, through the converters.
        metafile.SetEnhanced(!metafile.Enhanced());
        TMemoryStream converted;
        metafile.SaveToStream(converted);
    } catch (const Exception &) {
    }
    return 0;
}
