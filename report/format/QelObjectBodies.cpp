// Decoding and encoding of font, pen and brush bodies.
#include "report/format/QelObjectBodies.h"

#include "platform/classes/BinaryIO.h"

#include <algorithm>
#include <cstring>

namespace qel
{

namespace
{

// Font body offsets.
constexpr int foColor = 0, foSize = 4, foItalic = 6, foUnderline = 7, foStrikeOut = 8,
              foEscapement = 9, foWeight = 11, foCharSet = 13, foOutPrecision = 14,
              foClipPrecision = 15, foQuality = 16, foPitchAndFamily = 17, foFaceName = 18;
// Pen and brush body offsets.
constexpr int poColor = 0, poStyle = 4, poWidth = 5, poMode = 7;
constexpr int boColor = 0, boStyle = 4;

void PutU16(uint8_t *p, uint16_t v)
{
    PutI16(p, static_cast<int16_t>(v));
}

} // namespace

TQelFontBody DecodeFontBody(const uint8_t *p)
{
    TQelFontBody b;
    b.Color = GetI32(p + foColor);
    b.Size = GetU16(p + foSize);
    b.Italic = p[foItalic];
    b.Underline = p[foUnderline];
    b.StrikeOut = p[foStrikeOut];
    b.Escapement = GetU16(p + foEscapement);
    b.Weight = GetU16(p + foWeight);
    b.CharSet = p[foCharSet];
    b.OutPrecision = p[foOutPrecision];
    b.ClipPrecision = p[foClipPrecision];
    b.Quality = p[foQuality];
    b.PitchAndFamily = p[foPitchAndFamily];
    // The face name ends at its NUL; a field without one is cut to 31 bytes, as a device's
    // logical font would take it.
    const char *name = reinterpret_cast<const char *>(p + foFaceName);
    b.FaceName.assign(name, strnlen(name, QelFaceNameSize - 1));
    return b;
}

TQelPenBody DecodePenBody(const uint8_t *p)
{
    return TQelPenBody{GetI32(p + poColor), p[poStyle], GetU16(p + poWidth), p[poMode]};
}

TQelBrushBody DecodeBrushBody(const uint8_t *p)
{
    return TQelBrushBody{GetI32(p + boColor), p[boStyle]};
}

TQelFontBytes EncodeFontBody(const TQelFontBody &b)
{
    TQelFontBytes out{};
    uint8_t *p = out.data();
    PutI32(p + foColor, b.Color);
    PutU16(p + foSize, b.Size);
    p[foItalic] = b.Italic;
    p[foUnderline] = b.Underline;
    p[foStrikeOut] = b.StrikeOut;
    PutU16(p + foEscapement, b.Escapement);
    PutU16(p + foWeight, b.Weight);
    p[foCharSet] = b.CharSet;
    p[foOutPrecision] = b.OutPrecision;
    p[foClipPrecision] = b.ClipPrecision;
    p[foQuality] = b.Quality;
    p[foPitchAndFamily] = b.PitchAndFamily;
    // At most 31 bytes and the NUL; the rest of the field stays zero. A name with an embedded
    // NUL ends there, as it would on reading.
    const size_t n = strnlen(b.FaceName.c_str(), QelFaceNameSize - 1);
    std::memcpy(p + foFaceName, b.FaceName.data(), std::min(n, b.FaceName.size()));
    return out;
}

TQelPenBytes EncodePenBody(const TQelPenBody &b)
{
    TQelPenBytes out{};
    PutI32(out.data() + poColor, b.Color);
    out[poStyle] = b.Style;
    PutU16(out.data() + poWidth, b.Width);
    out[poMode] = b.Mode;
    return out;
}

TQelBrushBytes EncodeBrushBody(const TQelBrushBody &b)
{
    TQelBrushBytes out{};
    PutI32(out.data() + boColor, b.Color);
    out[boStyle] = b.Style;
    return out;
}

int QelObjectBodySize(int16_t kind)
{
    switch (kind) {
    case okFont:
        return QelFontBodySize;
    case okPen:
        return QelPenBodySize;
    case okBrush:
        return QelBrushBodySize;
    default:
        return 0;
    }
}

} // namespace qel
