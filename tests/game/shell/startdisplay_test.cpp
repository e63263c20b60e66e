// The whole program headless on the software display: the game's start-up
// switches to its 800 x 600 windowed display and the first idle pass
// presents a cleared frame. Without content only the start screen's text
// shows, in the font built into the program.

#include "core/graphics/display/drawstate.h"
#include "core/graphics/display/renderer.h"
#include "core/os/display/pngfile.h"
#include "core/os/window/mainwindow.h"
#include "core/platform/platform.h"
#include "core/platform/platformimpl.h"
#include "core/platform/platformservices.h"
#include "core/windows/windowmanager.h"
#include "game/shell/demostartscreen.h"
#include "tests/core/platform/enginesandbox.h"
#include "tests/game/shell/gamerun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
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
    bool text = false;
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
        // Black but for the bands of the start screen's lines of text.
        gSeen.black = front.size() == 800u * 600u;
        for (int y = 0; y < 600 && gSeen.black; ++y) {
            const bool text =
                std::any_of(std::begin(kDemoTexts), std::end(kDemoTexts), [y](const TDemoText& t) {
                    return y >= t.baseline - t.size && y < t.baseline + t.size / 3;
                });
            bool lit = false;
            for (int x = 0; x < 800; ++x)
                lit = lit || front[size_t(y) * 800 + size_t(x)] != 0xFF000000u;
            gSeen.black = text || !lit;
            gSeen.text = gSeen.text || (text && lit);
        }
        TDrawState* state = TDrawState::Peek();
        gSeen.subtractive = state->GetOption("new_subtractive").CStr();
    }
    hmtest::CurrentGameRun().game.destroyDrawState();
}

TEST(GameShell, StartsOnItsWindowedDisplayAndPresentsAFrame)
{
    hmtest::TEngineSandbox sandbox("startdisplay", 10);
    ASSERT_FALSE(sandbox.GetRoot().empty());
    // Once the first idle pass had its frame drawn.
    auto look = [] { gSeen.frames = GetWindowManager()->GetFrameCount(); };
    hmtest::RunGameAndLook(sandbox, look, [](TPlatformServices& services) {
        ASSERT_NE(services.destroyDrawState, nullptr);
        services.destroyDrawState = &DestroyDrawState;
    });

    ASSERT_TRUE(gSeen.recorded);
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
    EXPECT_TRUE(gSeen.text);
    EXPECT_EQ(gSeen.subtractive, "1");
}

} // namespace
