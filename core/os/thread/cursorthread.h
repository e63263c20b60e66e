#pragma once
// The thread that keeps the software pointer moving between frames: it
// polls every 16 ms while there is a pointer to show and every 250 ms
// otherwise, until stopped. The poll (the display's pointer poll) draws
// into the front buffer under the mouse mutex and never calls the window
// system.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

namespace os {

class TCursorThread {
public:
    static constexpr uint32_t kActiveInterval = 16;
    static constexpr uint32_t kIdleInterval = 250;

    // `poll` answers whether there is a pointer to show. `wait` (tests)
    // replaces the pause between polls; the default one ends early on Stop.
    explicit TCursorThread(std::function<bool()> poll, std::function<void(uint32_t ms)> wait = {});
    // Stops the thread.
    ~TCursorThread();
    TCursorThread(const TCursorThread&) = delete;
    TCursorThread& operator=(const TCursorThread&) = delete;

    // Sets the stop flag, wakes the thread and waits for its end. Safe to
    // call twice.
    void Stop();
    bool IsRunning() const { return mThread.joinable(); }

private:
    void Run();

    std::function<bool()> mPoll;
    std::function<void(uint32_t)> mWait;
    std::atomic<bool> mStop{false};
    std::mutex mMutex;
    std::condition_variable mWake;
    std::thread mThread;
};

} // namespace os
