// GDI value types: points, rectangles, sizes, colour references and the logical records of
// fonts, pens and brushes, text metrics.
//
// These are plain values with the field meanings of the Windows structures of the same names.
// Byte layouts are not overlaid on memory: code that reads or writes the stored 60-byte LOGFONT
// or 16-byte LOGPEN uses the explicit Read/Write helpers below, field by field, little-endian.
#pragma once

#include "platform/rtl/AnsiString.h"

#include <array>
#include <cstdint>
#include <string>

namespace qel
{

//----- geometry

struct TPoint {
    int32_t x = 0;
    int32_t y = 0;
    bool operator==(const TPoint &) const = default;
};

struct TSize {
    int32_t cx = 0;
    int32_t cy = 0;
    bool operator==(const TSize &) const = default;
};

// A rectangle whose right and bottom edges are exclusive, as GDI fills it.
struct TRect {
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Right = 0;
    int32_t Bottom = 0;

    // Held to the 32-bit range for rectangles wider than it (edges at both ends of the range).
    int32_t Width() const { return Span(Left, Right); }
    int32_t Height() const { return Span(Top, Bottom); }
    bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
    bool Contains(TPoint p) const
    {
        return p.x >= Left && p.x < Right && p.y >= Top && p.y < Bottom;
    }
    TRect Normalized() const; // left <= right and top <= bottom
    bool operator==(const TRect &) const = default;

private:
    static int32_t Span(int32_t from, int32_t to)
    {
        int64_t d = int64_t(to) - from;
        return int32_t(d > INT32_MAX ? INT32_MAX : d < INT32_MIN ? INT32_MIN : d);
    }
};

inline TRect Rect(int32_t l, int32_t t, int32_t r, int32_t b)
{
    return TRect{l, t, r, b};
}
inline TPoint Point(int32_t x, int32_t y)
{
    return TPoint{x, y};
}
bool IntersectRect(TRect &out, const TRect &a, const TRect &b); // false (out empty) if disjoint
TRect UnionRect(const TRect &a, const TRect &b);                // an empty side is ignored
TRect OffsetRect(const TRect &r, int32_t dx, int32_t dy);

//----- colours

// A GDI colour reference: 0x00BBGGRR. The top byte (palette-index/palette-relative flags) is
// ignored by the devices here, which are all true-colour.
using TColorRef = uint32_t;

constexpr TColorRef RGB(uint8_t r, uint8_t g, uint8_t b)
{
    return TColorRef(r) | (TColorRef(g) << 8) | (TColorRef(b) << 16);
}
constexpr uint8_t GetRValue(TColorRef c)
{
    return uint8_t(c & 0xFF);
}
constexpr uint8_t GetGValue(TColorRef c)
{
    return uint8_t((c >> 8) & 0xFF);
}
constexpr uint8_t GetBValue(TColorRef c)
{
    return uint8_t((c >> 16) & 0xFF);
}

inline constexpr TColorRef CLR_INVALID = 0xFFFFFFFF;

//----- logical records

inline constexpr int LF_FACESIZE = 32;       // face name bytes including the NUL
inline constexpr size_t LOGFONT_BYTES = 60;  // the stored LOGFONTA
inline constexpr size_t LOGPEN_BYTES = 16;   // the stored LOGPEN (style, POINT width, colour)
inline constexpr size_t LOGBRUSH_BYTES = 12; // the stored LOGBRUSH (style, colour, hatch)

// LOGFONTA. Heights are in logical units: negative = character height (em), positive = cell
// height, 0 = the device's default. The face name is bytes in the code page of lfCharSet
// (136 -> 950; 0 and 1 -> the active ANSI code page), at most 31 bytes.
struct TLogFont {
    int32_t lfHeight = 0;
    int32_t lfWidth = 0;
    int32_t lfEscapement = 0;  // tenths of a degree, counter-clockwise; rotates the baseline
    int32_t lfOrientation = 0; // tenths of a degree; kept, not used for drawing
    int32_t lfWeight = 0;      // FW_*; 0 = FW_NORMAL
    uint8_t lfItalic = 0;
    uint8_t lfUnderline = 0;
    uint8_t lfStrikeOut = 0;
    uint8_t lfCharSet = 0; // *_CHARSET
    uint8_t lfOutPrecision = 0;
    uint8_t lfClipPrecision = 0;
    uint8_t lfQuality = 0;        // ANTIALIASED_QUALITY/CLEARTYPE_QUALITY turn on grey text edges
    uint8_t lfPitchAndFamily = 0; // low 2 bits pitch, high nibble family (FF_*)
    AnsiString lfFaceName;        // without the NUL; longer names are cut to 31 bytes on use

    bool operator==(const TLogFont &) const = default;
};

// LOGPEN. Width in logical units (x direction); 0 is always one device pixel.
struct TLogPen {
    uint32_t lopnStyle = 0; // PS_*
    int32_t lopnWidth = 0;  // the x of the stored POINT; y is unused
    TColorRef lopnColor = 0;
    bool operator==(const TLogPen &) const = default;
};

// LOGBRUSH. lbHatch is the hatch style for BS_HATCHED; for BS_PATTERN brushes it is 0 here
// and the pattern travels with the brush object (TGdiBrush::Pattern).
struct TLogBrush {
    uint32_t lbStyle = 0; // BS_*
    TColorRef lbColor = 0;
    uint32_t lbHatch = 0; // HS_*
    bool operator==(const TLogBrush &) const = default;
};

// The 60/16/12-byte stored forms, little-endian, field by field.
void WriteLogFont(const TLogFont &lf, uint8_t out[LOGFONT_BYTES]);
TLogFont ReadLogFont(const uint8_t in[LOGFONT_BYTES]); // face name up to the first NUL
void WriteLogPen(const TLogPen &lp, uint8_t out[LOGPEN_BYTES]);
TLogPen ReadLogPen(const uint8_t in[LOGPEN_BYTES]);
void WriteLogBrush(const TLogBrush &lb, uint8_t out[LOGBRUSH_BYTES]);
TLogBrush ReadLogBrush(const uint8_t in[LOGBRUSH_BYTES]);

// TEXTMETRIC, in logical units of the device context that answered.
struct TTextMetric {
    int32_t tmHeight = 0;          // cell height = ascent + descent
    int32_t tmAscent = 0;          // baseline to cell top
    int32_t tmDescent = 0;         // baseline to cell bottom
    int32_t tmInternalLeading = 0; // cell height - em height
    int32_t tmExternalLeading = 0; // extra line gap the face asks for
    int32_t tmAveCharWidth = 0;    // average width (OS/2 xAvgCharWidth)
    int32_t tmMaxCharWidth = 0;    // widest glyph box
    int32_t tmWeight = 0;
    int32_t tmOverhang = 0;
    int32_t tmDigitizedAspectX = 0; // the device's pixels per inch
    int32_t tmDigitizedAspectY = 0;
    uint8_t tmFirstChar = 0;
    uint8_t tmLastChar = 0;
    uint8_t tmDefaultChar = 0;
    uint8_t tmBreakChar = 0;
    uint8_t tmItalic = 0;
    uint8_t tmUnderlined = 0;
    uint8_t tmStruckOut = 0;
    uint8_t tmPitchAndFamily = 0; // TMPF_* bits (TMPF_FIXED_PITCH set means VARIABLE pitch) | FF_*
    uint8_t tmCharSet = 0;
};

// The part of OUTLINETEXTMETRIC the system reads (TrueType faces only), logical units.
struct TOutlineTextMetric {
    TTextMetric otmTextMetrics;
    uint32_t otmEMSquare = 0;   // font units per em
    int32_t otmItalicAngle = 0; // tenths of a degree, counter-clockwise from vertical
    int32_t otmAscent = 0;      // typographic ascent
    int32_t otmDescent = 0;     // typographic descent (negative)
    uint32_t otmLineGap = 0;
    int32_t otmsStrikeoutSize = 0;
    int32_t otmsStrikeoutPosition = 0; // above the baseline
    int32_t otmsUnderscoreSize = 0;
    int32_t otmsUnderscorePosition = 0; // above the baseline (negative: below)
    TRect otmrcFontBox;                 // glyph bounding box, y up
};

// PALETTEENTRY. The devices here have no hardware palette (SIZEPALETTE is 0).
struct TPaletteEntry {
    uint8_t peRed = 0;
    uint8_t peGreen = 0;
    uint8_t peBlue = 0;
    uint8_t peFlags = 0;
};

} // namespace qel
