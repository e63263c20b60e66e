/*
 * Evaluates the arithmetic and geometry nodes on a cursor's operands. Each checks the operand
 * count and component sizes first and answers false when they do not fit, which ends the stream
 * run; otherwise it computes its components into a local array of four and pushes them as one
 * result.
 */
#include "core/graphics/particles/nodes/arithmeticnodes.h"

#include <cmath>

namespace {

// Two operands, the second with at least the first's components, so the
// component loop never reads past the second.
bool MatchedPair(const TParticleCursor& cursor)
{
    // A first operand of 2 components with a second of 3 passes; 3 with 2 does not.
    return cursor.operandCount == 2 && cursor.Size(1) >= cursor.Size(0);
}

// Two operands, the second a scalar.
bool ScaledPair(const TParticleCursor& cursor)
{
    // The first operand may have any size up to four; every component is scaled by the one scalar.
    return cursor.operandCount == 2 && cursor.Size(1) == 1;
}

bool ScalarPair(const TParticleCursor& cursor)
{
    return cursor.operandCount == 2 && cursor.Size(0) == 1 && cursor.Size(1) == 1;
}

// result[i] = op(a[i], b[i]) for the components of a, with b's components
// given by `bStep` (1: per component, 0: its first for all).
template <class Op> bool Combine(TParticleCursor* cursor, int bStep, Op op)
{
    const int n = cursor->Size(0);
    const float* a = cursor->Operand(0);
    const float* b = cursor->Operand(1);
    float result[4];
    // The result array holds four components, so the loop stops there.
    for (int i = 0; i < n && i < 4; ++i)
        result[i] = op(a[i], b[i * bStep]);
    return cursor->Push(result, n);
}

} // namespace

bool FAdd::Evaluate(TParticleContext*, TParticleCursor* cursor)
{
    return MatchedPair(*cursor) && Combine(cursor, 1, [](float a, float b) { return a + b; });
}

bool FSub::Evaluate(TParticleContext*, TParticleCursor* cursor)
{
    return MatchedPair(*cursor) && Combine(cursor, 1, [](float a, float b) { return a - b; });
}

bool FMul::Evaluate(TParticleContext*, TParticleCursor* cursor)
{
    return ScaledPair(*cursor) && Combine(cursor, 0, [](float a, float b) { return a * b; });
}

bool FDiv::Evaluate(TParticleContext*, TParticleCursor* cursor)
{
    // A zero divisor is not checked; the usual float rules give an infinity or NaN.
    return ScaledPair(*cursor) && Combine(cursor, 0, [](float a, float b) { return a / b; });
}

bool FUnm::Evaluate(TParticleContext*, TParticleCursor* cursor)
{
    // Any other operand count is refused, not only zero.
    if (cursor->operandCount != 1)
        return false;
    const int n = cursor->Size(0);
    const float* a = cursor->Operand(0);
    float result[4];
    // Negates each component of the single operand.
    for (int i = 0; i < n && i < 4; ++i)
        result[i] = -a[i];
    return cursor->Push(result, n);
}

bool FLt::Evaluate(TParticleContext*, TParticleCursor* cursor)
{
    // Both operands must be scalars; vectors are refused.
    return ScalarPair(*cursor) && cursor->Push(cursor->First(0) < cursor->First(1) ? 1.0f : 0.0f);
}

bool FLe::Evaluate(TParticleContext*, TParticleCursor* cursor)
{
    return ScalarPair(*cursor) && cursor->Push(cursor->First(0) <= cursor->First(1) ? 1.0f : 0.0f);
}

bool FDistance::Evaluate(TParticleContext*, TParticleCursor* cursor)
{
    if (!MatchedPair(*cursor))
        return false;
    const float* a = cursor->Operand(0);
    const float* b = cursor->Operand(1);
    float sum = 0;
    // Iterates over the first operand's components; MatchedPair made sure the second has at least
    // as many.
    for (int i = 0; i < cursor->Size(0); ++i) {
        const float d = a[i] - b[i];
        sum += d * d;
    }
    return cursor->Push(std::sqrt(sum));
}

bool F2dRotation::Evaluate(TParticleContext*, TParticleCursor* cursor)
{
    // Extra operands pass the check; only the first is read.
    if (cursor->operandCount < 1 || cursor->Size(0) != 1)
        return false;
    const float a = cursor->First(0);
    // An angle of 0 gives (1, 0).
    const float result[2] = {std::cos(a), std::sin(a)};
    return cursor->Push(result, 2);
}
