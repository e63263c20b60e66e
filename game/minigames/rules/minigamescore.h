#pragma once
// The mini-games' scores, computed when a level completes: 500 less a cost
// per counted move, plus up to 500 for the time left. Without a timer
// window every score is 0.

#include <cstdint>

// Lowers `count` to `cap` (the stored count is capped too), then
// 500 - costPerMove × count + trunc(500 × fractionLeft); 0 without a timer.
int MoveScore(uint32_t& count, uint32_t cap, int costPerMove, bool hasTimer, float fractionLeft);
// The 16-bit counters of the tile games.
int MoveScore(uint16_t& count, uint16_t cap, int costPerMove, bool hasTimer, float fractionLeft);
// trunc(1000 × fractionLeft); 0 without a timer.
int TimeScore(bool hasTimer, float fractionLeft);
