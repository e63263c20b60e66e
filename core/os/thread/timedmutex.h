#pragma once
// A recursive mutex whose owner may wait for it with a time limit. Used as
// the mouse mutex: the cursor thread gives up a poll rather than wait out a
// long frame.
//
// The timed wait polls try_lock with short sleeps instead of using the
// library's timed lock (pthread_mutex_clocklock), which ThreadSanitizer does
// not follow: it would then take every later unlock for a stray one. The
// mutex meets the standard Lockable requirements, so std::lock_guard and
// std::unique_lock work on it.

#include <chrono>
#include <cstdint>
#include <mutex>

namespace os {

class TTimedMutex {
public:
    TTimedMutex() = default;
    TTimedMutex(const TTimedMutex&) = delete;
    TTimedMutex& operator=(const TTimedMutex&) = delete;

    void lock() { mMutex.lock(); }
    bool try_lock() { return mMutex.try_lock(); }
    void unlock() { mMutex.unlock(); }

    // True once the mutex is held; false when `timeout` passed first. A
    // zero or negative timeout tries once.
    template <class Rep, class Period> bool try_lock_for(const std::chrono::duration<Rep, Period>& timeout)
    {
        return TryLockFor(std::chrono::duration_cast<std::chrono::microseconds>(timeout));
    }

private:
    bool TryLockFor(std::chrono::microseconds timeout);

    std::recursive_mutex mMutex;
};

} // namespace os
