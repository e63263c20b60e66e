/*
 * Checks a mutex that its owning thread may take again, while other threads wait for it only as
 * long as their timeout.
 */
#include "core/os/thread/timedmutex.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using namespace std::chrono_literals;
using os::TTimedMutex;

TEST(TimedMutex, RecursiveForItsOwnerAndTimedForOthers)
{
    TTimedMutex mutex;
    std::unique_lock<TTimedMutex> outer(mutex);
    ASSERT_TRUE(mutex.try_lock_for(0ms)) << "the owner takes it again";
    // One unlock undoes only the second lock, so outer still holds the mutex.
    mutex.unlock();

    std::atomic<bool> got{true};
    std::thread other([&] { got = mutex.try_lock_for(5ms); });
    other.join();
    EXPECT_FALSE(got) << "held elsewhere: the wait gives up";

    // Released during the wait: the waiter gets it.
    std::atomic<bool> waiting{false};
    std::thread waiter([&] {
        waiting = true;
        got = mutex.try_lock_for(10s);
        if (got)
            mutex.unlock();
    });
    while (!waiting)
        std::this_thread::yield();
    // The short sleep lets the waiter reach its timed wait before the release.
    std::this_thread::sleep_for(2ms);
    outer.unlock();
    waiter.join();
    EXPECT_TRUE(got);
}

} // namespace
