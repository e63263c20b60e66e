/*
 * Supplies the process clock. TimeGetTime and SleepMs forward to whichever TClockSource is
 * installed. That source is held in an atomic pointer that starts at the monotonic real clock and
 * returns to it when SetClockSource is given null.
 */
#include "core/os/system/clock.h"

#include <ctime>
#include <time.h>

namespace os {
namespace {

class TRealClock : public TClockSource {
public:
    uint32_t NowMs() override
    {
        timespec ts{};
        clock_gettime(CLOCK_MONOTONIC, &ts);
        // Truncating to 32 bits makes the value wrap every 2^32 ms: 4294967301 ms since the origin
        // reads as 5.
        const uint64_t ms = static_cast<uint64_t>(ts.tv_sec) * 1000u +
                            static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
        return static_cast<uint32_t>(ms);
    }

    void SleepMs(uint32_t ms) override
    {
        timespec req{static_cast<time_t>(ms / 1000u), static_cast<long>(ms % 1000u) * 1000000L};
        // When nanosleep is interrupted, it writes the unslept time back into req, so each retry
        // sleeps only the rest.
        while (nanosleep(&req, &req) != 0) {
        }
    }
};

TRealClock gRealClock;
std::atomic<TClockSource*> gSource{&gRealClock};

} // namespace

uint32_t TimeGetTime() { return gSource.load()->NowMs(); }

void SleepMs(uint32_t ms) { gSource.load()->SleepMs(ms); }

bool IsRealClock() { return gSource.load() == &gRealClock; }

void SetClockSource(TClockSource* source) { gSource.store(source ? source : &gRealClock); }

} // namespace os
