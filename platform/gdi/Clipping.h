// Clipping of device geometry before it is drawn, in 64-bit and extended-precision arithmetic.
//
// Drawing calls may carry coordinates far outside the device (a rule from -2^30 to 2^30). cairo
// keeps paths in fixed point of about +-2^23 and one-pixel lines are stepped pixel by pixel, so
// geometry is cut to the area that can be seen first:
//   StepLine      the pixels of GDI's one-pixel line that fall in a clip rectangle, exactly the
//                 pixels the whole line would set there, without stepping the hidden part;
//   ClipPolygon   a closed outline cut to a rectangle (winding numbers inside it are kept);
//   ClipSegment   a segment cut to a rectangle.
// Pure functions; nothing is owned.
#pragma once

#include "platform/gdi/DeviceContext.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace qel
{

// A point of device space in doubles, for paths.
struct TPointF {
    double x = 0;
    double y = 0;
};

// A rectangle of device space in doubles: [Left, Right] x [Top, Bottom].
struct TAreaF {
    double Left = 0;
    double Top = 0;
    double Right = 0;
    double Bottom = 0;
    bool IsEmpty() const { return !(Right > Left && Bottom > Top); }
    TAreaF Grown(double margin) const
    {
        return TAreaF{Left - margin, Top - margin, Right + margin, Bottom + margin};
    }
    bool Intersects(const TAreaF &o) const
    {
        return Left <= o.Right && o.Left <= Right && Top <= o.Bottom && o.Top <= Bottom;
    }
};

// GDI's one-pixel line from a to b, b excluded (Bresenham, ties rounded away from a). Calls
// visit(pixel, index) for each of its pixels inside clip (right/bottom exclusive), in order;
// index counts pixels from a, for dash phases. Returns the number of pixels of the whole line.
uint64_t StepLine(TDevicePoint a, TDevicePoint b, const TRect &clip,
                  const std::function<void(TPoint, uint64_t)> &visit);

// A closed polygon cut to the area; empty when nothing of it is inside.
std::vector<TPointF> ClipPolygon(const std::vector<TPointF> &polygon, const TAreaF &area);

// The segment a-b cut to the area; false when it misses the area.
bool ClipSegment(TPointF &a, TPointF &b, const TAreaF &area);

} // namespace qel
