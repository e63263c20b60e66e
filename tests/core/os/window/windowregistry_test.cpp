/*
 * Checks a shared table that maps class names to window handles and delivers posts to each
 * registered window's queue, from C++ and through C entry points. TQueueWindow ties a fake-source
 * queue to a TWindowRegistration that lives as long as the struct, so destroying it removes the
 * name and the handle. Posts addressed by handle come out of the owner's PeekMessage, including
 * when many threads post at once and while registrations come and go.
 */
#include "core/os/window/windowregistry.h"

#include "core/os/system/oslog.h"
#include "core/os/window/fakeeventsource.h"
#include "core/os/window/mainwindow.h"
#include "core/os/window/messagequeue.h"
#include "core/os/window/windowexports.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <memory>
#include <thread>
#include <vector>

namespace {

using namespace os;

// Tests post and drain codes from this value up to ten above it, so other messages stay out of the
// drain.
constexpr uint32_t kWmApp = 0x8000;

// A queue fed by a fake source, registered under a class name.
struct TQueueWindow {
    // A handle of 0 lets the registry choose one, while a nonzero value asks for that exact
    // handle. The queue is declared before the registration, so it exists when MakeQueuePoster is
    // given it and is destroyed only after the registration ends.
    explicit TQueueWindow(const std::string& className, uint32_t handle = 0)
        : registration(className, MakeQueuePoster(queue), handle)
    {
    }
    std::vector<TMessage> Drain()
    {
        std::vector<TMessage> taken;
        TMessage message;
        while (queue.PeekMessage(message, kWmApp, kWmApp + 10))
            taken.push_back(message);
        return taken;
    }
    TFakeEventSource source;
    TMessageQueue queue{source};
    TWindowRegistration registration;
};

// Lookup needs the exact, case-sensitive name, and an empty name finds nothing. With two windows
// under one name, the first registered is returned until it goes; after that its handle is no
// longer a window and posts to it fail.
TEST(WindowRegistryTest, FindsWindowsByExactClassNameUntilTheyGo)
{
    auto first = std::make_unique<TQueueWindow>("gamegame_WNDCLASS");
    TQueueWindow second("gamegame_WNDCLASS");
    TQueueWindow other("other");
    ASSERT_NE(first->registration.GetHandle(), 0u);
    EXPECT_EQ(FindWindow("gamegame_WNDCLASS"), first->registration.GetHandle());
    EXPECT_EQ(FindWindow("other"), other.registration.GetHandle());
    EXPECT_EQ(FindWindow("GAMEGAME_WNDCLASS"), 0u);
    EXPECT_EQ(FindWindow(""), 0u);

    const uint32_t gone = first->registration.GetHandle();
    first.reset();
    EXPECT_FALSE(IsWindow(gone));
    EXPECT_EQ(FindWindow("gamegame_WNDCLASS"), second.registration.GetHandle());
    EXPECT_FALSE(PostMessage(gone, kWmApp, 0, 0));
}

// A second request for a handle already in use gets 0, cannot be found by name and writes one line
// to the failure sink. The sink is reset before any assertion runs.
TEST(WindowRegistryTest, AFixedHandleIsTakenOnce)
{
    std::vector<std::string> failures;
    SetFailureSink([&](const std::string& line) { failures.push_back(line); });
    TQueueWindow owner("a", 77);
    TQueueWindow clash("b", 77);
    SetFailureSink(nullptr);
    EXPECT_EQ(owner.registration.GetHandle(), 77u);
    EXPECT_EQ(clash.registration.GetHandle(), 0u);
    EXPECT_EQ(FindWindow("b"), 0u);
    EXPECT_EQ(failures.size(), 1u);
}

// A post to handle 0 reaches the calling thread's window and keeps 0 as the message's window. From
// a thread without a window, or to an unknown handle, the post fails. Parameters arrive unchanged,
// including a negative lParam.
TEST(WindowRegistryTest, PostsReachTheQueueAndNullMeansTheCallersWindow)
{
    TQueueWindow window("poster");
    const uint32_t handle = window.registration.GetHandle();
    EXPECT_TRUE(PostMessage(handle, kWmApp, 5, -6));
    EXPECT_TRUE(PostMessage(0, kWmApp + 1, 7, 8));
    // Another thread has no window of its own.
    bool fromOther = true;
    std::thread([&] { fromOther = PostMessage(0, kWmApp, 0, 0); }).join();
    EXPECT_FALSE(fromOther);
    EXPECT_FALSE(PostMessage(0xfffffff0u, kWmApp, 0, 0));

    const std::vector<TMessage> taken = window.Drain();
    ASSERT_EQ(taken.size(), 2u);
    EXPECT_EQ(taken[0].window, handle);
    EXPECT_EQ(taken[0].message, kWmApp);
    EXPECT_EQ(taken[0].wParam, 5u);
    EXPECT_EQ(taken[0].lParam, -6);
    EXPECT_EQ(taken[1].window, 0u);
    EXPECT_EQ(taken[1].message, kWmApp + 1);
}

TEST(WindowRegistryTest, ThePostOfAFullQueueFails)
{
    TQueueWindow window("full");
    size_t accepted = 0;
    // The loop stops at most one post past the limit, so a queue that never refused would still
    // end the test.
    while (accepted <= TMessageQueue::kMaxPosted && PostMessage(window.registration.GetHandle(), kWmApp, 0, 0))
        ++accepted;
    EXPECT_EQ(accepted, TMessageQueue::kMaxPosted);
}

// Four threads each post 500 messages, tagged with their index in wParam and a counter in lParam,
// retrying with a yield whenever the queue is full. The reader checks that each thread's counters
// arrive in order; the messages of different threads may interleave.
TEST(WindowRegistryTest, ManyThreadsPostWhileTheOwnerReadsInOrderPerThread)
{
    TQueueWindow window("busy");
    const uint32_t handle = FindWindow("busy");
    constexpr int kThreads = 4;
    constexpr int kEach = 500;
    std::vector<std::thread> posters;
    for (int t = 0; t < kThreads; ++t) {
        posters.emplace_back([handle, t] {
            for (int i = 0; i < kEach; ++i) {
                while (!PostMessage(handle, kWmApp, static_cast<uintptr_t>(t), i))
                    std::this_thread::yield();
            }
        });
    }
    std::map<uintptr_t, intptr_t> next;
    int received = 0;
    while (received < kThreads * kEach) {
        for (const TMessage& message : window.Drain()) {
            EXPECT_EQ(message.lParam, next[message.wParam]);
            next[message.wParam] = message.lParam + 1;
            ++received;
        }
    }
    for (std::thread& poster : posters)
        poster.join();
    EXPECT_EQ(received, kThreads * kEach);
}

// A registration is created and destroyed 200 times while another thread keeps looking up the name
// and posting to whatever handle it finds; the test expects no crash or hang.
TEST(WindowRegistryTest, ARegistrationEndsSafelyWhilePostsRace)
{
    std::atomic<bool> stop{false};
    std::thread poster([&] {
        while (!stop.load())
            PostMessage(FindWindow("racing"), kWmApp, 0, 0);
    });
    for (int round = 0; round < 200; ++round) {
        TQueueWindow window("racing");
        window.Drain();
    }
    stop = true;
    poster.join();
}

// The C entry points a loaded module uses.
struct TModuleQueue {
    // Records every code it is offered and answers 1 or 0 according to accept, which HmPostMessage
    // returns.
    static int Post(void* context, uint32_t window, uint32_t message, uintptr_t wParam, intptr_t lParam)
    {
        auto* self = static_cast<TModuleQueue*>(context);
        self->messages.push_back(message);
        return self->accept ? 1 : 0;
    }
    std::vector<uint32_t> messages;
    bool accept = true;
};

// The callback receives posts until HmUnregisterWindow. A refusal still records the code but makes
// HmPostMessage return 0. A null name finds nothing, and a null callback is not registered.
TEST(WindowRegistryTest, ModulesRegisterFindAndPostThroughTheCEntryPoints)
{
    TModuleQueue queue;
    const uint32_t handle = HmRegisterWindow("harness", &TModuleQueue::Post, &queue);
    ASSERT_NE(handle, 0u);
    EXPECT_EQ(HmFindWindow("harness"), handle);
    EXPECT_EQ(HmFindWindow(nullptr), 0u);
    EXPECT_EQ(HmPostMessage(handle, kWmQuit, 0, 0), 1);
    queue.accept = false;
    EXPECT_EQ(HmPostMessage(handle, kWmApp, 0, 0), 0);
    HmUnregisterWindow(handle);
    EXPECT_EQ(HmPostMessage(handle, kWmApp, 0, 0), 0);
    EXPECT_EQ(HmFindWindow("harness"), 0u);
    EXPECT_EQ(queue.messages, (std::vector<uint32_t>{kWmQuit, kWmApp}));
    EXPECT_EQ(HmRegisterWindow("x", nullptr, nullptr), 0u);
}

// A main window created with a class name registers as kMainWindowHandle and unregisters when
// destroyed. A message posted before that stays queued and keeps that handle.
TEST(WindowRegistryTest, TheMainWindowRegistersAsTheMainHandleWhenNamed)
{
    TFakeEventSource source;
    TMessageQueue queue{source};
    {
        TMainWindow window{queue};
        ASSERT_TRUE(window.Create("Corvantis", 0, 0, 64, 48, "gamegame_WNDCLASS"));
        EXPECT_EQ(FindWindow("gamegame_WNDCLASS"), kMainWindowHandle);
        EXPECT_TRUE(PostMessage(kMainWindowHandle, kWmApp, 1, 2));
    }
    EXPECT_FALSE(IsWindow(kMainWindowHandle));
    TMessage message;
    ASSERT_TRUE(queue.PeekMessage(message, kWmApp, kWmApp));
    EXPECT_EQ(message.window, kMainWindowHandle);
}

} // namespace
