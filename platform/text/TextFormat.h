// Character and paragraph formats of rich text.
//
// A character format names what a run of text looks like; its Mask says which members the run
// sets itself. Members outside the mask come from the document's default character format, so
// changing the default later (the default attributes of a rich edit control) restyles exactly
// the text that never chose that attribute. A paragraph format holds indents, spacing,
// alignment and tab stops, all in twips. Both are plain values.
#pragma once

#include "platform/gdi/GdiTypes.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qel
{

inline constexpr int kTwipsPerInch = 1440;
inline constexpr int kTwipsPerPoint = 20;
inline constexpr int kDefaultTabTwips = 720; // RTF's default tab distance, half an inch
inline constexpr int kMinFontHalfPoints = 1;
inline constexpr int kMaxFontHalfPoints = 3276; // 1638 points, the rich edit control's ceiling

// Which members of a TCharFormat a run sets itself.
enum TCharFormatMask : uint32_t {
    cfmFace = 0x0001, // FaceName, Charset and PitchAndFamily together
    cfmSize = 0x0002,
    cfmBold = 0x0004,
    cfmItalic = 0x0008,
    cfmUnderline = 0x0010,
    cfmStrikeOut = 0x0020,
    cfmColor = 0x0040,
    cfmBackColor = 0x0080,
    cfmSuperSub = 0x0100, // SuperSub and Offset
    cfmHidden = 0x0200,
    cfmAll = 0x03FF
};

enum TSuperSub : uint8_t { ssNone, ssSuperscript, ssSubscript };

struct TCharFormat {
    uint32_t Mask = 0;
    std::string FaceName = "Arial"; // UTF-8
    uint8_t Charset = 1;            // DEFAULT_CHARSET
    uint8_t PitchAndFamily = 0;
    int Size = 20; // half-points
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    bool StrikeOut = false;
    bool Hidden = false;       // counted as text, never drawn
    bool AutoColor = true;     // the window text colour (black)
    TColorRef Color = 0;       // when not AutoColor
    bool AutoBackColor = true; // no highlight
    TColorRef BackColor = 0;   // when not AutoBackColor
    TSuperSub SuperSub = ssNone;
    int Offset = 0; // baseline shift in half-points, up positive (\up, \dn)

    bool operator==(const TCharFormat &) const = default;
};

// The format a run shows: `run` where its mask says so, `defaults` elsewhere. The result has
// the full mask.
TCharFormat ResolveCharFormat(const TCharFormat &run, const TCharFormat &defaults);

// Copies the members of `from` that `mask` names into `into` and adds them to its mask.
void MergeCharFormat(TCharFormat &into, const TCharFormat &from, uint32_t mask);

// The colour text is drawn in (auto colour is black).
TColorRef TextColorOf(const TCharFormat &f);

enum TParaAlignment : uint8_t { paLeft, paRight, paCenter, paJustify };

struct TParaFormat {
    TParaAlignment Alignment = paLeft;
    int LeftIndent = 0;  // twips from the left edge
    int RightIndent = 0; // twips from the right edge
    int FirstIndent = 0; // first line, twips relative to LeftIndent (negative: hanging)
    int SpaceBefore = 0;
    int SpaceAfter = 0;
    int LineSpacing = 0;              // twips; 0 single, > 0 at least, < 0 exactly its magnitude
    bool LineSpacingMultiple = false; // LineSpacing / 240 lines instead of twips
    std::vector<int> Tabs;            // stops in twips from the left edge, ascending

    bool operator==(const TParaFormat &) const = default;
};

} // namespace qel
