#pragma once
// The particle renderer: every live particle becomes a screen-space
// textured quad, and all of a system's quads go out in one draw.
//
// Its members lead every particle record: pPosition (floats 0-1, the quad's
// centre in pixels before the draw offset), pUp (2-3, turns the quad and
// scales it by its length), pScale (4, times the texture or frame size),
// pColor (5-8, red, green, blue, alpha from 0 to 1) and pFrame (9, the frame
// of an animated texture).
//
// The vertex and index buffers are shared by all renderers of the process:
// allocated for twice the largest need so far, only grown, freed with the
// last renderer. Texture coordinates are written with every quad of every
// draw, since the previous draw may have been another renderer's animated
// texture. With the setting "brokenindexedverts" a quad is six vertices and
// no index buffer is used; otherwise four vertices and 16-bit indices.
//
// With an animated texture each particle shows the frame pFrame (clamped to
// the frames there are); with "animatedparticles" on, the quad also takes
// the frame's size and keeps its registration point where frame 0's would
// be. Main thread only.

#include "core/graphics/particles/particlerenderer.h"

class T2dParticleRenderer : public TParticleRenderer {
public:
    static constexpr int kDefaultRecordSize = 10;
    // 16-bit indices reach this many four-vertex quads.
    static constexpr int kMaxIndexedQuads = 16384;

    // Reads "brokenindexedverts".
    T2dParticleRenderer();
    ~T2dParticleRenderer() override;

    void Render(const TVec3* offset, float alphaFactor, const TParticleList& live, int capacity) override;
    // The size becomes the texture's (for an animated texture its current
    // frame's) at this moment.
    void SetTexture(const std::shared_ptr<TTexture>& texture) override;
    // "blendmode": values[0] truncated becomes the draw state's blend mode.
    // Other names are ignored.
    void SetOption(const TString& name, const float* values) override;
    const float* GetDefaultRecord() const override { return mDefaultRecord; }
    int GetDefaultRecordSize() const override { return kDefaultRecordSize; }
    TString GetInitScript() const override;

    int GetBlendMode() const { return mBlendMode; }
    TVec2 GetTextureSize() const { return mTextureSize; }
    std::shared_ptr<TTexture> GetTexture() const { return mTexture; }
    bool IsIndexedDrawingOff() const { return mIndexedDrawingOff; }

    // The shared buffers' sizes (0 while no renderer has drawn).
    static size_t GetVertexCapacity();
    static size_t GetIndexCount();

private:
    void EnsureBuffers(int capacity);

    int mBlendMode = 0;
    TVec2 mTextureSize{1, 1};
    float mDefaultRecord[kDefaultRecordSize] = {0, 0, 0, -1, 1, 1, 1, 1, 1, 0};
    std::shared_ptr<TTexture> mTexture;
    bool mIndexedDrawingOff;
};
