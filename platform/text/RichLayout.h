// Line layout of rich text: a character range broken into lines at a width, measured on a
// device context, and drawn onto another.
//
// Layout works in the logical units of the measuring device context, with fonts sized for its
// pixels per inch. Lines break after blanks, around ideographs (not before closing or after
// opening punctuation), after hyphens; a word wider than the line is split between characters;
// every line takes at least one character. Blanks at a line end hang past the right edge.
// Paragraph indents, spacing, line spacing, alignment (justified lines spread their room over
// the blanks, or between the characters of a line without blanks) and tab stops (explicit,
// then every default tab distance) are honoured. A range that starts inside a paragraph starts
// a line there; characters outside the range are neither laid out nor drawn.
//
// The layout object measures with the device context given to it, saving and restoring that
// context's state around each call; the document and the context must outlive it.
#pragma once

#include "platform/gdi/DeviceContext.h"
#include "platform/text/RichDocument.h"

#include <vector>

namespace qel
{

// One drawn piece of a line: characters of one format and character set.
struct TLayoutRun {
    int32_t Start = 0; // characters [Start, End)
    int32_t End = 0;
    int X = 0;                     // left edge, from the layout's left
    std::vector<int> Advances;     // per character (UTF-16 unit; 0 for the second of a pair)
    TCharFormat Format;            // effective
    uint8_t Charset = 0;           // the character set the bytes are in
    AnsiString Bytes;              // the text as drawn
    std::vector<int> ByteAdvances; // per byte: a character's advance on its first byte
    bool Spaced = false;           // advances differ from the font's own (justified)
    bool Object = false;           // an embedded object's box, nothing to draw
    int Width = 0;
    int Ascent = 0; // of the run's font (objects: their height)
    int Shift = 0;  // baseline raised by (negative: lowered)
};

struct TLayoutLine {
    int32_t Start = 0; // characters [Start, End), with hanging blanks and a line or paragraph end
    int32_t End = 0;
    int Top = 0; // from the layout's top
    int Height = 0;
    int Ascent = 0; // baseline = Top + Ascent
    bool FirstOfParagraph = false;
    bool LastOfParagraph = false;
    std::vector<TLayoutRun> Runs;
};

struct TLayoutResult {
    std::vector<TLayoutLine> Lines;
    int32_t Stop = 0; // the first character not laid out (the range's end when all fit)
    int Height = 0;   // of the lines laid out, with paragraph spacing
};

class TRichLayout
{
public:
    TRichLayout(const TRichDocument &doc, TDeviceContext &measure);
    ~TRichLayout();
    TRichLayout(const TRichLayout &) = delete;
    TRichLayout &operator=(const TRichLayout &) = delete;

    // Lays out a range in a box `width` units wide. With maxHeight >= 0 layout stops before the
    // first line whose bottom would pass it.
    TLayoutResult Layout(TCharRange range, int width, int maxHeight);

    int PixelsPerInchX() const { return FPpiX; }
    int PixelsPerInchY() const { return FPpiY; }

private:
    struct TImpl;
    const TRichDocument &FDoc;
    TDeviceContext &FMeasure;
    int FPpiX, FPpiY;
    std::unique_ptr<TImpl> FImpl;
};

// Draws laid-out lines onto a device context with the layout's top-left at `origin` (logical
// units of dc), clipping text to `clip`. Positions and sizes are scaled from the layout's
// resolution to dc's pixels per inch. Embedded pictures of doc (when given) are painted in their
// boxes, clipped likewise; without doc their boxes stay empty. Leaves dc's state as it was.
void DrawLayout(TDeviceContext &dc, const TLayoutResult &layout, int layoutPpiX, int layoutPpiY,
                TPoint origin, const TRect &clip, const TRichDocument *doc = nullptr);

} // namespace qel
