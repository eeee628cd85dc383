// Word wrap as a multi-line edit control does it, for memo text.
//
// WrapText breaks text bytes (in a code page) into lines no wider than a width, measured with
// the font selected into a device context (its text extents, in the context's logical units).
// A line breaks after a run of blanks (the blanks stay at the end of the line and never wrap
// by themselves) or next to a double-byte character; a word wider than the width is split
// between characters; every line holds at least one character, so the wrap always ends, even
// for a width of 0 or less. The two bytes of a double-byte character are never parted. CR LF
// and a lone LF end paragraphs; a lone CR stays in its line as a character. Tabs advance to the
// next multiple of the tab distance (a distance of 0 or less: a tab is as wide as a blank). The
// device context is only measured with; its state is left as it was.
#pragma once

#include "platform/gdi/DeviceContext.h"
#include "platform/rtl/AnsiString.h"

#include <vector>

namespace qel
{

struct TWrapOptions {
    int Width = 0;       // logical units
    int TabDistance = 0; // logical units
    int CodePage = 0;    // of the text; 0: the code page of the selected font
    // Count the empty line after a final line break, and the one empty line of an empty text,
    // as the edit control's line count does. Off: a text ending with a line break has no empty
    // last line and an empty text has no lines.
    bool TrailingEmptyLine = false;
};

struct TWrappedLine {
    size_t Start = 0;          // byte offset in the text
    size_t Length = 0;         // bytes, without the line break
    bool EndsParagraph = true; // the line ends at a line break or the end of the text
};

std::vector<TWrappedLine> WrapTextLines(TDeviceContext &dc, ByteView text,
                                        const TWrapOptions &options);

// The lines' texts.
std::vector<AnsiString> WrapText(TDeviceContext &dc, ByteView text, const TWrapOptions &options);

} // namespace qel
