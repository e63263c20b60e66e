// Frame drawing of the renderer: frames, device states, modes, transforms,
// the draw calls, filled rectangles, viewports and clipping.

#include "core/graphics/display/drawspec.h"
#include "core/graphics/display/drawstate.h"
#include "core/graphics/display/dxerror.h"
#include "core/graphics/display/renderer.h"
#include "core/graphics/display/rendererhost.h"
#include "core/graphics/textures/textureaccess.h"
#include "core/graphics/display/vertexsource.h"
#include "core/os/display/device.h"
#include "core/os/display/display.h"
#include "core/platform/log.h"
#include "core/platform/settings.h"

#include <algorithm>
#include <cmath>

namespace {

// Module name under which CheckDx and LogDxError report failures from these drawing calls.
constexpr const char* kModule = "dxdisplayhandler";
// Largest count a 16-bit identity index list can hold; DrawVertices never grows its index list
// past it.
constexpr uint32_t kMaxIndexed = 65535;
// WaitForFlipDone gives up after this many 1 ms waits.
constexpr int kMaxFlipWaits = 1000;
// mTargetMode value of a render-target pass into an alpha target; SetBlendMode, ApplyTextureStages
// and FillRect branch on it.
constexpr int kAlphaTarget = 4;

// Copies a TMat4 into the device matrix element by element, row r and column c kept as they are,
// so no transpose happens here.
os::TMatrix4 ToDevice(const TMat4& m)
{
    os::TMatrix4 out;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            out.m[r][c] = m.At(r, c);
    return out;
}

int Width(const TRect& r)
{
    return r.right - r.left;
}

int Height(const TRect& r)
{
    return r.bottom - r.top;
}

TRect Intersection(const TRect& a, const TRect& b)
{
    TRect out;
    out.Intersect(a, b);
    return out;
}

// Scales a component clamped to 0..1 by a channel mask and keeps only the mask's bits. For mask
// 0xFF00 and 0.5: 0.5 × 65280 = 32640 = 0x7F80, masked to 0x7F00.
uint32_t Channel(float component, uint32_t mask)
{
    const double v = std::clamp(double(component), 0.0, 1.0) * double(mask);
    return uint32_t(v) & mask;
}

} // namespace

// Sets one device render state and logs a failure through CheckDx; without a device it answers
// kResultPointer and touches nothing, so state setters may run before creation.
os::TResult TRenderer::SetState(os::TRenderState state, uint32_t value)
{
    if (!mData->mDevice)
        return os::kResultPointer;
    const os::TResult r = mData->mDevice->SetRenderState(state, value);
    CheckDx(r, kModule, __LINE__);
    return r;
}

// Like SetState, but always for texture stage 0, the only stage this renderer configures.
os::TResult TRenderer::SetStage(os::TStageState state, uint32_t value)
{
    if (!mData->mDevice)
        return os::kResultPointer;
    const os::TResult r = mData->mDevice->SetTextureStageState(0, state, value);
    CheckDx(r, kModule, __LINE__);
    return r;
}

// Puts a freshly created device into the base state: white ambient light, depth test and write on,
// material-sourced lighting, source-alpha blending, linear filtering, texture times current for
// colour and alpha, and Gouraud shading.
void TRenderer::ApplyInitialState()
{
    using S = os::TRenderState;
    using T = os::TStageState;
    SetAmbientLight(TColor(1, 1, 1, 1));
    SetZEnable(true);
    SetZWriteEnable(true);
    SetState(S::ColorVertex, 1);
    SetState(S::Lighting, 1);
    SetState(S::NormalizeNormals, 1);
    SetState(S::DiffuseMaterialSource, os::kMaterialSourceMaterial);
    SetState(S::AmbientMaterialSource, os::kMaterialSourceMaterial);
    SetState(S::SpecularMaterialSource, os::kMaterialSourceMaterial);
    SetState(S::EmissiveMaterialSource, os::kMaterialSourceMaterial);
    SetState(S::SrcBlend, os::kBlendSrcAlpha);
    SetState(S::DestBlend, os::kBlendInvSrcAlpha);
    SetState(S::AlphaBlendEnable, 1);
    SetState(S::Wrap0, 0);
    SetStage(T::MagFilter, os::kFilterLinear);
    SetStage(T::MinFilter, os::kFilterLinear);
    SetStage(T::MipFilter, os::kMipLinear);
    SetStage(T::ColorArg1, os::kTaTexture);
    SetStage(T::ColorArg2, os::kTaCurrent);
    SetStage(T::ColorOp, os::kTopModulate);
    SetStage(T::AlphaArg1, os::kTaTexture);
    SetStage(T::AlphaArg2, os::kTaCurrent);
    SetStage(T::AlphaOp, os::kTopModulate);
    // Alpha test with reference 1 and greater-or-equal drops pixels whose alpha is 0, so fully
    // transparent texels are not written.
    SetState(S::AlphaTestEnable, 1);
    SetState(S::AlphaRef, 1);
    SetState(S::AlphaFunc, os::kCmpGreaterEqual);
    SetShadeMode(2);
    // "antialias" set before any device existed takes effect now.
    if (mAntialiasPending) {
        mAntialiasPending = false;
        SetState(S::Antialias, mData->mAntialias ? 1 : 0);
    }
}

// Skips the frame, in order, on: no device or broken, a missing front or back buffer, a lost front
// buffer (marking broken only while the host is in the foreground), a lost back buffer, a flip
// still pending. keepFrame copies the front buffer into the back one so the frame draws over the
// last picture.
bool TRenderer::BeginDraw(bool keepFrame)
{
    TPlatformData& d = *mData;
    if (!d.mDevice || d.mBroken)
        return false;
    TDXContext& ctx = *d.mContext;
    const std::shared_ptr<os::TSurface> front = ctx.GetFrontBuffer();
    const std::shared_ptr<os::TSurface> back = ctx.GetBackBuffer();
    if (!front || !back)
        return false;
    if (os::Failed(front->IsLost())) {
        if (GetRendererHost().IsForeground())
            MarkBroken();
        return false;
    }
    if (os::Failed(back->IsLost()))
        return false;
    os::TResult r = front->GetFlipStatus(0);
    if (r == os::kResultWasStillDrawing)
        return false;
    CheckDx(r, kModule, __LINE__);
    if (keepFrame && !ctx.CopyFrontToBack()) {
        MarkBroken();
        return false;
    }

    // A lost surface on BeginScene gets one restore and one retry; when already inside a restore
    // it marks broken instead, so a restore does not start another.
    r = d.mDevice->BeginScene();
    if (r == os::kResultSurfaceLost) {
        LogMessage("TRenderer::BeginDraw: DDERR_SURFACELOST on BeginScene");
        if (d.mInRestore) {
            MarkBroken();
            d.mInScene = false;
            return false;
        }
        d.Restore();
        if (d.mBroken || !d.mDevice) {
            d.mInScene = false;
            return false;
        }
        r = d.mDevice->BeginScene();
        if (os::Failed(r)) {
            LogDxError(r, kModule, __LINE__);
            MarkBroken();
            d.mInScene = false;
            return false;
        }
    } else if (os::Failed(r)) {
        LogDxError(r, kModule, __LINE__);
        d.mInScene = false;
        return false;
    }
    // Counts frames that began; ResetWorkingCount sets it back to 0 when the window loses
    // activation.
    ++d.mWorkingCount;
    // The z buffer is cleared while the whole-screen viewport is applied, and only then is the
    // current viewport put back, so the clear is made for the full display rather than the last
    // viewport.
    CheckDx(ApplyViewport(d.mScreenRect), kModule, __LINE__);
    ctx.ClearZBuffer(os::kClearZBuffer);
    CheckDx(ApplyViewport(d.mViewport), kModule, __LINE__);
    d.mInScene = true;
    return true;
}

// Answers false without a begun scene; mInScene drops before any call below, so no failure leaves
// the next EndDraw believing a scene is still open.
bool TRenderer::EndDraw(bool present)
{
    TPlatformData& d = *mData;
    if (!d.mInScene)
        return false;
    d.mInScene = false;
    if (!d.mDevice)
        return false;
    // A failed scene end marks broken and skips capture and present; any other EndScene error is
    // logged, blocks the present through os::Succeeded(r) and reaches the restore below.
    os::TResult r = d.mDevice->EndScene();
    if (r == os::kResultSceneEndFailed) {
        MarkBroken();
        return false;
    }
    CheckDx(r, kModule, __LINE__);

    // A frame-capture request is taken once: a render-target pass on the capture texture runs now,
    // and when the pass cannot begin the request is put back for a later frame.
    TDrawState* state = TDrawState::Get();
    if (std::shared_ptr<TTexture> capture = state->GetFrameCaptureTexture()) {
        state->SetFrameCaptureTexture(nullptr);
        if (BeginRenderTarget(capture, 0))
            EndRenderTarget();
        else
            state->SetFrameCaptureTexture(capture);
    }

    TRendererHost& host = GetRendererHost();
    // Without a requested present, or while the host's window manager is suspended, the frame
    // counts as done as long as EndScene succeeded.
    if (present && !host.IsWindowManagerSuspended() && os::Succeeded(r))
        r = d.mContext->Present();
    // A lost surface or any other failure from EndScene or Present restores the display and
    // reports the frame as failed.
    if (r == os::kResultSurfaceLost) {
        LogMessage("TPlatform::EndDraw: DDERR_SURFACELOST on UpdateFrame or EndScene");
        d.Restore();
        return false;
    }
    if (os::Failed(r)) {
        LogDxError(r, kModule, __LINE__);
        LogMessage("TPlatform::EndDraw: Unexpected error (see above) on UpdateFrame or EndScene");
        d.Restore();
        return false;
    }
    return true;
}

// Screen-space states: no specular, no clipping, clamped addressing, normal blend, linear
// filtering, no depth, no culling, identity world and view. The 2D projection is only marked
// dirty; SetVertexMode builds it at the first draw.
bool TRenderer::Begin2d()
{
    using S = os::TRenderState;
    if (!mData->mDevice)
        return false;
    SetState(S::SpecularEnable, 0);
    SetState(S::Clipping, 0);
    SetTextureAddress(3, 3);
    SetBlendMode(0);
    SetTextureFilter(1);
    SetZEnable(false);
    SetZWriteEnable(false);
    SetCullMode(1);
    SetWorldTransform(TMat4());
    SetViewTransform(TMat4());
    mData->mProjectionDirty = true;
    return true;
}

// Unbinds the texture through the draw state, so its record of the bound texture matches the
// device, then resets world and view.
void TRenderer::End2d()
{
    TDrawState::Get()->SetTexture(nullptr);
    SetWorldTransform(TMat4());
    SetViewTransform(TMat4());
}

// 3D states: specular unless mNoSpecularGouraud is set, clipping and depth on, normal blend,
// wrapped addressing, counter-clockwise culling. The projection is left to SetProjection or
// SetPerspective.
bool TRenderer::Begin3d()
{
    using S = os::TRenderState;
    if (!mData->mDevice)
        return false;
    SetState(S::SpecularEnable, mData->mNoSpecularGouraud ? 0 : 1);
    SetState(S::Clipping, 1);
    SetZEnable(true);
    SetZWriteEnable(true);
    SetBlendMode(0);
    SetTextureFilter(1);
    SetTextureAddress(1, 1);
    SetCullMode(3);
    return true;
}

// The mode is stored first because SetTexture applies the stages again for mBlendMode. In an
// alpha-target pass mode 0 uses destination One, so source alpha adds to what is there instead of
// covering it.
void TRenderer::SetBlendMode(int mode)
{
    using S = os::TRenderState;
    TPlatformData& d = *mData;
    d.mBlendMode = mode;
    const bool alphaTarget = d.mTargetMode == kAlphaTarget;
    auto factors = [this](uint32_t src, uint32_t dst) {
        SetState(S::SrcBlend, src);
        SetState(S::DestBlend, dst);
        SetState(S::AlphaBlendEnable, 1);
    };
    switch (mode) {
    case 0:
        factors(os::kBlendSrcAlpha, alphaTarget ? os::kBlendOne : os::kBlendInvSrcAlpha);
        break;
    case 1:
        SetState(S::AlphaBlendEnable, 0);
        break;
    case 2:
        factors(os::kBlendSrcAlpha, os::kBlendOne);
        break;
    // Subtractive: outside an alpha target, destination × (1 − source colour); in one with
    // new_subtractive, One/One adds the full constant alpha that ApplyTextureStages selects;
    // otherwise plain source-alpha blending.
    case 3:
        if (!alphaTarget)
            factors(os::kBlendZero, os::kBlendInvSrcColor);
        else if (d.mNewSubtractive)
            factors(os::kBlendOne, os::kBlendOne);
        else
            factors(os::kBlendSrcAlpha, os::kBlendInvSrcAlpha);
        break;
    case 4:
        factors(os::kBlendZero, os::kBlendSrcColor);
        break;
    default:
        break;
    }
    // Texture stages depend on the mode, so every blend change, unknown modes included, sets them
    // again.
    ApplyTextureStages(mode);
}

void TRenderer::ApplyTextureStages(int mode)
{
    using S = os::TRenderState;
    using T = os::TStageState;
    const TPlatformData& d = *mData;
    // All ones as the texture factor gives constant white and full alpha to any stage that selects
    // kTaTFactor.
    SetState(S::TextureFactor, 0xFFFFFFFFu);
    const bool subtractiveAlpha = mode == 3 && d.mNewSubtractive;
    // Normal targets: colour is texture times current; alpha is the full constant for opaque mode
    // 1 and new subtractive mode 3, otherwise texture alpha times current. ColorArg2 is set only
    // with new_render_blend, otherwise it keeps its earlier value.
    if (d.mTargetMode != kAlphaTarget) {
        SetStage(T::ColorArg1, os::kTaTexture);
        if (d.mNewRenderBlend)
            SetStage(T::ColorArg2, os::kTaCurrent);
        SetStage(T::ColorOp, os::kTopModulate);
        if (mode == 1 || subtractiveAlpha) {
            SetStage(T::AlphaArg1, os::kTaTFactor);
            SetStage(T::AlphaOp, os::kTopSelectArg1);
        } else {
            SetStage(T::AlphaArg1, os::kTaTexture);
            SetStage(T::AlphaOp, os::kTopModulate);
        }
        return;
    }
    // Drawing into an alpha target writes the alpha value as grey.
    if (subtractiveAlpha) {
        SetStage(T::ColorArg1, os::kTaTFactor);
    } else if (TDrawState::Get()->GetTexture()) {
        SetStage(T::ColorArg1, os::kTaTexture | os::kTaAlphaReplicate);
        if (d.mNewRenderBlend) {
            SetStage(T::ColorArg2, os::kTaDiffuse | os::kTaAlphaReplicate);
            SetStage(T::ColorOp, os::kTopModulate);
        }
    } else {
        SetStage(T::ColorArg1, os::kTaDiffuse | os::kTaAlphaReplicate);
        if (d.mNewRenderBlend)
            SetStage(T::ColorOp, os::kTopSelectArg1);
    }
    // Without new_render_blend the colour is the first argument alone; in every alpha-target case
    // the written alpha is the full constant.
    if (!d.mNewRenderBlend)
        SetStage(T::ColorOp, os::kTopSelectArg1);
    SetStage(T::AlphaArg1, os::kTaTFactor);
    SetStage(T::AlphaOp, os::kTopSelectArg1);
}

// Without texture access the stage is unbound even for a given texture. Stages are set again
// because the alpha-target setup depends on whether the draw state holds a texture.
void TRenderer::SetTexture(const std::shared_ptr<TTexture>& texture)
{
    if (!CheckDevice())
        return;
    std::shared_ptr<os::TSurface> surface;
    TTextureAccess* access = GetTextureAccess();
    if (texture && access)
        surface = access->GetSurface(*texture);
    CheckDx(mData->mDevice->SetTexture(0, surface), kModule, __LINE__);
    ApplyTextureStages(mData->mBlendMode);
}

// Filter 0 makes minification, magnification and mip selection point; 1 makes all three linear.
void TRenderer::SetTextureFilter(int mode)
{
    using T = os::TStageState;
    if (mode != 0 && mode != 1)
        return;
    const uint32_t filter = mode == 0 ? os::kFilterPoint : os::kFilterLinear;
    SetStage(T::MinFilter, filter);
    SetStage(T::MagFilter, filter);
    SetStage(T::MipFilter, mode == 0 ? os::kMipPoint : os::kMipLinear);
}

void TRenderer::SetTextureAddress(int u, int v)
{
    auto mode = [](int m) -> uint32_t {
        return m == 1 ? os::kAddressWrap : m == 2 ? os::kAddressMirror : os::kAddressClamp;
    };
    SetStage(os::TStageState::AddressU, mode(u));
    SetStage(os::TStageState::AddressV, mode(v));
}

void TRenderer::SetCullMode(int mode)
{
    SetState(os::TRenderState::CullMode, mode == 2 ? os::kCullCw : mode == 3 ? os::kCullCcw : os::kCullNone);
}

void TRenderer::SetShadeMode(int mode)
{
    SetState(os::TRenderState::ShadeMode, mode == 2 ? os::kShadeGouraud : os::kShadeFlat);
}

void TRenderer::SetZEnable(bool on)
{
    mData->mZEnable = on;
    SetState(os::TRenderState::ZEnable, on ? 1 : 0);
}

void TRenderer::SetZWriteEnable(bool on)
{
    mData->mZWrite = on;
    SetState(os::TRenderState::ZWriteEnable, on ? 1 : 0);
}

void TRenderer::SetAmbientLight(const TColor& color)
{
    // Ambient light goes to the device packed as a 32-bit colour through TColor32.
    SetState(os::TRenderState::Ambient, TColor32(color).Value());
}

void TRenderer::SetMaterial(const os::TMaterial& material)
{
    if (mData->mDevice)
        CheckDx(mData->mDevice->SetMaterial(material), kModule, __LINE__);
}

void TRenderer::SetWorldTransform(const TMat4& m)
{
    if (mData->mDevice)
        mData->mDevice->SetTransform(os::TTransform::World, ToDevice(m));
}

void TRenderer::SetViewTransform(const TMat4& m)
{
    if (mData->mDevice)
        CheckDx(mData->mDevice->SetTransform(os::TTransform::View, ToDevice(m)), kModule, __LINE__);
}

// The matrix is stored even without a device; marking it dirty makes the next 2D draw replace it
// with Make2dProjection.
void TRenderer::SetProjection(const TMat4& m)
{
    if (mData->mDevice)
        CheckDx(mData->mDevice->SetTransform(os::TTransform::Projection, ToDevice(m)), kModule, __LINE__);
    mData->mProjection = m;
    mData->mProjectionDirty = true;
}

// Builds a perspective for the visible part of the viewport (viewport ∩ screen ∩ clip), so a
// clipped viewport shows the same picture, cut. When either rectangle is empty it keeps near and
// far but sets no projection.
void TRenderer::SetPerspective(float nearPlane, float farPlane, float fieldOfView, float aspect)
{
    TPlatformData& d = *mData;
    if (!d.mDevice)
        return;
    d.mNearPlane = nearPlane;
    d.mFarPlane = farPlane;
    const TRect r = Intersection(Intersection(d.mViewport, d.mScreenRect), d.mClipRect);
    const TRect& vp = d.mViewport;
    if (Width(r) <= 0 || Height(r) <= 0 || Width(vp) <= 0 || Height(vp) <= 0)
        return;
    if (aspect == 0)
        aspect = float(Height(r)) / float(Width(r));
    // Field of view scales with the visible height: viewport 480 high, visible 240, 90° gives
    // 2·atan(tan 45° × 0.5) ≈ 53.1°.
    const float ratio = float(Height(r)) / float(Height(vp));
    if (ratio != 1.0f)
        fieldOfView = 2.0f * std::atan(std::tan(fieldOfView / 2.0f) * ratio);
    // Offset of the visible centre from the viewport centre in half-viewport units: viewport
    // 0..640, visible 0..320 gives (320 − 640 + 0 − 0) / 640 = −0.5 on x.
    const TVec2 offset(float(r.right - vp.right + r.left - vp.left) / float(Width(vp)),
                       float(r.bottom - vp.bottom + r.top - vp.top) / float(Height(vp)));
    d.mProjection = TMat4::MakeProjection(nearPlane, farPlane, fieldOfView, aspect, offset);
    CheckDx(d.mDevice->SetTransform(os::TTransform::Projection, ToDevice(d.mProjection)), kModule, __LINE__);
}

// Vertex positions are viewport-relative and the visible part starts dx, dy into it; o shifts the
// bounds by the texel offset. For 640 × 480 with o 0.5: x = −0.5 gives 2·(−0.5)/640 − 639/640 =
// −1, and y = −0.5 maps to +1, so y grows downward.
TMat4 TRenderer::Make2dProjection() const
{
    const TPlatformData& d = *mData;
    const TRect r = Intersection(Intersection(d.mViewport, d.mScreenRect), d.mClipRect);
    const float w = float(Width(r));
    const float h = float(Height(r));
    const float dx = float(std::max(0, d.mClipRect.left - d.mViewport.left));
    const float dy = float(std::max(0, d.mClipRect.top - d.mViewport.top));
    const float o = d.mTexelOffset;
    const float left = dx - o, right = dx + w - o;
    const float top = dy - o, bottom = dy + h - o;
    TMat4 m;
    // An empty visible area gives the default-constructed matrix.
    if (w <= 0 || h <= 0)
        return m;
    // Orthographic off-centre (left-handed), then z passes through unchanged.
    m.At(0, 0) = 2.0f / (right - left);
    m.At(1, 1) = 2.0f / (top - bottom);
    m.At(3, 0) = (left + right) / (left - right);
    m.At(3, 1) = (top + bottom) / (bottom - top);
    m.At(2, 2) = 1.0f;
    m.At(2, 3) = 0.0f;
    m.At(3, 2) = 0.0f;
    m.At(3, 3) = 1.0f;
    return m;
}

// Pre-lit kinds turn device lighting off; vector vertices are already transformed and take no
// projection. Others rebuild the 2D projection only when it is dirty and the draw state is in 2D.
os::TVertexKind TRenderer::SetVertexMode(int kind)
{
    TPlatformData& d = *mData;
    const bool lit = kind == kVertexLit || kind == kVertexTextured || kind == kVertexVector;
    SetState(os::TRenderState::Lighting, lit ? 0 : 1);
    if (kind == kVertexVector)
        return os::TVertexKind::TransformedLitVertex;
    if (d.mProjectionDirty && TDrawState::Get()->IsIn2d()) {
        d.mProjection = Make2dProjection();
        d.mProjectionDirty = false;
        if (d.mDevice)
            CheckDx(d.mDevice->SetTransform(os::TTransform::Projection, ToDevice(d.mProjection)), kModule,
                    __LINE__);
    }
    return lit ? os::TVertexKind::LitVertex : os::TVertexKind::Vertex;
}

// Out of video memory switches to the low-video-memory mode; any other draw failure marks the
// display broken.
void TRenderer::DrawVertices(int primitive, const TVertexSource& source)
{
    TPlatformData& d = *mData;
    if (d.mBroken || !d.mDevice || !source.IsValid())
        return;
    // With the brokenindexedverts setting, plain draws go through the indexed path on an identity
    // list 0, 1, 2, … that grows by doubling up to kMaxIndexed, filling only new entries: 3
    // vertices from empty gives capacity 1, 2, then 4.
    if (IsEnabled("brokenindexedverts")) {
        const uint32_t n = std::min<uint32_t>(uint32_t(source.GetCount()), kMaxIndexed);
        if (d.mIndexList.size() < n) {
            size_t capacity = std::max<size_t>(d.mIndexList.size(), 1);
            while (capacity < n)
                capacity = std::min<size_t>(capacity * 2, kMaxIndexed);
            const size_t old = d.mIndexList.size();
            d.mIndexList.resize(capacity);
            for (size_t i = old; i < capacity; ++i)
                d.mIndexList[i] = uint16_t(i);
        }
        DrawIndexedVertices(primitive, source, d.mIndexList.data(), n);
        return;
    }
    const os::TVertexKind kind = SetVertexMode(source.GetKind());
    const os::TResult r = d.mDevice->DrawPrimitive(uint32_t(primitive), kind, source.GetVertices(),
                                                   uint32_t(source.GetCount()), 0);
    if (r == os::kResultOutOfVideoMemory) {
        LogMessage("DrawVertices out of video memory");
        OnOutOfVideoMemory();
    } else if (os::Failed(r)) {
        LogDxError(r, kModule, __LINE__);
        MarkBroken();
    }
}

void TRenderer::DrawIndexedVertices(int primitive, const TVertexSource& source, const uint16_t* indices,
                                    uint32_t count)
{
    TPlatformData& d = *mData;
    if (d.mBroken || !d.mDevice || !source.IsValid() || (!indices && count > 0))
        return;
    const os::TVertexKind kind = SetVertexMode(source.GetKind());
    const uint32_t vertexCount = uint32_t(source.GetCount());
    os::TResult r = os::kResultOk;
    if (mExpandIndexed) {
        // This chip draws indexed lists wrongly: draw the vertices in index
        // order instead. An index past the list is refused, never read.
        static std::vector<uint8_t> scratch;
        // The static scratch buffer only grows and is reused across calls; each index copies one
        // kVertexStride-byte vertex, so six indices copy six vertices even when indices repeat.
        if (scratch.size() < size_t(count) * os::kVertexStride)
            scratch.resize(size_t(count) * os::kVertexStride);
        const uint8_t* vertices = static_cast<const uint8_t*>(source.GetVertices());
        for (uint32_t i = 0; i < count; ++i) {
            if (indices[i] >= vertexCount) {
                LogMessage("DrawIndexedVertices: index %u past %u vertices", unsigned(indices[i]),
                           vertexCount);
                return;
            }
            std::copy_n(vertices + size_t(indices[i]) * os::kVertexStride, os::kVertexStride,
                        scratch.data() + size_t(i) * os::kVertexStride);
        }
        r = d.mDevice->DrawPrimitive(uint32_t(primitive), kind, scratch.data(), count, 0);
    } else {
        r = d.mDevice->DrawIndexedPrimitive(uint32_t(primitive), kind, source.GetVertices(), vertexCount,
                                            indices, count, 0);
    }
    CheckDx(r, kModule, __LINE__);
}

// Inside a frame with no target the fill is drawn as a quad: 3D is left and 2D entered, the draw
// state's texture is taken off and normal blend set; afterwards the texture and both modes are put
// back in reverse order.
bool TRenderer::FillRect(const TColor& color, const TRect& rect, const std::shared_ptr<TTexture>& target)
{
    TPlatformData& d = *mData;
    TDrawState* state = TDrawState::Get();
    if (!target && state->IsDrawing()) {
        const bool was2d = state->IsIn2d();
        const bool was3d = state->IsIn3d();
        if (was3d)
            state->End3d();
        if (!was2d)
            state->Begin2d();
        TTexturedVertex vertices[4];
        TVec2 corners[4] = {
            TVec2(float(rect.left), float(rect.top)), TVec2(float(rect.right), float(rect.top)),
            TVec2(float(rect.right), float(rect.bottom)), TVec2(float(rect.left), float(rect.bottom))};
        const TVec2 uv[2] = {TVec2(0, 0), TVec2(1, 1)};
        const TDrawSpec identity;
        // A fill covers what lies under it: callers that clear write black
        // with alpha 0, so outside an alpha pass the colour's alpha is not
        // used. A dimming over the screen is an image with an alpha. An
        // alpha pass writes the colour's alpha, as grey, where it fills.
        const float alpha = d.mTargetMode == kAlphaTarget ? color.alpha : 1.0f;
        // Corners shift by the viewport's top-left because vertex positions are viewport-relative.
        FillQuadVertices(TVec2(float(-d.mViewport.left), float(-d.mViewport.top)), vertices, corners, uv,
                         identity, alpha, &color);
        TVertexSource source;
        source.InitTextured(vertices, 4);
        const std::shared_ptr<TTexture> saved = state->GetTexture();
        state->SetTexture(nullptr);
        SetBlendMode(0);
        DrawVertices(os::kPrimTriangleFan, source);
        state->SetTexture(saved);
        if (!was2d)
            state->End2d();
        if (was3d)
            state->Begin3d();
        return true;
    }

    // Otherwise it is a surface colour fill: a target texture is bounded by its whole size, the
    // back buffer by the clip rectangle within the screen.
    std::shared_ptr<os::TSurface> surface;
    TRect bounds;
    if (target) {
        TTextureAccess* access = GetTextureAccess();
        if (!access)
            return false;
        surface = access->GetSurface(*target);
        int w = 0, h = 0;
        access->GetSize(*target, w, h);
        bounds = TRect(0, 0, w, h);
    } else {
        surface = d.mContext->GetBackBuffer();
        bounds = Intersection(state->GetClipRect(), d.mScreenRect);
    }
    if (!surface)
        return false;
    // Cut to the bounds; a rectangle wholly outside or left empty counts as done. Bounds 0..640:
    // −20..100 becomes 0..100, while 700..800 is skipped with true.
    TRect r = rect;
    r.left = std::max(r.left, bounds.left);
    if (r.left > bounds.right || r.right < bounds.left)
        return true;
    r.right = std::min(r.right, bounds.right);
    r.top = std::max(r.top, bounds.top);
    if (r.top > bounds.bottom || r.bottom < bounds.top)
        return true;
    r.bottom = std::min(r.bottom, bounds.bottom);
    if (r.left >= r.right || r.top >= r.bottom)
        return true;
    TRendererHost& host = GetRendererHost();
    // Hosted back-buffer fills are scaled from display to surface pixels: at scale 1.5, 10..20
    // becomes 15..30.
    if (!target && host.IsHosted()) {
        const float scale = GetDrawScale();
        r = TRect(int(float(r.left) * scale), int(float(r.top) * scale), int(float(r.right) * scale),
                  int(float(r.bottom) * scale));
    }
    const os::TPixelFormat& f = surface->GetFormat();
    os::TBltFx fx;
    // The channel masks do not overlap, so adding the channels packs the colour into the surface's
    // pixel format.
    fx.fillColor = Channel(color.alpha, f.alphaMask) + Channel(color.blue, f.blueMask) +
                   Channel(color.green, f.greenMask) + Channel(color.red, f.redMask);
    // The display's own bounds hold: a scaled rectangle is cut to the surface.
    const os::TPixelRect dst = os::TPixelRect{r.left, r.top, r.right, r.bottom}.Intersect(surface->Bounds());
    if (dst.IsEmpty())
        return true;
    // The fill waits for the blitter; the answer is true unless CheckDx reports a failure.
    return !CheckDx(surface->Blt(&dst, nullptr, nullptr, os::kBltColorFill | os::kBltWait, &fx), kModule,
                    __LINE__);
}

// Clamps to the screen size, keeping at least one column: on a 640-wide screen, left −10, right
// 700 gives x 0, width 640, and left 700 gives x 639, width 1. Hosted, values are scaled and
// rounded, then trimmed so the viewport stays within the window size at that scale.
os::TResult TRenderer::ApplyViewport(const TRect& rect)
{
    TPlatformData& d = *mData;
    if (!d.mDevice)
        return os::kResultPointer;
    const int bw = Width(d.mScreenRect);
    const int bh = Height(d.mScreenRect);
    int left = std::max(rect.left, 0);
    int top = std::max(rect.top, 0);
    int right = std::max(rect.right, left);
    int bottom = std::max(rect.bottom, top);
    left = std::min(left, bw - 1);
    top = std::min(top, bh - 1);
    right = std::min(right, bw);
    bottom = std::min(bottom, bh);
    int x = left, y = top, w = right - left, h = bottom - top;
    TRendererHost& host = GetRendererHost();
    if (host.IsHosted()) {
        const float scale = GetDrawScale();
        x = int(float(x) * scale + 0.5f);
        y = int(float(y) * scale + 0.5f);
        w = int(float(w) * scale + 0.5f);
        h = int(float(h) * scale + 0.5f);
        if (scale != 0) {
            int dw = 0, dh = 0;
            bool full = false;
            GetWindowSize(dw, dh, full);
            if (float(x + w) / scale > float(dw))
                w = int(float(dw) * scale + 0.5f) - x;
            if (float(y + h) / scale > float(dh))
                h = int(float(dh) * scale + 0.5f) - y;
        }
    }
    // Negative values are refused with kResultInvalidParams rather than turned into huge unsigned
    // sizes.
    if (x < 0 || y < 0 || w < 0 || h < 0)
        return os::kResultInvalidParams;
    os::TViewport vp;
    vp.x = uint32_t(x);
    vp.y = uint32_t(y);
    vp.width = uint32_t(w);
    vp.height = uint32_t(h);
    vp.minZ = 0;
    vp.maxZ = 1;
    return d.mDevice->SetViewport(vp);
}

// Applies viewport ∩ clip rectangle; true when the device accepted it.
bool TRenderer::ApplyCurrentViewport()
{
    TPlatformData& d = *mData;
    if (!d.mDevice)
        return false;
    return !CheckDx(ApplyViewport(Intersection(d.mViewport, d.mClipRect)), kModule, __LINE__);
}

void TRenderer::GetViewport(int& left, int& top, int& right, int& bottom) const
{
    const TRect& vp = mData->mViewport;
    left = vp.left;
    top = vp.top;
    right = vp.right;
    bottom = vp.bottom;
}

// Stores the new viewport and keeps the old one when the device refuses the clipped rectangle;
// without a device nothing is stored.
void TRenderer::SetViewport(int left, int top, int right, int bottom)
{
    TPlatformData& d = *mData;
    if (!d.mDevice)
        return;
    d.mProjectionDirty = true;
    const TRect old = d.mViewport;
    d.mViewport = TRect(left, top, right, bottom);
    if (os::Failed(ApplyViewport(Intersection(d.mViewport, d.mClipRect)))) {
        LogMessage("Bad viewport: %d, %d, %d, %d", left, top, right, bottom);
        d.mViewport = old;
    }
}

float TRenderer::GetDrawScale()
{
    return mData->mTargetTexture ? 1.0f : GetRendererHost().GetDisplayScale();
}

// Saves the current viewport before setting the new one, so PopViewport can put it back.
void TRenderer::PushViewport(int left, int top, int right, int bottom)
{
    mData->mViewportStack.push_front(mData->mViewport);
    SetViewport(left, top, right, bottom);
}

os::TResult TRenderer::PopViewport()
{
    TPlatformData& d = *mData;
    if (d.mViewportStack.empty()) {
        LogMessage("TRenderer::PopViewport: the viewport stack is empty");
        return os::kResultFail;
    }
    d.mViewport = d.mViewportStack.front();
    d.mViewportStack.pop_front();
    d.mProjectionDirty = true;
    const os::TResult r = ApplyViewport(d.mViewport);
    if (d.mDevice)
        CheckDx(r, kModule, __LINE__);
    return r;
}

// A clip change moves the visible area, so the 2D projection is rebuilt at the next draw.
void TRenderer::SetClipRect(const TRect& rect)
{
    mData->mClipRect = rect;
    mData->mProjectionDirty = true;
    ApplyCurrentViewport();
}

// Full screen asks the back buffer's flip status, windowed its blit status; only "still drawing"
// counts as not done, so an error counts as done.
bool TRenderer::IsPresentDone()
{
    const std::shared_ptr<os::TSurface> back = mData->mContext->GetBackBuffer();
    if (!back)
        return false;
    const os::TResult r = mData->mFullScreen ? back->GetFlipStatus(0) : back->GetBltStatus(0);
    return r != os::kResultWasStillDrawing;
}

// Polls the front buffer's flip in 1 ms sleeps for at most kMaxFlipWaits polls; without a front
// buffer it returns at once.
void TRenderer::WaitForFlipDone()
{
    const std::shared_ptr<os::TSurface> front = mData->mContext->GetFrontBuffer();
    for (int waits = 0;
         front && waits < kMaxFlipWaits && front->GetFlipStatus(0) == os::kResultWasStillDrawing; ++waits)
        GetRendererHost().Sleep(1);
}

// Render targets go to the texture module; without it BeginRenderTarget answers false and
// EndRenderTarget does nothing.
bool TRenderer::BeginRenderTarget(const std::shared_ptr<TTexture>& target, int mode)
{
    TTextureAccess* access = GetTextureAccess();
    return access && target && access->BeginRenderTarget(target, mode);
}

void TRenderer::EndRenderTarget()
{
    if (TTextureAccess* access = GetTextureAccess())
        access->EndRenderTarget();
}
