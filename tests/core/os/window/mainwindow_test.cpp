/*
 * Drives a real main window while a fake event source feeds the message queue that the window
 * posts to. SetUp creates a 480 by 360 window and routes failure lines into mFailures for
 * counting. The tests cover creation and a refused second Create, full screen without a window
 * manager, and title, size, position and showing. They also cover close requests, the clipboard
 * and the checks on cursor images.
 */
#include "core/os/window/mainwindow.h"

#include "core/os/system/oslog.h"
#include "core/os/window/clipboard.h"
#include "core/os/window/cursor.h"
#include "core/os/window/fakeeventsource.h"
#include "core/os/window/messagequeue.h"

#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <vector>

namespace {

using namespace os;

// A real window on the headless video driver, input from a fake.
class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetFailureSink([this](const std::string& line) { mFailures.push_back(line); });
        ASSERT_TRUE(mWindow.Create("Corvantis", 0, 0, 480, 360));
    }
    void TearDown() override { SetFailureSink(nullptr); }

    std::vector<std::string> mFailures;
    // Members are built in the order declared, and the queue needs the source while the window
    // needs the queue, so this order must stay.
    TFakeEventSource mSource;
    TMessageQueue mQueue{mSource};
    TMainWindow mWindow{mQueue};
};

TEST_F(MainWindowTest, StartsHiddenWithTheClientSizeAskedFor)
{
    EXPECT_TRUE(mWindow.IsCreated());
    EXPECT_FALSE(mWindow.IsVisible());
    int w = 0;
    int h = 0;
    mWindow.GetClientSize(w, h);
    EXPECT_EQ(w, 480);
    EXPECT_EQ(h, 360);
    EXPECT_EQ(mWindow.GetTitle(), "Corvantis");
    ASSERT_NE(mWindow.GetNativeWindow(), nullptr);
    // Masking the native flags with SDL_WINDOW_RESIZABLE gives zero, so the window is made without
    // resizing.
    EXPECT_EQ(SDL_GetWindowFlags(reinterpret_cast<SDL_Window*>(mWindow.GetNativeWindow())) &
                  SDL_WINDOW_RESIZABLE,
              0u);

    // A window that already exists refuses a second Create and reports it through a failure line.
    EXPECT_FALSE(mWindow.Create("again", 0, 0, 10, 10));
    EXPECT_FALSE(mFailures.empty());
}

TEST_F(MainWindowTest, WithoutAWindowManagerFullScreenCoversTheDisplayItself)
{
    // An X server without a window manager ignores the full-screen request
    // SDL makes; the window must take the display's size on its own, or
    // only its top-left part shows the scaled picture.
    mWindow.SetWindowManagerProbe([] { return false; });
    SDL_Rect bounds;
    ASSERT_EQ(SDL_GetDisplayBounds(0, &bounds), 0) << SDL_GetError();
    mWindow.SetPosition(40, 30);
    mWindow.Show();
    ASSERT_TRUE(mWindow.SetFullScreen(true));
    EXPECT_TRUE(mWindow.IsFullScreen());
    int x = -1, y = -1, w = 0, h = 0;
    mWindow.GetPosition(x, y);
    mWindow.GetClientSize(w, h);
    EXPECT_EQ(x, bounds.x);
    EXPECT_EQ(y, bounds.y);
    EXPECT_EQ(w, bounds.w);
    EXPECT_EQ(h, bounds.h);
    // The display's own size and place, asked for while full screen, are
    // kept for the return to a window.
    EXPECT_TRUE(mWindow.SetClientSize(320, 240));
    mWindow.SetPosition(12, 14);
    mWindow.GetClientSize(w, h);
    // The width still matches the display, so the requested size was stored, not applied.
    EXPECT_EQ(w, bounds.w);
    ASSERT_TRUE(mWindow.SetFullScreen(false));
    EXPECT_FALSE(mWindow.IsFullScreen());
    mWindow.GetPosition(x, y);
    mWindow.GetClientSize(w, h);
    EXPECT_EQ(x, 12);
    EXPECT_EQ(y, 14);
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 240);
}

TEST_F(MainWindowTest, TitleSizeAndShowing)
{
    mWindow.SetTitle("Hollowmere \xE2\x80\x93 Kapitel 2");
    EXPECT_EQ(mWindow.GetTitle(), "Hollowmere \xE2\x80\x93 Kapitel 2");

    EXPECT_TRUE(mWindow.SetClientSize(800, 600));
    // A zero width is refused and leaves the size set just before it.
    EXPECT_FALSE(mWindow.SetClientSize(0, 600));
    int w = 0;
    int h = 0;
    mWindow.GetClientSize(w, h);
    EXPECT_EQ(w, 800);
    EXPECT_EQ(h, 600);
    mWindow.SetPosition(40, 30);
    int x = 0;
    int y = 0;
    mWindow.GetPosition(x, y);
    EXPECT_EQ(x, 40);
    EXPECT_EQ(y, 30);

    mWindow.Show();
    EXPECT_TRUE(mWindow.IsVisible());
    TMessage m;
    // Show posts exactly one kWmPaint, so a second peek in that range finds nothing.
    ASSERT_TRUE(mQueue.PeekMessage(m, kWmPaint, kWmPaint)) << "a shown window needs painting";
    EXPECT_FALSE(mQueue.PeekMessage(m, kWmPaint, kWmPaint));
    mWindow.Raise();
    EXPECT_TRUE(mWindow.IsVisible());
}

TEST_F(MainWindowTest, CloseRequestLeavesTheWindowOpen)
{
    std::vector<uint32_t> sent;
    mQueue.SetWindowProc([&](const TMessage& m) {
        sent.push_back(m.message);
        return 0;
    });
    mWindow.Show();
    // The fake reports a close, and draining the queue should hand the window proc a single
    // kWmClose and nothing else.
    mSource.Window(TWindowChange::kClose);
    TMessage m;
    while (mQueue.PeekMessage(m)) {
    }
    EXPECT_EQ(sent, std::vector<uint32_t>{kWmClose});
    EXPECT_TRUE(mWindow.IsCreated());
    EXPECT_TRUE(mWindow.IsVisible());
}

TEST_F(MainWindowTest, ClipboardKeepsUtf8AndStopsAtNul)
{
    ASSERT_TRUE(SetClipboardText("caf\xC3\xA9 \xE2\x82\xAC"));
    EXPECT_EQ(GetClipboardText(), "caf\xC3\xA9 \xE2\x82\xAC");
    ASSERT_TRUE(SetClipboardText(std::string_view("ab\0cd", 5)));
    // The clipboard stops at the embedded NUL, so only the bytes before it come back.
    EXPECT_EQ(GetClipboardText(), "ab");
}

TEST_F(MainWindowTest, CursorImagesAreCheckedBeforeUse)
{
    std::vector<uint8_t> pixels(32 * 32 * 4, 0xFF);
    struct Case {
        const uint8_t* data;
        int width;
        int height;
        int stride;
    };
    // Refused in turn: no data, zero width, negative height, a stride shorter than 32 four-byte
    // pixels, and a width of 257.
    const Case bad[] = {
        {nullptr, 32, 32, 128},       {pixels.data(), 0, 32, 128},   {pixels.data(), 32, -1, 128},
        {pixels.data(), 32, 32, 127}, {pixels.data(), 257, 1, 2000},
    };
    for (const Case& c : bad) {
        mFailures.clear();
        EXPECT_EQ(TCursor::FromPixels(c.data, c.width, c.height, c.stride, 0, 0), nullptr)
            << c.width << "x" << c.height << " stride " << c.stride;
        EXPECT_EQ(mFailures.size(), 1u);
    }
    // A good image makes a pointer where the system supports them; headless
    // drivers refuse with a failure line, never a crash.
    mFailures.clear();
    // The hot spot 40, -3 lies outside the 32 by 32 image, and the test expects it clamped to 31,
    // 0.
    auto cursor = TCursor::FromPixels(pixels.data(), 32, 32, 128, 40, -3);
    if (cursor) {
        EXPECT_EQ(cursor->GetHotX(), 31);
        EXPECT_EQ(cursor->GetHotY(), 0);
        mWindow.SetCursor(cursor.get());
    } else {
        EXPECT_EQ(mFailures.size(), 1u);
    }
    mWindow.SetCursor(nullptr);
    mWindow.ShowCursor(false);
    mWindow.ShowCursor(true);
}

} // namespace
