/*
 * Turns clicks into exchanges on a fully filled TileBoard. Each click records a piece as the first
 * or second selection, and the second one swaps the two cells, reports which pieces landed home
 * and clears both selections.
 */
#include "game/minigames/rules/flipsawrules.h"

#include "game/minigames/rules/minigamescore.h"

#include <utility>

CFlipsawRules::CFlipsawRules(uint16_t tilesAcross, uint16_t tilesDown, TRandomSource random)
    : mBoard(tilesAcross, tilesDown, static_cast<uint16_t>(tilesAcross * tilesDown), std::move(random))
{
}

TFlipsawClick CFlipsawRules::Click(uint16_t hx, uint16_t hy)
{
    TFlipsawClick result;
    GamePiece* piece = mBoard.FindPieceByHome(hx, hy);
    if (!mFirst)
        mFirst = piece;
    else if (!mSecond)
        mSecond = piece;

    // Only a full pair exchanges; a click that sets just mFirst returns with mExchanged false.
    if (mFirst && mSecond) {
        mBoard.SwapCells(mFirst->GetRow(), mFirst->GetColumn(), mSecond->GetRow(), mSecond->GetColumn());
        result.mExchanged = true;
        result.mFirst = mFirst;
        result.mSecond = mSecond;
        result.mFirstHome = mFirst->IsHome();
        result.mSecondHome = mSecond->IsHome();
        mFirst = nullptr;
        mSecond = nullptr;
    }
    // Every click counts, first selections too, so one exchange adds 2 toward the 500 cap.
    ++mClickCount;
    result.mSolved = mBoard.IsSolved();
    return result;
}

int CFlipsawRules::GetScore(bool hasTimer, float fractionLeft)
{
    return MoveScore(mClickCount, 500, 1, hasTimer, fractionLeft);
}
