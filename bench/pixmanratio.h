#pragma once
// Times a benchmark's sides within one benchmark, in turns: each iteration
// runs every side once, in the order bench/turns.h gives (no side always
// first), so all meet the same load on a shared machine and the same
// leftovers of each other.
//
// AlternateWithPixman times the device against pixman this way. The
// benchmark's time is the device's (register with UseManualTime);
// counters: the device's MPix/s and speed_vs_pixman, the device's speed
// over pixman's, that is pixman's time over the device's (at or above 1:
// as fast as pixman or faster). RunAgainstPixman runs such a program's
// benchmarks repeated and prints both counters' medians.

#include "bench/medians.h"
#include "bench/turns.h"

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>

namespace benchsupport {

// Runs `side(i)` for i in 0 .. N - 1 once per iteration, in turns, with
// `prepare(i)` untimed right before each. The iteration's time is side
// 0's (register with UseManualTime). Returns each side's seconds summed
// over the iterations.
template <size_t N, class TSide, class TPrepare>
std::array<double, N> TakeTurns(benchmark::State& state, TSide&& side, TPrepare&& prepare)
{
    using TClock = std::chrono::steady_clock;
    std::array<double, N> seconds{};
    uint64_t iteration = 0;
    for (auto _ : state) {
        double first = 0;
        for (size_t position = 0; position < N; ++position) {
            const size_t s = SideInTurn(iteration, position, N);
            prepare(s);
            const TClock::time_point start = TClock::now();
            side(s);
            const double taken = std::chrono::duration<double>(TClock::now() - start).count();
            seconds[s] += taken;
            if (s == 0)
                first = taken;
        }
        state.SetIterationTime(first);
        ++iteration;
    }
    return seconds;
}

template <class TDeviceFrame, class TPixmanFrame>
void AlternateWithPixman(benchmark::State& state, double pixels, TDeviceFrame&& device, TPixmanFrame&& pixman)
{
    const std::array<double, 2> seconds = TakeTurns<2>(
        state,
        [&](size_t side) {
            if (side == 0)
                device();
            else
                pixman();
        },
        [](size_t) {});
    if (seconds[0] > 0) {
        state.counters["MPix/s"] = pixels * double(state.iterations()) / seconds[0] / 1e6;
        state.counters["speed_vs_pixman"] = seconds[1] / seconds[0];
    }
}

// The main of a program of such benchmarks: runs those the command line
// selects, 5 repetitions unless it says otherwise, and prints MPix/s and
// speed_vs_pixman of each as the median over them.
inline int RunAgainstPixman(int argc, char** argv)
{
    TRepetitionReporter reporter({"MPix/s", "speed_vs_pixman"});
    if (const int failed = RunRepeated(argc, argv, reporter))
        return failed;
    PrintMedians(reporter,
                 "MPix/s, and speed_vs_pixman (pixman's time over the device's; above 1: the device "
                 "faster)");
    return 0;
}

} // namespace benchsupport
