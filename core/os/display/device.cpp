/*
 * Runs a small fixed-function 3D device in software over a target surface. Render and stage states
 * are validated and stored in arrays, and any real change marks the raster state dirty.
 * PrepareRaster rebuilds the rasterizer's state only when something changed, but walks the
 * texture's mip chain on every draw. Draw checks the call, transforms each vertex once by the
 * product of the first three transforms, clips and projects to the viewport, and passes lines,
 * triangles and quads to the rasterizer. DrawRuns and DrawMasks blend flat colours straight into
 * 32-bit targets when the state allows, and otherwise draw lines.
 */
#include "core/os/display/device.h"

#include "core/os/display/blitter.h"
#include "core/os/display/raster/spanreference.h"
#include "core/os/display/surface.h"

#include <algorithm>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace os {
namespace {

// More levels than a surface of the largest side can have.
constexpr size_t kMaxMipLevels = 16;

bool IsBool(uint32_t v)
{
    return v <= 1;
}
bool InRange(uint32_t v, uint32_t lo, uint32_t hi)
{
    return v >= lo && v <= hi;
}
bool IsArg(uint32_t v)
{
    // An argument keeps only its low six bits, and its select part may not go past kTaTFactor.
    return (v & kTaSelectMask) <= kTaTFactor && (v & ~uint32_t(0x3F)) == 0 && (v & 0xC0) == 0;
}

// States not listed are booleans, so only 0 and 1 pass; Ambient, TextureFactor and Wrap0 take any
// 32-bit value.
bool ValidRenderState(TRenderState s, uint32_t v)
{
    switch (s) {
    case TRenderState::ZFunc:
    case TRenderState::AlphaFunc:
        return InRange(v, kCmpNever, kCmpAlways);
    case TRenderState::AlphaRef:
        return v <= 255;
    case TRenderState::SrcBlend:
    case TRenderState::DestBlend:
        return InRange(v, kBlendZero, kBlendInvSrcAlpha);
    case TRenderState::CullMode:
        return InRange(v, kCullNone, kCullCcw);
    case TRenderState::ShadeMode:
        return InRange(v, kShadeFlat, kShadeGouraud);
    case TRenderState::Antialias:
        return v <= 2;
    case TRenderState::DiffuseMaterialSource:
    case TRenderState::AmbientMaterialSource:
    case TRenderState::SpecularMaterialSource:
    case TRenderState::EmissiveMaterialSource:
        return v <= kMaterialSourceColor2;
    case TRenderState::Ambient:
    case TRenderState::TextureFactor:
    case TRenderState::Wrap0:
        return true;
    default:
        return IsBool(v);
    }
}

// Stage states not listed are colour or alpha arguments and are checked as such.
bool ValidStageState(TStageState s, uint32_t v)
{
    switch (s) {
    case TStageState::ColorOp:
    case TStageState::AlphaOp:
        return InRange(v, kTopDisable, kTopModulate);
    case TStageState::MagFilter:
    case TStageState::MinFilter:
        return InRange(v, kFilterPoint, kFilterLinear);
    case TStageState::MipFilter:
        return InRange(v, kMipNone, kMipLinear);
    case TStageState::AddressU:
    case TStageState::AddressV:
        return InRange(v, kAddressWrap, kAddressClamp);
    default:
        return IsArg(v);
    }
}

// Vertex fields are 4-byte slots read with memcpy, so the vertex data needs no alignment;
// Transform reads position at 0 to 2, colours at 4 and 5, and texture coordinates at 6 and 7.
float ReadFloat(const uint8_t* p, int field)
{
    float f;
    std::memcpy(&f, p + 4 * field, 4);
    return f;
}

uint32_t ReadU32(const uint8_t* p, int field)
{
    uint32_t u;
    std::memcpy(&u, p + 4 * field, 4);
    return u;
}

// Maps a 0..1 colour to 0..255, clamping values outside that range first.
float Clamp255(float f)
{
    return std::clamp(f, 0.0f, 1.0f) * 255.0f;
}

} // namespace

// r[i][j] sums row i of this times column j of o. Since Transform multiplies row vectors from the
// left, a * b applies a first.
TMatrix4 TMatrix4::operator*(const TMatrix4& o) const
{
    TMatrix4 r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            float s = 0;
            for (int k = 0; k < 4; ++k)
                s += m[i][k] * o.m[k][j];
            r.m[i][j] = s;
        }
    return r;
}

TDevice::TDevice(std::shared_ptr<TDisplayCore> core, const TDeviceCaps& caps,
                 std::shared_ptr<TSurface> target)
    : mCore(std::move(core)), mCaps(caps), mTarget(std::move(target))
{
    // The viewport starts as the whole target, with the depth range from TViewport's own defaults.
    mViewport.width = mTarget->GetWidth();
    mViewport.height = mTarget->GetHeight();
    auto set = [this](TRenderState s, uint32_t v) { mStates[size_t(s)] = v; };
    set(TRenderState::ZEnable, mTarget->GetAttachedSurface(kCapsZBuffer) ? 1 : 0);
    set(TRenderState::ZWriteEnable, 1);
    set(TRenderState::ZFunc, kCmpLessEqual);
    set(TRenderState::AlphaRef, 0);
    set(TRenderState::AlphaFunc, kCmpAlways);
    set(TRenderState::SrcBlend, kBlendOne);
    set(TRenderState::DestBlend, kBlendZero);
    set(TRenderState::CullMode, kCullCcw);
    set(TRenderState::ShadeMode, kShadeGouraud);
    set(TRenderState::Lighting, 1);
    set(TRenderState::ColorVertex, 1);
    set(TRenderState::Clipping, 1);
    set(TRenderState::DiffuseMaterialSource, kMaterialSourceColor1);
    set(TRenderState::SpecularMaterialSource, kMaterialSourceColor2);
    set(TRenderState::TextureFactor, 0xFFFFFFFF);
    auto stage = [this](TStageState s, uint32_t v) { mStage[size_t(s)] = v; };
    stage(TStageState::ColorOp, kTopModulate);
    stage(TStageState::ColorArg1, kTaTexture);
    stage(TStageState::ColorArg2, kTaCurrent);
    stage(TStageState::AlphaOp, kTopSelectArg1);
    stage(TStageState::AlphaArg1, kTaTexture);
    stage(TStageState::AlphaArg2, kTaCurrent);
    stage(TStageState::MagFilter, kFilterPoint);
    stage(TStageState::MinFilter, kFilterPoint);
    stage(TStageState::MipFilter, kMipNone);
    stage(TStageState::AddressU, kAddressWrap);
    stage(TStageState::AddressV, kAddressWrap);
}

TResult TDevice::SetViewport(const TViewport& vp)
{
    if (TResult r = mCore->Faults().Check(TDisplayOp::SetViewport); Failed(r))
        return r;
    // The sums are 64-bit, so a large x plus width cannot wrap around and pass the bounds test.
    const uint64_t right = uint64_t(vp.x) + vp.width;
    const uint64_t bottom = uint64_t(vp.y) + vp.height;
    // The negated comparison also rejects NaN in minZ or maxZ, since every comparison with NaN is
    // false.
    if (vp.width == 0 || vp.height == 0 || right > mTarget->GetWidth() || bottom > mTarget->GetHeight() ||
        !(vp.minZ >= 0.0f && vp.minZ <= vp.maxZ && vp.maxZ <= 1.0f))
        return kResultInvalidParams;
    mViewport = vp;
    // The viewport becomes the rasterizer's scissor, so the raster state has to be rebuilt.
    mRasterDirty = true;
    return kResultOk;
}

TResult TDevice::SetTransform(TTransform which, const TMatrix4& matrix)
{
    const size_t i = size_t(which);
    if (i >= mTransforms.size())
        return kResultInvalidParams;
    mTransforms[i] = matrix;
    // Recomputed on every set, so Transform reads one matrix; index 0 applies first to a vertex.
    mCombined = mTransforms[0] * mTransforms[1] * mTransforms[2];
    return kResultOk;
}

TMatrix4 TDevice::GetTransform(TTransform which) const
{
    const size_t i = size_t(which);
    return i < mTransforms.size() ? mTransforms[i] : TMatrix4{};
}

TResult TDevice::SetRenderState(TRenderState state, uint32_t value)
{
    if (size_t(state) >= mStates.size() || !ValidRenderState(state, value))
        return kResultInvalidParams;
    // Only a real change marks the state dirty; setting the same value keeps the rasterizer's
    // prepared state.
    mRasterDirty = mRasterDirty || mStates[size_t(state)] != value;
    mStates[size_t(state)] = value;
    return kResultOk;
}

uint32_t TDevice::GetRenderState(TRenderState state) const
{
    return size_t(state) < mStates.size() ? mStates[size_t(state)] : 0;
}

TResult TDevice::SetTextureStageState(uint32_t stage, TStageState state, uint32_t value)
{
    // Only stage 0 exists; any other stage is rejected.
    if (stage != 0 || size_t(state) >= mStage.size() || !ValidStageState(state, value))
        return kResultInvalidParams;
    mRasterDirty = mRasterDirty || mStage[size_t(state)] != value;
    mStage[size_t(state)] = value;
    return kResultOk;
}

uint32_t TDevice::GetTextureStageState(uint32_t stage, TStageState state) const
{
    return stage == 0 && size_t(state) < mStage.size() ? mStage[size_t(state)] : 0;
}

TResult TDevice::SetTexture(uint32_t stage, std::shared_ptr<TSurface> texture)
{
    if (TResult r = mCore->Faults().Check(TDisplayOp::SetTexture); Failed(r))
        return r;
    if (stage != 0)
        return kResultInvalidParams;
    // A null texture passes and unbinds the stage; a surface must be a texture in a supported
    // colour format.
    if (texture &&
        (!(texture->GetDesc().caps & kCapsTexture) || !IsSupportedColorFormat(texture->GetFormat())))
        return kResultInvalidParams;
    // Compared by pointer, so binding the same surface again does not force a rebuild.
    mTextureDirty = mTextureDirty || mTexture != texture;
    mTexture = std::move(texture);
    return kResultOk;
}

std::shared_ptr<TSurface> TDevice::GetTexture(uint32_t stage) const
{
    return stage == 0 ? mTexture : nullptr;
}

TResult TDevice::SetMaterial(const TMaterial& material)
{
    mMaterial = material;
    return kResultOk;
}

TResult TDevice::BeginScene()
{
    if (TResult r = mCore->Faults().Check(TDisplayOp::BeginScene); Failed(r))
        return r;
    if (mInScene)
        return kResultSceneInScene;
    if (Failed(mTarget->IsLost()))
        return kResultSurfaceLost;
    mInScene = true;
    return kResultOk;
}

TResult TDevice::EndScene()
{
    // The scene flag clears before the injected answer, so EndScene never leaves the device stuck
    // in a scene.
    if (!mInScene)
        return kResultSceneNotInScene;
    // The scene is over whatever the injected answer says.
    mInScene = false;
    return mCore->Faults().Check(TDisplayOp::EndScene);
}

TResult TDevice::Clear(uint32_t rectCount, const TPixelRect* rects, uint32_t flags, uint32_t color, float z)
{
    if (TResult r = mCore->Faults().Check(TDisplayOp::Clear); Failed(r))
        return r;
    if (Failed(mTarget->IsLost()))
        return kResultSurfaceLost;
    if (rectCount > 0 && !rects)
        return kResultInvalidParams;
    // The viewport as a pixel rectangle; every clear is cut to it.
    const TPixelRect vp{int32_t(mViewport.x), int32_t(mViewport.y), int32_t(mViewport.x + mViewport.width),
                        int32_t(mViewport.y + mViewport.height)};
    std::shared_ptr<TSurface> zbuffer = mTarget->GetAttachedSurface(kCapsZBuffer);
    if ((flags & kClearZBuffer) && !zbuffer)
        return kResultInvalidParams;
    // No rectangles means the whole viewport: the loop runs once with vp.
    const uint32_t count = rectCount ? rectCount : 1;
    for (uint32_t i = 0; i < count; ++i) {
        const TPixelRect r = (rectCount ? rects[i] : vp).Intersect(vp);
        if (r.IsEmpty())
            continue;
        if (flags & kClearTarget)
            FillPixels(*mTarget, r, mTarget->Codec().Pack(color));
        if (flags & kClearZBuffer) {
            const uint32_t mask = zbuffer->GetFormat().depthMask;
            // z is clamped to 0..1, and NaN and negative values both give 0. With a mask of
            // 0xFFFF, z 0.5 stores 0.5 * 65535 + 0.5 truncated, 32768.
            const double zc = z >= 0.0f ? std::min(double(z), 1.0) : 0.0; // NaN clears to 0
            // 2D frames clear depth they never test: the fill waits until
            // something reads the buffer, and the next clear replaces it.
            zbuffer->DeferFill(r.Intersect(zbuffer->Bounds()), uint32_t(zc * double(mask) + 0.5));
        }
    }
    return kResultOk;
}

bool TDevice::PrepareRaster()
{
    TRasterState& st = mRasterState;
    std::shared_ptr<TSurface> z = mTarget->GetAttachedSurface(kCapsZBuffer);
    // A z surface attached or detached since the last draw forces a rebuild.
    mRasterDirty = mRasterDirty || z.get() != st.zbuffer;
    // The mip chain is walked on every draw: a level can be lost, attached
    // or detached behind the device's back. Chains are cut at the deepest
    // level a surface can have, which also ends a chain that loops.
    size_t count = 0;
    bool levelsChanged = false;
    for (const TSurface* level = mTexture.get(); level && count < kMaxMipLevels; ++count) {
        if (Failed(level->IsLost()))
            return false;
        // A level counts as changed when its pointer or its Bits() differ, so a level whose memory
        // moved is picked up too.
        if (count >= st.levels.size() || st.levels[count] != level || mLevelBits[count] != level->Bits())
            levelsChanged = true;
        std::shared_ptr<TSurface> next = level->GetAttachedSurface(kCapsMipMap);
        level = next.get();
    }
    levelsChanged = levelsChanged || mTextureDirty || count != st.levels.size();
    // Pending depth clears reach the buffer before a draw that has ZEnable set; with it off they
    // stay pending.
    if (z && mStates[size_t(TRenderState::ZEnable)])
        z->ApplyDeferredFills();
    // Nothing changed: the rasterizer keeps what Begin last set up.
    if (!mRasterDirty && !levelsChanged)
        return true;

    st.levels.clear();
    mLevelBits.clear();
    for (TSurface* level = mTexture.get(); level && st.levels.size() < kMaxMipLevels;) {
        st.levels.push_back(level);
        mLevelBits.push_back(level->Bits());
        std::shared_ptr<TSurface> next = level->GetAttachedSurface(kCapsMipMap);
        level = next.get();
    }
    // Another texture of the same formats (a sprite after a sprite) keeps
    // the rest of what the rasterizer worked out.
    mTextureDirty = false;
    // Retexture is tried only when render and stage states are unchanged; a false answer falls
    // through to a full Begin below.
    if (!mRasterDirty && mRasterizer.Retexture(st.levels))
        return true;

    auto rs = [this](TRenderState s) { return mStates[size_t(s)]; };
    auto ts = [this](TStageState s) { return mStage[size_t(s)]; };
    st.target = mTarget.get();
    st.zbuffer = z.get();
    st.scissor = TPixelRect{int32_t(mViewport.x), int32_t(mViewport.y),
                            int32_t(mViewport.x + mViewport.width), int32_t(mViewport.y + mViewport.height)};
    // The depth test needs both the state and an attached z surface.
    st.zEnable = rs(TRenderState::ZEnable) && z;
    st.zWrite = rs(TRenderState::ZWriteEnable);
    st.zFunc = rs(TRenderState::ZFunc);
    st.alphaTest = rs(TRenderState::AlphaTestEnable);
    st.alphaRef = rs(TRenderState::AlphaRef);
    st.alphaFunc = rs(TRenderState::AlphaFunc);
    st.blend = rs(TRenderState::AlphaBlendEnable);
    st.srcBlend = rs(TRenderState::SrcBlend);
    st.destBlend = rs(TRenderState::DestBlend);
    st.gouraud = rs(TRenderState::ShadeMode) == kShadeGouraud;
    st.specular = rs(TRenderState::SpecularEnable);
    st.cull = rs(TRenderState::CullMode);
    st.magFilter = ts(TStageState::MagFilter);
    st.minFilter = ts(TStageState::MinFilter);
    st.mipFilter = ts(TStageState::MipFilter);
    st.addressU = ts(TStageState::AddressU);
    st.addressV = ts(TStageState::AddressV);
    st.colorOp = ts(TStageState::ColorOp);
    st.colorArg1 = ts(TStageState::ColorArg1);
    st.colorArg2 = ts(TStageState::ColorArg2);
    st.alphaOp = ts(TStageState::AlphaOp);
    st.alphaArg1 = ts(TStageState::AlphaArg1);
    st.alphaArg2 = ts(TStageState::AlphaArg2);
    st.textureFactor = rs(TRenderState::TextureFactor);
    mRasterizer.Begin(st);
    // Cleared only after Begin has the new state, so an early return above leaves it set for the
    // next draw.
    mRasterDirty = false;
    return true;
}

// Screen-space vertices keep their position with w 1 and their stored colours. Lit vertices keep
// their colours but are transformed. Other vertices get lighting colours or white, and are
// transformed too.
TDevice::TClipVertex TDevice::Transform(TVertexKind kind, const uint8_t* p) const
{
    TClipVertex c;
    TRasterVertex& v = c.v;
    const float x = ReadFloat(p, 0), y = ReadFloat(p, 1), z = ReadFloat(p, 2);
    auto setColors = [&v](uint32_t diffuse, uint32_t specular) {
        // Diffuse is read as ARGB; the specular colour's top byte is ignored.
        v.a = float(diffuse >> 24);
        v.r = float((diffuse >> 16) & 0xFF);
        v.g = float((diffuse >> 8) & 0xFF);
        v.b = float(diffuse & 0xFF);
        v.sr = float((specular >> 16) & 0xFF);
        v.sg = float((specular >> 8) & 0xFF);
        v.sb = float(specular & 0xFF);
    };
    v.u = ReadFloat(p, 6);
    v.v = ReadFloat(p, 7);
    if (kind == TVertexKind::TransformedLitVertex) {
        c.pos[0] = v.x = x;
        c.pos[1] = v.y = y;
        c.pos[2] = v.z = z;
        c.pos[3] = 1;
        setColors(ReadU32(p, 4), ReadU32(p, 5));
        return c;
    }
    if (kind == TVertexKind::LitVertex) {
        setColors(ReadU32(p, 4), ReadU32(p, 5));
    } else if (mStates[size_t(TRenderState::Lighting)]) {
        // No lights are ever enabled: what remains is emissive plus the
        // ambient light on the material's ambient colour.
        const uint32_t amb = mStates[size_t(TRenderState::Ambient)];
        const float ar = float((amb >> 16) & 0xFF) / 255.0f;
        const float ag = float((amb >> 8) & 0xFF) / 255.0f;
        const float ab = float(amb & 0xFF) / 255.0f;
        const TMaterial& m = mMaterial;
        // Example: emissive 0, ambient light 0xFFFFFF and a material ambient red of 0.5 give
        // 127.5.
        v.r = Clamp255(m.emissive.r + ar * m.ambient.r);
        v.g = Clamp255(m.emissive.g + ag * m.ambient.g);
        v.b = Clamp255(m.emissive.b + ab * m.ambient.b);
        v.a = Clamp255(m.diffuse.a);
        v.sr = v.sg = v.sb = 0;
    } else {
        setColors(0xFFFFFFFF, 0);
    }
    const TMatrix4& m = mCombined;
    for (int j = 0; j < 4; ++j)
        c.pos[j] = x * m.m[0][j] + y * m.m[1][j] + z * m.m[2][j] + m.m[3][j];
    return c;
}

TRasterVertex TDevice::Project(const TClipVertex& c) const
{
    TRasterVertex v = c.v;
    const float w = c.pos[3];
    // x/w of -1 lands on the viewport's left edge and +1 on its right; y is flipped so +1 is the
    // top. With width 640, x/w 0 gives vp.x + 320.
    v.x = float(mViewport.x) + (1.0f + c.pos[0] / w) * float(mViewport.width) * 0.5f;
    v.y = float(mViewport.y) + (1.0f - c.pos[1] / w) * float(mViewport.height) * 0.5f;
    // z/w from 0 to 1 is spread over minZ..maxZ.
    v.z = mViewport.minZ + c.pos[2] / w * (mViewport.maxZ - mViewport.minZ);
    return v;
}

bool TDevice::Visible(const TClipVertex& p, bool clipping)
{
    // w must be at least 1e-6, in front of the eye; with clipping on, z must also lie in 0..w.
    return p.pos[3] >= 1e-6f && (!clipping || (p.pos[2] >= 0 && p.pos[2] <= p.pos[3]));
}

void TDevice::Quad(const TClipVertex& a, const TClipVertex& b, const TClipVertex& c, const TClipVertex& d,
                   bool screen)
{
    if (screen) {
        mRasterizer.DrawQuad(a.v, b.v, c.v, d.v);
        return;
    }
    const bool clipping = mStates[size_t(TRenderState::Clipping)] != 0;
    // With all four corners visible the quad goes out whole; otherwise it splits into triangles a
    // b c and a c d, which clip on their own.
    if (Visible(a, clipping) && Visible(b, clipping) && Visible(c, clipping) && Visible(d, clipping)) {
        mRasterizer.DrawQuad(Project(a), Project(b), Project(c), Project(d));
        return;
    }
    Triangle(a, b, c, screen);
    Triangle(a, c, d, screen);
}

void TDevice::Triangle(const TClipVertex& a, const TClipVertex& b, const TClipVertex& c, bool screen)
{
    if (screen) {
        mRasterizer.DrawTriangle(a.v, b.v, c.v);
        return;
    }
    const bool clipping = mStates[size_t(TRenderState::Clipping)] != 0;
    if (Visible(a, clipping) && Visible(b, clipping) && Visible(c, clipping)) {
        // Nothing to clip (every 2D draw): no polygon bookkeeping.
        mRasterizer.DrawTriangle(Project(a), Project(b), Project(c));
        return;
    }
    std::vector<TClipVertex> poly{a, b, c};
    // Flat shading copies the first vertex's colours to all three before clipping, so new vertices
    // made by clipping carry it too.
    if (mStates[size_t(TRenderState::ShadeMode)] == kShadeFlat)
        for (TClipVertex& p : poly) {
            p.v.r = a.v.r, p.v.g = a.v.g, p.v.b = a.v.b, p.v.a = a.v.a;
            p.v.sr = a.v.sr, p.v.sg = a.v.sg, p.v.sb = a.v.sb;
        }
    // Clips the polygon against one plane where dist >= 0 is inside. An edge that crosses gets a
    // point at t = dp / (dp - dq), with every attribute interpolated; dp 2 and dq -2 give the
    // midpoint.
    auto clip = [&poly](auto dist) {
        std::vector<TClipVertex> out;
        for (size_t i = 0; i < poly.size(); ++i) {
            const TClipVertex& p = poly[i];
            const TClipVertex& q = poly[(i + 1) % poly.size()];
            const float dp = dist(p), dq = dist(q);
            if (dp >= 0)
                out.push_back(p);
            if ((dp >= 0) != (dq >= 0)) {
                const float t = dp / (dp - dq);
                TClipVertex r;
                for (int k = 0; k < 4; ++k)
                    r.pos[k] = p.pos[k] + (q.pos[k] - p.pos[k]) * t;
                auto l = [t](float x, float y) { return x + (y - x) * t; };
                r.v.r = l(p.v.r, q.v.r), r.v.g = l(p.v.g, q.v.g), r.v.b = l(p.v.b, q.v.b),
                r.v.a = l(p.v.a, q.v.a);
                r.v.sr = l(p.v.sr, q.v.sr), r.v.sg = l(p.v.sg, q.v.sg), r.v.sb = l(p.v.sb, q.v.sb);
                r.v.u = l(p.v.u, q.v.u), r.v.v = l(p.v.v, q.v.v);
                out.push_back(r);
            }
        }
        poly.swap(out);
    };
    // Near (z >= 0) and far (z <= w) are clipped only while Clipping is on; the w plane below
    // always applies.
    if (mStates[size_t(TRenderState::Clipping)]) {
        clip([](const TClipVertex& p) { return p.pos[2]; });
        clip([](const TClipVertex& p) { return p.pos[3] - p.pos[2]; });
    }
    // Points at or behind the eye cannot be projected.
    clip([](const TClipVertex& p) { return p.pos[3] - 1e-6f; });
    // A triangle clipped away entirely leaves fewer than three points.
    if (poly.size() < 3)
        return;
    std::vector<TRasterVertex> projected;
    for (const TClipVertex& p : poly)
        projected.push_back(Project(p));
    // The clipped polygon stays convex, so a fan from its first point covers it.
    for (size_t i = 2; i < projected.size(); ++i)
        mRasterizer.DrawTriangle(projected[0], projected[i - 1], projected[i]);
}

void TDevice::Line(const TClipVertex& a, const TClipVertex& b, bool screen)
{
    if (screen) {
        mRasterizer.DrawLine(a.v, b.v);
        return;
    }
    TClipVertex p = a, q = b;
    auto clip = [&](auto dist) {
        const float dp = dist(p), dq = dist(q);
        // Both ends outside: the line is dropped.
        if (dp < 0 && dq < 0)
            return false;
        if ((dp >= 0) != (dq >= 0)) {
            const float t = dp / (dp - dq);
            // The outside end is replaced, while t is always measured from p, so the interpolation
            // uses the same formula either way.
            TClipVertex& moved = dp < 0 ? p : q;
            TClipVertex r = moved;
            for (int k = 0; k < 4; ++k)
                r.pos[k] = p.pos[k] + (q.pos[k] - p.pos[k]) * t;
            auto l = [t](float x, float y) { return x + (y - x) * t; };
            r.v.r = l(p.v.r, q.v.r), r.v.g = l(p.v.g, q.v.g), r.v.b = l(p.v.b, q.v.b),
            r.v.a = l(p.v.a, q.v.a);
            r.v.u = l(p.v.u, q.v.u), r.v.v = l(p.v.v, q.v.v);
            moved = r;
        }
        return true;
    };
    if (mStates[size_t(TRenderState::Clipping)] && (!clip([](const TClipVertex& c) {
            return c.pos[2];
        }) || !clip([](const TClipVertex& c) { return c.pos[3] - c.pos[2]; })))
        return;
    if (!clip([](const TClipVertex& c) { return c.pos[3] - 1e-6f; }))
        return;
    mRasterizer.DrawLine(Project(p), Project(q));
}

TResult TDevice::Draw(uint32_t primitive, TVertexKind kind, const void* vertices, uint32_t vertexCount,
                      const uint16_t* indices, uint32_t indexCount, TDisplayOp op)
{
    if (TResult r = mCore->Faults().Check(op); Failed(r))
        return r;
    if (!mInScene)
        return kResultSceneNotInScene;
    if (primitive < kPrimLineList || primitive > kPrimTriangleFan)
        return kResultInvalidPrimitiveType;
    if (kind != TVertexKind::Vertex && kind != TVertexKind::LitVertex &&
        kind != TVertexKind::TransformedLitVertex)
        return kResultInvalidVertexFormat;
    // Indexed draws count indices, others count vertices.
    const uint32_t count = indices ? indexCount : vertexCount;
    // An empty draw succeeds once the scene, primitive and vertex kind have passed.
    if (count == 0)
        return kResultOk;
    if (!vertices || vertexCount == 0)
        return kResultInvalidParams;
    // Every index is checked before anything is drawn, so a bad index draws nothing.
    if (indices)
        for (uint32_t i = 0; i < indexCount; ++i)
            if (indices[i] >= vertexCount)
                return kResultInvalidParams;
    if (Failed(mTarget->IsLost()))
        return kResultSurfaceLost;
    // PrepareRaster fails only when a texture level is lost.
    if (!PrepareRaster())
        return kResultSurfaceLost;

    const uint8_t* base = static_cast<const uint8_t*>(vertices);
    // A member vector, so its capacity carries over from draw to draw.
    std::vector<TClipVertex>& v = mVertices;
    v.resize(vertexCount);
    for (uint32_t i = 0; i < vertexCount; ++i)
        v[i] = Transform(kind, base + size_t(i) * kVertexStride);
    const bool screen = kind == TVertexKind::TransformedLitVertex;
    auto at = [&](uint32_t i) -> const TClipVertex& { return v[indices ? indices[i] : i]; };

    switch (primitive) {
    case kPrimLineList:
        // A trailing odd vertex is ignored.
        for (uint32_t i = 0; i + 1 < count; i += 2)
            Line(at(i), at(i + 1), screen);
        break;
    case kPrimLineStrip:
        for (uint32_t i = 0; i + 1 < count; ++i)
            Line(at(i), at(i + 1), screen);
        break;
    case kPrimTriangleList:
        for (uint32_t i = 0; i + 2 < count; i += 3)
            Triangle(at(i), at(i + 1), at(i + 2), screen);
        break;
    case kPrimTriangleStrip:
        for (uint32_t i = 0; i + 2 < count; ++i) {
            // Every second triangle is reversed to keep the winding.
            if (i % 2 == 0)
                Triangle(at(i), at(i + 1), at(i + 2), screen);
            else
                Triangle(at(i + 1), at(i), at(i + 2), screen);
        }
        break;
    case kPrimTriangleFan:
        // A four-vertex fan goes to the rasterizer as one quad a b c d.
        if (count == 4) {
            Quad(at(0), at(1), at(2), at(3), screen);
            break;
        }
        // Triangles 0, i, i + 1: five vertices give three triangles.
        for (uint32_t i = 1; i + 1 < count; ++i)
            Triangle(at(0), at(i), at(i + 1), screen);
        break;
    default:
        break;
    }
    return kResultOk;
}

TResult TDevice::DrawPrimitive(uint32_t primitive, TVertexKind kind, const void* vertices,
                               uint32_t vertexCount, uint32_t flags)
{
    return Draw(primitive, kind, vertices, vertexCount, nullptr, 0, TDisplayOp::DrawPrimitive);
}

TResult TDevice::DrawIndexedPrimitive(uint32_t primitive, TVertexKind kind, const void* vertices,
                                      uint32_t vertexCount, const uint16_t* indices, uint32_t indexCount,
                                      uint32_t flags)
{
    if (!indices && indexCount > 0)
        return kResultInvalidParams;
    // No indices and no count: nothing is drawn, but a call outside a scene still reports it.
    if (!indices)
        return mInScene ? kResultOk : kResultSceneNotInScene;
    return Draw(primitive, kind, vertices, vertexCount, indices, indexCount,
                TDisplayOp::DrawIndexedPrimitive);
}

namespace {

// Whether stage 0 hands the diffuse colour on unchanged when no texture is
// bound (a missing texture reads as white).
bool PassesDiffuse(uint32_t op, uint32_t arg1, uint32_t arg2)
{
    // With no texture bound the texture reads as white, so modulating it with diffuse or current
    // leaves the diffuse colour.
    auto diffuse = [](uint32_t arg) { return arg == kTaDiffuse || arg == kTaCurrent; };
    switch (op) {
    case kTopSelectArg1:
        return diffuse(arg1);
    case kTopSelectArg2:
        return diffuse(arg2);
    case kTopModulate:
        return (diffuse(arg1) && arg2 == kTaTexture) || (arg1 == kTaTexture && diffuse(arg2));
    default:
        return true;
    }
}

// A flat colour blended into 32-bit pixels as the pipeline does it.
struct TFlatBlend {
    // skip drops the whole run; copy writes raw without reading the pixel.
    bool skip = false; // fails the alpha test
    bool copy = false; // written as it is
    // srb holds red and blue and sag alpha and green, two 16-bit lanes each, premultiplied with
    // the rounding half added.
    uint32_t raw = 0, ia = 0, srb = 0, sag = 0, opaque = 0;

    TFlatBlend() = default;
    TFlatBlend(const TRasterState& s, uint32_t colour, uint32_t opaqueBits)
    {
        const uint32_t a = colour >> 24;
        // The alpha test uses the colour's own alpha, the same for every pixel of the run.
        skip = s.alphaTest && !PassesCompare(s.alphaFunc, a, s.alphaRef);
        // With blending off, or alpha 255, the result is the colour itself.
        copy = !s.blend || a == 255;
        opaque = opaqueBits;
        raw = colour | opaque;
        // Per channel (s a + d (255 - a) + 128) / 255 rounded, two channels
        // a 32-bit lane.
        ia = 255 - a;
        // s * a + d * (255 - a) + 128 is at most 255 * 255 + 128 = 65153, so no lane carries into
        // the next.
        srb = (colour & 0x00FF00FFu) * a + 0x00800080u;
        sag = ((colour >> 8) & 0x00FF00FFu) * a + 0x00800080u;
    }
    void Blend(uint8_t* p) const
    {
        if (copy) {
            std::memcpy(p, &raw, 4);
            return;
        }
        uint32_t dv;
        std::memcpy(&dv, p, 4);
        dv |= opaque;
        uint32_t rb = srb + (dv & 0x00FF00FFu) * ia;
        uint32_t ag = sag + ((dv >> 8) & 0x00FF00FFu) * ia;
        // (t + (t >> 8)) >> 8 is the rounded divide by 255. Example: s 255, a 128, d 0 give t
        // 32768 and 32896 >> 8 = 128.
        rb = ((rb + ((rb >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
        // The alpha and green quotients already sit in bits 8..15 and 24..31, so a mask replaces
        // the shift.
        ag = (ag + ((ag >> 8) & 0x00FF00FFu)) & 0xFF00FF00u;
        // opaque forces the unused byte of X8R8G8B8 to 255 on write.
        const uint32_t out = rb | ag | opaque;
        std::memcpy(p, &out, 4);
    }
};

// A mask's colours blended as runs of one pixel are, a row of cells at a
// time. Per colour index: its channels times its alpha plus the rounding
// half, and 255 - alpha, as the 16-bit lanes of one pixel (blue, green,
// red, alpha), so that every lane comes out as (t + t / 256) / 256 of
// t = pre + d ia. Index 0, indices past the colours and colours that fail
// the alpha test leave the pixel as it is ((255 d + 128) / 255 rounded is
// d); colours written as they are take ia 0. A target without alpha reads
// its unused byte as opaque and writes it so: there the alpha lane of a
// colour comes out 255 whatever it reads.
struct TMaskBlend {
    // 16-byte aligned so the SSE2 path loads an entry with an aligned load: four pre lanes, then
    // four ia lanes.
    struct alignas(16) TEntry {
        uint16_t pre[4];
        uint16_t ia[4];
    };
    TEntry entries[256];
    uint32_t count = 0, opaque = 0;
    // The index of a colour written as it is (stored directly), or 0.
    uint32_t solid = 0;
    uint32_t solidRaw = 0;
    // The colours and state the entries were made for.
    uint32_t madeColours[255];
    // 256 means nothing was made yet, which forces the first Make to fill every entry.
    uint32_t made = 256;
    bool blend = false, alphaTest = false;
    uint32_t alphaFunc = 0, alphaRef = 0;

    // Text comes in many short draws of the same few colours: the entries
    // are made again only when the colours or the state differ.
    void Make(const TRasterState& s, const uint32_t* colours, uint32_t colourCount, uint32_t opaqueBits)
    {
        // Same colours and same state: the entries already hold what would be made.
        if (made <= 255 && colourCount == count && opaqueBits == opaque && s.blend == blend &&
            s.alphaTest == alphaTest && s.alphaFunc == alphaFunc && s.alphaRef == alphaRef &&
            std::memcmp(colours, madeColours, colourCount * 4) == 0)
            return;
        // Entries up to the previous count are rewritten as well, so every index past the new
        // count stays a no-op. Example: five colours, then three, rewrites entries 0 to 5, and 4
        // and 5 leave pixels alone.
        const uint32_t last = std::max(colourCount, made > 255 ? 255 : made);
        std::memcpy(madeColours, colours, colourCount * 4);
        made = count = colourCount;
        opaque = opaqueBits;
        blend = s.blend;
        alphaTest = s.alphaTest;
        alphaFunc = s.alphaFunc;
        alphaRef = s.alphaRef;
        solid = 0;
        for (uint32_t k = 0; k <= last; ++k) {
            TEntry& e = entries[k];
            const TFlatBlend flat = k == 0 || k > colourCount ? TFlatBlend() : TFlatBlend(s, colours[k - 1], opaque);
            if (k == 0 || k > colourCount || flat.skip) {
                // pre 128 and ia 255 give back d: d 255 is t 65153, and (65153 + 254) >> 8 = 255.
                std::fill(std::begin(e.pre), std::end(e.pre), uint16_t(128));
                std::fill(std::begin(e.ia), std::end(e.ia), uint16_t(255));
                continue;
            }
            // A colour written as it is takes a = 255, so ia is 0 and pre rounds back to the
            // channel itself.
            const uint32_t c = colours[k - 1], a = flat.copy ? 255 : c >> 24;
            for (int ch = 0; ch < 4; ++ch) {
                e.pre[ch] = uint16_t(((c >> (8 * ch)) & 0xFF) * a + 128);
                e.ia[ch] = uint16_t(255 - a);
            }
            if (opaque != 0) {
                // pre 0xFF00 with ia 0 makes the alpha lane 255 whatever the pixel holds: (65280 +
                // 255) >> 8 = 255.
                e.pre[3] = 0xFF00;
                e.ia[3] = 0;
            }
            if (flat.copy) {
                // solid keeps the last such colour, and Rect stores four cells of it directly.
                solid = k;
                solidRaw = flat.raw;
            }
        }
    }
    void Pixel(uint32_t v, uint8_t* p) const
    {
        // Unsigned wrap sends index 0 and indices above count to the same early return.
        if (v - 1 >= count)
            return;
        const TEntry& e = entries[v];
        for (int ch = 0; ch < 4; ++ch) {
            const uint32_t t = e.pre[ch] + uint32_t(p[ch]) * e.ia[ch];
            p[ch] = uint8_t((t + (t >> 8)) >> 8);
        }
    }
    // `rows` rows of `n` cells, `cellPitch` bytes apart, onto pixels
    // `pitch` bytes apart. Small glyphs are a few rows of one or two groups
    // of four: the set-up is made once per mask, not per row.
    void Rect(const uint8_t* cells, size_t cellPitch, uint8_t* p, size_t pitch, int32_t n, int32_t rows) const
    {
#if defined(__SSE2__)
        const int32_t groups = n >> 2;
        // All four bytes equal to solid; when solid is 0 the empty-group test below catches the
        // word first.
        const uint32_t solidWord = solid * 0x01010101u;
        const __m128i zero = _mm_setzero_si128();
        const __m128i solidPixels = _mm_set1_epi32(int32_t(solidRaw));
        // (t + t / 256) / 256, both divisions truncated, is t 257 / 65536
        // truncated for every 16-bit t: one high multiply.
        const __m128i by257 = _mm_set1_epi16(257);
#else
        const int32_t groups = 0;
#endif
        // The cells past the last group, one by one.
        const int32_t rest = n - (groups << 2);
#if defined(__SSE2__)
        // Four cells onto four pixels.
        auto group = [&](const uint8_t* c, uint8_t* q) {
            uint32_t word;
            std::memcpy(&word, c, 4);
            // Glyph boxes are mostly empty or fully covered.
            if (word == 0)
                return;
            if (word == solidWord) {
                _mm_storeu_si128(reinterpret_cast<__m128i*>(q), solidPixels);
                return;
            }
            // One entry per cell; an index past count reads a no-op entry, as Make keeps them.
            const __m128i e0 = _mm_load_si128(reinterpret_cast<const __m128i*>(&entries[word & 0xFF]));
            const __m128i e1 = _mm_load_si128(reinterpret_cast<const __m128i*>(&entries[(word >> 8) & 0xFF]));
            const __m128i e2 = _mm_load_si128(reinterpret_cast<const __m128i*>(&entries[(word >> 16) & 0xFF]));
            const __m128i e3 = _mm_load_si128(reinterpret_cast<const __m128i*>(&entries[word >> 24]));
            // Four 32-bit pixels in one unaligned load.
            const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
            // unpacklo_epi64 of two entries gathers their pre lanes and unpackhi their ia lanes,
            // so one multiply-add covers two pixels.
            const __m128i lo =
                _mm_add_epi16(_mm_unpacklo_epi64(e0, e1),
                              _mm_mullo_epi16(_mm_unpacklo_epi8(d, zero), _mm_unpackhi_epi64(e0, e1)));
            const __m128i hi =
                _mm_add_epi16(_mm_unpacklo_epi64(e2, e3),
                              _mm_mullo_epi16(_mm_unpackhi_epi8(d, zero), _mm_unpackhi_epi64(e2, e3)));
            // mulhi with 257 does the two truncated divides, and packus narrows the lanes back to
            // bytes.
            _mm_storeu_si128(reinterpret_cast<__m128i*>(q),
                             _mm_packus_epi16(_mm_mulhi_epu16(lo, by257), _mm_mulhi_epu16(hi, by257)));
        };
        // Small glyphs' masks are one or two groups wide: their rows are
        // walked without a loop across.
        if (rest == 0 && groups == 1) {
            for (; rows > 0; --rows, cells += cellPitch, p += pitch)
                group(cells, p);
            return;
        }
        if (rest == 0 && groups == 2) {
            for (; rows > 0; --rows, cells += cellPitch, p += pitch) {
                group(cells, p);
                group(cells + 4, p + 16);
            }
            return;
        }
#endif
        // The general path: whole groups, then the leftover cells one by one; without SSE2 every
        // cell goes through Pixel.
        for (; rows > 0; --rows, cells += cellPitch, p += pitch) {
            const uint8_t* c = cells;
            uint8_t* q = p;
#if defined(__SSE2__)
            for (int32_t g = groups; g > 0; --g, c += 4, q += 16)
                group(c, q);
#endif
            for (int32_t x = 0; x < rest; ++x, ++c, q += 4)
                Pixel(*c, q);
        }
    }
};

} // namespace

// Direct pixel writes apply only to 32-bit targets with no texture, no depth, no specular,
// blending off or source alpha over inverse source alpha, and both stage ops passing diffuse
// through.
bool TDevice::FlatState(uint32_t& opaque) const
{
    const TRasterState& s = mRasterState;
    const TPixelFormat format = mTarget->GetFormat();
    const bool argb = format == kFormatA8R8G8B8;
    // X8R8G8B8 reads and writes its unused byte as opaque alpha.
    opaque = argb ? 0 : 0xFF000000u;
    return (argb || format == kFormatX8R8G8B8) && s.levels.empty() && !s.zEnable && !s.zWrite && !s.specular &&
           (!s.blend || (s.srcBlend == kBlendSrcAlpha && s.destBlend == kBlendInvSrcAlpha)) &&
           PassesDiffuse(s.colorOp, s.colorArg1, s.colorArg2) && PassesDiffuse(s.alphaOp, s.alphaArg1, s.alphaArg2);
}

TResult TDevice::BeginFlat()
{
    // Flat draws are checked against the same injected answer as DrawPrimitive.
    if (TResult r = mCore->Faults().Check(TDisplayOp::DrawPrimitive); Failed(r))
        return r;
    if (!mInScene)
        return kResultSceneNotInScene;
    if (Failed(mTarget->IsLost()) || !PrepareRaster())
        return kResultSurfaceLost;
    return kResultOk;
}

// Each run becomes a horizontal screen-space line at depth 0.1, drawn under the full raster state.
void TDevice::LineRuns(const TColourRun* runs, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        TRasterVertex a;
        a.x = float(runs[i].x0);
        a.y = float(runs[i].y);
        a.z = 0.1f;
        a.a = float(runs[i].colour >> 24);
        a.r = float((runs[i].colour >> 16) & 0xFF);
        a.g = float((runs[i].colour >> 8) & 0xFF);
        a.b = float(runs[i].colour & 0xFF);
        TRasterVertex b = a;
        b.x = float(runs[i].x1);
        mRasterizer.DrawLine(a, b);
    }
}

TResult TDevice::DrawRuns(const TColourRun* runs, size_t count)
{
    if (count > 0 && !runs)
        return kResultInvalidParams;
    // An empty list still goes through the scene and target checks before it succeeds.
    if (TResult r = BeginFlat(); Failed(r) || count == 0)
        return r;
    uint32_t opaque = 0;
    // Any other state goes through the rasterizer so that every state is honoured.
    if (!FlatState(opaque)) {
        LineRuns(runs, count);
        return kResultOk;
    }
    const TPixelRect clip = mRasterState.scissor.Intersect(mTarget->Bounds());
    // Held in locals: the pixel stores below could alias any member.
    uint8_t* const bits = mTarget->Row(0);
    const size_t pitch = size_t(mTarget->Pitch());
    for (size_t i = 0; i < count; ++i) {
        const TColourRun run = runs[i];
        // Runs are clipped to the scissor and the target, with x1 exclusive: x0 -5 and x1 10
        // against a left edge of 0 write 10 pixels.
        const int32_t x0 = std::max(run.x0, clip.left), x1 = std::min(run.x1, clip.right);
        if (run.y < clip.top || run.y >= clip.bottom || x0 >= x1)
            continue;
        // Built once per run; a run that fails the alpha test writes nothing.
        const TFlatBlend blend(mRasterState, run.colour, opaque);
        if (blend.skip)
            continue;
        uint8_t* p = bits + size_t(run.y) * pitch + size_t(x0) * 4;
        for (uint8_t* const end = p + size_t(x1 - x0) * 4; p != end; p += 4)
            blend.Blend(p);
    }
    return kResultOk;
}

TResult TDevice::DrawMasks(const TColourMask* masks, size_t count)
{
    if (count > 0 && !masks)
        return kResultInvalidParams;
    // All masks are checked before any is drawn; an empty mask may have null pointers.
    for (size_t i = 0; i < count; ++i)
        if (masks[i].width > 0 && masks[i].height > 0 &&
            (!masks[i].cells || !masks[i].colours || masks[i].colourCount > 255))
            return kResultInvalidParams;
    if (TResult r = BeginFlat(); Failed(r) || count == 0)
        return r;
    uint32_t opaque = 0;
    if (!FlatState(opaque)) {
        // Runs of equal cells, drawn as lines.
        std::vector<TColourRun> runs;
        for (size_t i = 0; i < count; ++i) {
            const TColourMask& m = masks[i];
            for (int32_t row = 0; row < m.height; ++row) {
                const uint8_t* cells = m.cells + size_t(row) * size_t(m.width);
                for (int32_t col = 0; col < m.width;) {
                    // Cells above colourCount read as 0 and are left out of runs.
                    const uint8_t v = cells[col] > m.colourCount ? 0 : cells[col];
                    int32_t end = col + 1;
                    while (end < m.width && (cells[end] > m.colourCount ? 0 : cells[end]) == v)
                        ++end;
                    if (v != 0)
                        runs.push_back(TColourRun{m.x + col, m.x + end, m.y + row, m.colours[v - 1]});
                    col = end;
                }
            }
        }
        LineRuns(runs.data(), runs.size());
        return kResultOk;
    }
    const TPixelRect clip = mRasterState.scissor.Intersect(mTarget->Bounds());
    uint8_t* const bits = mTarget->Row(0);
    const size_t pitch = size_t(mTarget->Pitch());
    // The blends are made again only when the colours change, which they
    // seldom do from one glyph to the next.
    static thread_local TMaskBlend rows;
    const uint32_t* made = nullptr;
    uint32_t madeCount = 0;
    for (size_t i = 0; i < count; ++i) {
        const TColourMask& m = masks[i];
        const int32_t left = std::max(m.x, clip.left), right = std::min(m.x + m.width, clip.right);
        const int32_t top = std::max(m.y, clip.top), bottom = std::min(m.y + m.height, clip.bottom);
        if (left >= right || top >= bottom)
            continue;
        // The same pointer and count skip Make entirely; a different pointer can still hit Make's
        // own content check.
        if (m.colours != made || m.colourCount != madeCount) {
            rows.Make(mRasterState, m.colours, m.colourCount, opaque);
            made = m.colours;
            madeCount = m.colourCount;
        }
        // The clipped mask starts at row top - m.y and column left - m.x, with cell rows m.width
        // apart.
        rows.Rect(m.cells + size_t(top - m.y) * size_t(m.width) + size_t(left - m.x), size_t(m.width),
                  bits + size_t(top) * pitch + size_t(left) * 4, pitch, right - left, bottom - top);
    }
    return kResultOk;
}

} // namespace os
