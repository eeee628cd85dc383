// Clip regions: a set of disjoint device-pixel rectangles.
//
// Device contexts keep their clip region in device pixels, as GDI does; a region built from
// IntersectClipRect and ExcludeClipRect is always a union of rectangles.
#pragma once

#include "platform/gdi/GdiTypes.h"

#include <vector>

namespace qel
{

class TRegion
{
public:
    TRegion() = default;
    explicit TRegion(const TRect &r);

    void Intersect(const TRect &r);
    void Subtract(const TRect &r);
    void Offset(int dx, int dy);
    bool IsEmpty() const { return FRects.empty(); }
    TRect Box() const; // bounding box; empty rect when empty
    int Kind() const;  // NULLREGION, SIMPLEREGION or COMPLEXREGION
    bool Contains(TPoint p) const;
    const std::vector<TRect> &Rects() const { return FRects; }
    bool operator==(const TRegion &) const = default;

private:
    std::vector<TRect> FRects; // disjoint, non-empty
};

} // namespace qel
