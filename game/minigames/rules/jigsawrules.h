#pragma once
// The jigsaw's rules: pieces start on a small pile, turned by quarter turns;
// a held piece follows the pointer, turns by quarter turns, and snaps home
// when dropped within 20 pixels of it upright. Solved when all are placed.

#include "game/minigames/rules/randomsource.h"
#include "core/platform/mat.h"
#include "core/platform/rect.h"
#include "core/platform/vec.h"

#include <cstdint>
#include <functional>
#include <vector>

struct TJigsawPiece {
    TPoint mHome;
    TVec2 mPosition;
    TMat3 mTransform;
    bool mPlaced = false;
};

struct TJigsawDrop {
    bool mSnapped = false;
    // The drop placed the last piece.
    bool mCompleted = false;
};

class CJigsawRules {
public:
    static constexpr int kSnapDistance = 20;
    static constexpr float kQuarterTurn = 1.5707964f;

    // One loose, upright piece per home position, each resting at its home.
    explicit CJigsawRules(const std::vector<TPoint>& homes);

    // Each piece, in order, to a random spot of the 10 × 10 square 20 pixels
    // up and left of the stack point, turned by 0 to 3 quarter turns. The
    // spot is kept inside the window (0 to size - 1 on each axis), so a stack
    // point near the edge does not throw pieces off screen.
    void Scatter(int stackX, int stackY, int windowWidth, int windowHeight, const TRandomSource& random);

    // The piece under the pointer is taken: it is held and no longer placed.
    void Pick(int index);
    // The held piece's centre follows the pointer; false without one.
    bool Move(const TPoint& point);
    // The held piece turns by one quarter turn.
    void TurnHeld();
    // Drops the held piece: it snaps home, or stays held when too far or
    // turned. When the snap places the last piece, `complete` runs before
    // the placement is counted, so the level's score leaves that one out.
    TJigsawDrop Drop(const std::function<void()>& complete = {});

    // |m00 - 1|, |m01|, |m10|, |m11 - 1| each below 0.001.
    static bool IsUpright(const TMat3& transform);
    // Quarter turns (0 to 3) that bring the transform upright.
    static int TurnsToUpright(const TMat3& transform);
    bool IsSolved() const;

    int GetHeld() const { return mHeld; }
    const std::vector<TJigsawPiece>& GetPieces() const { return mPieces; }
    uint32_t GetPlacementCount() const { return mPlacementCount; }
    // Caps the placement count at 100, then scores it at 5 a piece.
    int GetScore(bool hasTimer, float fractionLeft);

private:
    std::vector<TJigsawPiece> mPieces;
    int mHeld = -1;
    uint32_t mPlacementCount = 0;
};
