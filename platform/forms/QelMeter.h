// TQelMeter: the progress bar of the viewer's toolbar and the engine's print-status window.
//
// A paint box that fills the share Progress takes of Min..Max in MeterColor over
// BackGroundColor, with an optional border and the percentage as text. Setters repaint only
// when the value changes. Paint draws on any device context (the recording one in tests); on
// screen it draws through the raster backend.
#pragma once

#include "platform/forms/StdControls.h"
#include "platform/rtl/AnsiString.h"

namespace qel
{

class TDeviceContext;

enum TQelMeterStyle : uint8_t { msHorizontal };

class TQelMeter : public TPaintBox
{
public:
    TQelMeter(TComponent *owner, TWinControl *parent);

    TColor MeterColor() const { return FMeterColor; }
    void SetMeterColor(TColor v) { Change(FMeterColor, v); }
    TColor BackGroundColor() const { return FBackGroundColor; }
    void SetBackGroundColor(TColor v) { Change(FBackGroundColor, v); }
    TBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TBorderStyle v) { Change(FBorderStyle, v); }
    TQelMeterStyle Style() const { return FStyle; }
    void SetStyle(TQelMeterStyle v) { Change(FStyle, v); }
    int Min() const { return FMin; }
    void SetMin(int v) { Change(FMin, v); }
    int Max() const { return FMax; }
    void SetMax(int v) { Change(FMax, v); }
    int Progress() const { return FProgress; }
    void SetProgress(int v) { Change(FProgress, v); }
    bool ShowText() const { return FShowText; }
    void SetShowText(bool v) { Change(FShowText, v); }
    int Repaints() const { return FRepaints; } // how often a change asked for a repaint

    // The share of the bar filled, 0 to 1.
    double Fraction() const;
    // The text shown: the percentage rounded to 3 significant digits, with 1 decimal, "%".
    AnsiString PercentText() const;
    // Draws the meter at width x height.
    void Paint(TDeviceContext &dc, int width, int height);

private:
    template <class T> void Change(T &field, T value)
    {
        if (field == value)
            return;
        field = value;
        ++FRepaints;
        Invalidate();
    }
    TColor FMeterColor = clRed;
    TColor FBackGroundColor = clWhite;
    TBorderStyle FBorderStyle = bsSingle;
    TQelMeterStyle FStyle = msHorizontal;
    int FMin = 0, FMax = 100, FProgress = 0;
    bool FShowText = true;
    int FRepaints = 0;
};

} // namespace qel
