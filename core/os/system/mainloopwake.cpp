/*
 * Holds the main loop's wake function in one process-wide slot under a mutex.
 */
#include "core/os/system/mainloopwake.h"

#include <mutex>

namespace os {
namespace {

std::mutex gWakeMutex;
std::function<void()> gWake;

} // namespace

void SetMainLoopWake(std::function<void()> wake)
{
    std::lock_guard<std::mutex> lock(gWakeMutex);
    gWake = std::move(wake);
}

void WakeMainLoop()
{
    std::lock_guard<std::mutex> lock(gWakeMutex);
    // The wake runs with the lock held. Clearing it therefore waits for a call in progress, and
    // the function must not call back into these two, as the mutex is not recursive.
    if (gWake)
        gWake();
}

} // namespace os
