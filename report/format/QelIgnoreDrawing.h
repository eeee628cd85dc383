// TQelIgnoreDrawing<Base>: an export filter whose drawing operations do nothing.
//
// Base is TQelExportFilter or a class derived from it; the mixin overrides every drawing
// operation (SetFont to BarCode2of5) with an empty body and leaves the document and page
// operations to Base or to the class derived from the mixin. Used where only playback matters
// (benchmarks, fuzzing) and by writers that draw nothing themselves.
#pragma once

#include "report/format/QelXport.h"

#include <span>

namespace qel
{

template <class Base> class TQelIgnoreDrawing : public Base
{
public:
    using Base::Base;

    void SetFont(const TFont &) override {}
    void SelectFont(const TFont &, const TQelFontRecord &) override {}
    void SelectPen(const TPen *) override {}
    void SelectBrush(const TBrush *) override {}
    void SetTextAlign(uint16_t) override {}
    void TextOut(int, int, ByteView) override {}
    void MoveTo(int, int) override {}
    void LineTo(int, int) override {}
    void TextOutLen(int, int, const char *, int) override {}
    void ExtTextOut(int, int, uint16_t, const TRect &, const char *, int) override {}
    void TextRect(const TRect &, int, int, ByteView) override {}
    void FillRect(const TRect &) override {}
    void Rectangle(int, int, int, int) override {}
    void RoundRect(int, int, int, int, int, int) override {}
    void Ellipse(int, int, int, int) override {}
    void DrawGraphic(int, int, TGraphic &) override {}
    void StretchDraw(const TRect &, TGraphic &) override {}
    void DrawBitmap(int, int, TStream &) override {}
    void StretchDrawBitmap(const TRect &, TStream &) override {}
    void ShadeRect(const TRect &, uint8_t) override {}
    void SetBkColor(TColor) override {}
    void TextRectAligned(const TRect &, int, int, ByteView, bool, const TRect &) override {}
    void DrawRichText(const TRect &, TStream &, int, int, uint8_t) override {}
    void DrawCheckMark(const TRect &, uint8_t, TColor, int) override {}
    void ArcShape(uint8_t, int, int, int, int, int, int, int, int) override {}
    void PolyShape(uint8_t, std::span<const TPoint>) override {}
    void BarCode3of9(int, int, int, int, int, int, bool, bool, ByteView) override {}
    void BarCode2of5(int, int, int, int, int, int, bool, bool, ByteView) override {}
};

} // namespace qel
