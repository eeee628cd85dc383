// The class library's graphics objects: font, pen and brush with change hooks, and the abstract
// picture (TGraphic).
//
// TFont, TPen and TBrush hold attributes and make their GDI handle on demand from them (Handle);
// every attribute change drops the handle and fires OnChange once. Assign copies all attributes
// and fires OnChange once. The handle is shared: a device context it is selected into keeps it
// alive after the object has changed or died. Colours are class-library colours (Colors.h),
// resolved to RGB when the handle is made.
//
// TGraphic is the base of the pictures (bitmap, JPEG, icon, metafile) of platform/graphics; a
// TCanvas (Canvas.h) draws one with Draw or StretchDraw.
#pragma once

#include "platform/gdi/Colors.h"
#include "platform/gdi/GdiObjects.h"
#include "platform/rtl/Exceptions.h"

#include <functional>

namespace qel
{

class TCanvas;
class TStream;

// A picture that cannot be read or made (damaged or unknown data).
class EInvalidGraphic : public Exception
{
public:
    using Exception::Exception;
};

class TGraphicsObject
{
public:
    using TChangeEvent = std::function<void(TGraphicsObject &sender)>;
    virtual ~TGraphicsObject() = default;
    TChangeEvent OnChange; // fired after every change

protected:
    void Changed();
};

//----- font

enum TFontStyle { fsBold, fsItalic, fsUnderline, fsStrikeOut };

// A set of font styles.
class TFontStyles
{
public:
    TFontStyles() = default;
    TFontStyles(std::initializer_list<TFontStyle> styles);
    bool Contains(TFontStyle s) const { return (FBits >> s) & 1; }
    TFontStyles &operator<<(TFontStyle s)
    {
        FBits |= uint8_t(1u << s);
        return *this;
    }
    TFontStyles &operator>>(TFontStyle s)
    {
        FBits &= uint8_t(~(1u << s));
        return *this;
    }
    uint8_t Bits() const { return FBits; }
    bool operator==(const TFontStyles &) const = default;

private:
    uint8_t FBits = 0;
};

enum TFontPitch { fpDefault, fpVariable, fpFixed };
using TFontCharset = uint8_t;

class TFont : public TGraphicsObject
{
public:
    TFont(); // "MS Sans Serif", 8 points at the screen's pixels per inch, black, DEFAULT_CHARSET

    void Assign(const TFont &source);

    const AnsiString &Name() const { return FName; } // face name, bytes in the ANSI code page
    void SetName(const AnsiString &name);
    int Size() const;                      // points: -MulDiv(Height, 72, PixelsPerInch)
    void SetSize(int points);              // Height := -MulDiv(points, PixelsPerInch, 72)
    int Height() const { return FHeight; } // pixels; negative = character height
    void SetHeight(int height);
    int PixelsPerInch() const { return FPixelsPerInch; }
    void SetPixelsPerInch(int ppi); // no change event (the height stays)
    TColor Color() const { return FColor; }
    void SetColor(TColor color);
    TFontStyles Style() const { return FStyle; }
    void SetStyle(TFontStyles style);
    TFontCharset Charset() const { return FCharset; }
    void SetCharset(TFontCharset charset);
    TFontPitch Pitch() const { return FPitch; }
    void SetPitch(TFontPitch pitch);

    // The logical font the handle is made from: height, weight 700 or 400, styles, charset,
    // default precision and quality, pitch, face name (at most 31 bytes).
    TLogFont GetLogFont() const;
    HFONT Handle() const;
    // Takes a font handle: the attributes are read back from its logical font (name, height,
    // styles, charset, pitch) and the handle itself is kept until the next change.
    void SetHandle(const HFONT &font);

private:
    AnsiString FName;
    int FHeight;
    int FPixelsPerInch;
    TColor FColor = clWindowText;
    TFontStyles FStyle;
    TFontCharset FCharset = DEFAULT_CHARSET;
    TFontPitch FPitch = fpDefault;
    mutable HFONT FHandle;
};

//----- pen

enum TPenStyle { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame };
enum TPenMode {
    pmBlack,
    pmWhite,
    pmNop,
    pmNot,
    pmCopy,
    pmNotCopy,
    pmMergePenNot,
    pmMaskPenNot,
    pmMergeNotPen,
    pmMaskNotPen,
    pmMerge,
    pmNotMerge,
    pmMask,
    pmNotMask,
    pmXor,
    pmNotXor
};

int PenModeToRop2(TPenMode mode); // pmCopy -> R2_COPYPEN, ...

class TPen : public TGraphicsObject
{
public:
    TPen() = default; // black, width 1, psSolid, pmCopy

    void Assign(const TPen &source);

    TColor Color() const { return FColor; }
    void SetColor(TColor color);
    int Width() const { return FWidth; }
    void SetWidth(int width);
    TPenStyle Style() const { return FStyle; }
    void SetStyle(TPenStyle style);
    TPenMode Mode() const { return FMode; } // applied by the canvas with SetROP2
    void SetMode(TPenMode mode);

    TLogPen GetLogPen() const; // style, width, colour as RGB (the mode is not part of it)
    HPEN Handle() const;

private:
    TColor FColor = clBlack;
    int FWidth = 1;
    TPenStyle FStyle = psSolid;
    TPenMode FMode = pmCopy;
    mutable HPEN FHandle;
};

//----- brush

enum TBrushStyle {
    bsSolid,
    bsClear,
    bsHorizontal,
    bsVertical,
    bsFDiagonal,
    bsBDiagonal,
    bsCross,
    bsDiagCross
};

class TBrush : public TGraphicsObject
{
public:
    TBrush() = default; // white, bsSolid

    void Assign(const TBrush &source);

    TColor Color() const { return FColor; }
    void SetColor(TColor color);
    TBrushStyle Style() const { return FStyle; }
    void SetStyle(TBrushStyle style);

    // BS_SOLID, BS_NULL or BS_HATCHED with HS_* = style - bsHorizontal; colour as RGB.
    TLogBrush GetLogBrush() const;
    HBRUSH Handle() const;

private:
    TColor FColor = clWhite;
    TBrushStyle FStyle = bsSolid;
    mutable HBRUSH FHandle;
};

//----- pictures

// The abstract picture. Concrete pictures live in platform/graphics.
class TGraphic
{
public:
    virtual ~TGraphic() = default;

    //----- size and content
    virtual int Width() const = 0; // natural size in pixels
    virtual int Height() const = 0;
    virtual void SetWidth(int) {} // resizes where the kind allows it
    virtual void SetHeight(int) {}
    virtual bool Empty() const = 0; // nothing loaded
    bool Transparent() const { return FTransparent; }
    virtual void SetTransparent(bool on) { FTransparent = on; }

    //----- drawing: the whole picture stretched into rect of the canvas's device context
    virtual void Draw(TCanvas &canvas, const TRect &rect) = 0;

    //----- storage (loading raises EInvalidGraphic or EReadError on damaged data and leaves the
    //      picture as it was)
    virtual void LoadFromStream(TStream &stream) = 0;
    virtual void SaveToStream(TStream &stream) const = 0;
    void LoadFromFile(const AnsiString &fileName);
    void SaveToFile(const AnsiString &fileName) const;

    std::function<void(TGraphic &sender)> OnChange;

protected:
    void Changed()
    {
        if (OnChange)
            OnChange(*this);
    }

private:
    bool FTransparent = false;
};

} // namespace qel
