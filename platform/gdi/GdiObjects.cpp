/*
 * Builds the GDI objects behind the handles and hands them out as shared_ptrs to const objects.
 * Creation functions tidy the logical record first: the font constructor cuts the face name,
 * CreateBrushIndirect turns pattern styles solid and clamps hatches, and CreatePatternBrush
 * reduces a bitmap to an 8x8 bit pattern. Stock objects are built once, under std::call_once, on
 * the first GetStockObject call. They are marked stock and held in a static array, so every later
 * call shares the same objects. The As* casts check ObjectType before a static_pointer_cast and
 * give null on a mismatch, and the typed stock getters rely on that.
 */
#include "platform/gdi/GdiObjects.h"

#include "platform/rtl/Exceptions.h"

#include <array>
#include <cstring>
#include <mutex>

namespace qel
{

// The face name is cut to LF_FACESIZE - 1 characters, the room the fixed record leaves before its
// terminator, and then at the first NUL, so "Arial" followed by a NUL and more text keeps just
// "Arial".
TGdiFont::TGdiFont(const TLogFont &lf) : FLogFont(lf)
{
    if (FLogFont.lfFaceName.size() > size_t(LF_FACESIZE - 1))
        FLogFont.lfFaceName.resize(LF_FACESIZE - 1);
    auto nul = FLogFont.lfFaceName.find('\0');
    if (nul != AnsiString::npos)
        FLogFont.lfFaceName.resize(nul);
}

// This is the only constructor that gives a BS_PATTERN brush; its colour and hatch fields are 0.
TGdiBrush::TGdiBrush(const TPattern8 &pattern) : FLogBrush{BS_PATTERN, 0, 0}, FPattern(pattern) {}

// Any depth other than 1 becomes 32, so 8 or 24 give a colour bitmap; each side must be 1 to 32767
// or EOutOfResources is thrown.
TGdiBitmap::TGdiBitmap(int width, int height, int bitsPerPixel)
    : FWidth(width), FHeight(height), FBitsPerPixel(bitsPerPixel == 1 ? 1 : 32)
{
    if (width <= 0 || height <= 0 || width > 32767 || height > 32767)
        throw EOutOfResources("Bitmap size out of range");
    // Monochrome rows are padded to 16 bits: width 10 gives (10 + 15) / 16 * 2 = 2 bytes and width
    // 17 gives 4, while colour rows take 4 bytes a pixel.
    FStride = FBitsPerPixel == 1 ? ((width + 15) / 16) * 2 : width * 4;
    size_t bytes = size_t(FStride) * size_t(height);
    FBits = std::make_unique_for_overwrite<uint8_t[]>(bytes); // filled once, below
    // 0 clears every mono bit; 0xFF in every byte makes each 32-bit pixel 0xFFFFFFFF, opaque
    // white.
    std::memset(FBits.get(), FBitsPerPixel == 1 ? 0 : 0xFF, bytes);
}

TGdiBitmap::TGdiBitmap(TPixelBuffer &&pixels)
    : FWidth(pixels.Width), FHeight(pixels.Height), FBitsPerPixel(32), FStride(pixels.Width * 4)
{
    // The check runs before the move, so on a throw the caller keeps its pixels; the pixel count
    // must equal width times height exactly.
    if (FWidth <= 0 || FHeight <= 0 || FWidth > 32767 || FHeight > 32767 ||
        pixels.Pixels.size() != size_t(FWidth) * size_t(FHeight))
        throw EOutOfResources("Bitmap size out of range");
    FAdopted = std::move(pixels.Pixels);
    // Alpha is forced to 0xFF; at full alpha a premultiplied pixel equals its straight colour, so
    // the colour bytes need no change.
    for (uint32_t &p : FAdopted)
        p |= 0xFF000000u;
    // Leaves the source as an empty default buffer, so its Width and Height no longer describe
    // pixels it has given away.
    pixels = TPixelBuffer();
}

bool TGdiBitmap::MonoBit(int x, int y) const
{
    // Colour bitmaps and points outside the bitmap read as 0 rather than failing.
    if (FBitsPerPixel != 1 || x < 0 || y < 0 || x >= FWidth || y >= FHeight)
        return false;
    // Bit x lives in byte x / 8 of row y, with the most significant bit leftmost: x = 10 reads
    // byte 1 shifted right by 5.
    return (FBits[size_t(y) * size_t(FStride) + size_t(x / 8)] >> (7 - x % 8)) & 1;
}

HFONT CreateFontIndirect(const TLogFont &lf)
{
    return std::make_shared<const TGdiFont>(lf);
}

HFONT CreateFont(int height, int width, int escapement, int orientation, int weight, bool italic,
                 bool underline, bool strikeOut, uint8_t charset, uint8_t outPrecision,
                 uint8_t clipPrecision, uint8_t quality, uint8_t pitchAndFamily,
                 const AnsiString &face)
{
    TLogFont lf;
    lf.lfHeight = height;
    lf.lfWidth = width;
    lf.lfEscapement = escapement;
    lf.lfOrientation = orientation;
    lf.lfWeight = weight;
    lf.lfItalic = italic;
    lf.lfUnderline = underline;
    lf.lfStrikeOut = strikeOut;
    lf.lfCharSet = charset;
    lf.lfOutPrecision = outPrecision;
    lf.lfClipPrecision = clipPrecision;
    lf.lfQuality = quality;
    lf.lfPitchAndFamily = pitchAndFamily;
    lf.lfFaceName = face;
    return CreateFontIndirect(lf);
}

HPEN CreatePenIndirect(const TLogPen &lp)
{
    return std::make_shared<const TGdiPen>(lp);
}

HPEN CreatePen(uint32_t style, int width, TColorRef color)
{
    return CreatePenIndirect(TLogPen{style, width, color});
}

HBRUSH CreateBrushIndirect(const TLogBrush &lb)
{
    TLogBrush b = lb;
    // Pattern styles become solid brushes in the lbColor colour.
    if (b.lbStyle == BS_PATTERN || b.lbStyle == BS_DIBPATTERN)
        b.lbStyle = BS_SOLID;
    // A hatch above HS_DIAGCROSS is stored as HS_DIAGCROSS, so hatch 9 reads back through LogBrush
    // as 5.
    if (b.lbStyle == BS_HATCHED && b.lbHatch > HS_DIAGCROSS)
        b.lbHatch = HS_DIAGCROSS;
    return std::make_shared<const TGdiBrush>(b);
}

HBRUSH CreateSolidBrush(TColorRef color)
{
    return CreateBrushIndirect(TLogBrush{BS_SOLID, color, 0});
}

HBRUSH CreateHatchBrush(uint32_t hatch, TColorRef color)
{
    return CreateBrushIndirect(TLogBrush{BS_HATCHED, color, hatch});
}

HBRUSH CreatePatternBrush(const TPattern8 &rows)
{
    return std::make_shared<const TGdiBrush>(rows);
}

// Only the top-left 8x8 pixels are read, and a smaller bitmap repeats through the modulo, so a 2x2
// bitmap tiles the cell four times each way; a null bitmap gives an all-zero pattern.
HBRUSH CreatePatternBrush(const HBITMAP &bitmap)
{
    TPattern8 rows{};
    if (bitmap) {
        for (int y = 0; y < 8; ++y) {
            uint8_t row = 0;
            for (int x = 0; x < 8; ++x) {
                bool bit;
                if (bitmap->BitsPerPixel() == 1) {
                    // Smaller bitmaps repeat to fill the 8 x 8 cell.
                    bit = bitmap->MonoBit(x % bitmap->Width(), y % bitmap->Height());
                } else {
                    // A colour bitmap: light pixels are 1 bits (background), dark ones 0 bits.
                    const uint8_t *p = bitmap->Bits() +
                                       size_t(y % bitmap->Height()) * size_t(bitmap->Stride()) +
                                       size_t(x % bitmap->Width()) * 4;
                    // A pixel counts as light when its first three bytes sum to 384 or more: 0x80
                    // in each gives 384 and a 1 bit, while 0x7F in each gives 381 and a 0 bit.
                    bit = (p[0] + p[1] + p[2]) >= 3 * 128;
                }
                // Shifting 0x80 right by x puts x = 0 in the most significant bit, the leftmost
                // pixel of a TPattern8 row.
                row = uint8_t(row | (bit ? 0x80 >> x : 0));
            }
            rows[size_t(y)] = row;
        }
    }
    return CreatePatternBrush(rows);
}

HBITMAP CreateBitmap(int width, int height, unsigned planes, unsigned bitsPerPixel,
                     const void *bits)
{
    // Any other plane count or depth returns null, while a bad size throws from the TGdiBitmap
    // constructor.
    if (planes != 1 || (bitsPerPixel != 1 && bitsPerPixel != 32))
        return nullptr;
    auto bmp = std::make_shared<TGdiBitmap>(width, height, int(bitsPerPixel));
    // The caller's bits must fill Stride times height bytes, which is 16 for an 8x8 mono bitmap;
    // without bits the bitmap keeps the constructor's fill.
    if (bits != nullptr)
        std::memcpy(bmp->Bits(), bits, size_t(bmp->Stride()) * size_t(height));
    return bmp;
}

HBITMAP CreateColorBitmap(int width, int height)
{
    return std::make_shared<const TGdiBitmap>(width, height, 32);
}

HBITMAP CreateColorBitmap(TPixelBuffer &&pixels)
{
    return std::make_shared<const TGdiBitmap>(std::move(pixels));
}

HPALETTE CreatePalette(std::vector<TPaletteEntry> entries)
{
    return std::make_shared<const TGdiPalette>(std::move(entries));
}

namespace
{

// The twenty static colours of the default palette.
std::vector<TPaletteEntry> DefaultPaletteEntries()
{
    static const uint32_t rgb[20] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080,
                                     0x800080, 0x008080, 0xC0C0C0, 0xC0DCC0, 0xA6CAF0,
                                     0xFFFBF0, 0xA0A0A4, 0x808080, 0xFF0000, 0x00FF00,
                                     0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
    std::vector<TPaletteEntry> e;
    // Each 0xRRGGBB word is split into its three bytes, most significant first, and the fourth
    // member is 0, so 0x123456 becomes 0x12, 0x34, 0x56, 0.
    for (uint32_t v : rgb)
        e.push_back(TPaletteEntry{uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v), 0});
    return e;
}

TLogFont StockLogFont(int height, int weight, uint8_t charset, uint8_t pitchAndFamily,
                      const char *face)
{
    // Fields not set here keep the TLogFont defaults.
    TLogFont lf;
    lf.lfHeight = height;
    lf.lfWeight = weight;
    lf.lfCharSet = charset;
    lf.lfPitchAndFamily = pitchAndFamily;
    lf.lfFaceName = face;
    return lf;
}

} // namespace

HGDIOBJ GetStockObject(int index)
{
    // Slots 0 to DEFAULT_GUI_FONT; index 9 is never filled and stays null.
    static std::array<std::shared_ptr<TGdiObject>, DEFAULT_GUI_FONT + 1> stock;
    static std::once_flag once;
    // call_once builds the table exactly once, even when first calls race; the objects are made
    // non-const so FStock can be set before they are handed out as const.
    std::call_once(once, [] {
        auto brush = [](uint32_t style, TColorRef c) {
            return std::make_shared<TGdiBrush>(TLogBrush{style, c, 0});
        };
        auto pen = [](uint32_t style, TColorRef c) {
            return std::make_shared<TGdiPen>(TLogPen{style, 0, c});
        };
        auto font = [](const TLogFont &lf) { return std::make_shared<TGdiFont>(lf); };
        stock[WHITE_BRUSH] = brush(BS_SOLID, 0xFFFFFF);
        stock[LTGRAY_BRUSH] = brush(BS_SOLID, 0xC0C0C0);
        stock[GRAY_BRUSH] = brush(BS_SOLID, 0x808080);
        stock[DKGRAY_BRUSH] = brush(BS_SOLID, 0x404040);
        stock[BLACK_BRUSH] = brush(BS_SOLID, 0x000000);
        stock[NULL_BRUSH] = brush(BS_NULL, 0x000000);
        stock[WHITE_PEN] = pen(PS_SOLID, 0xFFFFFF);
        stock[BLACK_PEN] = pen(PS_SOLID, 0x000000);
        stock[NULL_PEN] = pen(PS_NULL, 0x000000);
        stock[OEM_FIXED_FONT] =
            font(StockLogFont(12, FW_NORMAL, OEM_CHARSET, FIXED_PITCH | FF_MODERN, "Terminal"));
        stock[ANSI_FIXED_FONT] =
            font(StockLogFont(12, FW_NORMAL, ANSI_CHARSET, FIXED_PITCH | FF_MODERN, "Courier"));
        stock[ANSI_VAR_FONT] = font(
            StockLogFont(12, FW_NORMAL, ANSI_CHARSET, VARIABLE_PITCH | FF_SWISS, "MS Sans Serif"));
        stock[SYSTEM_FONT] =
            font(StockLogFont(16, FW_BOLD, DEFAULT_CHARSET, VARIABLE_PITCH | FF_SWISS, "System"));
        stock[DEVICE_DEFAULT_FONT] =
            font(StockLogFont(16, FW_BOLD, DEFAULT_CHARSET, VARIABLE_PITCH | FF_SWISS, "System"));
        stock[DEFAULT_PALETTE] = std::make_shared<TGdiPalette>(DefaultPaletteEntries());
        stock[SYSTEM_FIXED_FONT] =
            font(StockLogFont(15, FW_NORMAL, DEFAULT_CHARSET, FIXED_PITCH | FF_MODERN, "Fixedsys"));
        // The negative height asks for a character height of 12 without internal leading, where
        // positive heights include it.
        stock[DEFAULT_GUI_FONT] = font(StockLogFont(-12, FW_NORMAL, DEFAULT_CHARSET,
                                                    VARIABLE_PITCH | FF_SWISS, "MS Shell Dlg"));
        // Marks every filled slot as stock, which makes DeleteObject return false for these
        // handles.
        for (auto &o : stock)
            if (o)
                o->FStock = true;
    });
    // Negative or too-large indexes give null instead of reading outside the array.
    if (index < 0 || size_t(index) >= stock.size())
        return nullptr;
    return stock[size_t(index)];
}

HFONT GetStockFont(int index)
{
    // A type mismatch, such as GetStockFont(WHITE_BRUSH), gives null through AsFont.
    return AsFont(GetStockObject(index));
}
HPEN GetStockPen(int index)
{
    return AsPen(GetStockObject(index));
}
HBRUSH GetStockBrush(int index)
{
    return AsBrush(GetStockObject(index));
}

HFONT AsFont(const HGDIOBJ &h)
{
    // static_pointer_cast does no check of its own; the ObjectType comparison is what makes the
    // cast correct.
    return h && h->ObjectType() == OBJ_FONT ? std::static_pointer_cast<const TGdiFont>(h) : nullptr;
}
HPEN AsPen(const HGDIOBJ &h)
{
    return h && h->ObjectType() == OBJ_PEN ? std::static_pointer_cast<const TGdiPen>(h) : nullptr;
}
HBRUSH AsBrush(const HGDIOBJ &h)
{
    return h && h->ObjectType() == OBJ_BRUSH ? std::static_pointer_cast<const TGdiBrush>(h)
                                             : nullptr;
}
HBITMAP AsBitmap(const HGDIOBJ &h)
{
    return h && h->ObjectType() == OBJ_BITMAP ? std::static_pointer_cast<const TGdiBitmap>(h)
                                              : nullptr;
}
HPALETTE AsPalette(const HGDIOBJ &h)
{
    return h && h->ObjectType() == OBJ_PAL ? std::static_pointer_cast<const TGdiPalette>(h)
                                           : nullptr;
}

const TPattern8 &HatchPattern(uint32_t hatch)
{
    static const TPattern8 patterns[6] = {
        {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF}, // HS_HORIZONTAL
        {0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08}, // HS_VERTICAL
        {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01}, // HS_FDIAGONAL
        {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80}, // HS_BDIAGONAL
        {0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0xFF}, // HS_CROSS
        {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81}, // HS_DIAGCROSS
    };
    // Hatches above HS_DIAGCROSS fall back to the diagonal-cross pattern.
    return patterns[hatch <= HS_DIAGCROSS ? hatch : HS_DIAGCROSS];
}

TColorRef GetSysColor(int index)
{
    // RGB values (0xRRGGBB) of the standard Windows colour scheme.
    static const uint32_t table[COLOR_ENDCOLORS + 1] = {
        0xC8C8C8, 0x000000, 0x99B4D1, 0xBFCDDB, 0xF0F0F0, 0xFFFFFF, 0x646464, 0x000000,
        0x000000, 0x000000, 0xB4B4B4, 0xF4F7FC, 0xABABAB, 0x3399FF, 0xFFFFFF, 0xF0F0F0,
        0xA0A0A0, 0x6D6D6D, 0x000000, 0x434E54, 0xFFFFFF, 0x696969, 0xE3E3E3, 0x000000,
        0xFFFFE1, 0x000000, 0x0066CC, 0xB9D1EA, 0xD7E4F2, 0x3399FF, 0xF0F0F0};
    // Negative and too-large indexes return 0 rather than reading past the 31 entries.
    if (index < 0 || index > COLOR_ENDCOLORS)
        return 0;
    uint32_t v = table[index];
    // The table's 0xRRGGBB value is split into bytes and rebuilt with RGB into TColorRef's layout.
    return RGB(uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v));
}

} // namespace qel
