/*
 * Holds the single draw-state object that drawing code goes through, and forwards each call to the
 * renderer it creates. BeginDraw or BeginRenderTarget must succeed before Begin2d or Begin3d, and
 * one of those blocks must be open before DrawVertices. Each call made in the wrong state is
 * logged and refused instead of reaching the renderer. The mDrawing, mInRenderTarget, mIn2d and
 * mIn3d flags carry that order between calls. EndDraw also keeps the frame-time ring and draws the
 * debug overlay while the frame is still open.
 */
#include "core/graphics/display/drawstate.h"

#include "core/graphics/display/renderer.h"
#include "core/graphics/display/rendererhost.h"
#include "core/graphics/textures/renderertextures.h"
#include "core/graphics/textures/textureaccess.h"
#include "core/platform/log.h"
#include "core/platform/platformtime.h"
#include "core/platform/settings.h"

#include <new>

namespace {

// Made by Get and cleared by Destroy; Peek reads it without making one.
TDrawState* gDrawState = nullptr;

// False for a null texture or when no texture access is installed, so such textures are treated as
// bindable.
bool IsPlainSurface(const std::shared_ptr<TTexture>& texture)
{
    TTextureAccess* access = GetTextureAccess();
    return texture && access && access->IsPlainSurface(*texture);
}

// Reads the setting as text with an empty default and converts that to an int.
int SettingInt(const char* key)
{
    return GetConfig(key, "").ToInt();
}

} // namespace

TDrawState* TDrawState::Get()
{
    // With the nothrow allocation, a failed allocation makes Get return null, and the next call
    // tries again.
    if (!gDrawState)
        gDrawState = new (std::nothrow) TDrawState();
    return gDrawState;
}

TDrawState* TDrawState::Peek()
{
    return gDrawState;
}

void TDrawState::Destroy()
{
    delete gDrawState;
    gDrawState = nullptr;
}

TDrawState::TDrawState() : mRenderer(CreateRenderer())
{
    // Unless something stands in for it, the renderer's bridge gives the
    // renderer the textures' surfaces to bind.
    if (!GetTextureAccess()) {
        EnsureTextureAccess();
        // Only textures installed here are uninstalled again by the destructor.
        mInstalledTextures = true;
    }
}

TDrawState::~TDrawState()
{
    // Textures go first: their device data belongs to the renderer's display.
    mTexture.reset();
    // The frame-capture texture is dropped together with the bound one, before the renderer goes.
    mFrameCapture.reset();
    if (mInstalledTextures)
        UninstallRendererTextures();
    if (mRenderer == GetRenderer())
        DestroyRenderer();
    mRenderer = nullptr;
}

bool TDrawState::BeginDraw(bool keepFrame)
{
    // A second scene begun inside the first would leave the device in a
    // scene that no EndDraw ends: no frame would ever complete again.
    if (mDrawing || mInRenderTarget) {
        LogMessage("ERROR: Calling BeginDraw inside a BeginDraw or BeginRenderTarget block!");
        return false;
    }
    // The renderer's result becomes the flag, so a refused frame leaves IsDrawing false and
    // Begin2d refuses as well.
    mDrawing = mRenderer->BeginDraw(keepFrame);
    return mDrawing;
}

bool TDrawState::EndDraw(bool present)
{
    // Each call writes its time into the ring. When the index wraps to 0, the figure is recomputed
    // from the time since slot 0 was written, once every kFrameRing calls. For example, a span of
    // 500 ms gives 15000 / 500 = 30 FPS. Unsigned subtraction keeps the span right across a wrap
    // of the time counter.
    const uint32_t now = GetPlatformTime();
    mFrameTimes[size_t(mFrameIndex)] = now;
    mFrameIndex = (mFrameIndex + 1) % kFrameRing;
    if (mFrameIndex == 0) {
        // Many frames within one millisecond leave the figure as it was.
        const uint32_t span = now - mFrameTimes[0];
        if (span != 0)
            mFramesPerSecond = 15000.0f / float(span);
    }
    // The overlay is drawn before the flag clears and before the renderer ends the frame, so it
    // lands in this frame.
    if (mDebugOverlay)
        DrawOverlay();
    // Cleared whatever the renderer returns, so a failed end still lets the next BeginDraw in.
    mDrawing = false;
    return mRenderer->EndDraw(present);
}

void TDrawState::DrawOverlay()
{
    // Byte counts are shown in kB by integer division, so 5000 bytes shows as 4kB.
    const int sprites = SettingInt("current_sprite_count");
    const int texture = SettingInt("texture_ram_allocated");
    const int maxTexture = SettingInt("max_texture_ram_allocated");
    const TString text =
        TString::Format("Marrowdale Version %d.%d.%d.%d<br>%f FPS<tab pos='150'>Sprites: %d<br>Mem: %dkB<tab "
                        "pos='150'>TexMem: "
                        "%dkB<br>MaxMem: %dkB<tab pos='150'>MaxTexMem: %dkB<br>",
                        4, 0, 23, 1, double(mFramesPerSecond), sprites, GetMemoryUsed() / 1024,
                        texture / 1024, GetMaxMemoryUsed() / 1024, maxTexture / 1024);
    // If a 2D block is already open, Begin2d refuses and logs. The overlay then draws inside the
    // caller's block and leaves that block open.
    const bool begun = Begin2d();
    // Given in viewport coordinates and cut to the viewport by FillRect, so a viewport narrower
    // than 300 clips the panel.
    FillRect(TRect(0, 0, 300, 64), TColor(0, 0, 0, 0), nullptr);
    GetRendererHost().DrawOverlayText(text);
    if (begun)
        End2d();
}

bool TDrawState::BeginRenderTarget(const std::shared_ptr<TTexture>& target, int mode)
{
    // On success both flags are set, so BeginDraw and a nested BeginRenderTarget are refused until
    // EndRenderTarget.
    if (IsPlainSurface(target) || mDrawing || mInRenderTarget)
        return false;
    const bool ok = mRenderer->BeginRenderTarget(target, mode);
    mInRenderTarget = ok;
    mDrawing = ok;
    return ok;
}

void TDrawState::EndRenderTarget()
{
    mRenderer->EndRenderTarget();
    // Both flags are cleared unconditionally, without checking that a pass was open.
    mInRenderTarget = false;
    mDrawing = false;
}

bool TDrawState::Begin2d()
{
    // 2D and 3D blocks exclude each other: while either is open, the other is refused.
    if (mIn2d) {
        LogMessage("Begin2d called when already in Begin2d state");
        return false;
    }
    if (mIn3d) {
        LogMessage("Begin2d called when already in Begin3d state");
        return false;
    }
    if (!IsDrawing()) {
        LogMessage("ERROR: Calling Begin2d outside of a BeginDraw or BeginRenderTarget block!");
        return false;
    }
    mIn2d = mRenderer->Begin2d();
    return mIn2d;
}

void TDrawState::End2d()
{
    if (!mIn2d) {
        LogMessage("End2d called when not in Begin2d state");
        return;
    }
    // Only logged: the block is still ended, so the renderer and mIn2d stay in step.
    if (!IsDrawing())
        LogMessage("ERROR: Calling End2d after EndDraw or EndRenderTarget!");
    mRenderer->End2d();
    mIn2d = false;
}

bool TDrawState::Begin3d()
{
    if (mIn2d) {
        LogMessage("Begin3d called when already in Begin2d state");
        return false;
    }
    if (mIn3d) {
        LogMessage("Begin3d called when already in Begin3d state");
        return false;
    }
    if (!IsDrawing()) {
        LogMessage("ERROR: Calling Begin3d outside of a BeginDraw or BeginRenderTarget block!");
        return false;
    }
    mIn3d = mRenderer->Begin3d();
    return mIn3d;
}

void TDrawState::End3d()
{
    if (!mIn3d) {
        LogMessage("End3d called when not in Begin3d state");
        return;
    }
    if (!IsDrawing())
        LogMessage("Calling End3d after EndDraw or EndRenderTarget!");
    mRenderer->End3d();
    mIn3d = false;
}

void TDrawState::DrawVertices(int32_t primitive, const TVertexSource& source)
{
    // Only the block flags are checked here, not IsDrawing.
    if (!mIn2d && !mIn3d) {
        LogMessage("DrawVertices called when not in Begin2d or Begin3d state");
        return;
    }
    mRenderer->DrawVertices(primitive, source);
}

void TDrawState::DrawIndexedVertices(int32_t primitive, const TVertexSource& source, const uint16_t* indices,
                                     uint32_t count)
{
    if (!mIn2d && !mIn3d) {
        LogMessage("DrawIndexedVertices called when not in Begin2d or Begin3d state");
        return;
    }
    mRenderer->DrawIndexedVertices(primitive, source, indices, count);
}

void TDrawState::SetTexture(const std::shared_ptr<TTexture>& texture)
{
    // The stored texture is always the one handed to the renderer, so GetTexture reports what is
    // bound.
    mTexture = IsPlainSurface(texture) ? nullptr : texture;
    mRenderer->SetTexture(mTexture);
}

void TDrawState::SetBlendMode(int32_t mode)
{
    mRenderer->SetBlendMode(mode);
}

void TDrawState::SetCullMode(int32_t mode)
{
    mRenderer->SetCullMode(mode);
}

void TDrawState::SetFilterMode(int32_t mode)
{
    mRenderer->SetTextureFilter(mode);
}

bool TDrawState::FillRect(const TRect& rect, const TColor& color, const std::shared_ptr<TTexture>& target)
{
    // With a target, the rectangle goes to the renderer unchanged, with no viewport offset or cut.
    if (target)
        return mRenderer->FillRect(color, rect, target);
    int vp[4];
    GetViewport(vp);
    // For example, rect (10, 10, 50, 20) in viewport (100, 200, 400, 300) moves to (110, 210, 150,
    // 220), already inside the viewport. Rect (0, 0, 300, 64) in viewport (0, 0, 200, 50) is cut
    // to (0, 0, 200, 50).
    const TRect moved(rect.left + vp[0], rect.top + vp[1], rect.right + vp[0], rect.bottom + vp[1]);
    TRect cut;
    cut.Intersect(moved, TRect(vp[0], vp[1], vp[2], vp[3]));
    return mRenderer->FillRect(color, cut, nullptr);
}

void TDrawState::GetViewport(int32_t* out) const
{
    mRenderer->GetViewport(out[0], out[1], out[2], out[3]);
}

void TDrawState::PushViewport(const TRect& rect)
{
    mRenderer->PushViewport(rect.left, rect.top, rect.right, rect.bottom);
}

void TDrawState::PopViewport()
{
    mRenderer->PopViewport();
}

void TDrawState::PushClipRect(const TRect& rect)
{
    // Each push is applied at once and replaces the renderer's clip.
    mClipStack.push_back(rect);
    mRenderer->SetClipRect(rect);
}

void TDrawState::PopClipRect()
{
    // With one entry or none, the pop is ignored, so the bottom rectangle stays applied.
    if (mClipStack.size() < 2)
        return;
    mClipStack.pop_back();
    // The renderer gets the new top, which restores the clip from before the last push.
    mRenderer->SetClipRect(mClipStack.back());
}

TRect TDrawState::GetClipRect() const
{
    return mClipStack.empty() ? TRect() : mClipStack.back();
}

void TDrawState::SetOption(const TString& name, const TString& value)
{
    mRenderer->SetRenderOption(name, value);
}

TString TDrawState::GetOption(const TString& name) const
{
    return mRenderer->GetRenderOption(name);
}

bool TDrawState::RequiresSquareTextures() const
{
    return mRenderer->RequiresSquareTextures();
}

bool TDrawState::SetFrameCaptureTexture(const std::shared_ptr<TTexture>& texture)
{
    // A null texture is always accepted and clears the capture.
    if (texture) {
        TTextureAccess* access = GetTextureAccess();
        int w = 0, h = 0, rw = 0, rh = 0;
        if (access)
            access->GetSize(*texture, w, h);
        GetRendererHost().GetRootSize(rw, rh);
        // Refused without texture access or on any size mismatch, such as a 1024 x 1024 texture
        // under an 800 x 600 root. mFrameCapture then keeps its old value.
        if (!access || w != rw || h != rh)
            return false;
    }
    mFrameCapture = texture;
    return true;
}

EndDraw2dIfBegun::~EndDraw2dIfBegun()
{
    // Cleared before End2d so the block is ended only once.
    if (mBegun) {
        mBegun = false;
        TDrawState::Get()->End2d();
    }
}
