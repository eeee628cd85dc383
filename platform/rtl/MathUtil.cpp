#include "platform/rtl/MathUtil.h"

#include <cmath>
#include <limits>

namespace qel
{

int32_t MulDiv(int32_t a, int32_t b, int32_t c)
{
    if (c == 0)
        return -1;
    int64_t num = static_cast<int64_t>(a) * b;
    int64_t den = c;
    if (den < 0) {
        num = -num;
        den = -den;
    }
    // Round half away from zero.
    int64_t q = num >= 0 ? (num + den / 2) / den : -((-num + den / 2) / den);
    if (q > std::numeric_limits<int32_t>::max() || q < std::numeric_limits<int32_t>::min())
        return -1;
    return static_cast<int32_t>(q);
}

int32_t MulDivSat(int32_t a, int32_t b, int32_t c)
{
    if (c == 0)
        return 0;
    int64_t num = static_cast<int64_t>(a) * b; // at most 2^62 in size: no overflow
    int64_t den = c;
    if (den < 0) {
        num = -num;
        den = -den;
    }
    int64_t q = num >= 0 ? (num + den / 2) / den : -((-num + den / 2) / den);
    return ClampToInt32(q);
}

namespace
{

// An integral double as a 64-bit integer, held to the ends of the range (NaN: 0); converting a
// value out of range is undefined and on x86 gives the most negative value whatever the sign.
int64_t SaturatedInt64(double integral)
{
    constexpr double kTwoTo63 = 9223372036854775808.0;
    if (std::isnan(integral))
        return 0;
    if (integral >= kTwoTo63)
        return std::numeric_limits<int64_t>::max();
    if (integral < -kTwoTo63)
        return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(integral);
}

} // namespace

int64_t RoundHalfEven(double x)
{
    return SaturatedInt64(std::nearbyint(x)); // default rounding mode: to nearest even
}

int64_t Trunc(double x)
{
    return SaturatedInt64(std::trunc(x));
}

} // namespace qel
