#pragma once
// Nodes that draw from the particle generator (particlegenerator.h).

#include "core/graphics/particles/nodes/particlefunction.h"

// fRange(a, b): per component its own random u in [0, 1): a + (b - a) u.
class FRange : public TParticleNode<FRange> {
public:
    static constexpr const char* kClassName = "FRange";
    uint8_t ResultSize(uint8_t count, const uint8_t* counts) const override
    {
        return OperandSize(count, counts, 0);
    }
    bool Evaluate(TParticleContext* context, TParticleCursor* cursor) override;
};

// fPick(a, b, ...): one operand at random, unchanged.
class FPick : public TParticleNode<FPick> {
public:
    static constexpr const char* kClassName = "FPick";
    uint8_t ResultSize(uint8_t count, const uint8_t* counts) const override
    {
        return OperandSize(count, counts, 0);
    }
    bool Evaluate(TParticleContext* context, TParticleCursor* cursor) override;
};

// f2dRadius(r [, point]): a point at distance r in a random direction,
// (r cos t, r sin t). The optional point must have two components; it does
// not move the result.
class F2dRadius : public TParticleNode<F2dRadius> {
public:
    static constexpr const char* kClassName = "F2dRadius";
    uint8_t ResultSize(uint8_t, const uint8_t*) const override { return 2; }
    bool Evaluate(TParticleContext* context, TParticleCursor* cursor) override;
};
