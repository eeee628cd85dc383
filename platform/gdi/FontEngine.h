// Fonts realized for a device: matching, GDI metrics and character layout.
//
// RealizeFont turns a logical font and a device pixel height into a TFontInstance: the face is
// found through the alias table (FontAlias.h) and fontconfig, metrics are computed as GDI
// reports them, and text bytes are decoded by the font's character set and laid out with
// whole-pixel advances. A character the face lacks comes from fontconfig's fallback faces, as
// Windows font linking does. A face whose file can't be loaded now (unreadable, gone) gives way
// to the next face fontconfig ranks, as a face without the character does: RealizeFont raises
// EFontError (FontError.h) only when no face of the match can be loaded, and std::bad_alloc,
// there or in Layout, where memory is short. Instances are cached process-wide (FreeType faces
// and cairo font faces are opened once); a shared_ptr keeps an instance alive while a device
// context uses it.
// All functions here are safe to call from several threads.
//
// The fake font (kFakeFontFace, or any font when `fake` is asked) has fixed metrics so that tests
// do not depend on installed fonts. With H = cell height in device pixels (|lfHeight| when it is
// negative or positive; a height of 0 means the 12-point default, MulDiv(12, dpi, 72)):
//   ascent = (4H + 2) / 5, descent = H - ascent, internal and external leading 0;
//   a single-byte character advances H / 2, a double-byte character H (lfWidth > 0: lfWidth and
//   2 * lfWidth); average width H / 2, maximum width H; weight and italic as asked;
//   pitch and family FF_MODERN | TMPF_TRUETYPE (fixed pitch), first char 32, last char 255;
//   outline metrics: em = H, underscore size = strike-out size = max(1, H / 16), underscore
//   position -max(1, descent / 2), strike-out position ascent / 3, italic angle -120 for italic.
//   It draws every character but blanks as a filled box of its advance minus one pixel wide
//   from the ascent line down to the baseline, in the text colour.
#pragma once

#include "platform/gdi/GdiTypes.h"
#include "platform/rtl/AnsiString.h"

#include <memory>
#include <mutex>
#include <vector>

typedef struct _cairo_font_face cairo_font_face_t;

namespace qel
{

// The reserved face name of the fake font.
inline constexpr const char *kFakeFontFace = "Qel Fake";

// One laid-out character of a byte string.
struct TFontChar {
    uint32_t CodePoint = 0; // Unicode scalar value (U+FFFD for bytes that do not decode)
    uint32_t ByteIndex = 0; // first byte in the text
    uint32_t ByteCount = 1; // 1, or 2 for a double-byte character
    int32_t Advance = 0;    // device pixels, whole
    int32_t Face = 0;       // index of the face that has the glyph (0 = the matched face)
    uint32_t Glyph = 0;     // glyph index in that face (0 = missing everywhere: .notdef box)
};

class TFontInstance
{
public:
    TFontInstance() = default;
    virtual ~TFontInstance();
    TFontInstance(const TFontInstance &) = delete;
    TFontInstance &operator=(const TFontInstance &) = delete;

    //----- what was asked and what was found
    virtual const TLogFont &LogFont() const = 0; // as selected (logical units)
    virtual int DeviceHeight() const = 0;        // lfHeight in device pixels (sign kept)
    virtual bool IsFake() const = 0;
    virtual AnsiString FaceName() const = 0; // matched family, in the font's code page
    virtual int CodePage() const = 0;        // text bytes decode with this code page

    //----- metrics, device pixels
    virtual const TTextMetric &Metrics() const = 0;
    virtual bool HasOutline() const = 0; // TrueType/OpenType outlines: OTM available
    virtual const TOutlineTextMetric &Outline() const = 0;
    virtual int UnderlinePosition() const = 0; // pixels below the baseline of the line's top
    virtual int UnderlineThickness() const = 0;
    virtual int StrikeOutPosition() const = 0; // pixels above the baseline of the line's top
    virtual int StrikeOutThickness() const = 0;

    //----- layout
    virtual std::vector<TFontChar> Layout(ByteView text) const = 0;
    int TextWidth(ByteView text) const; // sum of advances, held to the 32-bit range
    // Long texts are laid out piece by piece, so that they cost memory by the piece: the end of
    // the piece that starts at byte `from` (about kLayoutPieceBytes on, between characters).
    static constexpr size_t kLayoutPieceBytes = 16384;
    size_t PieceEnd(ByteView text, size_t from) const;

    //----- measuring (the advances Layout gives, without glyphs, decoding or allocations)
    // Characters whose advance is known without decoding text come from tables kept per
    // instance and filled as characters are met: single bytes (a 256-entry table) and
    // double-byte characters. Text with a character the tables cannot answer is laid out.
    struct TCharAdvance {
        uint32_t ByteIndex = 0;
        uint32_t ByteCount = 1;
        int32_t Advance = 0;
    };
    void Advances(ByteView text, std::vector<TCharAdvance> &out) const; // out is reused

    //----- drawing (cairo backends)
    virtual cairo_font_face_t *CairoFace(int face) const = 0; // null for the fake font
    virtual double PixelSize(int face) const = 0;             // em size in pixels for the face
    virtual double WidthScale() const = 0;                    // horizontal glyph scale from lfWidth
    virtual bool Antialias() const = 0;                       // lfQuality asks for grey edges

private:
    struct TAdvanceTables;
    const TAdvanceTables &Tables() const;
    int32_t SingleByteAdvance(uint8_t b) const; // -1: lay the text out
    bool DoubleByteAdvance(ByteView ch, int32_t &advance) const;

    mutable std::once_flag FTablesOnce;
    mutable std::unique_ptr<TAdvanceTables> FTables;
};

using TFontInstancePtr = std::shared_ptr<const TFontInstance>;

// Realizes a logical font for a device. deviceHeight is lfHeight mapped to device pixels (the
// sign kept, 0 for the default); deviceWidth likewise for lfWidth; dpiY is the device's
// LOGPIXELSY (for the default height and the digitized aspect).
TFontInstancePtr RealizeFont(const TLogFont &lf, int deviceHeight, int deviceWidth, int dpiX,
                             int dpiY, bool fake);

// How many distinct font files (faces) the process has opened; each is opened once.
size_t FontCacheFaceCount();

} // namespace qel
