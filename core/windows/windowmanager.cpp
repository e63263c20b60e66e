#include "core/windows/windowmanager.h"

#include "core/graphics/display/drawstate.h"
#include "core/platform/color.h"
#include "core/platform/displayhandler.h"
#include "core/platform/platform.h"
#include "core/platform/platformimpl.h"
#include "core/platform/task.h"
#include "core/platform/tasklist.h"

TWindowManager::TWindowManager() = default;
TWindowManager::~TWindowManager() = default;

void TWindowManager::HandleEvent(const TEvent& event)
{
    switch (event.type) {
    case kEventPaint:
        Invalidate();
        DrawFrame();
        break;
    case kEventRedraw:
        DrawFrame();
        break;
    default:
        break;
    }
}

void TWindowManager::DrawFrame()
{
    TPlatform* platform = TPlatform::GetInstance();
    if (!platform || !mDirty || IsSuspended())
        return;
    // Without a display handler the frame is only bookkeeping; with one, a
    // lost device or a pending present leaves the dirt for a later pass.
    TDisplayHandler* display = platform->GetImpl()->GetDisplayHandler();
    if (display && (!display->CheckDevice() || !platform->IsPresentDone()))
        return;
    const uint32_t now = GetTimer();
    const bool quick = platform->IsForeground() || HasPqOption() || platform->GetImpl()->IsHosted();
    const uint32_t interval = quick ? kForegroundFrameMs : kBackgroundFrameMs;
    // Unsigned difference: right across the 32-bit wrap of the clock.
    if (mDrewFrame && now - mLastFrameTime < interval)
        return;
    mDrewFrame = true;
    mLastFrameTime = now;
    RunTasks(*platform->GetFrameTaskList(), kTaskPassFrame);

    TDrawState* state = display ? TDrawState::Peek() : nullptr;
    if (state) {
        if (!state->BeginDraw(false))
            return;
        mDirty = false;
        DrawScreen(*state);
        state->EndDraw(true);
    } else {
        mDirty = false;
    }
    ++mFrameCount;
}

void TWindowManager::DrawScreen(TDrawState& state)
{
    // No window tree yet: the screen is black.
    int32_t viewport[4];
    state.GetViewport(viewport);
    const bool begun = state.Begin2d();
    EndDraw2dIfBegun end(begun);
    state.SetBlendMode(1);
    state.FillRect(TRect(0, 0, viewport[2] - viewport[0], viewport[3] - viewport[1]), TColor(0, 0, 0, 1),
                   nullptr);
    if (mDemoStartScreen)
        mDemoStartScreen(state);
}

std::unique_ptr<TWindowService> MakeWindowManager()
{
    return std::make_unique<TWindowManager>();
}

TWindowManager* GetWindowManager()
{
    return dynamic_cast<TWindowManager*>(GetWindowService());
}
