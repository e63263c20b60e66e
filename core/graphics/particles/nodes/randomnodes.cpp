/*
 * Implements the random nodes: each checks its operands, fills a local array of at most four
 * floats from the particle generator's draws and pushes it, and the push refuses results outside 1
 * to 4 components.
 */
#include "core/graphics/particles/nodes/randomnodes.h"

#include "core/graphics/particles/particlegenerator.h"

#include <cmath>

namespace {

constexpr float kPi = 3.1415927410125732f;

} // namespace

bool FRange::Evaluate(TParticleContext*, TParticleCursor* cursor)
{
    if (cursor->operandCount != 2 || cursor->Size(0) != cursor->Size(1))
        return false;
    const int n = cursor->Size(0);
    const float* a = cursor->Operand(0);
    const float* b = cursor->Operand(1);
    float result[4];
    // Push refuses n over 4, so the loop's cap only keeps the writes inside result.
    for (int i = 0; i < n && i < 4; ++i)
        result[i] = a[i] + (b[i] - a[i]) * ParticleRandomFloat();
    return cursor->Push(result, n);
}

bool FPick::Evaluate(TParticleContext*, TParticleCursor* cursor)
{
    const int n = cursor->operandCount;
    if (n < 1)
        return false;
    // The clamp keeps k a valid operand even if the product reaches n.
    int k = int(ParticleRandomReal() * n);
    if (k >= n)
        k = n - 1;
    float picked[4];
    const int size = cursor->Size(k);
    const float* from = cursor->Operand(k);
    for (int i = 0; i < size && i < 4; ++i)
        picked[i] = from[i];
    return cursor->Push(picked, size);
}

bool F2dRadius::Evaluate(TParticleContext*, TParticleCursor* cursor)
{
    const int n = cursor->operandCount;
    if (n < 1 || cursor->Size(0) != 1 || (n == 2 && cursor->Size(1) != 2))
        return false;
    // The angle spans a full turn, 2π times the draw.
    const float t = 2.0f * ParticleRandomFloat() * kPi;
    const float r = cursor->First(0);
    const float result[2] = {r * std::cos(t), r * std::sin(t)};
    return cursor->Push(result, 2);
}
