// Fuzz target: picture bytes as stored in report files, read by the picture loader and by the
// report bitmap reader and drawn on a small page. Nothing may crash or read out of bounds;
// damaged data loads nothing.
#include "platform/classes/Stream.h"
#include "platform/gdi/RasterDC.h"
#include "report/format/QelBitmap.h"
#include "report/format/QelGraphicLoader.h"
#include "report/format/QelUtil.h"

#include <cstdint>
#include <vector>

using namespace qel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Text in metafiles is drawn with the fake font: no font files are read while fuzzing.
    SetFakeFontsDefault(true);
    std::vector<uint8_t> bytes(data, data + size);
    TRasterDeviceContext page(24, 24);
    {
        TMemoryStream stream(bytes);
        std::unique_ptr<TGraphic> graphic = LoadGraphicFromStream(stream);
        if (graphic) {
            try {
                StretchDrawGraphic(page, TRect{0, 0, 24, 24}, *graphic);
            } catch (const Exception &) {
                // A picture that loaded may still refuse to play; that is reported, not a crash.
            }
        }
    }
    {
        TMemoryStream stream(bytes);
        TQelBitmap bitmap;
        bitmap.LoadFromStream(stream);
        bitmap.StretchDraw(page, TRect{0, 0, 23, 23});
        bitmap.Draw(page, 2, 2);
    }
    return 0;
}
