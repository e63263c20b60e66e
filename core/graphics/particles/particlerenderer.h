#pragma once
// What a particle system draws through. A renderer defines the first
// members of every particle record (its member script), their defaults,
// and turns the live records into one draw.

#include "core/graphics/particles/particlecollection.h"
#include "core/platform/tstring.h"
#include "core/platform/vec.h"

#include <memory>

class TTexture;

class TParticleRenderer {
public:
    TParticleRenderer() = default;
    virtual ~TParticleRenderer() = default;
    TParticleRenderer(const TParticleRenderer&) = delete;
    TParticleRenderer& operator=(const TParticleRenderer&) = delete;

    // Draws the live records (each at least GetDefaultRecordSize floats)
    // moved by `offset` (null: none), their alpha scaled by `alphaFactor`.
    // `capacity` is the collection's record count. Needs an open 2D block.
    virtual void Render(const TVec3* offset, float alphaFactor, const TParticleList& live, int capacity) = 0;
    // Null keeps the texture size.
    virtual void SetTexture(const std::shared_ptr<TTexture>& texture) = 0;
    // `values` holds as many floats as the option takes.
    virtual void SetOption(const TString& name, const float* values) = 0;
    virtual const float* GetDefaultRecord() const = 0;
    virtual int GetDefaultRecordSize() const = 0;
    // Script text that allocates the renderer's members.
    virtual TString GetInitScript() const = 0;
};
