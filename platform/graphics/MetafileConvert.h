// Conversion between enhanced and Windows metafiles.
//
// EmfToPlaceableWmf plays an enhanced metafile onto a recorder of Windows-metafile records: the
// result is the 22-byte placeable header (key, bounding box from 0, 0 to the picture's size in
// reference pixels, those pixels per inch, checksum) followed by a metafile in the anisotropic
// mapping mode whose window is the picture. Pictures wider or taller than 16-bit coordinates
// allow are scaled down to fit. WmfToEmf plays a Windows metafile onto the metafile device
// context. Both return complete files; the input is not changed. WriteEmfAsPlaceableWmf writes
// the same bytes to a stream without holding the file: the pixels of the pictures go from the
// enhanced metafile to the stream.
#pragma once

#include "platform/graphics/MetafileDocument.h"

#include <cstdint>
#include <vector>

namespace qel
{

class TStream;

std::vector<uint8_t> EmfToPlaceableWmf(const TEmfDocument &doc);
void WriteEmfAsPlaceableWmf(const TEmfDocument &doc, TStream &stream);
TEmfDocument WmfToEmf(const TWmfDocument &doc);

// The natural size of a metafile in pixels at the given resolution.
TSize EmfPixelSize(const TEmfDocument &doc, int pixelsPerInch);
TSize WmfPixelSize(const TWmfDocument &doc, int pixelsPerInch);

} // namespace qel
