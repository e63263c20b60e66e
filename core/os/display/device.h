#pragma once
// The drawing device: render states, stage-0 texture states, transforms,
// viewport and material, scenes, clears and the draw calls. It transforms,
// lights and clips vertices and hands screen-space primitives to the
// rasterizer. Made by TDisplay::CreateDevice on a render target; main thread
// only.

#include "core/os/display/devicestate.h"
#include "core/os/display/displaycore.h"
#include "core/os/display/raster/rasterizer.h"

#include <array>
#include <memory>
#include <vector>

namespace os {

class TSurface;

enum class TTransform : uint32_t { World, View, Projection };

// The pixels [x0, x1) of row y in one A8R8G8B8 colour.
struct TColourRun {
    int32_t x0, x1, y;
    uint32_t colour;
};

// A picture of up to 255 A8R8G8B8 colours at (x, y): a byte a pixel, row by
// row, 0 where nothing is drawn, else 1 + the index of the pixel's colour.
struct TColourMask {
    int32_t x = 0, y = 0, width = 0, height = 0;
    const uint8_t* cells = nullptr;
    const uint32_t* colours = nullptr;
    uint32_t colourCount = 0;
};

class TDevice {
public:
    // `target` is a surface with kCaps3dDevice; a Z buffer attached to it is
    // used for depth tests.
    TDevice(std::shared_ptr<TDisplayCore> core, const TDeviceCaps& caps, std::shared_ptr<TSurface> target);
    TDevice(const TDevice&) = delete;
    TDevice& operator=(const TDevice&) = delete;

    const TDeviceCaps& GetCaps() const { return mCaps; }
    std::shared_ptr<TSurface> GetRenderTarget() const { return mTarget; }

    // The viewport must lie inside the render target (kResultInvalidParams).
    TResult SetViewport(const TViewport& viewport);
    TViewport GetViewport() const { return mViewport; }

    TResult SetTransform(TTransform which, const TMatrix4& matrix);
    TMatrix4 GetTransform(TTransform which) const;

    // Unknown states or values outside the documented set answer
    // kResultInvalidParams and change nothing.
    TResult SetRenderState(TRenderState state, uint32_t value);
    uint32_t GetRenderState(TRenderState state) const;
    // Stage 0 only; other stages answer kResultInvalidParams.
    TResult SetTextureStageState(uint32_t stage, TStageState state, uint32_t value);
    uint32_t GetTextureStageState(uint32_t stage, TStageState state) const;
    // Binds a texture surface (kCapsTexture) with its mip chain, or none.
    TResult SetTexture(uint32_t stage, std::shared_ptr<TSurface> texture);
    std::shared_ptr<TSurface> GetTexture(uint32_t stage) const;

    TResult SetMaterial(const TMaterial& material);
    TMaterial GetMaterial() const { return mMaterial; }

    TResult BeginScene();
    TResult EndScene();
    bool IsInScene() const { return mInScene; }

    // Fills the target (A8R8G8B8 `color`) and/or the Z buffer (`z` 0..1)
    // within `rects` (null: the viewport), clipped to the viewport.
    TResult Clear(uint32_t rectCount, const TPixelRect* rects, uint32_t flags, uint32_t color, float z);

    // Draws `vertexCount` vertices of 32 bytes from `vertices` (not owned,
    // read during the call only). Lists ignore a trailing partial primitive.
    TResult DrawPrimitive(uint32_t primitive, TVertexKind kind, const void* vertices, uint32_t vertexCount,
                          uint32_t flags);
    // As DrawPrimitive over `indexCount` 16-bit indices into the vertices;
    // an index at or past `vertexCount` refuses the whole call.
    TResult DrawIndexedPrimitive(uint32_t primitive, TVertexKind kind, const void* vertices,
                                 uint32_t vertexCount, const uint16_t* indices, uint32_t indexCount,
                                 uint32_t flags);

    // Draws each run as a pre-transformed line list draws a line lighting
    // exactly those pixels (z 0.1, no specular), in order: glyphs come as
    // many short runs, and the usual text state (no texture, no depth,
    // blending by source alpha or none) skips the set-up of a line each.
    TResult DrawRuns(const TColourRun* runs, size_t count);
    // Draws every pixel of the masks, in order, that is not 0 as DrawRuns
    // draws a run of that one pixel. Masks that follow each other with the
    // same colours (pointer and count) share their set-up.
    TResult DrawMasks(const TColourMask* masks, size_t count);

private:
    struct TClipVertex {
        float pos[4]; // clip space x, y, z, w
        TRasterVertex v;
    };

    TResult Draw(uint32_t primitive, TVertexKind kind, const void* vertices, uint32_t vertexCount,
                 const uint16_t* indices, uint32_t indexCount, TDisplayOp op);
    bool PrepareRaster();
    // For DrawRuns and DrawMasks: the checks of a draw call, then whether
    // flat colours go straight into the target (no texture, no depth, no
    // specular, blending by source alpha or none, a 32-bit target) or as
    // lines; `opaque` is ORed into what a target without alpha reads.
    TResult BeginFlat();
    bool FlatState(uint32_t& opaque) const;
    void LineRuns(const TColourRun* runs, size_t count);
    TClipVertex Transform(TVertexKind kind, const uint8_t* vertex) const;
    static bool Visible(const TClipVertex& p, bool clipping);
    void Triangle(const TClipVertex& a, const TClipVertex& b, const TClipVertex& c, bool screen);
    void Quad(const TClipVertex& a, const TClipVertex& b, const TClipVertex& c, const TClipVertex& d,
              bool screen);
    void Line(const TClipVertex& a, const TClipVertex& b, bool screen);
    TRasterVertex Project(const TClipVertex& c) const;

    std::shared_ptr<TDisplayCore> mCore;
    TDeviceCaps mCaps;
    std::shared_ptr<TSurface> mTarget;
    std::shared_ptr<TSurface> mTexture;
    TViewport mViewport;
    std::array<TMatrix4, 3> mTransforms;
    TMatrix4 mCombined;
    std::array<uint32_t, size_t(TRenderState::Count)> mStates{};
    std::array<uint32_t, size_t(TStageState::Count)> mStage{};
    TMaterial mMaterial;
    TRasterizer mRasterizer;
    TRasterState mRasterState;
    // Set by every change the raster state depends on; the state is built
    // and handed to the rasterizer again only then.
    bool mRasterDirty = true;
    // Set when another texture is bound: its levels are handed over again,
    // the rest only when their formats differ.
    bool mTextureDirty = false;
    // The texture levels' pixels when the state was built.
    std::vector<const uint8_t*> mLevelBits;
    std::vector<TClipVertex> mVertices; // transformed vertices of the current draw
    bool mInScene = false;
};

} // namespace os
