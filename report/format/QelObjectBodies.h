// The bodies of the report file's object table: fonts (50 bytes), pens (8) and brushes (5),
// decoded into plain structs, and the table entries that hold them.
//
// Decode reads exactly the body size from the bytes given; Encode writes exactly that many.
// Colours are class-library colour values (00BBGGRR, or negative system-colour references);
// styles and modes are the class library's enumeration ordinals, kept as stored.
#pragma once

#include "platform/rtl/AnsiString.h"
#include "report/format/QelConsts.h"

#include <array>
#include <cstdint>
#include <variant>

namespace qel
{

struct TQelFontBody {
    int32_t Color = 0;
    uint16_t Size = 0; // points
    uint8_t Italic = 0;
    uint8_t Underline = 0;
    uint8_t StrikeOut = 0;
    uint16_t Escapement = 0; // tenths of a degree, counter-clockwise
    uint16_t Weight = 400;
    uint8_t CharSet = 0;
    uint8_t OutPrecision = 0;
    uint8_t ClipPrecision = 0;
    uint8_t Quality = 0;
    uint8_t PitchAndFamily = 0;
    AnsiString FaceName; // at most 31 bytes; longer names are cut when encoded
    friend bool operator==(const TQelFontBody &, const TQelFontBody &) = default;
};

struct TQelPenBody {
    int32_t Color = 0;
    uint8_t Style = 0;  // 0 solid .. 6 inside frame
    uint16_t Width = 0; // recording pixels
    uint8_t Mode = 4;   // 0 black .. 15 not-xor; 4 copy
    friend bool operator==(const TQelPenBody &, const TQelPenBody &) = default;
};

struct TQelBrushBody {
    int32_t Color = 0;
    uint8_t Style = 0; // 0 solid .. 7 diagonal cross
    friend bool operator==(const TQelBrushBody &, const TQelBrushBody &) = default;
};

using TQelFontBytes = std::array<uint8_t, QelFontBodySize>;
using TQelPenBytes = std::array<uint8_t, QelPenBodySize>;
using TQelBrushBytes = std::array<uint8_t, QelBrushBodySize>;

TQelFontBody DecodeFontBody(const uint8_t *p);
TQelPenBody DecodePenBody(const uint8_t *p);
TQelBrushBody DecodeBrushBody(const uint8_t *p);
TQelFontBytes EncodeFontBody(const TQelFontBody &body);
TQelPenBytes EncodePenBody(const TQelPenBody &body);
TQelBrushBytes EncodeBrushBody(const TQelBrushBody &body);

// One entry of the object table. An entry of a kind the format does not know has no body; it
// is kept so that later entries keep their numbers.
struct TQelObjectEntry {
    int16_t Kind = 0; // TQelObjectKind, or any other value as read
    std::variant<std::monostate, TQelFontBody, TQelPenBody, TQelBrushBody> Body;

    static TQelObjectEntry Font(TQelFontBody b) { return {okFont, std::move(b)}; }
    static TQelObjectEntry Pen(TQelPenBody b) { return {okPen, b}; }
    static TQelObjectEntry Brush(TQelBrushBody b) { return {okBrush, b}; }

    friend bool operator==(const TQelObjectEntry &, const TQelObjectEntry &) = default;
};

// Size of the body of a file kind: 50, 8, 5, or 0 for any other kind.
int QelObjectBodySize(int16_t kind);

} // namespace qel
