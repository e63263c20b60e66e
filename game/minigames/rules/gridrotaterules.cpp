/*
 * Keeps the 81 tile transforms, deals random quarter turns, adds one quarter turn per click and
 * tests each transform against the identity. Click returns the solved state, and each one is
 * counted for the score.
 */
#include "game/minigames/rules/gridrotaterules.h"

#include "game/minigames/rules/minigamescore.h"

#include <cmath>

bool CGridRotateRules::IsUpright(const TMat3& m)
{
    // Float rotations only come back near the identity, and the translation entries m02 and m12
    // are checked as well.
    constexpr float kTolerance = 0.001f;
    return std::fabs(m.At(0, 0) - 1.0f) <= kTolerance && std::fabs(m.At(0, 1)) <= kTolerance &&
           std::fabs(m.At(0, 2)) <= kTolerance && std::fabs(m.At(1, 0)) <= kTolerance &&
           std::fabs(m.At(1, 1) - 1.0f) <= kTolerance && std::fabs(m.At(1, 2)) <= kTolerance;
}

CGridRotateRules::CGridRotateRules() = default;

void CGridRotateRules::Deal(const TRandomSource& random)
{
    for (TMat3& transform : mTransforms) {
        // The reset comes first, so each tile ends 0 to 3 quarter turns from upright, whatever it
        // held before.
        transform = TMat3();
        transform.Rotate(float(random() & 3) * kQuarterTurn);
    }
}

bool CGridRotateRules::Click(int index)
{
    mTransforms[index].Rotate(kQuarterTurn);
    ++mRotationCount;
    return IsSolved();
}

bool CGridRotateRules::IsSolved() const
{
    for (const TMat3& transform : mTransforms) {
        if (!IsUpright(transform))
            return false;
    }
    return true;
}

int CGridRotateRules::GetScore(bool hasTimer, float fractionLeft)
{
    return MoveScore(mRotationCount, 100, 5, hasTimer, fractionLeft);
}
