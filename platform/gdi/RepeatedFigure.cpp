/*
 * Remembers the last filled figure drawn with R2_COPYPEN, together with a copy of the drawing
 * state that reaches its pixels, and reports whether a new figure is identical in both. Matches
 * compares pens and brushes by their logical values, so a pen or brush created again with equal
 * values still matches. Drawn replaces whatever was noted before.
 */
#include "platform/gdi/RepeatedFigure.h"

#include <new>

namespace qel
{

bool TRepeatedFigure::TFigureState::Matches(const TDcState &s) const
{
    return Rop2 == s.Rop2 && Pen == s.Pen->LogPen() && Brush == s.Brush->LogBrush() &&
           Pattern == s.Brush->Pattern() && BkMode == s.BkMode && BkColor == s.BkColor &&
           TextColor == s.TextColor && BrushOrg == s.BrushOrg && PolyFillMode == s.PolyFillMode &&
           ArcDirection == s.ArcDirection && MapMode == s.MapMode && WindowOrg == s.WindowOrg &&
           WindowExt == s.WindowExt && ViewportOrg == s.ViewportOrg &&
           ViewportExt == s.ViewportExt && Clip == s.Clip;
}

bool TRepeatedFigure::Repeats(const TFigure &figure, const TDcState &state) const
{
    // Rop2 is tested here as well as inside Matches, so a figure drawn under any other mix never
    // counts as a repeat.
    return FLast && state.Rop2 == R2_COPYPEN && FLast->Figure == figure &&
           FLast->State.Matches(state);
}

void TRepeatedFigure::Drawn(const TFigure &figure, const TDcState &s) noexcept
{
    // Cleared first, so a figure drawn under another mix, or a failed copy, leaves nothing stale
    // to match against.
    FLast.reset();
    if (s.Rop2 != R2_COPYPEN)
        return;
    try {
        FLast =
            TNoted{figure, TFigureState{s.Pen->LogPen(), s.Brush->LogBrush(), s.Brush->Pattern(),
                                        s.Rop2, s.BkMode, s.PolyFillMode, s.ArcDirection, s.MapMode,
                                        s.BkColor, s.TextColor, s.BrushOrg, s.WindowOrg,
                                        s.ViewportOrg, s.WindowExt, s.ViewportExt, s.Clip}};
    } catch (const std::bad_alloc &) {
        FLast.reset(); // nothing noted: the next figure is drawn
    }
}

} // namespace qel
