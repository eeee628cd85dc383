// A filled figure drawn again exactly as the figure drawn just before it.
//
// A rectangle, ellipse or rounded rectangle drawn with the mix R2_COPYPEN sets every pixel it
// paints to its final colour whatever lay there (shapes are not antialiased, and pens and
// brushes are opaque, a hatch's gaps in TRANSPARENT mode left alone). Drawn again at the same
// place in the same drawing state, with nothing drawn between, it paints the same pixels over its
// own and changes none: a device may leave it out (a report drawing one hatched page frame 2,000
// times). TRepeatedFigure is that rule: it notes the figure a device drew and the state it drew
// it in, and tells whether the next figure repeats it.
//
// The state compared is all of it that reaches a figure's pixels: the mix, pen and brush (by
// value: the same pen made again is the same pen), background mode and colour, text colour
// (pattern brushes), brush origin, fill mode, arc direction, map mode with the window and
// viewport origins and extents, and the clip region. Any other mix repeats nothing (XOR undoes a
// figure drawn twice).
//
// "Nothing drawn between" is the device's to know: it calls Forget for anything else it draws,
// and whenever what it draws on changes other than through its own drawing (a new page, pixels
// written from outside). Only a device that is the sole writer of its surface can keep that
// promise. A TRepeatedFigure owns nothing; one device uses it.
#pragma once

#include "platform/gdi/DeviceContext.h"

#include <optional>

namespace qel
{

class TRepeatedFigure
{
public:
    enum TKind : int { fkRectangle, fkEllipse, fkRoundRect };
    // A figure as it was asked for, in logical units.
    struct TFigure {
        int Kind = fkRectangle;
        int Left = 0, Top = 0, Right = 0, Bottom = 0;
        int CornerWidth = 0, CornerHeight = 0; // rounded rectangles
        bool operator==(const TFigure &) const = default;
    };

    // Whether drawing `figure` in `state` now repeats the figure noted last: then it would
    // change no pixel.
    bool Repeats(const TFigure &figure, const TDcState &state) const;
    // Notes `figure`, just drawn in `state`. Where memory runs out nothing is noted.
    void Drawn(const TFigure &figure, const TDcState &state) noexcept;
    // Something else was drawn, or the surface changed: nothing repeats until the next is noted.
    void Forget() noexcept { FLast.reset(); }

private:
    // What of the drawing state reaches a filled figure's pixels.
    struct TFigureState {
        TLogPen Pen;
        TLogBrush Brush;
        TPattern8 Pattern{};
        int Rop2 = 0, BkMode = 0, PolyFillMode = 0, ArcDirection = 0, MapMode = 0;
        TColorRef BkColor = 0, TextColor = 0;
        TPoint BrushOrg, WindowOrg, ViewportOrg;
        TSize WindowExt, ViewportExt;
        std::optional<TRegion> Clip;
        bool Matches(const TDcState &state) const;
    };
    struct TNoted {
        TFigure Figure;
        TFigureState State;
    };
    std::optional<TNoted> FLast;
};

} // namespace qel
