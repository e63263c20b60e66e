#pragma once
// Particle expressions run as postfix lists of nodes, one list per stream,
// evaluated natively particle by particle.
//
// A stream run keeps a small scratch stack of vectors (1 to 4 floats each)
// on the caller's stack. Before a node runs, the cursor's base points at its
// first operand (the last `operandCount` entries); the node reads them,
// writes its result over the first one (Push) and the runner drops the rest.
// A node that refuses its operands answers false and the rest of the stream
// is skipped for that particle.
//
// Nodes never read outside what exists: every operand they read is one of
// their own, every component within its count, and every float of the
// particle record below the record's size.

#include "core/platform/asset.h"
#include "core/platform/tstring.h"

#include <cstdint>
#include <memory>

class TLuaParticleSystem;

// Size of the scratch stack of one stream run.
inline constexpr int kScratchEntries = 255;
inline constexpr int kScratchFloats = kScratchEntries * 4;

// A stack of vectors of 1 to 4 floats: entry i has counts[i] components from
// data[offsets[i]]; offsets[i + 1] = offsets[i] + counts[i].
struct TParticleValueStack {
    float* data = nullptr;
    uint8_t* counts = nullptr;
    int offsets[kScratchEntries + 1] = {};
    int count = 0;
};

// The particle being evaluated.
struct TParticleContext {
    // The particle's record and how many of its floats exist (the record
    // stride fixed by SetNumParticles).
    float* record = nullptr;
    int recordFloats = 0;
    // Milliseconds of this update (0 in the init stream).
    uint32_t elapsed = 0;
    // Cleared by fExpire; the particle then leaves the live list.
    bool alive = true;
};

// The position in the scratch stack.
struct TParticleCursor {
    TLuaParticleSystem* system = nullptr; // for named parameters
    TParticleValueStack* stack = nullptr;
    uint8_t base = 0;         // entry of the current node's first operand
    uint8_t top = 0;          // entries in use
    uint8_t operandCount = 0; // of the current node

    // Components of operand i (0 for an operand the node does not have).
    int Size(int i) const { return i < operandCount ? stack->counts[base + i] : 0; }
    // The first float of operand i, which must exist.
    float* Operand(int i) const { return stack->data + stack->offsets[base + i]; }
    float First(int i) const { return *Operand(i); }
    // Writes the n values (1 to 4) at base, which then moves past them.
    // False, with nothing written, when n is out of range or the scratch
    // stack is full.
    bool Push(const float* values, int n);
    bool Push(float value) { return Push(&value, 1); }
};

class TParticleFunction;
using TParticleNodeFactory = std::shared_ptr<TParticleFunction> (*)();

class TParticleFunction {
public:
    TParticleFunction() = default;
    virtual ~TParticleFunction() = default;
    TParticleFunction(const TParticleFunction&) = delete;
    TParticleFunction& operator=(const TParticleFunction&) = delete;

    // The base class's factory makes no node; its address is the identity
    // every node answers IsKindOf for.
    static std::shared_ptr<TParticleFunction> CreateInstance() { return nullptr; }
    static TClassId GetClassId() { return reinterpret_cast<TClassId>(&TParticleFunction::CreateInstance); }
    virtual TString GetClassName() const { return "TParticleFunction"; }
    virtual bool IsKindOf(TClassId id) const { return id == GetClassId(); }

    // Components of the result for `count` operands of the given sizes
    // (known when the statement compiles); 0 when the node pushes nothing.
    virtual uint8_t ResultSize(uint8_t count, const uint8_t* counts) const = 0;
    // Evaluates once; false refuses the operands (nothing pushed).
    virtual bool Evaluate(TParticleContext* context, TParticleCursor* cursor) = 0;

    // Empty but for named parameters.
    const TString& GetName() const { return mName; }
    void SetName(const TString& name) { mName = name; }

private:
    TString mName;
};

// The classes with a script name: a factory of their own whose address is
// their identity. `Self` names itself in kClassName.
template <class Self> class TParticleNode : public TParticleFunction {
public:
    static std::shared_ptr<TParticleFunction> CreateInstance() { return std::make_shared<Self>(); }
    static TClassId GetClassId() { return reinterpret_cast<TClassId>(&TParticleNode::CreateInstance); }
    TString GetClassName() const override { return Self::kClassName; }
    bool IsKindOf(TClassId id) const override
    {
        return id == GetClassId() || TParticleFunction::IsKindOf(id);
    }
};

// Operand i's count from the compile-time list; 0 past its end.
inline uint8_t OperandSize(uint8_t count, const uint8_t* counts, int i)
{
    return counts && i < count ? counts[i] : 0;
}
