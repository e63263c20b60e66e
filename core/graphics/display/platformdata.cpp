/*
 * Recovers the renderer's display after it was lost or marked broken. Restore either restores the
 * existing surfaces and reloads assets in place, or hands the work back to TRenderer::SetDisplay
 * at the current screen size. It relies on GetRendererHost for sleeping, activity checks and asset
 * handling. The destructor releases the interfaces taken from the device context before the
 * context itself.
 */
#include "core/graphics/display/platformdata.h"

#include "core/graphics/display/dxerror.h"
#include "core/graphics/display/renderer.h"
#include "core/graphics/display/rendererhost.h"
#include "core/os/display/display.h"
#include "core/platform/log.h"
#include "core/platform/settings.h"

namespace {

constexpr const char* kModule = "dxdisplayhandler";
// The cooperative-level wait gives up after this many passes.
constexpr int kCooperativePasses = 5;
// A display whose working count is still below this is made again rather than restored in place.
constexpr uint32_t kMinWorkingFrames = 3;

} // namespace

TPlatformData::TPlatformData(TRenderer* renderer)
    : mContext(std::make_unique<TDXContext>(renderer)), mRenderer(renderer)
{
}

TPlatformData::~TPlatformData()
{
    mDevice.reset();
    mDirect3D.reset();
    mDirectDraw.reset();
    mScreenTarget.reset();
    mContext.reset();
    mTargetTexture.reset();
}

void TPlatformData::Restore()
{
    TRendererHost& host = GetRendererHost();
    // A nested call only marks the display broken and waits 50 ms.
    if (mInRestore) {
        mRenderer->MarkBroken();
        host.Sleep(50);
        return;
    }
    mInRestore = true;
    // Clears mInRestore on every return below.
    struct TGuard {
        bool& flag;
        ~TGuard() { flag = false; }
    } guard{mInRestore};

    if (host.IsSuspendedFullScreen()) {
        host.Sleep(100);
        return;
    }
    host.ReleaseAllAssets();
    const int width = mScreenRect.right - mScreenRect.left;
    const int height = mScreenRect.bottom - mScreenRect.top;
    // Without a display, or after OnOutOfVideoMemory asked for a new mode, the display is made
    // again, forced and quiet.
    if (!mDirectDraw || mReconfigurePending) {
        LogMessage("TPlatformData::Restore: mDirectDraw NULL. Calling SetDisplay()");
        mRenderer->SetDisplay(width, height, mFullScreen, true, true, false);
        return;
    }

    // Keep the display object alive across the waits below.
    const std::shared_ptr<os::TDisplay> dd = mDirectDraw;
    os::TResult r = dd->TestCooperativeLevel();
    bool recreate = false;
    if (r != os::kResultOk) {
        // Each pass waits 100 ms. A wrong-mode result recreates at once, while an inactive
        // application or exclusive mode held elsewhere gives up. At pass 5 the wait ends, so
        // TestCooperativeLevel is asked again at most four times.
        for (int pass = 1;; ++pass) {
            if (r == os::kResultWrongMode) {
                recreate = true;
                break;
            }
            if (!host.IsAppActive())
                return;
            host.Sleep(100);
            if (r == os::kResultExclusiveModeAlreadySet)
                return;
            if (r == os::kResultNoExclusiveMode)
                dd->SetCooperativeLevel(host.GetWindowHandle(), os::kCoopExclusive | os::kCoopFullScreen);
            if (pass >= kCooperativePasses)
                return;
            r = dd->TestCooperativeLevel();
            // Any success after a failure recreates the display instead of restoring its surfaces.
            if (os::Succeeded(r)) {
                if (r != os::kResultOk)
                    LogDxError(r, kModule, __LINE__);
                LogMessage("Restore: Test Cooperative level failed. Calling SetDisplay");
                recreate = true;
                break;
            }
        }
    } else if (mWorkingCount < kMinWorkingFrames) {
        // A display with too small a working count is made again only while the application is
        // active; otherwise it stays broken for a later call.
        if (!host.IsAppActive()) {
            mRenderer->MarkBroken();
            return;
        }
        LogMessage("TPlatformData::Restore: Working count too small (%d). Calling SetDisplay()",
                   int(mWorkingCount));
        recreate = true;
    } else {
        // The in-place path clears the broken state and its setting before the surfaces come back.
        mWorkingCount = 0;
        mBroken = false;
        SetSetting("dxbroken", "0");
        r = dd->RestoreAllSurfaces();
        if (os::Succeeded(r)) {
            mRenderer->RestoreAssets();
            host.ApplyCursor();
            host.InvalidateWindows();
            return;
        }
        if (r == os::kResultWrongMode) {
            LogMessage("Restore: RestoreAllSurfaces resulted in DDERR_WRONGMODE. Calling SetDisplay.");
        } else {
            LogMessage("RestoreAllSurfaces failed!\n");
            LogDxError(r, kModule, __LINE__);
        }
        recreate = true;
    }
    if (recreate)
        mRenderer->SetDisplay(width, height, mFullScreen, true, false, false);
}
