#pragma once
// The order in which a benchmark's sides take their turns, iteration by
// iteration. A side timed right after another meets the caches and memory
// traffic that one left; a fixed order hands one side the same leftovers
// every time (always first moved a full-screen ratio by about 15%). So the
// order turns: for n sides, n iterations rotate 0, 1, ..., n - 1 and the
// next n rotate its mirror 0, n - 1, ..., 1. Over those 2 n iterations
// every side takes every place twice, and with two or three sides every
// side runs right after each other side (the last of one iteration
// counting before the first of the next) equally often.

#include <cstddef>
#include <cstdint>

namespace benchsupport {

// The side (0 to sides - 1) that goes `position`-th (0 to sides - 1) in
// iteration `iteration`.
constexpr size_t SideInTurn(uint64_t iteration, size_t position, size_t sides)
{
    const size_t rotated = size_t((iteration % sides + position) % sides);
    return (iteration / sides) % 2 == 0 ? rotated : (sides - rotated) % sides;
}

} // namespace benchsupport
