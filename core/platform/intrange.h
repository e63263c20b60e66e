#pragma once
// Numbers brought into the int range. Scripts and window descriptions hand
// the engine any double (NaN, infinities, 1e300); geometry built from them
// is summed wide and saturated, and a conversion from floating point
// saturates instead of reaching an undefined conversion. Values already in
// range come out as a plain cast would give them.

#include <climits>
#include <cmath>
#include <cstdint>

inline int32_t SaturateToInt(int64_t value)
{
    return value < INT32_MIN ? INT32_MIN : value > INT32_MAX ? INT32_MAX : int32_t(value);
}

// Truncated toward zero, as a cast would, saturated; NaN gives `nan`.
inline int32_t TruncateToInt(double value, int32_t nan = 0)
{
    if (std::isnan(value))
        return nan;
    if (value <= double(INT32_MIN))
        return INT32_MIN;
    if (value >= double(INT32_MAX))
        return INT32_MAX;
    return int32_t(value);
}

inline int32_t SaturatedAdd(int32_t a, int32_t b)
{
    return SaturateToInt(int64_t(a) + int64_t(b));
}

inline int32_t SaturatedSub(int32_t a, int32_t b)
{
    return SaturateToInt(int64_t(a) - int64_t(b));
}
