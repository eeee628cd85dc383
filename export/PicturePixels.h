// Pictures turned into the bitmaps the document writers save, without copies that change nothing.
//
// Drawing an opaque bitmap, or a JPEG picture at its own size, onto a white bitmap of the same
// size gives exactly its pixels; such a picture is used as it is (its pixels shared, see
// TBitmap::SharePixelsOf) instead of being drawn onto a new bitmap of the same size. Everything
// else is drawn as StretchGraphicToBitmap draws it, so the pixels are the same either way.
// The picture is read, never changed (a JPEG picture decodes its pixels once, as drawing it at its
// own size does); the caller owns both picture and bitmap.
#pragma once

#include "export/ExportDocument.h"
#include "platform/graphics/Bitmap.h"

#include <memory>

namespace qel
{

// The bitmap whose pixels drawing graphic at its own size on white gives, when graphic is
// width x height pixels: an opaque TBitmap, or a JPEG picture's decoded pixels; null otherwise.
const TBitmap *BitmapAsDrawn(TGraphic &graphic, int width, int height);

// Fills all of bitmap with graphic stretched over it, as StretchGraphicToBitmap does: the pixels
// of graphic shared when they are already what that gives, else StretchGraphicToBitmap.
void StretchPictureToBitmap(TGraphic &graphic, TBitmap &bitmap);

} // namespace qel
