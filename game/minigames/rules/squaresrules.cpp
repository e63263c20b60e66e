/*
 * Rules of the sliding game on top of a TileBoard. Click finds a tile by its home, slides it into
 * an adjacent gap and counts the move. GlideStep then carries the tile's sprite toward its new
 * cell over several calls. The board has tilesAcross × tilesDown cells and one fewer piece, so the
 * last cell in row-major order starts as the only gap.
 */
#include "game/minigames/rules/squaresrules.h"

#include "game/minigames/rules/minigamescore.h"

#include <cmath>
#include <utility>

CSquaresRules::CSquaresRules(uint16_t tilesAcross, uint16_t tilesDown, TRandomSource random)
    : mBoard(tilesAcross, tilesDown, static_cast<uint16_t>(tilesAcross * tilesDown - 1), std::move(random))
{
}

TSquaresClick CSquaresRules::Click(uint16_t hx, uint16_t hy)
{
    TSquaresClick result;
    GamePiece* piece = mBoard.FindPieceByHome(hx, hy);
    if (!piece)
        return result;
    mMoving = piece;
    const uint16_t x = piece->GetRow();
    const uint16_t y = piece->GetColumn();
    const uint16_t rows = mBoard.GetRowCount();
    const uint16_t columns = mBoard.GetColumnCount();
    // Row is the horizontal tile index. MovePiece refuses an occupied target, so the chain stops
    // at the one neighbour that is the gap. The bounds tests keep x - 1 from wrapping below 0.
    result.mMoved = (x > 0 && mBoard.MovePiece(x, y, x - 1, y)) ||
                    (x + 1 < rows && mBoard.MovePiece(x, y, x + 1, y)) ||
                    (y > 0 && mBoard.MovePiece(x, y, x, y - 1)) ||
                    (y + 1 < columns && mBoard.MovePiece(x, y, x, y + 1));
    ++mMoveCount;
    result.mSolved = mBoard.IsSolved();
    return result;
}

bool CSquaresRules::GlideStep(TVec3& current, const TVec3& target)
{
    if (std::fabs(current.x - target.x) < 2.0f && std::fabs(current.y - target.y) < 2.0f &&
        std::fabs(current.z - target.z) < 2.0f) {
        current = target;
        return true;
    }
    // Example on one axis, 100 from the target: the calls give 35, 12.25, 4.29 and 1.5, and the
    // fifth call snaps and returns true.
    current = TVec3(target.x + (current.x - target.x) * 0.35f, target.y + (current.y - target.y) * 0.35f,
                    target.z + (current.z - target.z) * 0.35f);
    return false;
}

int CSquaresRules::GetScore(bool hasTimer, float fractionLeft)
{
    return MoveScore(mMoveCount, 500, 1, hasTimer, fractionLeft);
}
