/*
 * Puts the vector drawer onto the draw state. Lines and texture clearing go through the current
 * draw state, and do nothing when there is none. Runs and masks go straight to the display's
 * device, but only while a 2D or 3D block is open and the display is ready; otherwise they report
 * false so the caller draws lines. Calibration makes a texture, opens a render-target pass that
 * clears the strip and enters 2D, reads the pixels back under a lock, then clears the strip on the
 * display and lets the texture go.
 */
#include "core/graphics/fonts/vecdrawdevice.h"

#include "core/graphics/display/drawstate.h"
#include "core/graphics/display/renderer.h"
#include "core/graphics/textures/texture.h"
#include "core/os/display/devicestate.h"
#include "core/platform/color.h"
#include "core/platform/rect.h"

namespace {

class TDrawStateVecDevice : public TVecDrawDevice {
public:
    void ClearTexture() override
    {
        if (TDrawState* state = TDrawState::Peek())
            state->SetTexture(nullptr);
    }
    void DrawLines(const TVertexSource& source) override
    {
        if (TDrawState* state = TDrawState::Peek())
            state->DrawVertices(os::kPrimLineList, source);
    }
    bool DrawRuns(const os::TColourRun* runs, size_t count) override
    {
        os::TDevice* device = Drawing();
        // False when there is no drawing device or the device call fails; either way the caller
        // falls back to lines.
        return device && os::Succeeded(device->DrawRuns(runs, count));
    }
    bool DrawMasks(const os::TColourMask* masks, size_t count) override
    {
        os::TDevice* device = Drawing();
        return device && os::Succeeded(device->DrawMasks(masks, count));
    }
    bool CreateTestTarget(int width, int height) override
    {
        mTarget = TTexture::Create(width, height, true);
        return mTarget != nullptr;
    }
    bool BeginTestPass(const int* strip) override
    {
        TDrawState* state = TDrawState::Peek();
        if (!state || !mTarget || !state->BeginRenderTarget(mTarget, 0))
            return false;
        state->FillRect(Strip(strip), TColor(0, 0, 0, 0), nullptr);
        // Remembered so that EndTestPass closes the 2D block only when this pass opened one.
        mIn2d = state->Begin2d();
        return true;
    }
    void EndTestPass() override
    {
        TDrawState* state = TDrawState::Peek();
        if (!state)
            return;
        if (mIn2d)
            state->End2d();
        // Cleared so that a second EndTestPass without a new pass does not call End2d again.
        mIn2d = false;
        state->EndRenderTarget();
    }
    bool LockTestTarget(uint8_t*& pixels, int& width, int& height, int& pitchBytes) override
    {
        int pitch = 0;
        if (!mTarget || !mTarget->Lock(pixels, pitch))
            return false;
        width = mTarget->GetWidth();
        height = mTarget->GetHeight();
        // The pitch from Lock is counted in four-byte pixels, so a pitch of 256 gives 1024 bytes
        // per row.
        pitchBytes = pitch * 4;
        return true;
    }
    void UnlockTestTarget() override
    {
        if (mTarget)
            mTarget->Unlock();
    }
    void ReleaseTestTarget(const int* strip) override
    {
        if (TDrawState* state = TDrawState::Peek())
            state->FillRect(Strip(strip), TColor(0, 0, 0, 0), nullptr);
        // Drops this device's hold on the texture; a later test pass fails until CreateTestTarget
        // runs again.
        mTarget.reset();
    }

private:
    // The display's device while a 2D or 3D block is open, as the draw
    // state draws; else null.
    static os::TDevice* Drawing()
    {
        TDrawState* state = TDrawState::Peek();
        TRenderer* renderer = GetRenderer();
        if (!state || !(state->IsIn2d() || state->IsIn3d()) || !renderer || !renderer->IsDisplayReady())
            return nullptr;
        return renderer->GetContext().GetDevice().get();
    }
    static TRect Strip(const int* s) { return TRect(s[0], s[1], s[2], s[3]); }

    std::shared_ptr<TTexture> mTarget;
    bool mIn2d = false;
};

} // namespace

TVecDrawDevice& GetDrawStateVecDevice()
{
    // A function-local static, made on the first call; every caller shares this one instance and
    // its test target.
    static TDrawStateVecDevice device;
    return device;
}
