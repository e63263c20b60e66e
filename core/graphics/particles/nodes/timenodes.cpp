/*
 * Implements the time nodes: elapsed-time scaling, expiry, the piecewise fade and two stepping
 * cycles sharing one helper. Cycle nodes keep their step in the node, so every particle that
 * evaluates the same node advances the same counter.
 */
#include "core/graphics/particles/nodes/timenodes.h"

namespace {

// One step of a cycle: a + f (b - a) with f = k / divisor; the counter
// starts again once it reaches `steps`.
bool StepCycle(TParticleCursor* cursor, uint32_t& step, bool closed)
{
    if (cursor->operandCount != 3 || cursor->Size(0) != cursor->Size(1))
        return false;
    const double steps = cursor->First(2);
    const uint32_t k = step;
    // With steps = 4, a = 0, b = 1 the open cycle gives 0, 0.25, 0.5, 0.75 and the closed one,
    // dividing by 3, gives 0, 1/3, 2/3, 1.
    const float f = float(double(k) / (closed ? steps - 1 : steps));
    const float a = cursor->First(0);
    const float b = cursor->First(1);
    step = double(k) + 1 < steps ? k + 1 : 0;
    return cursor->Push(a + f * (b - a));
}

} // namespace

bool FTimeScale::Evaluate(TParticleContext* context, TParticleCursor* cursor)
{
    if (cursor->operandCount != 1)
        return false;
    const float elapsed = float(context->elapsed);
    const int n = cursor->Size(0);
    const float* a = cursor->Operand(0);
    float result[4];
    // Per second to per update: a = 50 with 20 ms elapsed gives 1.
    for (int i = 0; i < n && i < 4; ++i)
        result[i] = a[i] * elapsed / 1000.0f;
    return cursor->Push(result, n);
}

bool FAge::Evaluate(TParticleContext* context, TParticleCursor* cursor)
{
    return cursor->operandCount == 0 && cursor->Push(float(context->elapsed));
}

bool FExpire::Evaluate(TParticleContext* context, TParticleCursor* cursor)
{
    if (cursor->operandCount != 1 || cursor->Size(0) != 1)
        return false;
    if (cursor->First(0) == 0.0f)
        return cursor->Push(0.0f);
    // The particle is marked dead but the node still pushes, so the rest of the stream runs.
    context->alive = false;
    return cursor->Push(1.0f);
}

bool FFade::Evaluate(TParticleContext*, TParticleCursor* cursor)
{
    const int n = cursor->operandCount;
    if (n < 2)
        return false;
    const int size = cursor->Size(1);
    // Only whole (duration, value) pairs count; every value must have w0's
    // components, so none is read past its end.
    const int pairs = (n - 2) / 2;
    for (int j = 1; j <= pairs; ++j) {
        if (cursor->Size(2 * j + 1) < size)
            return false;
    }
    float t = cursor->First(0);
    // A negative time clamps to 0 and so yields w0.
    if (t < 0)
        t = 0;
    int current = 1;
    int next = 1;
    // Durations sit at even operands and values at odd ones; each whole duration already passed is
    // subtracted. fFade(1.5, w0, 1, w1, 2, w2) passes d1, leaving t = 0.5 and the result w1 + 0.25
    // (w2 - w1).
    while (next <= pairs && cursor->First(2 * next) <= t) {
        t -= cursor->First(2 * next);
        current = 2 * next + 1;
        ++next;
    }
    const float* p = cursor->Operand(current);
    float result[4];
    if (next > pairs) {
        for (int i = 0; i < size && i < 4; ++i)
            result[i] = p[i];
        return cursor->Push(result, size);
    }
    const float d = cursor->First(2 * next);
    const float* q = cursor->Operand(2 * next + 1);
    for (int i = 0; i < size && i < 4; ++i)
        result[i] = p[i] + (t / d) * (q[i] - p[i]);
    return cursor->Push(result, size);
}

bool FOpenCycle::Evaluate(TParticleContext*, TParticleCursor* cursor)
{
    return StepCycle(cursor, mStep, false);
}

bool FClosedCycle::Evaluate(TParticleContext*, TParticleCursor* cursor)
{
    return StepCycle(cursor, mStep, true);
}
