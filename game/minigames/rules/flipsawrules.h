#pragma once
// The swapping game's rules: a full board whose pieces the player exchanges
// two at a time; solved when every piece is home.

#include "game/minigames/rules/tileboard.h"

#include <cstdint>

// What one click on a tile did.
struct TFlipsawClick {
    // Both selections were set, so the two cells were exchanged.
    bool mExchanged = false;
    // After an exchange: which of the two selected pieces landed home.
    bool mFirstHome = false;
    bool mSecondHome = false;
    GamePiece* mFirst = nullptr;
    GamePiece* mSecond = nullptr;
    // Every piece is home.
    bool mSolved = false;
};

class CFlipsawRules {
public:
    // Board rows = tiles across, columns = tiles down, every cell filled.
    // The grid is one CTileGeometry::IsPlayableGrid allows.
    CFlipsawRules(uint16_t tilesAcross, uint16_t tilesDown, TRandomSource random = PlatformRandom());

    // Scrambles the board (may leave pieces, or all of them, at home).
    void Scramble() { mBoard.Scramble(); }
    // A click on the tile whose home is (hx, hy): selects it, and exchanges
    // once two tiles are selected (the same tile twice exchanges nothing).
    TFlipsawClick Click(uint16_t hx, uint16_t hy);

    const TileBoard& GetBoard() const { return mBoard; }
    TileBoard& GetBoard() { return mBoard; }
    GamePiece* GetFirstSelection() const { return mFirst; }
    uint16_t GetClickCount() const { return mClickCount; }
    // Caps the click count at 500, then scores it.
    int GetScore(bool hasTimer, float fractionLeft);

private:
    TileBoard mBoard;
    GamePiece* mFirst = nullptr;
    GamePiece* mSecond = nullptr;
    uint16_t mClickCount = 0;
};
