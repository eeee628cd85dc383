/*
 * Supplies the colour identifier table for stored definitions and turns colours into RGB values.
 * ColorIdents builds its table once and hands out the same instance on every call. ColorToRGB
 * resolves a negative (system) colour through GetSysColor and passes every other value on
 * unchanged.
 */
#include "platform/gdi/Colors.h"

#include "platform/classes/ClassInfo.h"

#include "platform/gdi/GdiObjects.h"

namespace qel
{

const TIdentMap &ColorIdents()
{
    // A function-local static, built on the first call and returned by reference after that. The
    // four names given as bare numbers have no constant of their own in Colors.h.
    static const TIdentMap idents{
        "TColor",
        {{"clBlack", clBlack}, {"clMaroon", clMaroon}, {"clGreen", clGreen}, {"clOlive", clOlive},
         {"clNavy", clNavy}, {"clPurple", clPurple}, {"clTeal", clTeal}, {"clGray", clGray},
         {"clSilver", clSilver}, {"clRed", clRed}, {"clLime", clLime}, {"clYellow", clYellow},
         {"clBlue", clBlue}, {"clFuchsia", clFuchsia}, {"clAqua", clAqua}, {"clWhite", clWhite},
         {"clLtGray", clLtGray}, {"clDkGray", clDkGray}, {"clMoneyGreen", 0xC0DCC0}, {"clSkyBlue", 0xF0CAA6},
         {"clCream", 0xF0FBFF}, {"clMedGray", 0xA4A0A0}, {"clNone", clNone}, {"clDefault", clDefault},
         {"clScrollBar", clScrollBar}, {"clBackground", clBackground}, {"clActiveCaption", clActiveCaption},
         {"clInactiveCaption", clInactiveCaption}, {"clMenu", clMenu}, {"clWindow", clWindow},
         {"clWindowFrame", clWindowFrame}, {"clMenuText", clMenuText}, {"clWindowText", clWindowText},
         {"clCaptionText", clCaptionText}, {"clActiveBorder", clActiveBorder},
         {"clInactiveBorder", clInactiveBorder}, {"clAppWorkSpace", clAppWorkSpace}, {"clHighlight", clHighlight},
         {"clHighlightText", clHighlightText}, {"clBtnFace", clBtnFace}, {"clBtnShadow", clBtnShadow},
         {"clGrayText", clGrayText}, {"clBtnText", clBtnText}, {"clInactiveCaptionText", clInactiveCaptionText},
         {"clBtnHighlight", clBtnHighlight}, {"cl3DDkShadow", cl3DDkShadow}, {"cl3DLight", cl3DLight},
         {"clInfoText", clInfoText}, {"clInfoBk", clInfoBk}}};
    return idents;
}

TColorRef ColorToRGB(TColor color)
{
    // Only the low byte is taken as the index. SystemColor(COLOR_WINDOW) is 0x80000000 |
    // COLOR_WINDOW, so its sign bit makes it negative, and the mask gives COLOR_WINDOW back.
    // clNone and clDefault are positive and come out unchanged.
    if (color < 0)
        return GetSysColor(int(uint32_t(color) & 0xFF));
    return TColorRef(color);
}

} // namespace qel
