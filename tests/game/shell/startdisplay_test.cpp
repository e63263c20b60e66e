// The whole program headless on the software display: a first start opens
// full screen, Alt+Enter switches to a window and the next start remembers
// it; that start switches to its 800 x 600 windowed display and the first
// idle pass presents a cleared frame. Without content (no main-loop
// script) it stays the screen root's black.

#include "core/graphics/display/drawstate.h"
#include "core/graphics/display/renderer.h"
#include "core/os/display/pngfile.h"
#include "core/os/window/mainwindow.h"
#include "core/platform/platform.h"
#include "core/platform/platformimpl.h"
#include "core/platform/platformservices.h"
#include "core/windows/windowmanager.h"
#include "tests/core/platform/enginesandbox.h"
#include "tests/game/shell/gamerun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

// What the display looked like when the engine took the draw state down.
struct TSeen {
    bool recorded = false;
    bool ready = false;
    int width = 0;
    int height = 0;
    bool fullScreen = true;
    int clientWidth = 0;
    int clientHeight = 0;
    uint32_t presents = 0;
    int frames = 0;
    bool black = false;
    std::string subtractive;
};

TSeen gSeen;

void DestroyDrawState()
{
    TRenderer* renderer = GetRenderer();
    TPlatform* platform = TPlatform::GetInstance();
    if (renderer && platform) {
        gSeen.recorded = true;
        gSeen.ready = renderer->IsDisplayReady();
        renderer->GetWindowSize(gSeen.width, gSeen.height, gSeen.fullScreen);
        platform->GetImpl()->GetMainWindow()->GetClientSize(gSeen.clientWidth, gSeen.clientHeight);
        gSeen.presents = renderer->GetContext().GetPresentCount();
        const std::vector<uint32_t> front = os::ReadSurfacePixels(*renderer->GetContext().GetFrontBuffer());
        gSeen.black = front.size() == 800u * 600u &&
                      std::all_of(front.begin(), front.end(), [](uint32_t p) { return p == 0xFF000000u; });
        TDrawState* state = TDrawState::Peek();
        gSeen.subtractive = state->GetOption("new_subtractive").CStr();
    }
    hmtest::CurrentGameRun().game.destroyDrawState();
}

TEST(GameShell, StartsOnItsWindowedDisplayAndPresentsAFrame)
{
    hmtest::TEngineSandbox sandbox("startdisplay", 10);
    ASSERT_FALSE(sandbox.GetRoot().empty());
    bool firstFullScreen = false;
    hmtest::RunGameAndLook(sandbox, [&] {
        int width = 0;
        int height = 0;
        if (TRenderer* renderer = GetRenderer())
            renderer->GetWindowSize(width, height, firstFullScreen);
        hmtest::PressAltEnter(sandbox.GetSource());
    });
    // Once the first idle pass had its frame drawn.
    auto look = [] { gSeen.frames = GetWindowManager()->GetFrameCount(); };
    hmtest::RunGameAndLook(sandbox, look, [](TPlatformServices& services) {
        ASSERT_NE(services.destroyDrawState, nullptr);
        services.destroyDrawState = &DestroyDrawState;
    });

    ASSERT_TRUE(gSeen.recorded);
    if (gSeen.ready) {
        EXPECT_TRUE(firstFullScreen) << "a fresh installation starts full screen";
    }
    if (!gSeen.ready && gSeen.clientWidth == 0)
        GTEST_SKIP() << "no video driver";
    EXPECT_TRUE(gSeen.ready);
    EXPECT_EQ(gSeen.width, 800);
    EXPECT_EQ(gSeen.height, 600);
    EXPECT_FALSE(gSeen.fullScreen);
    EXPECT_EQ(gSeen.clientWidth, 800);
    EXPECT_EQ(gSeen.clientHeight, 600);
    EXPECT_EQ(gSeen.frames, 1);
    EXPECT_GE(gSeen.presents, 1u);
    EXPECT_TRUE(gSeen.black);
    EXPECT_EQ(gSeen.subtractive, "1");
}

} // namespace
