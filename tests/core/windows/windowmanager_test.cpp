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

// A frame that did not change is neither drawn nor waited for.
TEST_F(WindowManager, DrawsDirtyFramesAtMostEveryTwelveMillisecondsUnderAPortal)
{
    struct TStep {
        uint32_t advance;
        bool invalidate;
        bool suspend;
        int frames;    // drawn so far after this step's DrawFrame
        uint32_t wait; // then, how long the main loop may sleep for it
    };
    constexpr uint32_t kNever = UINT32_MAX;
    const TStep steps[] = {
        {0, false, false, 1, kNever}, // a new manager starts dirty
        {50, false, false, 1, kNever}, // clean: nothing to draw, nothing to wake for
        {0, true, false, 2, kNever},  // dirty, 50 ms after the last frame
        {5, true, false, 2, 7},       // too soon after it: the frame waits its turn
        {7, false, false, 3, kNever}, // 12 ms on, the waiting dirt is drawn
        {100, true, true, 3, kNever}, // a movie covers the game
        {0, false, false, 4, kNever}, // and is gone
    };
    std::vector<int> frames;
    std::vector<uint32_t> waits;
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
            waits.push_back(windows->MsUntilDue());
            taskRuns.push_back(runs);
        }
    };
    Run("--multiple -pq=1");
    std::vector<int> expected;
    std::vector<uint32_t> expectedWaits;
    for (const TStep& step : steps) {
        expected.push_back(step.frames);
        expectedWaits.push_back(step.wait);
    }
    EXPECT_EQ(frames, expected);
    EXPECT_EQ(waits, expectedWaits);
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
