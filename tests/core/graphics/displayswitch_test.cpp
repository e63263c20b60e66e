// The renderer as the running platform's display handler: the facade's
// display switch, the event pump's device recovery, and pointer positions
// mapped from the window onto the display.

#include "core/graphics/display/drawstate.h"
#include "core/graphics/cursor/mousecursor.h"
#include "core/graphics/display/renderer.h"
#include "core/os/display/display.h"
#include "core/os/display/pngfile.h"
#include "core/os/system/clock.h"
#include "core/os/window/fakeeventsource.h"
#include "core/os/window/mainwindow.h"
#include "core/os/window/messagequeue.h"
#include "core/platform/displayhandler.h"
#include "core/platform/platform.h"
#include "core/platform/platformimpl.h"
#include "core/platform/settings.h"
#include "tests/core/graphics/platformtestsupport.h"
#include "tests/core/graphics/renderertestsupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <vector>

namespace {

class DisplaySwitch : public hmtest::PlatformTest {
protected:
    DisplaySwitch() : PlatformTest("displayswitch") {}

    void SetUp() override
    {
        PlatformTest::SetUp();
        mState = TDrawState::Get();
        mRenderer = mState->GetRenderer();
    }

    // Events up to and including the next idle event (at most 20); only
    // those of the `kept` types when any are given.
    std::vector<TEvent> PumpUntilIdle(std::initializer_list<int> kept = {})
    {
        std::vector<TEvent> events;
        TEvent event;
        for (int i = 0; i < 20; ++i) {
            mPlatform->GetEvent(event);
            if (kept.size() == 0 || std::find(kept.begin(), kept.end(), event.type) != kept.end())
                events.push_back(event);
            if (event.type == kEventRedraw)
                break;
        }
        return events;
    }
    std::vector<int> EventsUntilIdle()
    {
        std::vector<int> types;
        for (const TEvent& event : PumpUntilIdle())
            types.push_back(event.type);
        return types;
    }
    static int Count(const std::vector<int>& types, int type)
    {
        int n = 0;
        for (int t : types)
            n += t == type;
        return n;
    }
    void DrawFrames(int frames)
    {
        for (int i = 0; i < frames; ++i) {
            ASSERT_TRUE(mState->BeginDraw(false));
            ASSERT_TRUE(mState->EndDraw(true));
        }
    }

    TDrawState* mState = nullptr;
    TRenderer* mRenderer = nullptr;
};

TEST_F(DisplaySwitch, FacadeSwitchesTheDisplayAndReportsItOnce)
{
    if (!mWindowMade)
        GTEST_SKIP() << "no video driver";
    int width = -1, height = -1;
    bool full = true;
    mPlatform->GetDisplayMode(width, height, full);
    EXPECT_EQ(width, 0);
    EXPECT_EQ(height, 0);
    EXPECT_FALSE(full);
    EXPECT_FALSE(mPlatform->EndDraw(true)) << "no frame is open";

    // The second switch keeps the first one's cleared screen; each resets the
    // clip rectangle to the whole display.
    const struct {
        int width, height;
    } sizes[] = {{800, 600}, {640, 480}, {800, 600}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(size.width);
        mPlatform->SetDisplay(size.width, size.height, false);
        ASSERT_TRUE(mRenderer->IsDisplayReady());
        mPlatform->GetDisplayMode(width, height, full);
        EXPECT_EQ(width, size.width);
        EXPECT_EQ(height, size.height);
        EXPECT_FALSE(full);
        int clientWidth = 0, clientHeight = 0;
        mPlatform->GetImpl()->GetMainWindow()->GetClientSize(clientWidth, clientHeight);
        EXPECT_EQ(clientWidth, size.width);
        EXPECT_EQ(clientHeight, size.height);
        const TRect clip = mState->GetClipRect();
        EXPECT_EQ(clip.right, size.width);
        EXPECT_EQ(clip.bottom, size.height);
        EXPECT_EQ(Count(EventsUntilIdle(), kEventDisplayChanged), 1);
        EXPECT_EQ(Count(EventsUntilIdle(), kEventDisplayChanged), 0);
    }

    // The same mode again changes nothing.
    mPlatform->SetDisplay(800, 600, false);
    EXPECT_EQ(Count(EventsUntilIdle(), kEventDisplayChanged), 0);

    // The facade ends the renderer's frame and presents it (a frame that
    // changes something: an unchanged one is not shown again).
    const uint32_t presents = mRenderer->GetContext().GetPresentCount();
    EXPECT_TRUE(mPlatform->IsPresentDone());
    ASSERT_TRUE(mRenderer->BeginDraw(false));
    mState->FillRect(TRect(0, 0, 8, 8), TColor(1, 0, 1, 1), nullptr);
    EXPECT_TRUE(mPlatform->EndDraw(true));
    EXPECT_GT(mRenderer->GetContext().GetPresentCount(), presents);
}

TEST_F(DisplaySwitch, PumpRestoresALostDevice)
{
    if (!mWindowMade)
        GTEST_SKIP() << "no video driver";
    // A device lost within its first frames is made again (a new display,
    // reported as a display change); an older one gets its surfaces back.
    const struct {
        int frames;
        bool remade;
    } cases[] = {{0, true}, {2, true}, {3, false}, {10, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frames);
        mPlatform->SetDisplay(800, 600, false);
        EventsUntilIdle();
        mRenderer->SetDisplay(800, 600, false, true, false, false);
        EventsUntilIdle();
        DrawFrames(c.frames);
        const std::shared_ptr<os::TDisplay> before = mRenderer->GetContext().GetDirectDraw();

        mRenderer->MarkBroken();
        EXPECT_FALSE(mRenderer->IsDisplayReady());
        TEvent event;
        mPlatform->GetEvent(event);
        EXPECT_EQ(event.type, kEventNone);
        EXPECT_TRUE(mRenderer->CheckDevice());
        EXPECT_TRUE(mRenderer->IsDisplayReady());
        EXPECT_EQ(mRenderer->GetContext().GetDirectDraw() != before, c.remade);
        EXPECT_EQ(Count(EventsUntilIdle(), kEventDisplayChanged), c.remade ? 1 : 0);
        DrawFrames(1);
    }
}

TEST_F(DisplaySwitch, InactiveWindowWaitsWithItsLostDevice)
{
    if (!mWindowMade)
        GTEST_SKIP() << "no video driver";
    mPlatform->SetDisplay(800, 600, false);
    EventsUntilIdle();
    mRenderer->MarkBroken();
    mPlatform->GetImpl()->OnActivateApp(false);
    mPlatform->GetImpl()->OnActivate(false);
    EventsUntilIdle();
    EXPECT_FALSE(mRenderer->IsDisplayReady());
    mPlatform->GetImpl()->OnActivate(true);
    mPlatform->GetImpl()->OnActivateApp(true);
    EventsUntilIdle();
    EXPECT_TRUE(mRenderer->IsDisplayReady());
}

TEST_F(DisplaySwitch, PointerEventsCarryDisplayPositions)
{
    if (!mWindowMade)
        GTEST_SKIP() << "no video driver";
    mPlatform->SetDisplay(800, 600, false);
    EventsUntilIdle();
    mSource.MouseMove(123, 456);
    // A release: a press on the unfocused window would only activate it.
    mSource.Button(os::TMouseButton::kLeft, false, 200, 100);
    // Window-system messages may come between; the pointer events keep their
    // places.
    const std::vector<TEvent> pointer = PumpUntilIdle({kEventMouseMove, kEventMouseUp});
    ASSERT_EQ(pointer.size(), 2u);
    EXPECT_EQ(pointer[0].type, kEventMouseMove);
    EXPECT_EQ(pointer[0].x, 123);
    EXPECT_EQ(pointer[0].y, 456);
    EXPECT_EQ(pointer[1].type, kEventMouseUp);
    EXPECT_EQ(pointer[1].x, 200);
    EXPECT_EQ(pointer[1].y, 100);
}

TEST_F(DisplaySwitch, AltKeysToggleFullScreenAndTheOverlay)
{
    if (!mWindowMade)
        GTEST_SKIP() << "no video driver";
    mPlatform->SetDisplay(800, 600, false);
    EventsUntilIdle();
    os::TMessageQueue* queue = mPlatform->GetImpl()->GetMessageQueue();
    const struct {
        uint32_t key;
        int type;
        int reported;
        bool fullScreen;
        bool overlay;
    } steps[] = {
        {os::kVkReturn, kEventToggleFullscreen, 1, true, false},
        {os::kVkF1, kEventNone, 0, true, true},
        {os::kVkReturn, kEventToggleFullscreen, 0, false, true},
        {os::kVkF1, kEventNone, 0, false, false},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.key);
        queue->PostMessage(os::kMainWindowHandle, os::kWmSysKeyDown, step.key, os::kKeyAltContextBit);
        const std::vector<TEvent> events = PumpUntilIdle({kEventToggleFullscreen, kEventNone});
        ASSERT_FALSE(events.empty());
        EXPECT_EQ(events[0].type, step.type);
        EXPECT_EQ(events[0].key, step.reported);
        EXPECT_EQ(mPlatform->IsFullScreen(), step.fullScreen);
        EXPECT_EQ(mState->IsDebugOverlayOn(), step.overlay);
        EXPECT_TRUE(mRenderer->IsDisplayReady());
    }
}

TEST_F(DisplaySwitch, EmptyPointerImageShowsTheBuiltInOne)
{
    if (!mWindowMade)
        GTEST_SKIP() << "no video driver";
    mPlatform->SetDisplay(800, 600, false);
    mPlatform->SetCursor(nullptr, 2, 2, false);
    TMouseCursor* cursor = InstallMouseCursor();
    ASSERT_NE(cursor, nullptr);
    // The built-in image stands in for an empty one; the empty one stays
    // the platform's own choice.
    EXPECT_EQ(cursor->GetCursorWidth(), 16);
    EXPECT_FALSE(cursor->GetCursorRuns().empty());
    EXPECT_EQ(mPlatform->GetImpl()->GetCursorImage(), nullptr);
}

TEST_F(DisplaySwitch, VsyncSettingReachesTheRenderer)
{
    SetSetting("vsync", "1");
    EXPECT_TRUE(mRenderer->GetContext().IsVSync());
    SetSetting("vsync", "0");
    EXPECT_FALSE(mRenderer->GetContext().IsVSync());
    // Set while no renderer exists: the next one reads it.
    TDrawState::Destroy();
    SetSetting("vsync", "1");
    mState = TDrawState::Get();
    mRenderer = mState->GetRenderer();
    EXPECT_TRUE(mRenderer->GetContext().IsVSync());
}

// A host whose window shows the display scaled to a client area.
class TScaledHost : public hmtest::TFakeHost {
public:
    int clientWidth = 0;
    int clientHeight = 0;
    void GetClientSize(int& width, int& height) override
    {
        width = clientWidth;
        height = clientHeight;
    }
};

using PointerMapping = hmtest::RendererTest;

TEST_F(PointerMapping, ClientPositionsMapThroughTheLetterboxOntoTheDisplay)
{
    OpenDisplay();
    TScaledHost scaled;
    SetRendererHost(&scaled);
    const struct {
        int clientWidth, clientHeight, x, y, expectX, expectY;
    } cases[] = {
        {0, 0, 123, 45, 123, 45},          // the window shows the display at its size
        {800, 600, 799, 599, 799, 599},    // windowed
        {1600, 1200, 1599, 601, 799, 300}, // twice the size
        {1920, 1080, 960, 540, 400, 300},  // a wide desktop: the middle stays the middle
        {1920, 1080, 240, 1079, 0, 599},   // the picture's left edge, between bars 240 wide
        {1920, 1080, 100, 0, -78, 0},      // on the left bar: outside the picture
        {1920, 1080, 1700, 10, 811, 5},    // on the right bar
        {1024, 1024, 512, 127, 400, -1},   // a tall window: bars above and below
        {1600, 1200, -10, -4, -5, -2},     // left of the window (captured)
    };
    for (const auto& c : cases) {
        scaled.clientWidth = c.clientWidth;
        scaled.clientHeight = c.clientHeight;
        renderer->SetPointerPosition(c.x, c.y);
        int x = 0, y = 0;
        renderer->GetMousePosition(x, y);
        EXPECT_EQ(x, c.expectX) << c.clientWidth << " " << c.x;
        EXPECT_EQ(y, c.expectY) << c.clientHeight << " " << c.y;
    }
    SetRendererHost(&host);
}

} // namespace
