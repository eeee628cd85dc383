// A font as a stored definition holds it: the nested "Font.Name", "Font.Height", "Font.Color",
// "Font.Charset" and "Font.Style" of a label, band or page. The font itself (TFont) is owned
// here; Stored tells whether the definition gave any of its values.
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
    int Charset() const { return Font.Charset(); }
    void SetCharset(int v);
    uint64_t Style() const { return Font.Style().Bits(); }
    void SetStyle(uint64_t v);
};

} // namespace qel
