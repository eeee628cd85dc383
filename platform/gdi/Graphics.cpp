/*
 * Implements the font, pen and brush attribute holders and the file helpers of the abstract
 * picture. Each setter compares the new value with the stored one and returns early when they are
 * equal. Otherwise it stores the value, drops the cached handle when the value is part of the
 * logical record, and fires OnChange through Changed. Handle builds the GDI object lazily from
 * GetLogFont, GetLogPen or GetLogBrush, so attributes set in any order take effect at the next
 * Handle call. TFont::SetHandle goes the other way and reads the attributes back from a handle's
 * logical font.
 */
#include "platform/gdi/Graphics.h"

#include "platform/classes/Stream.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/MathUtil.h"

namespace qel
{

// Called after the state is already updated, so a handler that reads the object sees the new
// values.
void TGraphicsObject::Changed()
{
    if (OnChange)
        OnChange(*this);
}

TFontStyles::TFontStyles(std::initializer_list<TFontStyle> styles)
{
    for (TFontStyle s : styles)
        *this << s;
}

//----- font

TFont::TFont() : FName("MS Sans Serif"), FPixelsPerInch(ScreenPixelsPerInch())
{
    // A negative height asks for the em height: at 144 pixels per inch, 8 points gives -MulDiv(8,
    // 144, 72) = -16.
    FHeight = -MulDiv(8, FPixelsPerInch, 72);
}

void TFont::Assign(const TFont &source)
{
    if (&source == this)
        return;
    FName = source.FName;
    FHeight = source.FHeight;
    FPixelsPerInch = source.FPixelsPerInch;
    FColor = source.FColor;
    FStyle = source.FStyle;
    FCharset = source.FCharset;
    FPitch = source.FPitch;
    // The cached handle is shared rather than rebuilt, so both fonts hand out the same GDI object
    // until one of them changes.
    FHandle = source.FHandle;
    Changed();
}

void TFont::SetName(const AnsiString &name)
{
    if (name.empty() || name == FName)
        return;
    FName = name;
    FHandle.reset();
    Changed();
}

int TFont::Size() const
{
    // Turns the height back into points: a height of -12 at 96 pixels per inch gives -MulDiv(-12,
    // 72, 96) = 9.
    return -MulDiv(FHeight, 72, FPixelsPerInch);
}

void TFont::SetSize(int points)
{
    SetHeight(-MulDiv(points, FPixelsPerInch, 72));
}

void TFont::SetHeight(int height)
{
    if (height == FHeight)
        return;
    FHeight = height;
    FHandle.reset();
    Changed();
}

void TFont::SetPixelsPerInch(int ppi)
{
    // Zero or negative values are ignored.
    if (ppi > 0)
        FPixelsPerInch = ppi;
}

void TFont::SetColor(TColor color)
{
    if (color == FColor)
        return;
    FColor = color; // the colour is not part of the logical font: the handle stays
    Changed();
}

void TFont::SetStyle(TFontStyles style)
{
    if (style == FStyle)
        return;
    FStyle = style;
    FHandle.reset();
    Changed();
}

void TFont::SetCharset(TFontCharset charset)
{
    if (charset == FCharset)
        return;
    FCharset = charset;
    FHandle.reset();
    Changed();
}

void TFont::SetPitch(TFontPitch pitch)
{
    if (pitch == FPitch)
        return;
    FPitch = pitch;
    FHandle.reset();
    Changed();
}

TLogFont TFont::GetLogFont() const
{
    // Once a handle exists, its own logical font is returned, so after SetHandle the record is the
    // handle's and is not rebuilt from the attributes.
    if (FHandle)
        return FHandle->LogFont();
    TLogFont lf;
    lf.lfHeight = FHeight;
    lf.lfWeight = FStyle.Contains(fsBold) ? FW_BOLD : FW_NORMAL;
    lf.lfItalic = FStyle.Contains(fsItalic);
    lf.lfUnderline = FStyle.Contains(fsUnderline);
    lf.lfStrikeOut = FStyle.Contains(fsStrikeOut);
    lf.lfCharSet = FCharset;
    lf.lfOutPrecision = OUT_DEFAULT_PRECIS;
    lf.lfClipPrecision = CLIP_DEFAULT_PRECIS;
    lf.lfQuality = DEFAULT_QUALITY;
    lf.lfPitchAndFamily = FPitch == fpVariable ? VARIABLE_PITCH
                          : FPitch == fpFixed  ? FIXED_PITCH
                                               : DEFAULT_PITCH;
    // CharBoundary with the charset's code page picks the cut, so at most LF_FACESIZE - 1 = 31
    // bytes are kept.
    lf.lfFaceName =
        FName.substr(0, CharBoundary(FName, LF_FACESIZE - 1, CharsetToCodePage(FCharset)));
    return lf;
}

HFONT TFont::Handle() const
{
    // Made on first use and kept until a setter resets it; FHandle is mutable so this const method
    // can cache it.
    if (!FHandle)
        FHandle = CreateFontIndirect(GetLogFont());
    return FHandle;
}

void TFont::SetHandle(const HFONT &font)
{
    if (!font)
        return;
    const TLogFont &lf = font->LogFont();
    FHeight = lf.lfHeight;
    if (!lf.lfFaceName.empty())
        FName = lf.lfFaceName;
    TFontStyles style;
    // Any weight from FW_SEMIBOLD up counts as bold, so a font made with weight 700 reads back as
    // bold and one with 400 does not.
    if (lf.lfWeight >= FW_SEMIBOLD)
        style << fsBold;
    if (lf.lfItalic)
        style << fsItalic;
    if (lf.lfUnderline)
        style << fsUnderline;
    if (lf.lfStrikeOut)
        style << fsStrikeOut;
    FStyle = style;
    FCharset = lf.lfCharSet;
    // Only the low two bits hold the pitch; the family in the high nibble is dropped.
    uint8_t pitch = lf.lfPitchAndFamily & 3;
    FPitch = pitch == VARIABLE_PITCH ? fpVariable : pitch == FIXED_PITCH ? fpFixed : fpDefault;
    // Kept as the cache, so Handle returns this same object; pixels per inch and colour are left
    // as they were.
    FHandle = font;
    Changed();
}

//----- pen

int PenModeToRop2(TPenMode mode)
{
    static const int rop2[] = {R2_BLACK,       R2_WHITE,      R2_NOP,         R2_NOT,
                               R2_COPYPEN,     R2_NOTCOPYPEN, R2_MERGEPENNOT, R2_MASKPENNOT,
                               R2_MERGENOTPEN, R2_MASKNOTPEN, R2_MERGEPEN,    R2_NOTMERGEPEN,
                               R2_MASKPEN,     R2_NOTMASKPEN, R2_XORPEN,      R2_NOTXORPEN};
    // The table follows the TPenMode order, so the enum value indexes it; a value outside
    // pmBlack..pmNotXor falls back to R2_COPYPEN.
    return mode >= pmBlack && mode <= pmNotXor ? rop2[mode] : R2_COPYPEN;
}

void TPen::Assign(const TPen &source)
{
    if (&source == this)
        return;
    FColor = source.FColor;
    FWidth = source.FWidth;
    FStyle = source.FStyle;
    FMode = source.FMode;
    FHandle = source.FHandle;
    Changed();
}

void TPen::SetColor(TColor color)
{
    if (color == FColor)
        return;
    FColor = color;
    FHandle.reset();
    Changed();
}

void TPen::SetWidth(int width)
{
    // Negative widths are ignored; 0 is accepted and draws one device pixel wide.
    if (width < 0 || width == FWidth)
        return;
    FWidth = width;
    FHandle.reset();
    Changed();
}

void TPen::SetStyle(TPenStyle style)
{
    if (style == FStyle)
        return;
    FStyle = style;
    FHandle.reset();
    Changed();
}

void TPen::SetMode(TPenMode mode)
{
    if (mode == FMode)
        return;
    // The mode is not part of the logical pen, so the handle is kept.
    FMode = mode;
    Changed();
}

TLogPen TPen::GetLogPen() const
{
    static const uint32_t styles[] = {PS_SOLID,      PS_DASH, PS_DOT,        PS_DASHDOT,
                                      PS_DASHDOTDOT, PS_NULL, PS_INSIDEFRAME};
    // Indexed in TPenStyle order, so psClear maps to PS_NULL; out-of-range values become PS_SOLID.
    uint32_t style = FStyle >= psSolid && FStyle <= psInsideFrame ? styles[FStyle] : PS_SOLID;
    return TLogPen{style, FWidth, ColorToRGB(FColor)};
}

HPEN TPen::Handle() const
{
    if (!FHandle)
        FHandle = CreatePenIndirect(GetLogPen());
    return FHandle;
}

//----- brush

void TBrush::Assign(const TBrush &source)
{
    if (&source == this)
        return;
    FColor = source.FColor;
    FStyle = source.FStyle;
    FHandle = source.FHandle;
    Changed();
}

void TBrush::SetColor(TColor color)
{
    if (color == FColor)
        return;
    FColor = color;
    if (FStyle == bsClear)
        FStyle = bsSolid; // a colour makes a clear brush solid, as the class library does
    FHandle.reset();
    Changed();
}

void TBrush::SetStyle(TBrushStyle style)
{
    if (style == FStyle)
        return;
    FStyle = style;
    FHandle.reset();
    Changed();
}

TLogBrush TBrush::GetLogBrush() const
{
    TLogBrush lb{BS_SOLID, ColorToRGB(FColor), 0};
    // Hatched styles map by offset: bsCross - bsHorizontal = 6 - 2 = 4, the HS_CROSS index; any
    // other style stays BS_SOLID.
    if (FStyle == bsClear)
        lb.lbStyle = BS_NULL;
    else if (FStyle >= bsHorizontal && FStyle <= bsDiagCross)
        lb = TLogBrush{BS_HATCHED, ColorToRGB(FColor), uint32_t(FStyle - bsHorizontal)};
    return lb;
}

HBRUSH TBrush::Handle() const
{
    if (!FHandle)
        FHandle = CreateBrushIndirect(GetLogBrush());
    return FHandle;
}

//----- pictures

void TGraphic::LoadFromFile(const AnsiString &fileName)
{
    TFileStream s(fileName, fmOpenRead);
    LoadFromStream(s);
}

void TGraphic::SaveToFile(const AnsiString &fileName) const
{
    // fmCreate makes or truncates the file before anything is written.
    TFileStream s(fileName, fmCreate);
    try {
        SaveToStream(s);
    } catch (...) {
        if (FileExists(fileName))
            DeleteFile(fileName); // no cut-short file is left as if saved
        throw;
    }
}

} // namespace qel
