// TZqIgnoreFigures<Base>: a document writer that keeps only text.
//
// Base is TZqQelExportDocument or a class derived from it; the mixin overrides every figure,
// picture and bar-code operation with an empty body, tells the page player to skip pictures
// without decoding them, and leaves fonts, text and rich text to Base or to the writer derived
// from the mixin (the plain-text and spreadsheet writers).
#pragma once

#include "export/ExportDocument.h"

#include <span>

namespace qel
{

template <class Base> class TZqIgnoreFigures : public Base
{
public:
    using Base::Base;

    bool DrawsPictures() const override { return false; }

    void LineTo(int, int) override {}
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
    void DrawCheckMark(const TRect &, uint8_t, TColor, int) override {}
    void BarCode3of9(int, int, int, int, int, int, bool, bool, ByteView) override {}
    void BarCode2of5(int, int, int, int, int, int, bool, bool, ByteView) override {}
    void Arc(int, int, int, int, int, int, int, int) override {}
    void Chord(int, int, int, int, int, int, int, int) override {}
    void Pie(int, int, int, int, int, int, int, int) override {}
    void Polygon(std::span<const TPoint>) override {}
    void Polyline(std::span<const TPoint>) override {}
};

} // namespace qel
