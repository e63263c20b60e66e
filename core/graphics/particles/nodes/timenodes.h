#pragma once
// Nodes over time: the update's elapsed time, expiry, piecewise-linear
// fades and the stepping cycles (whose counter belongs to the node, not to
// a particle, so it walks on across particles and updates).

#include "core/graphics/particles/nodes/particlefunction.h"

// fTimeScale(a): a × elapsed / 1000, so rates per second become steps.
class FTimeScale : public TParticleNode<FTimeScale> {
public:
    static constexpr const char* kClassName = "FTimeScale";
    uint8_t ResultSize(uint8_t count, const uint8_t* counts) const override
    {
        return OperandSize(count, counts, 0);
    }
    bool Evaluate(TParticleContext* context, TParticleCursor* cursor) override;
};

// fAge(): the elapsed milliseconds.
class FAge : public TParticleNode<FAge> {
public:
    static constexpr const char* kClassName = "FAge";
    uint8_t ResultSize(uint8_t, const uint8_t*) const override { return 1; }
    bool Evaluate(TParticleContext* context, TParticleCursor* cursor) override;
};

// fExpire(a): a scalar that is not 0 (NaN included) kills the particle and
// gives 1; 0 gives 0.
class FExpire : public TParticleNode<FExpire> {
public:
    static constexpr const char* kClassName = "FExpire";
    uint8_t ResultSize(uint8_t, const uint8_t*) const override { return 1; }
    bool Evaluate(TParticleContext* context, TParticleCursor* cursor) override;
};

// fFade(t, w0, d1, w1, ..., dm, wm): w0 at t = 0, moving linearly to w1
// over d1, then to w2 over d2 and so on, holding the last value after the
// last duration. Values have w0's components; t and durations are scalars.
class FFade : public TParticleNode<FFade> {
public:
    static constexpr const char* kClassName = "FFade";
    uint8_t ResultSize(uint8_t count, const uint8_t* counts) const override
    {
        return OperandSize(count, counts, 1);
    }
    bool Evaluate(TParticleContext* context, TParticleCursor* cursor) override;
};

// fOpenCycle(a, b, steps): from a towards b in `steps` values spread over
// [a, b), then again. fClosedCycle spreads them over [a, b].
class FOpenCycle : public TParticleNode<FOpenCycle> {
public:
    static constexpr const char* kClassName = "FOpenCycle";
    uint8_t ResultSize(uint8_t, const uint8_t*) const override { return 1; }
    bool Evaluate(TParticleContext* context, TParticleCursor* cursor) override;

private:
    uint32_t mStep = 0;
};

class FClosedCycle : public TParticleNode<FClosedCycle> {
public:
    static constexpr const char* kClassName = "FClosedCycle";
    uint8_t ResultSize(uint8_t, const uint8_t*) const override { return 1; }
    bool Evaluate(TParticleContext* context, TParticleCursor* cursor) override;

private:
    uint32_t mStep = 0;
};
