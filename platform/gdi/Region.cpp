/*
 * Keeps a region as a list of disjoint, non-empty rectangles and edits that list in place. The
 * constructor normalizes its rectangle and stores it only if it is not empty. Intersect clips each
 * rectangle and keeps the overlaps. Subtract splits each overlapped rectangle around the cut. Box,
 * Kind and Contains only read the list, so Kind counts rectangles: two rectangles that together
 * form one rectangle still give COMPLEXREGION.
 */
#include "platform/gdi/Region.h"

#include "platform/gdi/GdiConsts.h"

#include <algorithm>

namespace qel
{

TRegion::TRegion(const TRect &r)
{
    TRect n = r.Normalized();
    if (!n.IsEmpty())
        FRects.push_back(n);
}

void TRegion::Intersect(const TRect &r)
{
    TRect n = r.Normalized();
    std::vector<TRect> out;
    for (const TRect &a : FRects) {
        TRect c;
        if (IntersectRect(c, a, n))
            out.push_back(c);
    }
    FRects = std::move(out);
}

void TRegion::Subtract(const TRect &r)
{
    TRect n = r.Normalized();
    if (n.IsEmpty())
        return;
    std::vector<TRect> out;
    for (const TRect &a : FRects) {
        TRect c;
        if (!IntersectRect(c, a, n)) {
            out.push_back(a);
            continue;
        }
        // Up to four pieces: the bands above and below the cut, then left and right of it.
        if (a.Top < c.Top)
            out.push_back(TRect{a.Left, a.Top, a.Right, c.Top});
        if (c.Bottom < a.Bottom)
            out.push_back(TRect{a.Left, c.Bottom, a.Right, a.Bottom});
        if (a.Left < c.Left)
            out.push_back(TRect{a.Left, c.Top, c.Left, c.Bottom});
        if (c.Right < a.Right)
            out.push_back(TRect{c.Right, c.Top, a.Right, c.Bottom});
    }
    FRects = std::move(out);
}

void TRegion::Offset(int dx, int dy)
{
    for (TRect &a : FRects)
        a = OffsetRect(a, dx, dy);
}

TRect TRegion::Box() const
{
    TRect box;
    for (const TRect &a : FRects)
        box = UnionRect(box, a);
    return box;
}

int TRegion::Kind() const
{
    if (FRects.empty())
        return NULLREGION;
    return FRects.size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

bool TRegion::Contains(TPoint p) const
{
    return std::any_of(FRects.begin(), FRects.end(), [&](const TRect &a) { return a.Contains(p); });
}

} // namespace qel
