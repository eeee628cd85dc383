/*
 * Computes the filled share of Min..Max and draws the meter's background, bar and percentage text.
 * On screen, the paint handler draws into an offscreen raster the size of the canvas and copies it
 * over in one call.
 */
#include "platform/forms/QelMeter.h"

#include "platform/gdi/GdiObjects.h"
#include "platform/gdi/RasterDC.h"
#include "platform/rtl/MathUtil.h"

#include <cmath>
#include <cstdio>

namespace qel
{

TQelMeter::TQelMeter(TComponent *owner, TWinControl *parent) : TPaintBox(owner, parent)
{
    OnPaint = [this](TObject *, TPaintCanvas &canvas) {
        // An empty canvas is skipped: there is nothing to draw.
        if (canvas.Width() <= 0 || canvas.Height() <= 0)
            return;
        TRasterDeviceContext raster(canvas.Width(), canvas.Height());
        Paint(raster, canvas.Width(), canvas.Height());
        canvas.DrawRaster(0, 0, raster);
    };
}

double TQelMeter::Fraction() const
{
    // Progress at or below Min, or an empty range, gives 0; for Min 0, Max 200 and Progress 50 the
    // fraction is 0.25.
    if (FMin >= FProgress || FMin >= FMax)
        return 0;
    if (FProgress >= FMax)
        return 1;
    return double(FProgress - FMin) / double(FMax - FMin);
}

AnsiString TQelMeter::PercentText() const
{
    double v = Fraction() * 100;
    if (v != 0) {
        // The scale keeps 3 significant digits: 33.333 has floor(log10) = 1, so the scale is 10
        // and the value 33.3; 0.5 gets a scale of 1000.
        const double scale = std::pow(10.0, 2 - std::floor(std::log10(std::fabs(v))));
        v = std::round(v * scale) / scale; // 3 significant digits
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.1f%%", v);
    return text;
}

void TQelMeter::Paint(TDeviceContext &dc, int width, int height)
{
    const double f = Fraction();
    const HFONT font = CreateFont(Font().Height, 0, 0, 0, Font().Bold ? 700 : 400, Font().Italic,
                                  false, false, 0, 0, 0, 0, 0, "Arial");
    // The old font is selected again at the end.
    const HFONT oldFont = dc.SelectFont(font);
    const HBRUSH back = CreateSolidBrush(ColorToRGB(FBackGroundColor));
    if (FBorderStyle == bsSingle) {
        const HBRUSH oldBrush = dc.SelectBrush(back);
        dc.Rectangle(0, 0, width, height);
        dc.SelectBrush(oldBrush);
    } else {
        dc.FillRect(TRect{0, 0, width, height}, back);
    }
    if (FProgress > FMin && FStyle == msHorizontal) {
        const HBRUSH bar = CreateSolidBrush(ColorToRGB(FMeterColor));
        // The bar starts 1 pixel in from the border; for width 200 and fraction 0.25 it ends at
        // right = 49.
        const int right = static_cast<int>(RoundHalfEven(width * f)) - 1;
        dc.FillRect(TRect{1, 1, right, height - 1}, bar);
    }
    if (FShowText) {
        dc.SetTextAlign(TA_CENTER | TA_TOP);
        dc.SetBkMode(TRANSPARENT);
        dc.SetTextColor(ColorToRGB(Font().Color));
        dc.TextOut(width / 2, (Font().Height + height) / 2, PercentText());
    }
    dc.SelectFont(oldFont);
}

} // namespace qel
