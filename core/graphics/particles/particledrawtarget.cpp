/*
 * Routes particle draws to whichever target SetParticleDrawTarget installed, else to an adapter
 * that forwards each call to the current TDrawState. GetParticleDrawTarget checks the installed
 * pointer first, so an installed target wins even while a draw state exists.
 */
#include "core/graphics/particles/particledrawtarget.h"

#include "core/graphics/display/drawstate.h"

namespace {

// Each call looks up TDrawState::Get() again, so the adapter keeps no state of its own and one
// static instance is enough.
class TDrawStateTarget : public TParticleDrawTarget {
public:
    void SetTexture(const std::shared_ptr<TTexture>& texture) override
    {
        TDrawState::Get()->SetTexture(texture);
    }
    void SetBlendMode(int32_t mode) override { TDrawState::Get()->SetBlendMode(mode); }
    void DrawVertices(int32_t primitive, const TVertexSource& source) override
    {
        TDrawState::Get()->DrawVertices(primitive, source);
    }
    void DrawIndexedVertices(int32_t primitive, const TVertexSource& source, const uint16_t* indices,
                             uint32_t count) override
    {
        TDrawState::Get()->DrawIndexedVertices(primitive, source, indices, count);
    }
};

TParticleDrawTarget* gInstalled = nullptr;

} // namespace

TParticleDrawTarget* GetParticleDrawTarget()
{
    static TDrawStateTarget drawState;
    if (gInstalled)
        return gInstalled;
    // The adapter is handed out only while Peek reports a draw state, since every one of its calls
    // goes through Get.
    return TDrawState::Peek() ? &drawState : nullptr;
}

void SetParticleDrawTarget(TParticleDrawTarget* target)
{
    gInstalled = target;
}
