// Turns the bytes of a stored picture back into a picture object of the class library.
//
// LoadGraphicFromStream looks at the first bytes of a picture stream (a Windows bitmap, an
// enhanced metafile, a placeable metafile, an icon or a JPEG, optionally behind the 8-byte
// header a database field puts in front of a picture) and returns the first kind that loads, or
// null. Damaged data never raises: a kind that fails to load is passed over and the next kind
// is tried; data that no kind takes gives null. A JPEG is decoded as it loads, so one damaged
// behind a sound header gives null too. The caller owns the result.
#pragma once

#include "platform/gdi/Graphics.h"

#include <memory>

namespace qel
{

class TStream;

std::unique_ptr<TGraphic> LoadGraphicFromStream(TStream &stream);

} // namespace qel
