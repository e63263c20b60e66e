#pragma once
// Arithmetic, comparison and plane geometry on operand vectors. The
// library's operators make the first group ("add", "sub", "mul", "div",
// "unm", "lt", "le"); fLess and fLessEqual are the comparisons by name.

#include "core/graphics/particles/nodes/particlefunction.h"

// a + b and a - b per component of a; b must have at least as many.
class FAdd : public TParticleNode<FAdd> {
public:
    static constexpr const char* kClassName = "FAdd";
    uint8_t ResultSize(uint8_t count, const uint8_t* counts) const override
    {
        return OperandSize(count, counts, 0);
    }
    bool Evaluate(TParticleContext* context, TParticleCursor* cursor) override;
};

class FSub : public TParticleNode<FSub> {
public:
    static constexpr const char* kClassName = "FSub";
    uint8_t ResultSize(uint8_t count, const uint8_t* counts) const override
    {
        return OperandSize(count, counts, 0);
    }
    bool Evaluate(TParticleContext* context, TParticleCursor* cursor) override;
};

// a × b and a / b with b a scalar.
class FMul : public TParticleNode<FMul> {
public:
    static constexpr const char* kClassName = "FMul";
    uint8_t ResultSize(uint8_t count, const uint8_t* counts) const override
    {
        return OperandSize(count, counts, 0);
    }
    bool Evaluate(TParticleContext* context, TParticleCursor* cursor) override;
};

class FDiv : public TParticleNode<FDiv> {
public:
    static constexpr const char* kClassName = "FDiv";
    uint8_t ResultSize(uint8_t count, const uint8_t* counts) const override
    {
        return OperandSize(count, counts, 0);
    }
    bool Evaluate(TParticleContext* context, TParticleCursor* cursor) override;
};

// -a: exactly one operand.
class FUnm : public TParticleNode<FUnm> {
public:
    static constexpr const char* kClassName = "FUnm";
    uint8_t ResultSize(uint8_t count, const uint8_t* counts) const override
    {
        return OperandSize(count, counts, 0);
    }
    bool Evaluate(TParticleContext* context, TParticleCursor* cursor) override;
};

// 1 when a < b (a <= b), else 0; scalars only; NaN gives 0.
class FLt : public TParticleNode<FLt> {
public:
    static constexpr const char* kClassName = "FLt";
    uint8_t ResultSize(uint8_t, const uint8_t*) const override { return 1; }
    bool Evaluate(TParticleContext* context, TParticleCursor* cursor) override;
};

class FLe : public TParticleNode<FLe> {
public:
    static constexpr const char* kClassName = "FLe";
    uint8_t ResultSize(uint8_t, const uint8_t*) const override { return 1; }
    bool Evaluate(TParticleContext* context, TParticleCursor* cursor) override;
};

// The distance between a and b over a's components (b has at least as
// many), each difference rounded to single precision before squaring.
class FDistance : public TParticleNode<FDistance> {
public:
    static constexpr const char* kClassName = "FDistance";
    uint8_t ResultSize(uint8_t, const uint8_t*) const override { return 1; }
    bool Evaluate(TParticleContext* context, TParticleCursor* cursor) override;
};

// (cos a, sin a) for a scalar angle in radians.
class F2dRotation : public TParticleNode<F2dRotation> {
public:
    static constexpr const char* kClassName = "F2dRotation";
    uint8_t ResultSize(uint8_t, const uint8_t*) const override { return 2; }
    bool Evaluate(TParticleContext* context, TParticleCursor* cursor) override;
};
