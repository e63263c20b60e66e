/*
 * Tracks jigsaw pieces through scatter, pick, drag, turn and drop. The index in mHeld links Pick
 * to Move, TurnHeld and Drop, and -1 means nothing is held. A drop snaps only when the piece is
 * close and upright, and only a snapping drop releases the piece and counts a placement. Solved
 * means every piece has mPlaced set.
 */
#include "game/minigames/rules/jigsawrules.h"

#include "game/minigames/rules/minigamescore.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

CJigsawRules::CJigsawRules(const std::vector<TPoint>& homes)
{
    mPieces.reserve(homes.size());
    for (const TPoint& home : homes) {
        TJigsawPiece piece;
        piece.mHome = home;
        piece.mPosition = TVec2(float(home.x), float(home.y));
        mPieces.push_back(piece);
    }
}

void CJigsawRules::Scatter(int stackX, int stackY, int windowWidth, int windowHeight,
                           const TRandomSource& random)
{
    const int maxX = std::max(0, windowWidth - 1);
    const int maxY = std::max(0, windowHeight - 1);
    for (TJigsawPiece& piece : mPieces) {
        const uint32_t first = random();
        const uint32_t second = random();
        const uint32_t third = random();
        // The stack's origin comes from the description: summed wide.
        const int64_t x = int64_t(stackX) - 20 + second % 10;
        const int64_t y = int64_t(stackY) - 20 + first % 10;
        piece.mPosition =
            TVec2(float(std::clamp<int64_t>(x, 0, maxX)), float(std::clamp<int64_t>(y, 0, maxY)));
        // The turn is applied on top of the piece's current transform, so scattering twice adds
        // the turns together.
        piece.mTransform.Rotate(float(third & 3) * kQuarterTurn);
    }
}

void CJigsawRules::Pick(int index)
{
    mHeld = index;
    // Picking a placed piece clears mPlaced, so IsSolved is false again until the piece snaps
    // back.
    mPieces[index].mPlaced = false;
}

bool CJigsawRules::Move(const TPoint& point)
{
    if (mHeld < 0)
        return false;
    mPieces[mHeld].mPosition = TVec2(float(point.x), float(point.y));
    return true;
}

void CJigsawRules::TurnHeld()
{
    if (mHeld >= 0)
        mPieces[mHeld].mTransform.Rotate(kQuarterTurn);
}

TJigsawDrop CJigsawRules::Drop(const std::function<void()>& complete)
{
    TJigsawDrop result;
    if (mHeld < 0)
        return result;
    TJigsawPiece& piece = mPieces[mHeld];
    const bool near = std::fabs(piece.mPosition.x - float(piece.mHome.x)) <= float(kSnapDistance) &&
                      std::fabs(piece.mPosition.y - float(piece.mHome.y)) <= float(kSnapDistance);
    // A far or turned piece returns with mHeld unchanged, so Move and TurnHeld keep acting on it.
    if (!near || !IsUpright(piece.mTransform))
        return result;
    piece.mPosition = TVec2(float(piece.mHome.x), float(piece.mHome.y));
    piece.mPlaced = true;
    result.mSnapped = true;
    result.mCompleted = IsSolved();
    if (result.mCompleted && complete)
        complete();
    ++mPlacementCount;
    mHeld = -1;
    return result;
}

bool CJigsawRules::IsUpright(const TMat3& m)
{
    constexpr float kTolerance = 0.001f;
    // Only the 2 × 2 rotation part is tested, with a strict bound, so the translation column plays
    // no part here.
    return std::fabs(m.At(0, 0) - 1.0f) < kTolerance && std::fabs(m.At(0, 1)) < kTolerance &&
           std::fabs(m.At(1, 0)) < kTolerance && std::fabs(m.At(1, 1) - 1.0f) < kTolerance;
}

int CJigsawRules::TurnsToUpright(const TMat3& m)
{
    const int turns = int(std::lround(std::atan2(m.At(0, 1), m.At(0, 0)) / kQuarterTurn));
    // Negates the reading and folds it into 0 to 3: a reading of 1 gives 3, -1 gives 1, and 2 or
    // -2 gives 2.
    return ((-turns) % 4 + 4) % 4;
}

bool CJigsawRules::IsSolved() const
{
    return std::all_of(mPieces.begin(), mPieces.end(), [](const TJigsawPiece& p) { return p.mPlaced; });
}

int CJigsawRules::GetScore(bool hasTimer, float fractionLeft)
{
    return MoveScore(mPlacementCount, 100, 5, hasTimer, fractionLeft);
}
