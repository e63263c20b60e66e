/*
 * Drives the cursor thread with injected poll and wait callbacks. After a poll that reports
 * something to show, the thread must wait the active interval, and otherwise the idle interval.
 * Stop must end the thread promptly and for good.
 */
#include "core/os/thread/cursorthread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using os::TCursorThread;

TEST(CursorThreadTest, CadenceFollowsWhatThereIsToShow)
{
    std::mutex guard;
    std::vector<std::pair<bool, uint32_t>> waits;
    int polls = 0;
    bool lastAnswer = false;
    std::atomic<bool> enough{false};
    TCursorThread thread(
        [&] {
            std::lock_guard<std::mutex> lock(guard);
            // Returns true on two polls out of every three, so both intervals turn up within nine
            // waits.
            lastAnswer = ++polls % 3 != 0;
            return lastAnswer;
        },
        [&](uint32_t ms) {
            std::lock_guard<std::mutex> lock(guard);
            // Each wait is recorded together with the answer of the poll just before it, pairing
            // cause and interval.
            waits.emplace_back(lastAnswer, ms);
            if (waits.size() >= 9)
                enough = true;
        });
    while (!enough)
        std::this_thread::yield();
    thread.Stop();
    EXPECT_FALSE(thread.IsRunning());
    const int pollsAtStop = polls;
    thread.Stop();
    EXPECT_EQ(polls, pollsAtStop) << "nothing polls after Stop";
    for (const auto& [shown, ms] : waits)
        EXPECT_EQ(ms, shown ? TCursorThread::kActiveInterval : TCursorThread::kIdleInterval);
}

TEST(CursorThreadTest, StopEndsAnIdleWait)
{
    std::atomic<int> polls{0};
    TCursorThread thread([&] {
        ++polls;
        return false;
    });
    while (polls.load() == 0)
        std::this_thread::yield();
    thread.Stop(); // would hang for the idle wait if Stop did not wake it
    EXPECT_FALSE(thread.IsRunning());
}

} // namespace
