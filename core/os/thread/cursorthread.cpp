/*
 * Runs the poll on its own thread until Stop, pausing 16 ms after a poll that answers true and 250
 * ms otherwise.
 */
#include "core/os/thread/cursorthread.h"

#include <chrono>

namespace os {

TCursorThread::TCursorThread(std::function<bool()> poll, std::function<void(uint32_t)> wait)
    : mPoll(std::move(poll)), mWait(std::move(wait))
{
    mThread = std::thread([this] { Run(); });
}

TCursorThread::~TCursorThread()
{
    Stop();
}

void TCursorThread::Stop()
{
    {
        std::lock_guard<std::mutex> lock(mMutex);
        // Set under the mutex so a Run between its predicate check and its sleep cannot miss the
        // notify.
        mStop.store(true);
    }
    mWake.notify_all();
    // Skips the join when Stop runs on the thread itself, which cannot join itself.
    if (mThread.joinable() && mThread.get_id() != std::this_thread::get_id())
        mThread.join();
}

void TCursorThread::Run()
{
    while (!mStop.load()) {
        const uint32_t interval = mPoll && mPoll() ? kActiveInterval : kIdleInterval;
        if (mWait) {
            mWait(interval);
            continue;
        }
        std::unique_lock<std::mutex> lock(mMutex);
        mWake.wait_for(lock, std::chrono::milliseconds(interval), [this] { return mStop.load(); });
    }
}

} // namespace os
