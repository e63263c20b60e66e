#pragma once
// The platform's millisecond time, read by clocks and timed tasks that have
// no clock of their own. Until the platform facade installs its timer (which
// hides the time a portal host holds the game), this is the OS layer's
// monotonic clock, so a fake OS clock drives it in tests.

#include <cstdint>

// Milliseconds, wrapping as unsigned 32-bit.
uint32_t GetPlatformTime();

// Replaces the time source; nullptr restores the OS clock. The function must
// be callable from any thread that reads the time.
using TPlatformTimeSource = uint32_t (*)();
void SetPlatformTimeSource(TPlatformTimeSource source);
