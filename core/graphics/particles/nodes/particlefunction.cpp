#include "core/graphics/particles/nodes/particlefunction.h"

#include <cmath>
#include <cstring>

bool TParticleCursor::Push(const float* values, int n)
{
    if (n < 1 || n > 4 || base >= kScratchEntries)
        return false;
    const int at = stack->offsets[base];
    if (at + n > kScratchFloats)
        return false;
    stack->counts[base] = uint8_t(n);
    stack->offsets[base + 1] = at + n;
    stack->count = base + 1;
    std::memmove(stack->data + at, values, sizeof(float) * size_t(n));
    ++base;
    top = base;
    return true;
}

int TruncateToInt(double value)
{
    if (std::isnan(value))
        return 0;
    if (value >= 2147483647.0)
        return 2147483647;
    if (value <= -2147483648.0)
        return -2147483647 - 1;
    return static_cast<int>(value);
}
