/*
 * Reads time through an optional replacement function held atomically, falling back to the OS
 * clock.
 */
#include "core/platform/platformtime.h"

#include "core/os/system/clock.h"

#include <atomic>

namespace {
std::atomic<TPlatformTimeSource> gTimeSource{nullptr};
}

uint32_t GetPlatformTime()
{
    // The pointer is loaded once, so a concurrent reset to nullptr cannot fall between the test
    // and the call.
    TPlatformTimeSource source = gTimeSource.load();
    return source ? source() : os::TimeGetTime();
}

void SetPlatformTimeSource(TPlatformTimeSource source)
{
    gTimeSource.store(source);
}
