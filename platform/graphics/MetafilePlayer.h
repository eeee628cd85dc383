// Playing metafiles onto any device context.
//
// PlayEmf and PlayWmf draw a parsed metafile so that its frame (EMF) or bounding box (placeable
// WMF) fills destRect, given in the target's logical units. The players keep the metafile's own
// coordinate state (map mode, window and viewport, world transform for EMF) and compute device
// pixels themselves, so the target draws in MM_TEXT for the duration; the target's state is
// saved before and restored after, and its drawing attributes start from GDI's defaults.
// The records the system's own metafiles and common files contain are played: objects, modes,
// colours, clipping rectangles, lines, shapes, polygons, paths, text and bitmaps. Others are
// skipped, as is a record whose fields do not fit its size or refer to a missing object; no
// record ever reads outside its bytes.
#pragma once

#include "platform/gdi/DeviceContext.h"
#include "platform/graphics/MetafileDocument.h"

namespace qel
{

void PlayEmf(const TEmfDocument &doc, TDeviceContext &dc, const TRect &destRect);
void PlayWmf(const TWmfDocument &doc, TDeviceContext &dc, const TRect &destRect);

} // namespace qel
