#include "core/os/thread/timedmutex.h"

#include <thread>

namespace os {
namespace {

// Short against the few milliseconds callers wait, long enough not to spin.
constexpr std::chrono::microseconds kPollStep{100};

} // namespace

bool TTimedMutex::TryLockFor(std::chrono::microseconds timeout)
{
    if (mMutex.try_lock())
        return true;
    // Real time, not the engine's clock: a fake clock in tests must not make
    // the wait end at once or never.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(kPollStep);
        if (mMutex.try_lock())
            return true;
    }
    return false;
}

} // namespace os
