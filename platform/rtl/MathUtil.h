// Integer scaling and rounding as the report formats fix them.
#pragma once

#include <cstdint>

namespace qel
{

// a * b / c with a 64-bit intermediate, rounded half away from zero. Returns -1 when c is 0 or
// the result does not fit in 32 bits, as the Windows call does; callers that take a divisor from
// outside data check it where it enters.
int32_t MulDiv(int32_t a, int32_t b, int32_t c);

// Geometry taken from files: computed in 64 bits and held to the 32-bit range, never wrapped.
// MulDivSat rounds as MulDiv and gives the nearer end of the range where MulDiv gives -1
// (0 when c is 0).
int32_t MulDivSat(int32_t a, int32_t b, int32_t c);
constexpr int32_t ClampToInt32(int64_t v)
{
    return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : int32_t(v);
}
constexpr int32_t SatAdd(int32_t a, int32_t b)
{
    return ClampToInt32(int64_t(a) + b);
}
constexpr int32_t SatSub(int32_t a, int32_t b)
{
    return ClampToInt32(int64_t(a) - b);
}

// Nearest integer, halves to the even neighbour (2.5 -> 2, 3.5 -> 4, -2.5 -> -2). Values
// beyond the 64-bit range give its ends; NaN gives 0 (as for Trunc).
int64_t RoundHalfEven(double x);

// Truncation towards zero, as Delphi's Trunc.
int64_t Trunc(double x);

} // namespace qel
