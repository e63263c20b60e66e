#pragma once
// Millisecond time and sleeping, the operating-system layer's stand-in for
// the multimedia timer. Time is monotonic and wraps as unsigned 32-bit, as
// the engine's arithmetic on it expects.
//
// Tests install a fake source with SetClockSource; everything that asks for
// the time or sleeps then goes through it.

#include <atomic>
#include <cstdint>

namespace os {

// Where time comes from. Implementations must be callable from any thread.
class TClockSource {
public:
    virtual ~TClockSource() = default;
    // Milliseconds since an arbitrary origin, wrapping at 2^32.
    virtual uint32_t NowMs() = 0;
    // Blocks the caller for about `ms` milliseconds (0 yields).
    virtual void SleepMs(uint32_t ms) = 0;
};

// Monotonic milliseconds (timeGetTime).
uint32_t TimeGetTime();
// Sleeps the calling thread.
void SleepMs(uint32_t ms);

// False while a fake source is installed: waits for outside events must
// then sleep through SleepMs, or its time would never move.
bool IsRealClock();

// Replaces the clock for the whole process; nullptr restores the real one.
// The source is not owned and must outlive its installation.
void SetClockSource(TClockSource* source);

// A clock that moves only when told to. Sleeping advances it, so code that
// waits in a loop still makes progress under test.
class TFakeClock : public TClockSource {
public:
    explicit TFakeClock(uint32_t start = 0) : mNow(start) {}
    uint32_t NowMs() override { return mNow.load(); }
    void SleepMs(uint32_t ms) override { mNow.fetch_add(ms); }
    void Advance(uint32_t ms) { mNow.fetch_add(ms); }
    void Set(uint32_t now) { mNow.store(now); }

private:
    std::atomic<uint32_t> mNow;
};

// Installs a fake clock for the lifetime of the object.
class TScopedClock {
public:
    explicit TScopedClock(TClockSource& source) { SetClockSource(&source); }
    ~TScopedClock() { SetClockSource(nullptr); }
    TScopedClock(const TScopedClock&) = delete;
    TScopedClock& operator=(const TScopedClock&) = delete;
};

} // namespace os
