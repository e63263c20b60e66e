/*
 * Computes the level scores and caps the caller's move counter in place.
 */
#include "game/minigames/rules/minigamescore.h"

int MoveScore(uint32_t& count, uint32_t cap, int costPerMove, bool hasTimer, float fractionLeft)
{
    if (count > cap)
        count = cap;
    if (!hasTimer)
        return 0;
    // Example: count 600, cap 500, cost 1 and fractionLeft 0.5 give 500 - 500 + 250 = 250, and the
    // counter is left at 500.
    return 500 - costPerMove * int(count) + int(500.0f * fractionLeft);
}

int MoveScore(uint16_t& count, uint16_t cap, int costPerMove, bool hasTimer, float fractionLeft)
{
    // Widened so the 32-bit version does the work; the capped value fits back because the cap is
    // 16-bit.
    uint32_t wide = count;
    const int score = MoveScore(wide, cap, costPerMove, hasTimer, fractionLeft);
    count = static_cast<uint16_t>(wide);
    return score;
}

int TimeScore(bool hasTimer, float fractionLeft)
{
    return hasTimer ? int(1000.0f * fractionLeft) : 0;
}
