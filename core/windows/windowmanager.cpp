#include "core/windows/windowmanager.h"

#include "core/platform/platform.h"
#include "core/platform/platformimpl.h"
#include "core/platform/task.h"
#include "core/platform/tasklist.h"

TWindowManager::TWindowManager() = default;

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
    const uint32_t now = GetTimer();
    const bool quick = platform->IsForeground() || HasPqOption() || platform->GetImpl()->IsHosted();
    const uint32_t interval = quick ? kForegroundFrameMs : kBackgroundFrameMs;
    // Unsigned difference: right across the 32-bit wrap of the clock.
    if (mDrewFrame && now - mLastFrameTime < interval)
        return;
    mDrewFrame = true;
    mLastFrameTime = now;
    RunTasks(*platform->GetFrameTaskList(), kTaskPassFrame);
    mDirty = false;
    ++mFrameCount;
}

std::unique_ptr<TWindowManager> MakeWindowManager()
{
    return std::make_unique<TWindowManager>();
}
