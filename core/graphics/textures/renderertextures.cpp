/*
 * Links the texture code to the active renderer through one static TRendererTextures object
 * installed as both texture access and texture device; most queries give a neutral default when
 * there is no renderer. Render-target passes come in pairs. BeginRenderTarget records the target
 * and mode in the renderer's platform data, pushes a viewport the size of the texture, prepares
 * the back buffer by mode and opens a draw. EndRenderTarget closes the draw, restores the viewport
 * and copies the result into the texture. CalibrateTexelOffset runs such a pass to choose the
 * renderer's texel offset.
 */
#include "core/graphics/textures/renderertextures.h"

#include "core/graphics/display/drawspec.h"
#include "core/graphics/display/drawstate.h"
#include "core/graphics/display/dxerror.h"
#include "core/graphics/textures/rawpixels.h"
#include "core/graphics/display/renderer.h"
#include "core/graphics/display/rendererhost.h"
#include "core/graphics/textures/texture.h"
#include "core/platform/log.h"

#include <algorithm>
#include <utility>

namespace {

constexpr const char* kModule = "dxdisplayhandler";

// Has static storage, so the raw pointers handed to SetTextureAccess and SetTextureDevice stay
// valid for the whole program.
TRendererTextures gBridge;

// Locks the whole back buffer for reading; false (logged when asked) when
// it cannot be locked.
bool LockBackBuffer(const std::shared_ptr<os::TSurface>& back, os::TLockedRect& locked, bool log)
{
    if (!back)
        return false;
    const os::TResult r = back->Lock(nullptr, locked, os::kLockWait);
    if (os::Succeeded(r))
        return true;
    if (log)
        LogDxError(r, kModule, __LINE__);
    return false;
}

} // namespace

void InstallRendererTextures()
{
    SetTextureAccess(&gBridge);
    SetTextureDevice(&gBridge);
}

TTextureDevice* GetRendererTextureDevice()
{
    return &gBridge;
}

// Fills only an empty access slot, keeping any other access already installed; the device slot is
// untouched.
void EnsureTextureAccess()
{
    if (!GetTextureAccess())
        SetTextureAccess(&gBridge);
}

void UninstallRendererTextures()
{
    // Each slot is cleared only while it still holds this bridge, so an access or device installed
    // since then stays.
    if (GetTextureAccess() == &gBridge)
        SetTextureAccess(nullptr);
    if (GetTextureDevice() == &gBridge)
        SetTextureDevice(nullptr);
}

// ---- TTextureAccess ----

std::shared_ptr<os::TSurface> TRendererTextures::GetSurface(const TTexture& texture)
{
    return texture.GetTextureData()->GetSurface();
}

bool TRendererTextures::IsPlainSurface(const TTexture& texture)
{
    return texture.IsPlainSurface();
}

void TRendererTextures::GetSize(const TTexture& texture, int& width, int& height)
{
    width = texture.GetWidth();
    height = texture.GetHeight();
}

void TRendererTextures::OnDisplayCreated()
{
    TTextureData::ForgetAlphaFormat();
}

// ---- TTextureDevice ----

bool TRendererTextures::HasDevice()
{
    TRenderer* renderer = GetRenderer();
    // Both the display object and the device must exist; GetDisplay and GetDeviceCaps rely on this
    // check.
    return renderer && renderer->GetData().mDirectDraw && renderer->GetData().mDevice;
}

os::TDisplay* TRendererTextures::GetDisplay()
{
    return HasDevice() ? GetRenderer()->GetData().mDirectDraw.get() : nullptr;
}

os::TDeviceCaps TRendererTextures::GetDeviceCaps()
{
    return HasDevice() ? GetRenderer()->GetData().mDevice->GetCaps() : os::TDeviceCaps();
}

os::TPixelFormat TRendererTextures::GetDisplayFormat()
{
    TRenderer* renderer = GetRenderer();
    // Without a renderer, X8R8G8B8 is the fallback format.
    if (!renderer)
        return os::kFormatX8R8G8B8;
    // The front buffer's format, when there is one, wins over the display's reported format.
    if (const auto& front = renderer->GetContext().GetFrontBuffer())
        return front->GetFormat();
    const auto& display = renderer->GetData().mDirectDraw;
    return display ? display->GetDisplayFormat() : os::kFormatX8R8G8B8;
}

bool TRendererTextures::RequiresSquareTextures()
{
    TRenderer* renderer = GetRenderer();
    return renderer && renderer->RequiresSquareTextures();
}

bool TRendererTextures::IsHardwareRenderer()
{
    TRenderer* renderer = GetRenderer();
    return renderer && renderer->GetContext().IsHardwareDevice();
}

std::shared_ptr<os::TSurface> TRendererTextures::GetBackBuffer()
{
    TRenderer* renderer = GetRenderer();
    return renderer ? renderer->GetContext().GetBackBuffer() : nullptr;
}

bool TRendererTextures::GetDisplayScale(float& scale)
{
    TRenderer* renderer = GetRenderer();
    scale = renderer ? renderer->GetDrawScale() : 1.0f;
    // The scale is written in every case, 1 without a renderer; the result is true only when
    // hosted and the scale is not 1.
    return GetRendererHost().IsHosted() && scale != 1.0f;
}

bool TRendererTextures::CheckDevice()
{
    TRenderer* renderer = GetRenderer();
    return renderer && renderer->CheckDevice();
}

void TRendererTextures::MarkBrokenThrottled()
{
    if (TRenderer* renderer = GetRenderer())
        renderer->MarkBrokenThrottled();
}

void TRendererTextures::OnOutOfVideoMemory()
{
    if (TRenderer* renderer = GetRenderer())
        renderer->OnOutOfVideoMemory();
}

bool TRendererTextures::IsIn2d()
{
    // TDrawState is consulted only when a renderer exists.
    return GetRenderer() && TDrawState::Get()->IsIn2d();
}

bool TRendererTextures::IsDrawing()
{
    return GetRenderer() && TDrawState::Get()->IsDrawing();
}

TRect TRendererTextures::GetClipRect()
{
    return GetRenderer() ? TDrawState::Get()->GetClipRect() : TRect();
}

TRect TRendererTextures::GetViewport()
{
    if (!GetRenderer())
        return TRect();
    int32_t v[4] = {};
    TDrawState::Get()->GetViewport(v);
    return TRect(v[0], v[1], v[2], v[3]);
}

void TRendererTextures::DrawQuad(const std::shared_ptr<TTexture>& texture, TTexturedVertex* vertices,
                                 int blendMode)
{
    if (!GetRenderer())
        return;
    TDrawState* state = TDrawState::Get();
    state->SetTexture(texture);
    // -1 keeps the blend mode already set.
    if (blendMode != -1)
        state->SetBlendMode(blendMode);
    TVertexSource source;
    source.InitTextured(vertices, 4);
    state->DrawVertices(6, source);
}

// ---- render targets ----

bool TRendererTextures::BeginRenderTarget(const std::shared_ptr<TTexture>& target, int mode)
{
    TRenderer* renderer = GetRenderer();
    if (!renderer || !target)
        return false;
    TPlatformData& d = renderer->GetData();
    // A broken renderer refuses new passes; nothing has been recorded yet, so there is nothing to
    // undo.
    if (!d.mDevice || d.mBroken)
        return false;
    const std::shared_ptr<os::TSurface> surface = target->GetTextureData()->GetSurface();
    if (!surface) {
        // A target without a surface marks the whole renderer broken.
        renderer->MarkBroken();
        return false;
    }
    // Mode and texture are recorded before the viewport push; undo below resets both and pops the
    // viewport.
    d.mTargetMode = mode;
    d.mTargetTexture = target;
    renderer->WaitForFlipDone();
    renderer->PushViewport(0, 0, target->GetWidth(), target->GetHeight());
    // Taken right after the push, so it is the texture-sized viewport that EndRenderTarget later
    // clips against.
    d.mTargetViewport = d.mViewport;
    TRendererHost& host = GetRendererHost();
    if (host.HasWindowManager())
        host.InvalidateWindows();

    // Reverses the recording and the push, and returns false so the failure paths can return it
    // directly.
    auto undo = [&] {
        d.mTargetMode = 0;
        d.mTargetTexture.reset();
        renderer->PopViewport();
        return false;
    };
    const std::shared_ptr<os::TSurface> back = renderer->GetContext().GetBackBuffer();
    // Accumulate modes first blit the texture's current contents onto the back buffer, so the pass
    // draws on top of them.
    if (mode == kTargetAccumulate || mode == kTargetAccumulate2) {
        // Clipped to both the pass viewport and the screen: a 1024 x 512 target on an 800 x 600
        // screen gives 800 x 512.
        const os::TPixelRect r{0, 0, std::min(d.mTargetViewport.right, d.mScreenRect.right),
                               std::min(d.mTargetViewport.bottom, d.mScreenRect.bottom)};
        const os::TPixelRect inside = r.Intersect(surface->Bounds());
        const os::TResult result =
            back ? back->Blt(&inside, surface.get(), &inside, os::kBltWait, nullptr) : os::kResultFail;
        if (os::Failed(result)) {
            LogDxError(result, kModule, __LINE__);
            LogMessage("BeginRenderTarget failed because of the above DX error.");
            // A failed copy ends the pass before any drawing begins.
            return undo();
        }
    } else if (mode == kTargetAlpha) {
        // Transparent black under the texture's area of the screen.
        const os::TPixelRect r = os::TPixelRect{0, 0, target->GetWidth(), target->GetHeight()}.Intersect(
            back ? back->Bounds() : os::TPixelRect{});
        os::TBltFx fx;
        const os::TResult result =
            back && !r.IsEmpty() ? back->Blt(&r, nullptr, nullptr, os::kBltColorFill | os::kBltWait, &fx)
                                 : os::kResultOk;
        // A failed clear is only logged; the pass goes on.
        if (os::Failed(result))
            LogDxError(result, kModule, __LINE__);
    }
    renderer->WaitForFlipDone();
    // Opening the draw is the last step; if it fails, the recorded state is undone.
    if (renderer->BeginDraw(false))
        return true;
    return undo();
}

void TRendererTextures::EndRenderTarget()
{
    TRenderer* renderer = GetRenderer();
    if (!renderer)
        return;
    TPlatformData& d = renderer->GetData();
    // Held locally, because the stored pointer is reset below while the texture is still needed.
    const std::shared_ptr<TTexture> target = d.mTargetTexture;
    // No recorded target means no pass is open, so the draw is left alone.
    if (!target)
        return;
    renderer->EndDraw(false);
    // The pass is over before the screen's viewport comes back, so that one
    // is scaled for the hosted display again.
    d.mTargetTexture.reset();
    renderer->PopViewport();
    // Computed from the pass viewport before it is replaced by the screen rect on the next line.
    const TRect r(0, 0, std::min(d.mTargetViewport.right, d.mScreenRect.right),
                  std::min(d.mTargetViewport.bottom, d.mScreenRect.bottom));
    d.mTargetViewport = d.mScreenRect;
    // Frames after the pass are no alpha target, whatever the pass was.
    const int mode = std::exchange(d.mTargetMode, 0);
    // Modes Opaque through Accumulate2 copy the drawn pixels back; this range test depends on the
    // mode constants keeping that order.
    if (mode >= kTargetOpaque && mode <= kTargetAccumulate2) {
        const std::shared_ptr<os::TSurface> surface = target->GetTextureData()->GetSurface();
        const std::shared_ptr<os::TSurface> back = renderer->GetContext().GetBackBuffer();
        if (!surface) {
            renderer->MarkBroken();
            return;
        }
        bool copied = false;
        // Fast path only for a 32-bit back buffer: one surface blit from the back buffer into the
        // texture.
        if (back && back->GetFormat().bitCount == 32) {
            const os::TPixelRect inside = ToPixels(r).Intersect(surface->Bounds()).Intersect(back->Bounds());
            // An empty overlap counts as copied, so it never falls through to the slow copy.
            copied = inside.IsEmpty() ||
                     os::Succeeded(surface->Blt(&inside, back.get(), &inside, os::kBltWait, nullptr));
        }
        // Otherwise the pixels are converted row by row on the CPU.
        if (!copied)
            CopyScreenToTexture(target, r);
        // Every mode in the range except KeepAlpha then sets alpha to 255.
        if (mode != kTargetKeepAlpha)
            MakeTextureOpaque(target);
    } else if (mode == kTargetAlpha) {
        // Alpha mode carries one channel of the back buffer into the texture's alpha only.
        CopyScreenAlphaToTexture(target);
    }
}

void TRendererTextures::CopyScreenToTexture(const std::shared_ptr<TTexture>& texture, const TRect& r)
{
    TRenderer* renderer = GetRenderer();
    if (!renderer || !texture)
        return;
    const std::shared_ptr<os::TSurface> back = renderer->GetContext().GetBackBuffer();
    os::TLockedRect screen;
    if (!LockBackBuffer(back, screen, true))
        return;
    // Clipped to the request, the texture and the back buffer: a 100-pixel-wide r into a 64-wide
    // texture copies 64 columns.
    const int w = std::min({r.right - r.left, texture->GetWidth(), int(back->GetWidth())});
    const int h = std::min({r.bottom - r.top, texture->GetHeight(), int(back->GetHeight())});
    uint8_t* pixels = nullptr;
    int pitch = 0;
    if (texture->Lock(pixels, pitch)) {
        const os::TPixelFormat& f = back->GetFormat();
        // Unknown bit counts copy no rows but still unlock both surfaces; the texture pitch counts
        // texels, hence times four bytes, while the screen pitch counts bytes.
        for (int y = 0; IsPackedFormat(f) && y < h; ++y)
            UnpackRow(f, screen.bits + size_t(y) * size_t(screen.pitch),
                      pixels + size_t(y) * size_t(pitch) * 4, w, false);
        texture->Unlock();
    }
    // Unlocked whether or not the texture could be locked.
    const os::TResult result = back->Unlock();
    if (os::Failed(result))
        LogDxError(result, kModule, __LINE__);
}

void TRendererTextures::MakeTextureOpaque(const std::shared_ptr<TTexture>& texture)
{
    if (!texture || !texture->HasAlpha())
        return;
    uint8_t* pixels = nullptr;
    int pitch = 0;
    if (!texture->Lock(pixels, pitch))
        return;
    // Byte 3 of each four-byte texel is alpha, in the blue, green, red, alpha order.
    for (int y = 0; y < texture->GetHeight(); ++y)
        for (int x = 0; x < texture->GetWidth(); ++x)
            pixels[(size_t(y) * size_t(pitch) + size_t(x)) * 4 + 3] = 255;
    texture->Unlock();
}

void TRendererTextures::CopyScreenAlphaToTexture(const std::shared_ptr<TTexture>& texture)
{
    TRenderer* renderer = GetRenderer();
    if (!renderer || !texture || !texture->HasAlpha())
        return;
    const std::shared_ptr<os::TSurface> back = renderer->GetContext().GetBackBuffer();
    os::TLockedRect screen;
    // Unlike the colour copy, a lock failure is not logged here.
    if (!LockBackBuffer(back, screen, false))
        return;
    const int w = std::min(texture->GetWidth(), int(back->GetWidth()));
    const int h = std::min(texture->GetHeight(), int(back->GetHeight()));
    uint8_t* pixels = nullptr;
    int pitch = 0;
    if (texture->Lock(pixels, pitch)) {
        const os::TPixelFormat& f = back->GetFormat();
        const uint32_t bytes = f.BytesPerPixel();
        // The shift that brings the red mask's top bit to bit 7: for red at 0xF800 it is 11 + 5 -
        // 8 = 8.
        const int shift = LowestBit(f.redMask) + __builtin_popcount(f.redMask) - 8;
        for (int y = 0; y < h; ++y) {
            const uint8_t* from = screen.bits + size_t(y) * size_t(screen.pitch);
            uint8_t* to = pixels + size_t(y) * size_t(pitch) * 4;
            for (int x = 0; x < w; ++x, from += bytes, to += 4) {
                // At 32 bits the pixel's first byte is copied; other packed formats take the red
                // bits with the shift clamped at 0; other formats leave alpha as it was.
                if (f.bitCount == 32)
                    to[3] = from[0];
                else if (IsPackedFormat(f))
                    to[3] = uint8_t((ReadRaw(from, bytes) & f.redMask) >> std::max(shift, 0));
            }
        }
        texture->Unlock();
    }
    back->Unlock();
}

// ---- calibration ----

bool CalibrateTexelOffset()
{
    TRenderer* renderer = GetRenderer();
    if (!renderer)
        return false;
    TPlatformData& d = renderer->GetData();
    // Runs once per platform data: the flag is set before any work, and only a failed
    // render-target start clears it for another try.
    if (d.mCalibrated)
        return false;
    d.mCalibrated = true;
    TDrawState* state = TDrawState::Get();

    // Fills the screen rect with colour (0, 0, 0, 1) under a clip of that rect; used on the later
    // exits and on success, but not when the test texture cannot be made or the pass cannot start.
    auto cleanUp = [&] {
        state->PushClipRect(d.mScreenRect);
        state->FillRect(d.mScreenRect, TColor(0, 0, 0, 1), nullptr);
        state->PopClipRect();
    };
    const std::shared_ptr<TTexture> test = TTexture::Create(16, 16, false);
    if (!test)
        return false;
    // A 16 x 16 texture filled with (1, 1, 1, 1), whose corner texels then get their colour bytes
    // zeroed.
    state->FillRect(TRect(0, 0, 16, 16), TColor(1, 1, 1, 1), test);
    uint8_t* pixels = nullptr;
    int pitch = 0;
    if (!test->Lock(pixels, pitch)) {
        cleanUp();
        return false;
    }
    // Offsets 0 and (15 * pitch + 15) * 4 are texels (0, 0) and (15, 15), the pitch counted in
    // texels.
    for (const size_t at : {size_t(0), (size_t(15) * size_t(pitch) + 15) * 4})
        pixels[at] = pixels[at + 1] = pixels[at + 2] = 0;
    test->Unlock();

    const std::shared_ptr<TTexture> target = TTexture::Create(1024, 512, true);
    if (!target) {
        cleanUp();
        return false;
    }
    state->FillRect(TRect(0, 0, 512, 512), TColor(1, 0, 0, 1), target);
    if (!state->BeginRenderTarget(target, 0)) {
        d.mCalibrated = false;
        return false;
    }
    const bool begun = state->Begin2d();
    state->SetFilterMode(0);
    // Ten copies side by side, copy i at x = 16 * i with offset 0.1 * i - 0.5: copy 3 sits at x 48
    // with offset -0.2.
    for (int i = 0; i < 10; ++i) {
        d.mTexelOffset = float(i) * 0.1f - 0.5f;
        // Marked dirty for each offset so that the next draw is projected with it.
        d.mProjectionDirty = true;
        TDrawSpec spec(nullptr, 1.0f, 1.0f, TDrawSpec::kAnchorValid);
        spec.mMatrix.At(2, 0) = float(16 * i);
        spec.mMatrix.At(2, 1) = 0;
        test->Draw(spec);
    }
    // Set back to 1 whatever the mode was before.
    state->SetFilterMode(1);
    // Ends the 2D block only if this call opened it.
    if (begun)
        state->End2d();
    state->EndRenderTarget();

    bool found = false;
    if (target->Lock(pixels, pitch)) {
        auto black = [&](int x, int y) {
            const uint8_t* p = pixels + (size_t(y) * size_t(pitch) + size_t(x)) * 4;
            return p[0] == 0 && p[1] == 0 && p[2] == 0;
        };
        // The first copy showing both black corners wins and its offset stays set: if copy 5
        // matches, pixels (80, 0) and (95, 15) are black and the offset is 0.0.
        for (int i = 0; i < 10 && !found; ++i) {
            d.mTexelOffset = float(i) * 0.1f - 0.5f;
            found = black(16 * i, 0) && black(16 * i + 15, 15);
        }
        target->Unlock();
    }
    // With no match, or when the target cannot be locked, -0.5 is the fallback.
    if (!found)
        d.mTexelOffset = -0.5f;
    // Dirty again so that the offset finally chosen reaches the projection.
    d.mProjectionDirty = true;
    cleanUp();
    return found;
}
