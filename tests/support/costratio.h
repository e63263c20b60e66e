#pragma once
// Complexity guards: how a job's cost grows with its size, measured inside
// one test. Two jobs run in turns, a few times each, and each keeps its
// fastest run: a loaded machine slows both sides alike, and one slow run
// (a page fault, another program's burst) does not count. A guard bounds
// the ratio generously: only a change of growth (linear to quadratic)
// should cross it.

#include <algorithm>
#include <chrono>
#include <functional>
#include <limits>

namespace hmtest {

struct TCostRatio {
    double mFirstSeconds = std::numeric_limits<double>::max();
    double mSecondSeconds = std::numeric_limits<double>::max();
    // The second job's time over the first's.
    double Ratio() const { return mSecondSeconds / std::max(mFirstSeconds, 1e-9); }
};

// A job whose untimed `prepare` (when set) runs before each timed `run`:
// the part of a larger job that a guard measures apart.
struct TPreparedJob {
    std::function<void()> prepare;
    std::function<void()> run;
};

// `repetitions` turns of `first` then `second`, each timed alone.
inline TCostRatio MeasureCostRatio(int repetitions, const TPreparedJob& first, const TPreparedJob& second)
{
    auto seconds = [](const TPreparedJob& job) {
        if (job.prepare)
            job.prepare();
        const auto start = std::chrono::steady_clock::now();
        job.run();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    TCostRatio cost;
    for (int turn = 0; turn < repetitions; ++turn) {
        cost.mFirstSeconds = std::min(cost.mFirstSeconds, seconds(first));
        cost.mSecondSeconds = std::min(cost.mSecondSeconds, seconds(second));
    }
    return cost;
}

inline TCostRatio MeasureCostRatio(int repetitions, const std::function<void()>& first,
                                   const std::function<void()>& second)
{
    return MeasureCostRatio(repetitions, TPreparedJob{nullptr, first}, TPreparedJob{nullptr, second});
}

} // namespace hmtest
