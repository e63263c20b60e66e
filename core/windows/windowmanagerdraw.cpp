// The window manager's frames: throttled, drawn only when something
// changed, from the highest opaque full-screen modal window up to the top
// one, then the overlays, then presented.

#include "core/windows/windowmanager.h"

#include "core/graphics/display/drawstate.h"
#include "core/graphics/display/renderer.h"
#include "core/platform/displayhandler.h"
#include "core/platform/platform.h"
#include "core/platform/platformimpl.h"
#include "core/platform/task.h"
#include "core/platform/tasklist.h"
#include "core/windows/modalwindow.h"
#include "core/windows/windowspider.h"

#include <algorithm>

namespace {

// The thickness in pixels of each of the four bars that DrawOutline fills along the outlined
// window's edges.
constexpr int kOutlineWidth = 2;

} // namespace

bool TWindowManager::IsDisplayReady() const
{
    const TRenderer* renderer = GetRenderer();
    return renderer && renderer->IsDisplayReady();
}

// The platform in front, the pq option or a hosted platform gets the short foreground interval;
// anything else gets the background interval.
uint32_t TWindowManager::FrameInterval(TPlatform& platform)
{
    const bool quick = platform.IsForeground() || HasPqOption() || platform.GetImpl()->IsHosted();
    return quick ? kForegroundFrameMs : kBackgroundFrameMs;
}

// The wait a caller may sleep: the top modal window's next task due time, cut to 0 or to the rest
// of the frame interval when a frame is pending. Example: interval 16, last frame 10 ms ago, task
// due in 40 gives 6.
uint32_t TWindowManager::MsUntilDue()
{
    TModalWindow* top = TopModalWindow();
    uint32_t wait = top ? top->MsUntilTaskDue() : TTask::kNeverDue;
    TPlatform* platform = TPlatform::GetInstance();
    if (!platform || !mDirty || IsSuspended() || !GetTopModal())
        return wait;
    TDisplayHandler* display = platform->GetImpl()->GetDisplayHandler();
    // A lost device or a present in flight: look again soon.
    if (display && (!display->CheckDevice() || !platform->IsPresentDone()))
        return 0;
    const uint32_t since = GetTimer() - mLastFrameTime;
    const uint32_t interval = FrameInterval(*platform);
    // Before the first frame (mDrewFrame false) a frame is due at once, whatever mLastFrameTime
    // holds.
    return std::min(wait, !mDrewFrame || since >= interval ? 0 : interval - since);
}

void TWindowManager::DrawFrame()
{
    // Reset on entry so that an abort raised during an earlier frame cannot cut this one short;
    // DrawModalPass checks it after each window it draws.
    mDrawAbort = false;
    TPlatform* platform = TPlatform::GetInstance();
    if (!platform || !mDirty || IsSuspended())
        return;
    // Without a display handler the frame is only bookkeeping; with one, a
    // lost device or a pending present leaves the dirt for a later pass.
    TDisplayHandler* display = platform->GetImpl()->GetDisplayHandler();
    if (display && (!display->CheckDevice() || !platform->IsPresentDone()))
        return;
    const uint32_t now = GetTimer();
    // Unsigned difference: right across the 32-bit wrap of the clock.
    if (mDrewFrame && now - mLastFrameTime < FrameInterval(*platform))
        return;
    mDrewFrame = true;
    mLastFrameTime = now;
    // The mask keeps every bit but kWindowCached, so the cached flag is cleared on the whole tree
    // at each frame.
    if (mRoot) {
        TWindowClearFlags uncache(~uint32_t(kWindowCached), true);
        uncache.Visit(mRoot);
    }
    TModalWindow* top = TopModalWindow();
    if (!GetTopModal())
        return;
    // Frame tasks run before drawing, so whatever they change shows in this same frame.
    RunTasks(*platform->GetFrameTaskList(), kTaskPassFrame);
    if (top)
        top->RunTasks(kTaskPassFrame);

    TDrawState* state = display ? TDrawState::Peek() : nullptr;
    // Without a draw state the frame still counts and clears the dirt, but nothing is drawn.
    if (!state) {
        mDirty = false;
        ++mFrameCount;
        return;
    }
    // With a cache texture, pass 1 renders every drawn modal window except the top one into it,
    // and pass 2 later draws only the top window over the root's tree.
    if (mCacheTexture && state->BeginRenderTarget(mCacheTexture, 0)) {
        DrawModalPass(1);
        state->EndRenderTarget();
    }
    // A failed BeginDraw leaves mDirty set, so the next call tries again.
    if (!state->BeginDraw(false))
        return;
    mDirty = false;
    if (mCacheTexture) {
        if (mRoot)
            mRoot->DrawTree(0);
        DrawModalPass(2);
    } else {
        DrawModalPass(0);
    }
    for (TWindow* overlay : mOverlays)
        overlay->DrawTree(0);
    if (mDebugOutline && mOutline)
        DrawOutline(*state);
    state->EndDraw(true);
    ++mFrameCount;
}

void TWindowManager::DrawModalPass(int pass)
{
    if (mDrawAbort || !TPlatform::GetInstance() || mModalStack.empty() || !IsDisplayReady())
        return;
    TWindow* top = mModalStack.back();
    // Pass 2 and top-only mode draw only the top window's tree.
    if (pass == 2 || mTopModalOnly) {
        top->DrawTree(pass);
        return;
    }
    // Covered screens cost nothing: start at the highest opaque window of
    // the root's size.
    size_t first = 0;
    // Walks down from the top of the stack. With no qualifying window, first stays 0 and all
    // windows are drawn. Example: [game, full-size opaque menu, dialog] gives first = 1, and the
    // game is skipped.
    for (size_t i = mModalStack.size(); i-- > 0;) {
        const TWindow* w = mModalStack[i];
        if ((w->GetFlags() & kWindowOpaque) && mRoot && w->GetWidth() == mRoot->GetWidth() &&
            w->GetHeight() == mRoot->GetHeight()) {
            first = i;
            break;
        }
    }
    for (size_t i = first; i < mModalStack.size(); ++i) {
        TWindow* w = mModalStack[i];
        // Pass 1 leaves out the top window; pass 2 draws it over the cached image.
        if (!(pass == 1 && w == top))
            w->DrawTree(pass);
        // Drawing a window may abort the frame or lose the display; the remaining windows are then
        // skipped.
        if (mDrawAbort || !IsDisplayReady())
            return;
    }
}

void TWindowManager::DrawOutline(TDrawState& state)
{
    // Clip and viewport are set to the root's rectangle (an empty one without a root) and popped
    // in reverse order afterwards.
    const TRect root = mRoot ? mRoot->GetRect() : TRect();
    state.PushClipRect(root);
    state.PushViewport(root);
    const TRect r = mOutline->GetScreenRect();
    const TColor yellow(1, 1, 0, 1);
    const int w = kOutlineWidth;
    // Top, right, bottom and left bars, each kOutlineWidth pixels thick, lying inside the outlined
    // rectangle.
    const TRect bars[] = {
        TRect(r.left, r.top, r.right, r.top + w),
        TRect(r.right - w, r.top, r.right, r.bottom),
        TRect(r.left, r.bottom - w, r.right, r.bottom),
        TRect(r.left, r.top, r.left + w, r.bottom),
    };
    for (const TRect& bar : bars)
        state.FillRect(bar, yellow, nullptr);
    state.PopViewport();
    state.PopClipRect();
}
