// GDI objects: fonts, pens, brushes, bitmaps and palettes as shared, immutable handles.
//
// An object is made from its logical record (CreateFontIndirect, CreatePenIndirect, ...) and
// never changes afterwards. Handles are shared_ptrs: a device context holds its own reference
// to whatever is selected into it, so "deleting" an object (dropping the last handle the caller
// holds, or DeleteObject) while it is still selected is safe; it lives until it is deselected.
// Stock objects (GetStockObject) are process-wide and never freed. Objects may be selected into
// any number of device contexts of any backend; nothing in an object depends on a device.
#pragma once

#include "platform/gdi/GdiConsts.h"
#include "platform/gdi/GdiTypes.h"
#include "platform/gdi/PixelBuffer.h"

#include <memory>
#include <vector>

namespace qel
{

class TGdiObject;
class TGdiFont;
class TGdiPen;
class TGdiBrush;
class TGdiBitmap;
class TGdiPalette;

using HGDIOBJ = std::shared_ptr<const TGdiObject>;
using HFONT = std::shared_ptr<const TGdiFont>;
using HPEN = std::shared_ptr<const TGdiPen>;
using HBRUSH = std::shared_ptr<const TGdiBrush>;
using HBITMAP = std::shared_ptr<const TGdiBitmap>;
using HPALETTE = std::shared_ptr<const TGdiPalette>;

class TGdiObject : public std::enable_shared_from_this<TGdiObject>
{
public:
    virtual ~TGdiObject() = default;
    virtual int ObjectType() const = 0; // OBJ_PEN, OBJ_BRUSH, OBJ_FONT, OBJ_BITMAP, OBJ_PAL
    bool IsStock() const { return FStock; }

protected:
    TGdiObject() = default;

private:
    friend HGDIOBJ GetStockObject(int index);
    bool FStock = false;
};

// A font made from a logical font. Matching and metrics happen when a device context realizes
// it at its resolution (FontEngine.h); the object itself is only the record.
class TGdiFont final : public TGdiObject
{
public:
    explicit TGdiFont(const TLogFont &lf);
    int ObjectType() const override { return OBJ_FONT; }
    const TLogFont &LogFont() const { return FLogFont; } // GetObject read-back

private:
    TLogFont FLogFont;
};

class TGdiPen final : public TGdiObject
{
public:
    explicit TGdiPen(const TLogPen &lp) : FLogPen(lp) {}
    int ObjectType() const override { return OBJ_PEN; }
    const TLogPen &LogPen() const { return FLogPen; } // GetObject read-back
    uint32_t Style() const { return FLogPen.lopnStyle & PS_STYLE_MASK; }

private:
    TLogPen FLogPen;
};

// An 8x8 monochrome pattern, one byte a row from the top, most significant bit leftmost;
// a 0 bit takes the text colour, a 1 bit the background colour when the brush is used.
using TPattern8 = std::array<uint8_t, 8>;

class TGdiBrush final : public TGdiObject
{
public:
    explicit TGdiBrush(const TLogBrush &lb) : FLogBrush(lb) {}
    TGdiBrush(const TPattern8 &pattern); // BS_PATTERN
    int ObjectType() const override { return OBJ_BRUSH; }
    const TLogBrush &LogBrush() const { return FLogBrush; } // GetObject read-back
    const TPattern8 &Pattern() const { return FPattern; }   // BS_PATTERN only

private:
    TLogBrush FLogBrush;
    TPattern8 FPattern{};
};

// A bitmap: either monochrome (1 bit a pixel, for pattern brushes and masks) or 32-bit colour
// (premultiplied 0xAARRGGBB words, top-down rows, stride = 4 * width) as memory device contexts
// draw into. The pixels of a bitmap selected into a memory device context change with drawing;
// that is the one mutable part of a GDI object here.
class TGdiBitmap final : public TGdiObject
{
public:
    TGdiBitmap(int width, int height, int bitsPerPixel); // 1 or 32; cleared to 0 / opaque white
    // A 32-bit bitmap that takes over decoded pixels (rows top to bottom), made opaque in place:
    // a picture costs one copy of its pixels.
    explicit TGdiBitmap(TPixelBuffer &&pixels);
    int ObjectType() const override { return OBJ_BITMAP; }
    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    int BitsPerPixel() const { return FBitsPerPixel; }
    int Stride() const { return FStride; } // bytes a row: 2-byte aligned rows for 1 bit, else 4*w
    uint8_t *Bits() const
    {
        return FBits ? FBits.get() : reinterpret_cast<uint8_t *>(FAdopted.data());
    }
    bool MonoBit(int x, int y) const; // 1-bit bitmaps: the bit at (x, y)

private:
    int FWidth, FHeight, FBitsPerPixel, FStride;
    std::unique_ptr<uint8_t[]> FBits; // shared with the memory DC that draws into it
    mutable std::vector<uint32_t> FAdopted; // the pixels, when taken over from a decoder
};

class TGdiPalette final : public TGdiObject
{
public:
    explicit TGdiPalette(std::vector<TPaletteEntry> entries) : FEntries(std::move(entries)) {}
    int ObjectType() const override { return OBJ_PAL; }
    const std::vector<TPaletteEntry> &Entries() const { return FEntries; }

private:
    std::vector<TPaletteEntry> FEntries;
};

//----- creation (each raises EOutOfResources only on exhausted memory)
HFONT CreateFontIndirect(const TLogFont &lf);
HFONT CreateFont(int height, int width, int escapement, int orientation, int weight, bool italic,
                 bool underline, bool strikeOut, uint8_t charset, uint8_t outPrecision,
                 uint8_t clipPrecision, uint8_t quality, uint8_t pitchAndFamily,
                 const AnsiString &face);
HPEN CreatePenIndirect(const TLogPen &lp);
HPEN CreatePen(uint32_t style, int width, TColorRef color);
HBRUSH CreateBrushIndirect(const TLogBrush &lb); // BS_PATTERN here gives a solid brush
HBRUSH CreateSolidBrush(TColorRef color);
HBRUSH CreateHatchBrush(uint32_t hatch, TColorRef color);
HBRUSH CreatePatternBrush(const HBITMAP &bitmap); // the top-left 8x8 of a 1-bit bitmap
HBRUSH CreatePatternBrush(const TPattern8 &rows);
// CreateBitmap as GDI takes it: 1 plane, 1 bit a pixel, rows padded to 16 bits (so an 8x8
// pattern is 16 bytes: each row byte followed by a pad byte). bits may be null (all zero).
HBITMAP CreateBitmap(int width, int height, unsigned planes, unsigned bitsPerPixel,
                     const void *bits);
HBITMAP CreateColorBitmap(int width, int height); // 32-bit, opaque white
HBITMAP CreateColorBitmap(TPixelBuffer &&pixels);  // 32-bit, the pixels taken over, opaque
HPALETTE CreatePalette(std::vector<TPaletteEntry> entries);

// Stock objects; an unknown index gives null. DEFAULT_PALETTE has the 20 static colours.
HGDIOBJ GetStockObject(int index);
HFONT GetStockFont(int index);
HPEN GetStockPen(int index);
HBRUSH GetStockBrush(int index);

// Releases the caller's handle; the object lives on while a device context has it selected.
template <class T> bool DeleteObject(std::shared_ptr<T> &handle)
{
    bool had = handle != nullptr && !handle->IsStock();
    handle.reset();
    return had;
}

// Typed views of a generic handle (null when the type differs).
HFONT AsFont(const HGDIOBJ &h);
HPEN AsPen(const HGDIOBJ &h);
HBRUSH AsBrush(const HGDIOBJ &h);
HBITMAP AsBitmap(const HGDIOBJ &h);
HPALETTE AsPalette(const HGDIOBJ &h);

// The built-in hatch patterns (HS_HORIZONTAL .. HS_DIAGCROSS): bit set = hatch line pixel.
const TPattern8 &HatchPattern(uint32_t hatch);

// System colours (GetSysColor): the standard Windows colour scheme; an unknown index gives black.
TColorRef GetSysColor(int index);

} // namespace qel
