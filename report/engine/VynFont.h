// A font and a brush as stored definitions hold them.
//
// TVynFontProperty: the nested "Font.Name", "Font.Height", "Font.Color", "Font.Charset" and
// "Font.Style" of a label, band or page. The font itself (TFont) is owned here; Stored tells
// whether the definition gave any of its values.
//
// TVynBrushProperty: the nested "Color" and "Style" of a brush (a bar code label's
// BarCodeBrush); the brush (TBrush) is owned here. Colours also read as identifiers (clBlack).
#pragma once

#include "platform/classes/ClassInfo.h"
#include "platform/classes/Persistent.h"
#include "platform/gdi/Graphics.h"

namespace qel
{

extern const TEnumInfo FontStyleInfo;

class TVynFontProperty : public TPersistent
{
    QEL_CLASS_INFO()
public:
    TFont Font;
    bool Stored = false;

    AnsiString Name() const { return Stored ? Font.Name() : AnsiString(); } // written once given
    void SetName(const AnsiString &v);
    int Height() const { return Font.Height(); }
    void SetHeight(int v);
    int Color() const { return static_cast<int>(Font.Color()); }
    void SetColor(int v);
    // Of the font's own type: a stored value beyond 0 to 255 is refused, not wrapped.
    TFontCharset Charset() const { return Font.Charset(); }
    void SetCharset(TFontCharset v);
    uint64_t Style() const { return Font.Style().Bits(); }
    void SetStyle(uint64_t v);
};

extern const TEnumInfo BrushStyleInfo;

class TVynBrushProperty : public TPersistent
{
    QEL_CLASS_INFO()
public:
    TVynBrushProperty(TColor color, TBrushStyle style);
    TBrush Brush;

    int Color() const { return static_cast<int>(Brush.Color()); }
    void SetColor(int v) { Brush.SetColor(static_cast<TColor>(v)); }
    TBrushStyle Style() const { return Brush.Style(); }
    void SetStyle(TBrushStyle v) { Brush.SetStyle(v); }
};

} // namespace qel
