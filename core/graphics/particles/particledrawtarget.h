#pragma once
// Where particle renderers send their draws: the draw state, unless a test
// installed a recorder.

#include <cstdint>
#include <memory>

class TTexture;
class TVertexSource;

class TParticleDrawTarget {
public:
    virtual ~TParticleDrawTarget() = default;
    virtual void SetTexture(const std::shared_ptr<TTexture>& texture) = 0;
    virtual void SetBlendMode(int32_t mode) = 0;
    virtual void DrawVertices(int32_t primitive, const TVertexSource& source) = 0;
    virtual void DrawIndexedVertices(int32_t primitive, const TVertexSource& source, const uint16_t* indices,
                                     uint32_t count) = 0;
};

// The installed target, else the draw state's while it exists; null
// without either.
TParticleDrawTarget* GetParticleDrawTarget();
// Null goes back to the draw state. Not owned.
void SetParticleDrawTarget(TParticleDrawTarget* target);
