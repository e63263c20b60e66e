#include "core/windows/windowmanager.h"

#include "core/platform/platform.h"
#include "core/platform/platformservices.h"
#include "core/platform/runengine.h"
#include "core/platform/settings.h"
#include "tests/core/platform/enginesandbox.h"
#include "windowtestsupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

using hmtest::TFrameCounter;

std::function<void(TPlatform*)> gBody;

int GameMainForTest(TPlatform* platform, const char*)
{
    gBody(platform);
    return 0;
}

// The window manager inside a headless engine on a fake clock.
class WindowManager : public testing::Test, protected hmtest::TEngineSandbox {
protected:
    WindowManager() : TEngineSandbox("windows", 100) {}
    void SetUp() override
    {
        ASSERT_FALSE(mRoot.empty());
        TPlatformServices services;
        services.makeWindowManager = &MakeWindowManager;
        SetPlatformServices(services);
    }
    void TearDown() override
    {
        SetPlatformServices(TPlatformServices());
        gBody = nullptr;
    }
    void Run(const char* commandLine)
    {
        SettingsMap().clear();
        RunEngine(nullptr, nullptr, commandLine, 1, &GameMainForTest, false);
    }
};

TEST_F(WindowManager, DrawsDirtyFramesAtMostEveryTwelveMillisecondsUnderAPortal)
{
    struct TStep {
        uint32_t advance;
        bool invalidate;
        bool suspend;
        int frames; // drawn so far after this step's DrawFrame
    };
    const TStep steps[] = {
        {0, false, false, 1},  // a new manager starts dirty
        {50, false, false, 1}, // clean: nothing to draw
        {0, true, false, 2},   // dirty, 50 ms after the last frame
        {5, true, false, 2},   // too soon after it
        {7, false, false, 3},  // 12 ms on, the waiting dirt is drawn
        {100, true, true, 3},  // a movie covers the game
        {0, false, false, 4},  // and is gone
    };
    std::vector<int> frames;
    std::vector<int> taskRuns;
    gBody = [&](TPlatform* platform) {
        TWindowManager* windows = GetWindowManager();
        ASSERT_NE(windows, nullptr);
        platform->SetDisplay(800, 600, false);
        int runs = 0;
        platform->AddFrameTask(new TFrameCounter(runs));
        for (const TStep& step : steps) {
            mClock.Advance(step.advance);
            if (step.invalidate)
                windows->Invalidate();
            windows->SetSuspended(step.suspend);
            windows->DrawFrame();
            frames.push_back(windows->GetFrameCount());
            taskRuns.push_back(runs);
        }
    };
    Run("--multiple -pq=1");
    std::vector<int> expected;
    for (const TStep& step : steps)
        expected.push_back(step.frames);
    EXPECT_EQ(frames, expected);
    // One per-frame pass for every frame drawn, none otherwise.
    EXPECT_EQ(taskRuns, frames);
}

TEST_F(WindowManager, RepaintsAndIdleEventsDrawWhatIsDue)
{
    int afterPaint = 0;
    int afterIdle = 0;
    gBody = [&](TPlatform* platform) {
        TWindowManager* windows = GetWindowManager();
        platform->SetDisplay(800, 600, false);
        windows->DrawFrame();
        mClock.Advance(1000);
        TEvent event;
        MakeEvent(event, kEventPaint);
        windows->HandleEvent(event);
        afterPaint = windows->GetFrameCount();
        mClock.Advance(1000);
        MakeEvent(event, kEventRedraw);
        windows->HandleEvent(event); // nothing dirty
        afterIdle = windows->GetFrameCount();
    };
    Run("--multiple");
    EXPECT_EQ(afterPaint, 2);
    EXPECT_EQ(afterIdle, 2);
}

} // namespace
