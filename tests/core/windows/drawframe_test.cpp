// The window manager's frames on the running renderer: a due frame is drawn
// through the draw state and presented; one that cannot be drawn waits,
// still dirty, for a later pass.

#include "core/graphics/display/drawstate.h"
#include "core/graphics/display/renderer.h"
#include "core/os/display/display.h"
#include "core/os/display/faultinjector.h"
#include "core/os/display/pngfile.h"
#include "core/platform/platform.h"
#include "core/platform/platformservices.h"
#include "core/platform/runengine.h"
#include "core/platform/settings.h"
#include "core/windows/windowmanager.h"
#include "tests/core/platform/enginesandbox.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

// The body that Run hands to the engine. GameMainForTest calls it with the platform and returns 0,
// and TearDown clears it.
std::function<void(TPlatform*)> gBody;

int GameMainForTest(TPlatform* platform, const char*)
{
    gBody(platform);
    return 0;
}

// The pixel value every front-buffer pixel holds after a window-manager frame in these tests.
constexpr uint32_t kBlack = 0xFF000000u;

class DrawFrame : public testing::Test, protected hmtest::TEngineSandbox {
protected:
    DrawFrame() : TEngineSandbox("drawframe", 100) {}
    void SetUp() override
    {
        // Fails early when the sandbox has no root folder.
        ASSERT_FALSE(mRoot.empty());
        TPlatformServices services;
        services.makeWindowManager = &MakeWindowManager;
        // Get's result is dropped; the call only makes sure the draw state exists.
        services.createDrawState = [] { TDrawState::Get(); };
        services.destroyDrawState = &TDrawState::Destroy;
        SetPlatformServices(services);
    }
    void TearDown() override
    {
        // Puts back the default services so later tests do not get these.
        SetPlatformServices(TPlatformServices());
        gBody = nullptr;
    }
    // Runs `body` inside the engine with an 800 x 600 windowed display.
    void Run(std::function<void(TWindowManager&, TRenderer&)> body)
    {
        // Captures `body` by reference, so gBody is valid only while this Run call lasts.
        gBody = [&](TPlatform* platform) {
            platform->SetDisplay(800, 600, false);
            TRenderer* renderer = GetRenderer();
            TWindowManager* windows = GetWindowManager();
            ASSERT_NE(renderer, nullptr);
            ASSERT_NE(windows, nullptr);
            // GTEST_SKIP marks the test skipped and returns from this lambda, so `body` does not
            // run.
            if (!renderer->IsDisplayReady())
                GTEST_SKIP() << "no video driver";
            body(*windows, *renderer);
        };
        // The engine starts with no stored settings.
        SettingsMap().clear();
        RunEngine(nullptr, nullptr, "--multiple", 1, &GameMainForTest, false);
    }
    // Paints the display in one colour outside the window manager.
    static void Paint(const TColor& color)
    {
        TDrawState* state = TDrawState::Get();
        ASSERT_TRUE(state->BeginDraw(false));
        state->FillRect(TRect(0, 0, 800, 600), color, nullptr);
        ASSERT_TRUE(state->EndDraw(true));
    }
    static bool AllBlack(TRenderer& renderer)
    {
        // An empty read counts as not black, so a failed read cannot pass the check.
        const std::vector<uint32_t> front = os::ReadSurfacePixels(*renderer.GetContext().GetFrontBuffer());
        return !front.empty() &&
               std::all_of(front.begin(), front.end(), [](uint32_t p) { return p == kBlack; });
    }
};

TEST_F(DrawFrame, DrawsTheScreenAndPresentsIt)
{
    Run([&](TWindowManager& windows, TRenderer& renderer) {
        // Paints red first, so a black screen afterwards can only come from the frame.
        Paint(TColor(1, 0, 0, 1));
        EXPECT_FALSE(AllBlack(renderer));
        windows.Invalidate();
        // Advancing by the background frame interval makes the dirty frame due.
        mClock.Advance(TWindowManager::kBackgroundFrameMs);
        const int frames = windows.GetFrameCount();
        const uint32_t presents = renderer.GetContext().GetPresentCount();
        windows.DrawFrame();
        // One frame is counted, at least one present is made, and the dirty mark is cleared.
        EXPECT_EQ(windows.GetFrameCount(), frames + 1);
        EXPECT_GT(renderer.GetContext().GetPresentCount(), presents);
        EXPECT_FALSE(windows.IsDirty());
        EXPECT_TRUE(AllBlack(renderer));
        // Nothing dirty: no frame.
        mClock.Advance(100);
        windows.DrawFrame();
        EXPECT_EQ(windows.GetFrameCount(), frames + 1);
    });
}

TEST_F(DrawFrame, FrameThatCannotBeDrawnStaysDirty)
{
    const struct {
        const char* name;
        std::function<void(TRenderer&)> arm;
    } cases[] = {
        {"device lost", [](TRenderer& r) { r.MarkBroken(); }},
        {"scene refused",
         [](TRenderer& r) {
             // BeginScene is made to fail.
             r.GetContext().GetDirectDraw()->Faults().FailOnCall(os::TDisplayOp::BeginScene, 1,
                                                                 os::kResultFail);
         }},
        {"last present pending",
         [](TRenderer& r) {
             // The blit status reports the previous present as still drawing.
             r.GetContext().GetDirectDraw()->Faults().FailOnCall(os::TDisplayOp::GetBltStatus, 1,
                                                                 os::kResultWasStillDrawing);
         }},
    };
    Run([&](TWindowManager& windows, TRenderer& renderer) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            // Paints blue before each case, so only a frame that ran can turn the screen black.
            Paint(TColor(0, 0, 1, 1));
            windows.Invalidate();
            mClock.Advance(TWindowManager::kBackgroundFrameMs);
            const int frames = windows.GetFrameCount();
            const uint32_t presents = renderer.GetContext().GetPresentCount();
            c.arm(renderer);
            windows.DrawFrame();
            // A refused frame is neither counted nor presented, and it keeps its dirty mark.
            EXPECT_EQ(windows.GetFrameCount(), frames);
            EXPECT_EQ(renderer.GetContext().GetPresentCount(), presents);
            EXPECT_TRUE(windows.IsDirty());

            // Restores the device only when the check reports it unusable, which the lost-device
            // case leaves it.
            if (!renderer.CheckDevice())
                renderer.Restore();
            // Past the throttle of a window that is not in front.
            mClock.Advance(TWindowManager::kBackgroundFrameMs);
            // The still-dirty window manager draws on the next due pass without a new Invalidate.
            windows.DrawFrame();
            EXPECT_EQ(windows.GetFrameCount(), frames + 1);
            EXPECT_TRUE(AllBlack(renderer));
        }
    });
}

} // namespace
