#pragma once
// The named parameters an effect sprite publishes to its particle system:
// where the emitter is on screen ("dLocus") and which way its up points
// ("dUp"). The sprite writes their values when it draws; expressions that
// use them read the value of that moment.

#include "core/graphics/particles/nodes/particlefunction.h"
#include "core/platform/vec.h"

class TEmitterValue : public TParticleFunction {
public:
    explicit TEmitterValue(const TVec2& value) : mValue(value) {}
    uint8_t ResultSize(uint8_t, const uint8_t*) const override { return 2; }
    bool Evaluate(TParticleContext*, TParticleCursor* cursor) override { return cursor->Push(&mValue.x, 2); }
    const TVec2& GetValue() const { return mValue; }
    void SetValue(const TVec2& value) { mValue = value; }

private:
    TVec2 mValue;
};

// The two classes differ only in name, identity and starting value.
template <class Self> class TEmitterNode : public TEmitterValue {
public:
    TEmitterNode() : TEmitterValue(Self::kStart) {}
    static std::shared_ptr<TParticleFunction> CreateInstance() { return std::make_shared<Self>(); }
    static TClassId GetClassId() { return reinterpret_cast<TClassId>(&TEmitterNode::CreateInstance); }
    TString GetClassName() const override { return Self::kClassName; }
    bool IsKindOf(TClassId id) const override
    {
        return id == GetClassId() || TParticleFunction::IsKindOf(id);
    }
};

// The screen centre until the first draw.
class TEmitterLocus : public TEmitterNode<TEmitterLocus> {
public:
    static constexpr const char* kClassName = "TEmitterLocus";
    static inline const TVec2 kStart{400, 300};
};

class TEmitterUp : public TEmitterNode<TEmitterUp> {
public:
    static constexpr const char* kClassName = "TEmitterUp";
    static inline const TVec2 kStart{0, -1};
};
