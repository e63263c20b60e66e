// The order in which a benchmark's sides take their turns: every side in
// every place equally often, and (up to three sides) after each side
// equally often, so no side is always timed on what another left behind.

#include "bench/turns.h"

#include <gtest/gtest.h>

#include <map>
#include <utility>
#include <vector>

namespace {

using benchsupport::SideInTurn;

// The sides in the order they run over `iterations` iterations.
std::vector<size_t> Sequence(size_t sides, uint64_t iterations)
{
    std::vector<size_t> order;
    for (uint64_t i = 0; i < iterations; ++i)
        for (size_t p = 0; p < sides; ++p)
            order.push_back(SideInTurn(i, p, sides));
    return order;
}

TEST(Turns, EveryIterationRunsEverySideOnce)
{
    for (const size_t sides : {1u, 2u, 3u, 4u, 5u}) {
        for (uint64_t i = 0; i < 4 * sides; ++i) {
            std::vector<int> runs(sides, 0);
            for (size_t p = 0; p < sides; ++p) {
                const size_t side = SideInTurn(i, p, sides);
                ASSERT_LT(side, sides) << sides << " sides, iteration " << i;
                ++runs[side];
            }
            for (size_t s = 0; s < sides; ++s)
                EXPECT_EQ(runs[s], 1) << sides << " sides, iteration " << i << ", side " << s;
        }
    }
}

// Over 2 n iterations (the order's period), each of n sides takes each
// place twice; the iteration count does not matter beyond that.
TEST(Turns, EverySideTakesEveryPlaceEquallyOften)
{
    for (const size_t sides : {2u, 3u, 4u, 5u}) {
        const uint64_t period = 2 * sides;
        std::map<std::pair<size_t, size_t>, int> places;
        for (uint64_t i = 0; i < period; ++i)
            for (size_t p = 0; p < sides; ++p)
                ++places[{SideInTurn(i, p, sides), p}];
        for (size_t s = 0; s < sides; ++s)
            for (size_t p = 0; p < sides; ++p)
                EXPECT_EQ((places[{s, p}]), 2) << sides << " sides: side " << s << " in place " << p;
        // The next period repeats the first.
        for (size_t p = 0; p < sides; ++p)
            EXPECT_EQ(SideInTurn(period + 1, p, sides), SideInTurn(1, p, sides)) << sides << " sides";
    }
}

// Which side ran just before which, across iterations too (the first of
// an iteration follows the last of the one before): with two or three
// sides, each side follows every other side equally often, and follows
// itself as often as every other side follows itself.
TEST(Turns, EverySideFollowsEachOtherEquallyOften)
{
    for (const size_t sides : {2u, 3u}) {
        const std::vector<size_t> order = Sequence(sides, 2 * sides);
        std::map<std::pair<size_t, size_t>, int> follows; // (before, after)
        for (size_t i = 0; i < order.size(); ++i)
            ++follows[{order[(i + order.size() - 1) % order.size()], order[i]}];
        const int others = follows[{1, 0}];
        const int self = follows[{0, 0}];
        EXPECT_GT(others, 0) << sides << " sides";
        for (size_t after = 0; after < sides; ++after)
            for (size_t before = 0; before < sides; ++before)
                EXPECT_EQ((follows[{before, after}]), before == after ? self : others)
                    << sides << " sides: " << after << " after " << before;
    }
}

} // namespace
