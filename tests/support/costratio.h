#pragma once
// Complexity guards: how a job's cost grows with its size, measured inside
// one test. Two jobs run in turns, a few times each, and each keeps its
// fastest run, timed in the processor time the test program spent: on a
// machine with more work than cores (the other tests, a build beside them)
// a longer job loses more of the wall clock to the others than a short
// one, which its own processor time does not show. One slow run (a page
// fault, a cache emptied by another program) does not count either. A
// guard bounds the ratio generously: only a change of growth (linear to
// quadratic) should cross it.

#include <algorithm>
#include <ctime>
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
        const std::clock_t start = std::clock();
        job.run();
        return double(std::clock() - start) / CLOCKS_PER_SEC;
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
