#include "core/platform/color.h"

#include <cmath>
#include <cstdint>

namespace {

// Truncation toward zero; NaN and values beyond the int range (whose plain
// conversion is undefined) saturate, NaN to 0.
uint32_t Channel(float component)
{
    const double v = std::trunc(static_cast<double>(component) * 255.0);
    if (std::isnan(v))
        return 0;
    if (v >= 2147483647.0)
        return 0x7FFFFFFFu;
    if (v <= -2147483648.0)
        return 0x80000000u;
    return static_cast<uint32_t>(static_cast<int32_t>(v));
}

} // namespace

TColor32::TColor32(const TColor& color)
    : mValue((Channel(color.alpha) << 24) | (Channel(color.red) << 16) | (Channel(color.green) << 8) |
             Channel(color.blue))
{
}

void SetColorBytes(TColor& colour, int red, int green, int blue, int alpha)
{
    colour.Set(float(unsigned(red)) / 255.0f, float(unsigned(green)) / 255.0f, float(unsigned(blue)) / 255.0f,
               float(unsigned(alpha)) / 255.0f);
}
