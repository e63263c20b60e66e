#include "core/os/window/eventsource.h"

#include "core/os/window/mainwindow.h"
#include "core/os/window/messagequeue.h"

#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <thread>

namespace {

using namespace os;

// The real source on the headless driver: SDL's own queue feeds the
// translation, and posts from another thread end a wait.
TEST(OsSdlEventSource, FeedsTheQueueAndWakesItFromOtherThreads)
{
    TSdlEventSource source;
    ASSERT_TRUE(source.IsReady());
    TMessageQueue queue(source);
    TMainWindow window(queue);
    ASSERT_TRUE(window.Create("test", 0, 0, 320, 200));
    TMessage m;
    while (queue.PeekMessage(m)) {
    }

    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.keysym.scancode = SDL_SCANCODE_ESCAPE;
    key.key.keysym.sym = SDLK_ESCAPE;
    ASSERT_EQ(SDL_PushEvent(&key), 1);
    ASSERT_TRUE(queue.PeekMessage(m));
    EXPECT_EQ(m.message, kWmKeyDown);
    EXPECT_EQ(m.wParam, static_cast<uintptr_t>(kVkEscape));
    ASSERT_TRUE(queue.PeekMessage(m));
    EXPECT_EQ(m.message, kWmChar);
    EXPECT_EQ(m.wParam, 27u);

    std::thread poster([&] { queue.PostMessage(kMainWindowHandle, kWmUser + 100, 5, 6); });
    // Generous bound: the wait ends when the post arrives, not at the bound.
    bool got = false;
    for (int i = 0; i < 100 && !got; ++i)
        got = queue.MsgWait(100, true);
    poster.join();
    ASSERT_TRUE(got);
    ASSERT_TRUE(queue.PeekMessage(m));
    EXPECT_EQ(m.message, kWmUser + 100);
    EXPECT_EQ(m.wParam, 5u);
    EXPECT_FALSE(queue.PeekMessage(m)) << "the wake-up itself is no message";
}

} // namespace
