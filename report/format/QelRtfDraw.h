// Rich text drawing: renders a block of RTF into a rectangle of a device context.
//
// A TQelRtfDraw owns a hidden rich-text control (the rich-text engine of platform/text) and a
// font. Page playback makes one per rich-text record and uses it in this order:
//   SetFont (page font) -> UseFont, StartPos, EndPos, PixelsPerInchX/Y, Rect -> SetDC ->
//   LoadFromStream (the record's RTF) -> Draw.
// Rect is in device pixels with both edges inside; PixelsPerInchX/Y say how many of those
// pixels make an inch (the device's value scaled by the zoom). Pixels per inch of 0 (or less)
// mean "not set": the device's own value is used instead, never a zero divisor. The device
// context is the caller's; Draw saves and restores its state.
#pragma once

#include "platform/gdi/GdiTypes.h"
#include "platform/gdi/Graphics.h"

#include <cstdint>
#include <memory>

namespace qel
{

class TDeviceContext;
class TStream;

class TQelRtfDraw
{
public:
    TQelRtfDraw(); // creates the font and the control, then Reset
    ~TQelRtfDraw();
    TQelRtfDraw(const TQelRtfDraw &) = delete;
    TQelRtfDraw &operator=(const TQelRtfDraw &) = delete;

    // Position 0, no device, text emptied (TextLength 0), pixels per inch 0, range -1..-1,
    // UseFont false.
    void Reset();
    void SetFont(const TFont &font); // copies the font
    void SetDC(TDeviceContext *dc);  // the target device (not owned); null: none
    // Empties the control, loads the whole stream from its start as rich text and measures
    // TextLength anew. Text that is not RTF is loaded as plain text.
    void LoadFromStream(TStream &stream);
    // Renders the range [max(Position, StartPos), EndPos) into Rect on the device. Nothing
    // happens without a device or when Position is not below TextLength.
    void Draw();

    //----- settings (public, as playback fills them one by one)
    int32_t Position = 0; // first character not yet drawn
    TRect Rect;           // target rectangle in device pixels, right and bottom inside
    int32_t PixelsPerInchX = 0;
    int32_t PixelsPerInchY = 0;
    int32_t StartPos = -1; // first character of the range to draw
    int32_t EndPos = -1;   // end of the range (exclusive); -1 = to the end of the text
    bool UseFont = false;  // apply Font to the control's default attributes before drawing

    TDeviceContext *DC() const { return FDC; }
    int32_t TextLength() const { return FTextLength; }
    const TFont &Font() const { return FFont; }

    // The rectangle in twips as handed to the engine: left/top scaled, width and height of the
    // inclusive rectangle scaled, right/bottom = left/top + size - 1. Pixels per inch of 0 or
    // less mean "not set" and use the screen's.
    static TRect RectToTwips(const TRect &rect, int ppiX, int ppiY);

private:
    struct TControl; // the hidden rich-text control
    std::unique_ptr<TControl> FControl;
    TFont FFont;
    TDeviceContext *FDC = nullptr;
    int32_t FTextLength = 0;
};

} // namespace qel
