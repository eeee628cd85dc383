#include "platform/gdi/Clipping.h"

#include <algorithm>

namespace qel
{

namespace
{

// Device coordinates are held within +-2^62; products of two differences need 128 bits.
__extension__ typedef __int128 TInt128;
__extension__ typedef unsigned __int128 TUInt128;

constexpr int64_t kMax62 = int64_t(1) << 62;

TInt128 Bounded(int64_t v)
{
    return std::clamp(v, -kMax62, kMax62);
}

} // namespace

// Along the major axis the line advances one pixel per step; the minor offset after k steps is
// round(k * minor / major) with halves rounded up, which is what the error-term stepping
// (err += minor per step, one minor step each time it passes half a major) gives. The visible
// steps are found from both axes, and stepping starts there with the error term of that step.
uint64_t StepLine(TDevicePoint a, TDevicePoint b, const TRect &clip,
                  const std::function<void(TPoint, uint64_t)> &visit)
{
    TInt128 ax = Bounded(a.x), ay = Bounded(a.y), bx = Bounded(b.x), by = Bounded(b.y);
    TInt128 dx = bx - ax, dy = by - ay;
    TInt128 adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
    bool xMajor = adx >= ady;
    TUInt128 n = TUInt128(xMajor ? adx : ady), m = TUInt128(xMajor ? ady : adx);
    if (n == 0)
        return 0;
    int sM = (xMajor ? dx : dy) < 0 ? -1 : 1, sm = (xMajor ? dy : dx) < 0 ? -1 : 1;
    TInt128 aM = xMajor ? ax : ay, am = xMajor ? ay : ax;
    TInt128 loM = xMajor ? clip.Left : clip.Top, hiM = xMajor ? clip.Right : clip.Bottom;
    TInt128 lom = xMajor ? clip.Top : clip.Left, him = xMajor ? clip.Bottom : clip.Right;
    uint64_t total = uint64_t(n);
    if (loM >= hiM || lom >= him)
        return total;

    // Steps whose major coordinate aM + sM * k lies in [loM, hiM).
    TInt128 k0 = sM > 0 ? loM - aM : aM - hiM + 1;
    TInt128 k1 = sM > 0 ? hiM - aM : aM - loM + 1;
    // Steps whose minor offset lies in [p, q), so that am + sm * offset is in [lom, him).
    TInt128 p = sm > 0 ? lom - am : am - him + 1;
    TInt128 q = sm > 0 ? him - am : am - lom + 1;
    auto offset = [&](TUInt128 k) { return (2 * m * k + n) / (2 * n); };
    auto firstAtLeast = [&](TInt128 v) -> TInt128 {
        if (v <= 0)
            return 0;
        TUInt128 lo = 0, hi = n;
        while (lo < hi) {
            TUInt128 mid = lo + (hi - lo) / 2;
            if (TInt128(offset(mid)) >= v)
                hi = mid;
            else
                lo = mid + 1;
        }
        return TInt128(lo);
    };
    k0 = std::max({k0, TInt128(0), firstAtLeast(p)});
    k1 = std::min({k1, TInt128(n), firstAtLeast(q)});
    if (k0 >= k1)
        return total;

    // The error term at step k0, then plain stepping through the visible steps.
    TUInt128 twoN = 2 * n, twoM = 2 * m;
    TUInt128 num = twoM * TUInt128(k0) + n;
    TInt128 j = TInt128(num / twoN);
    TUInt128 r = num % twoN;
    for (TInt128 k = k0; k < k1; ++k) {
        TInt128 major = aM + sM * k, minor = am + sm * j;
        TPoint pixel = xMajor ? TPoint{int32_t(major), int32_t(minor)}
                              : TPoint{int32_t(minor), int32_t(major)};
        visit(pixel, uint64_t(k));
        r += twoM;
        if (r >= twoN) {
            r -= twoN;
            ++j;
        }
    }
    return total;
}

std::vector<TPointF> ClipPolygon(const std::vector<TPointF> &polygon, const TAreaF &area)
{
    using F = long double; // far vertices keep their direction
    struct TP {
        F x, y;
    };
    std::vector<TP> poly;
    poly.reserve(polygon.size());
    for (const TPointF &p : polygon)
        poly.push_back(TP{p.x, p.y});
    // One edge of the area at a time: axis 0 = x, 1 = y; keep the side where sign * (v - c) <= 0.
    auto cut = [&](int axis, F c, int sign) {
        std::vector<TP> out;
        if (poly.empty())
            return;
        out.reserve(poly.size() + 4);
        auto v = [&](const TP &p) { return axis == 0 ? p.x : p.y; };
        auto inside = [&](const TP &p) { return sign * (v(p) - c) <= 0; };
        auto cross = [&](const TP &p, const TP &q) {
            F t = (c - v(p)) / (v(q) - v(p));
            return axis == 0 ? TP{c, p.y + t * (q.y - p.y)} : TP{p.x + t * (q.x - p.x), c};
        };
        for (size_t i = 0; i < poly.size(); ++i) {
            const TP &cur = poly[i], &prev = poly[i == 0 ? poly.size() - 1 : i - 1];
            if (inside(cur)) {
                if (!inside(prev))
                    out.push_back(cross(prev, cur));
                out.push_back(cur);
            } else if (inside(prev)) {
                out.push_back(cross(prev, cur));
            }
        }
        poly.swap(out);
    };
    cut(0, area.Left, -1);
    cut(0, area.Right, 1);
    cut(1, area.Top, -1);
    cut(1, area.Bottom, 1);
    std::vector<TPointF> out;
    out.reserve(poly.size());
    for (const TP &p : poly)
        out.push_back(TPointF{double(p.x), double(p.y)});
    return out;
}

bool ClipSegment(TPointF &a, TPointF &b, const TAreaF &area)
{
    using F = long double;
    F x0 = a.x, y0 = a.y, dx = F(b.x) - x0, dy = F(b.y) - y0;
    F t0 = 0, t1 = 1;
    auto edge = [&](F p, F q) { // Liang-Barsky: p * t <= q
        if (p == 0)
            return q >= 0;
        F t = q / p;
        if (p < 0) {
            if (t > t1)
                return false;
            t0 = std::max(t0, t);
        } else {
            if (t < t0)
                return false;
            t1 = std::min(t1, t);
        }
        return true;
    };
    if (!edge(-dx, x0 - area.Left) || !edge(dx, area.Right - x0) || !edge(-dy, y0 - area.Top) ||
        !edge(dy, area.Bottom - y0))
        return false;
    if (t1 < 1)
        b = TPointF{double(x0 + t1 * dx), double(y0 + t1 * dy)};
    if (t0 > 0)
        a = TPointF{double(x0 + t0 * dx), double(y0 + t0 * dy)};
    return true;
}

} // namespace qel
