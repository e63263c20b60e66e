/*
 * Implements the cursor's push: the result goes to the base entry and base and top move past it.
 */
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
    // Source and destination may overlap: FVec pushes its operands from where they already lie.
    std::memmove(stack->data + at, values, sizeof(float) * size_t(n));
    ++base;
    top = base;
    return true;
}
