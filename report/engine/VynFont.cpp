/*
 * Registers the property tables through which stored report definitions read and write a font
 * (Charset, Color, Height, Name, Style) and a brush (Color, Style), and implements the font
 * setters. Each font setter hands its value to the owned TFont and then sets Stored, so Name reads
 * back empty until the definition has given any font value.
 */
#include "report/engine/VynFont.h"

namespace qel
{

// The four style names the "Style" set property reads and writes, in the order SetStyle walks the
// bits.
const TEnumInfo FontStyleInfo{"TFontStyle", {"fsBold", "fsItalic", "fsUnderline", "fsStrikeOut"}};

const TClassInfo &TVynFontProperty::StaticClassInfo()
{
    using T = TVynFontProperty;
    // Built once, on the first call; the defaults come from a freshly made TFont, so a value equal
    // to a new font's is the default.
    static const TClassInfo info = TClassBuilder<T>("TFont", &TPersistent::StaticClassInfo())
                                       .Integer("Charset", &T::Charset, &T::SetCharset, TFont().Charset())
                                       .Integer("Color", &T::Color, &T::SetColor, TFont().Color(), &ColorIdents())
                                       .Integer("Height", &T::Height, &T::SetHeight, TFont().Height())
                                       .String("Name", &T::Name, &T::SetName)
                                       .Set("Style", &T::Style, &T::SetStyle, FontStyleInfo)
                                       .Build();
    return info;
}

const TEnumInfo BrushStyleInfo{"TBrushStyle", {"bsSolid", "bsClear", "bsHorizontal", "bsVertical", "bsFDiagonal",
                                                "bsBDiagonal", "bsCross", "bsDiagCross"}};

const TClassInfo &TVynBrushProperty::StaticClassInfo()
{
    using T = TVynBrushProperty;
    static const TClassInfo info = TClassBuilder<T>("TBrush", &TPersistent::StaticClassInfo())
                                       .Integer("Color", &T::Color, &T::SetColor, clBlack, &ColorIdents())
                                       .Enum("Style", &T::Style, &T::SetStyle, BrushStyleInfo, bsSolid)
                                       .Build();
    return info;
}

TVynBrushProperty::TVynBrushProperty(TColor color, TBrushStyle style)
{
    Brush.SetColor(color);
    Brush.SetStyle(style);
}

void TVynFontProperty::SetName(const AnsiString &v)
{
    Font.SetName(v);
    // Any given value marks the font as stored, which makes Name() return the font's name from
    // then on.
    Stored = true;
}
void TVynFontProperty::SetHeight(int v)
{
    Font.SetHeight(v);
    Stored = true;
}
void TVynFontProperty::SetColor(int v)
{
    Font.SetColor(static_cast<TColor>(v));
    Stored = true;
}
void TVynFontProperty::SetCharset(TFontCharset v)
{
    Font.SetCharset(v);
    Stored = true;
}
// Bit s of v selects style s, for s from fsBold to fsStrikeOut; bits above that range are dropped,
// and a clear bit removes the style.
void TVynFontProperty::SetStyle(uint64_t v)
{
    TFontStyles styles;
    for (int s = fsBold; s <= fsStrikeOut; ++s)
        if (v & (1u << s))
            styles << static_cast<TFontStyle>(s);
    Font.SetStyle(styles);
    Stored = true;
}

} // namespace qel
