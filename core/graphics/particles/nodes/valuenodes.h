#pragma once
// Nodes that bring values onto the stack or shape them: constants, particle
// members and named parameters, vectors built from operands, a colour with
// a new alpha, and the debugging report.

#include "core/graphics/particles/nodes/particlefunction.h"
#include "core/platform/vec.h"

// A constant of 1 to 4 components (float, TVec2, TVec3, TVec4), made by the
// compiler from a number or a table of numbers.
template <class T> class FPush : public TParticleFunction {
public:
    explicit FPush(const T& value) : mValue(value) {}
    uint8_t ResultSize(uint8_t, const uint8_t*) const override { return uint8_t(sizeof(T) / sizeof(float)); }
    bool Evaluate(TParticleContext*, TParticleCursor* cursor) override
    {
        return cursor->Push(reinterpret_cast<const float*>(&mValue), int(sizeof(T) / sizeof(float)));
    }
    const T& GetValue() const { return mValue; }

private:
    T mValue;
};

// A member of the particle record (base 0 or more: `count` floats from that
// float) or a named parameter (base -k: the k-th one, evaluated in place).
class FGetParticleParam : public TParticleFunction {
public:
    FGetParticleParam(int16_t base, uint8_t count) : mBase(base), mCount(count) {}
    uint8_t ResultSize(uint8_t, const uint8_t*) const override { return mCount; }
    // Refuses a member that reaches past the record.
    bool Evaluate(TParticleContext* context, TParticleCursor* cursor) override;
    int16_t GetBase() const { return mBase; }
    uint8_t GetCount() const { return mCount; }

private:
    int16_t mBase;
    uint8_t mCount;
};

// fVec(a, b, ...): the n floats (1 to 4) stored from operand 0 on.
class FVec : public TParticleNode<FVec> {
public:
    static constexpr const char* kClassName = "FVec";
    uint8_t ResultSize(uint8_t count, const uint8_t*) const override { return count; }
    bool Evaluate(TParticleContext* context, TParticleCursor* cursor) override;
};

// fAlpha(colour, alpha): the colour's first three components and the
// alpha's first.
class FAlpha : public TParticleNode<FAlpha> {
public:
    static constexpr const char* kClassName = "FAlpha";
    uint8_t ResultSize(uint8_t, const uint8_t*) const override { return 4; }
    bool Evaluate(TParticleContext* context, TParticleCursor* cursor) override;
};

// fDebug(...): logs "Particle Values: " and every operand's components;
// at most once a second per system, so a stream of many particles does not
// flood the log. Pushes nothing.
class FDebug : public TParticleNode<FDebug> {
public:
    static constexpr const char* kClassName = "FDebug";
    uint8_t ResultSize(uint8_t, const uint8_t*) const override { return 0; }
    bool Evaluate(TParticleContext* context, TParticleCursor* cursor) override;
};
