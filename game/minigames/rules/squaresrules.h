#pragma once
// The sliding game's rules: a board with one gap; a tile next to the gap
// slides into it and then glides to its cell. Solved when every tile is home.

#include "game/minigames/rules/tileboard.h"
#include "core/platform/vec.h"

#include <cstdint>

struct TSquaresClick {
    // The tile moved into the gap (false: it was blocked).
    bool mMoved = false;
    // Every tile is home.
    bool mSolved = false;
};

class CSquaresRules {
public:
    // Pieces for every cell but the last, which starts as the gap. The grid
    // is one CTileGeometry::IsPlayableGrid allows.
    CSquaresRules(uint16_t tilesAcross, uint16_t tilesDown, TRandomSource random = PlatformRandom());

    // 100 random slides; neither counts moves nor tests for a solved board.
    void Shuffle() { mBoard.ShuffleBySliding(); }
    // True while a tile glides; clicks are then not taken.
    bool IsGliding() const { return mMoving != nullptr; }
    // A click on the tile whose home is (hx, hy), taken only while nothing
    // glides: the tile becomes the gliding one and moves left, right, up or
    // down (the first that is the gap). Blocked or not, the click counts.
    TSquaresClick Click(uint16_t hx, uint16_t hy);
    GamePiece* GetMovingPiece() const { return mMoving; }
    // The glide has ended (its sprite rests on its cell).
    void StopGliding() { mMoving = nullptr; }
    // One glide step from `current` toward `target`: snaps and returns true
    // when each axis is less than 2 away, else leaves 35 % of the distance.
    static bool GlideStep(TVec3& current, const TVec3& target);

    const TileBoard& GetBoard() const { return mBoard; }
    TileBoard& GetBoard() { return mBoard; }
    uint16_t GetMoveCount() const { return mMoveCount; }
    // Caps the move count at 500, then scores it.
    int GetScore(bool hasTimer, float fractionLeft);

private:
    TileBoard mBoard;
    GamePiece* mMoving = nullptr;
    uint16_t mMoveCount = 0;
};
