// Playback helpers for records whose drawing lives in other units: the pictures of records 32
// and 33 and the rich text of record 40.
//
// LoadRecordGraphic gives the picture a record's stream holds, or null when it holds none that
// can be read (the record then draws nothing). PlayRichText draws a character range of rich
// text into a rectangle of the device context with the page font.
#pragma once

#include "platform/gdi/GdiTypes.h"
#include "platform/rtl/AnsiString.h"

#include <cstdint>
#include <memory>

namespace qel
{

class TDeviceContext;
class TFont;
class TGraphic;
class TStream;

std::unique_ptr<TGraphic> LoadRecordGraphic(ByteView bytes);

void PlayRichText(TDeviceContext &dc, const TFont &font, bool useFont, int32_t first, int32_t end,
                  int ppiX, int ppiY, const TRect &rect, TStream &rtf);

} // namespace qel
