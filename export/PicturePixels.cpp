/*
 * Fills a bitmap with a picture stretched over it, sharing the picture's own pixels when it is an
 * opaque bitmap or JPEG already at the target size, and drawing it otherwise.
 */
#include "export/PicturePixels.h"

#include "export/ExportBitmaps.h"
#include "platform/graphics/JPEGImage.h"

namespace qel
{

const TBitmap *BitmapAsDrawn(TGraphic &graphic, int width, int height)
{
    if (graphic.Width() != width || graphic.Height() != height || width <= 0 || height <= 0)
        return nullptr;
    const TBitmap *pixels = dynamic_cast<TBitmap *>(&graphic);
    if (auto *jpeg = dynamic_cast<TJPEGImage *>(&graphic))
        pixels = &jpeg->Bitmap(); // drawn at its own size, it decodes at full size anyway
    // A transparent bitmap is drawn instead, since its pixels alone would not match drawing it on
    // white.
    if (!pixels || pixels->Transparent() || pixels->Width() != width ||
        pixels->Height() != height)
        return nullptr;
    return pixels;
}

void StretchPictureToBitmap(TGraphic &graphic, TBitmap &bitmap)
{
    if (const TBitmap *pixels = BitmapAsDrawn(graphic, bitmap.Width(), bitmap.Height()))
        bitmap.SharePixelsOf(*pixels);
    else
        StretchGraphicToBitmap(graphic, bitmap);
}

} // namespace qel
