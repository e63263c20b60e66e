// The renderer on a running platform: it becomes the platform's display
// handler, answers through the platform host, and shows its display in the
// main window, windowed and full screen.

#include "core/graphics/display/drawstate.h"
#include "core/graphics/display/platformrendererhost.h"
#include "core/graphics/display/renderer.h"
#include "core/os/display/pngfile.h"
#include "core/os/window/mainwindow.h"
#include "core/platform/platform.h"
#include "core/platform/platformimpl.h"
#include "tests/core/graphics/platformtestsupport.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

// Takes the shared fixture's SetUp and TearDown. That means a platform with the fake event source,
// user data under a scratch folder for this process, and a main window if one could be made.
class PlatformHost : public hmtest::PlatformTest {
protected:
    // The name puts this fixture's scratch folder at hm_platformhost_ followed by the process id,
    // in the temp directory.
    PlatformHost() : PlatformTest("platformhost") {}
};

TEST_F(PlatformHost, RendererShowsItsDisplayInTheMainWindow)
{
    // CreateMainWindow returned false, so there is no window for the renderer to show in.
    if (!mWindowMade)
        GTEST_SKIP() << "no video driver";
    TDrawState* state = TDrawState::Get();
    TRenderer* renderer = state->GetRenderer();
    EXPECT_EQ(&GetRendererHost(), GetPlatformRendererHost());
    // The draw state's renderer must already be the platform's display handler here, before any
    // display has been set.
    EXPECT_EQ(mPlatform->GetImpl()->GetDisplayHandler(), renderer);

    renderer->SetDisplay(800, 600, false, false, false, false);
    ASSERT_TRUE(renderer->IsDisplayReady());
    int w = 0, h = 0;
    // The client area, not the outer frame, must match the requested 800 by 600.
    mPlatform->GetImpl()->GetMainWindow()->GetClientSize(w, h);
    EXPECT_EQ(w, 800);
    EXPECT_EQ(h, 600);
    EXPECT_TRUE(mPlatform->GetImpl()->GetDisplayHandler()->CheckDevice());

    // The first frame clears the display.
    state->PushClipRect(TRect(0, 0, 800, 600));
    ASSERT_TRUE(state->BeginDraw(false));
    state->FillRect(TRect(0, 0, 800, 600), TColor(0.2f, 0.4f, 0.6f, 1), nullptr);
    ASSERT_TRUE(state->EndDraw(true));
    // The front buffer is read after EndDraw(true), so the fill must have reached it by then.
    const std::vector<uint32_t> front = os::ReadSurfacePixels(*renderer->GetContext().GetFrontBuffer());
    ASSERT_FALSE(front.empty());
    // The fill colour 0.2, 0.4, 0.6 scales by 255 to 0x33, 0x66, 0x99, and reads back with full
    // alpha 0xFF in the top byte.
    EXPECT_EQ(front[0], 0xFF336699u);

    // Full screen and back through the platform's own switch.
    EXPECT_TRUE(mPlatform->GetImpl()->GetDisplayHandler()->SetFullScreen(true));
    EXPECT_TRUE(renderer->IsFullScreen());
    EXPECT_TRUE(renderer->IsDisplayReady());
    os::TMainWindow& window = *mPlatform->GetImpl()->GetMainWindow();
    // This is recorded rather than asserted, so a driver without desktop full screen still passes
    // with only a note.
    const bool desktopFullScreen = window.IsFullScreen();
    EXPECT_TRUE(mPlatform->GetImpl()->GetDisplayHandler()->SetFullScreen(false));
    EXPECT_FALSE(renderer->IsFullScreen());
    EXPECT_TRUE(renderer->IsDisplayReady());
    EXPECT_FALSE(window.IsFullScreen());
    window.GetClientSize(w, h);
    EXPECT_EQ(w, 800);
    EXPECT_EQ(h, 600);
    if (!desktopFullScreen)
        std::printf("note: this video driver has no desktop full screen\n");

    // TearDown calls Destroy again afterwards; this first call must also remove the renderer as
    // the platform's display handler.
    TDrawState::Destroy();
    EXPECT_EQ(mPlatform->GetImpl()->GetDisplayHandler(), nullptr);
}

} // namespace
