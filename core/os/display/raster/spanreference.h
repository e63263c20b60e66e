#pragma once
// The reference pixel pipeline: one pixel at a time through every stage the
// raster state names. It defines the device's results; the vector span
// functions must give the same bytes. It also draws what they do not cover
// (depth tests, specular, two mip levels at once, exotic formats and
// texture-stage recipes).

#include "core/os/display/devicestate.h"
#include "core/os/display/raster/spandraw.h"

#include <cstdint>

namespace os {

// Whether `value` passes a comparison test (kCmp*) against `ref`; an
// unknown function passes.
inline bool PassesCompare(uint32_t func, uint32_t value, uint32_t ref)
{
    switch (func) {
    case kCmpNever:
        return false;
    case kCmpLess:
        return value < ref;
    case kCmpEqual:
        return value == ref;
    case kCmpLessEqual:
        return value <= ref;
    case kCmpGreater:
        return value > ref;
    case kCmpNotEqual:
        return value != ref;
    case kCmpGreaterEqual:
        return value >= ref;
    default:
        return true;
    }
}

// t / 255 rounded to nearest, exact for t up to 255 * 255; larger values
// give at least 255.
inline uint32_t Div255(uint32_t t)
{
    t += 128;
    return (t + (t >> 8)) >> 8;
}

// 8-bit product rounded to nearest: a * b / 255.
inline uint32_t Mul8(uint32_t a, uint32_t b)
{
    return Div255(a * b);
}

// v * 65536 rounded half away from zero (as llround), NaN as 0, clamped to
// +-1e12 first so the result always fits. Without branches: rectangles
// convert a coordinate a row.
inline int64_t ToFixed(double v)
{
    v = v == v ? v : 0.0;
    v = v < -1.0e12 ? -1.0e12 : v;
    v = v > 1.0e12 ? 1.0e12 : v;
    const double x = v * 65536.0;
    const int64_t i = int64_t(x);
    const double fraction = x - double(i);
    return i + int64_t(fraction >= 0.5) - int64_t(fraction <= -0.5);
}

// A colour attribute (0..255) as a byte, rounded; NaN and below 0 as 0.
inline uint32_t ToByte(float f)
{
    if (!(f >= 0.0f))
        return 0;
    if (f >= 255.0f)
        return 255;
    return uint32_t(f + 0.5f);
}

// The per-pixel sampler for the given addressing and filter.
TTexelFetch TexelFetchFor(uint32_t addressU, uint32_t addressV, bool linear);

// Draws the span through the reference pipeline.
void ReferenceSpan(const TSpanDraw& draw, const TSpanRow& row);

} // namespace os
