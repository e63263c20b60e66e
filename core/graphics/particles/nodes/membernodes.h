#pragma once
// Nodes that read and write the particle record by index: assignments to
// members, member[k], value[k] and the record write "newindex". Every read
// and write stays inside the record (its floats per particle as fixed by
// SetNumParticles); anything else is refused.

#include "core/graphics/particles/nodes/particlefunction.h"

// assign(value, base, count): the value's components go to the record from
// float trunc(base). Pushes nothing.
class FAssign : public TParticleNode<FAssign> {
public:
    static constexpr const char* kClassName = "FAssign";
    uint8_t ResultSize(uint8_t, const uint8_t*) const override { return 0; }
    bool Evaluate(TParticleContext* context, TParticleCursor* cursor) override;
};

// index(base, k): component k (from 1) of the member at `base`, reaching on
// into the following members; for a named parameter (base -n) component k
// of its current value. Out of range is reported and refused.
class FIndex : public TParticleNode<FIndex> {
public:
    static constexpr const char* kClassName = "FIndex";
    uint8_t ResultSize(uint8_t, const uint8_t*) const override { return 1; }
    bool Evaluate(TParticleContext* context, TParticleCursor* cursor) override;
};

// vindex(value, k): component k (from 1) of the value.
class FVIndex : public TParticleNode<FVIndex> {
public:
    static constexpr const char* kClassName = "FVIndex";
    uint8_t ResultSize(uint8_t, const uint8_t*) const override { return 1; }
    bool Evaluate(TParticleContext* context, TParticleCursor* cursor) override;
};

// newindex(base, k, value): the record float base + k - 1 (k from 1)
// becomes the value, which is also the result.
class FNewIndex : public TParticleNode<FNewIndex> {
public:
    static constexpr const char* kClassName = "FNewIndex";
    uint8_t ResultSize(uint8_t, const uint8_t*) const override { return 1; }
    bool Evaluate(TParticleContext* context, TParticleCursor* cursor) override;
};
