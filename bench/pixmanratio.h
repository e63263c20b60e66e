#pragma once
// Times the device against pixman within one benchmark: each iteration
// draws the device's frame and then pixman's, so both meet the same load
// on a shared machine. The benchmark's time is the device's (register with
// UseManualTime); counters: the device's MPix/s and speed_vs_pixman, the
// device's speed over pixman's, that is pixman's time over the device's (at
// or above 1: as fast as pixman or faster).

#include <benchmark/benchmark.h>

#include <chrono>

namespace benchsupport {

template <class TDeviceFrame, class TPixmanFrame>
void AlternateWithPixman(benchmark::State& state, double pixels, TDeviceFrame&& device, TPixmanFrame&& pixman)
{
    using TClock = std::chrono::steady_clock;
    double deviceSeconds = 0, pixmanSeconds = 0;
    for (auto _ : state) {
        const TClock::time_point t0 = TClock::now();
        device();
        const TClock::time_point t1 = TClock::now();
        pixman();
        const TClock::time_point t2 = TClock::now();
        const double seconds = std::chrono::duration<double>(t1 - t0).count();
        deviceSeconds += seconds;
        pixmanSeconds += std::chrono::duration<double>(t2 - t1).count();
        state.SetIterationTime(seconds);
    }
    if (deviceSeconds > 0) {
        state.counters["MPix/s"] = pixels * double(state.iterations()) / deviceSeconds / 1e6;
        state.counters["speed_vs_pixman"] = pixmanSeconds / deviceSeconds;
    }
}

} // namespace benchsupport
