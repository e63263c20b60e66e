/*
 * Grid of owned pieces for the tile games. Cells hold unique_ptrs that are only moved or swapped
 * between cells, so the raw pointers in mByHome and those handed to the games keep pointing at the
 * same pieces. SwapCells and MovePiece each set the moved piece's position to its new cell, which
 * keeps a piece's row and column equal to its cell. Every random choice goes through PickNeighbour
 * or Scramble, both drawing from mRandom.
 */
#include "game/minigames/rules/tileboard.h"

#include <utility>

namespace {

constexpr int kShuffleSlides = 100;

} // namespace

TileBoard::TileBoard(uint16_t rowCount, uint16_t columnCount, uint16_t pieceCount, TRandomSource random)
    : mRandom(std::move(random))
{
    mRows.resize(rowCount);
    mByHome.resize(size_t(rowCount) * columnCount);
    for (uint16_t r = 0; r < rowCount; ++r) {
        mRows[r].resize(columnCount);
        for (uint16_t c = 0; c < columnCount; ++c) {
            // Row-major index, the order mByHome uses. On a 4 × 4 board with 15 pieces, cell (3,
            // 3) has index 15, so it stays empty and its mByHome entry stays null.
            const size_t index = size_t(r) * columnCount + c;
            if (index < pieceCount) {
                mRows[r][c] = std::make_unique<GamePiece>(r, c);
                mByHome[index] = mRows[r][c].get();
            }
        }
    }
}

uint16_t TileBoard::GetColumnCount() const
{
    // The constructor gives every row the same length, so the first row stands for all of them.
    return mRows.empty() ? 0 : static_cast<uint16_t>(mRows[0].size());
}

GamePiece* TileBoard::GetPiece(uint16_t row, uint16_t column) const
{
    return mRows[row][column].get();
}

void TileBoard::SwapCells(uint16_t row1, uint16_t column1, uint16_t row2, uint16_t column2)
{
    std::swap(mRows[row1][column1], mRows[row2][column2]);
    // Empty cells take part in the exchange but have no position to update.
    if (GamePiece* a = mRows[row1][column1].get())
        a->SetPosition(row1, column1);
    if (GamePiece* b = mRows[row2][column2].get())
        b->SetPosition(row2, column2);
}

bool TileBoard::MovePiece(uint16_t fromRow, uint16_t fromColumn, uint16_t toRow, uint16_t toColumn)
{
    if (!mRows[fromRow][fromColumn] || mRows[toRow][toColumn])
        return false;
    // The source's unique_ptr is left null, so the old cell becomes the gap. The piece object
    // itself is the same one, so pointers to it stay valid.
    mRows[toRow][toColumn] = std::move(mRows[fromRow][fromColumn]);
    mRows[toRow][toColumn]->SetPosition(toRow, toColumn);
    return true;
}

GamePiece* TileBoard::FindPieceByHome(uint16_t homeRow, uint16_t homeColumn) const
{
    const uint16_t columnCount = GetColumnCount();
    // Out-of-range homes give null instead of reading past mByHome, unlike the other accessors,
    // which expect valid indices.
    if (homeRow >= GetRowCount() || homeColumn >= columnCount)
        return nullptr;
    return mByHome[size_t(homeRow) * columnCount + homeColumn];
}

bool TileBoard::IsSolved() const
{
    for (const auto& row : mRows) {
        for (const auto& piece : row) {
            // Empty cells are skipped, so where the gap lies does not matter.
            if (piece && !piece->IsHome())
                return false;
        }
    }
    return true;
}

void TileBoard::Scramble()
{
    const uint16_t rowCount = GetRowCount();
    const uint16_t columnCount = GetColumnCount();
    // Guards the modulo below against a zero divisor.
    if (rowCount == 0 || columnCount == 0)
        return;
    for (uint16_t r = 0; r < rowCount; ++r) {
        for (uint16_t c = 0; c < columnCount; ++c) {
            // A cell may draw itself as its partner, which leaves it unchanged.
            const uint16_t a = static_cast<uint16_t>(mRandom() % rowCount);
            const uint16_t b = static_cast<uint16_t>(mRandom() % columnCount);
            SwapCells(r, c, a, b);
        }
    }
}

bool TileBoard::PickNeighbour(uint16_t row, uint16_t column, TCell& out)
{
    // All three numbers are drawn on every call, used or not, so each call consumes the same
    // stretch of the random sequence.
    const uint32_t first = mRandom();
    const uint32_t second = mRandom();
    const uint32_t third = mRandom();
    const uint16_t rowCount = GetRowCount();
    const uint16_t columnCount = GetColumnCount();

    bool backColumn = first % 2 == 0;
    bool backRow = second % 2 == 0;
    // Edges force the step inward: row 0 always steps to row 1, and the last row always steps
    // back.
    if (row == 0)
        backRow = false;
    else if (row == rowCount - 1)
        backRow = true;
    if (column == 0)
        backColumn = false;
    else if (column == columnCount - 1)
        backColumn = true;

    // A line of cells has neighbours on one axis only; stay on that axis
    // instead of stepping off the board.
    bool alongColumns = third % 2 == 0;
    // Example: a 1 × 4 board has one row, so a third draw that picks rows is switched to columns.
    // At (0, 3), the last column, backColumn is forced and the result is (0, 2).
    if (alongColumns && columnCount < 2)
        alongColumns = false;
    else if (!alongColumns && rowCount < 2)
        alongColumns = true;
    // Still no axis with two cells means a 1 × 1 board, which has no neighbour.
    if ((alongColumns && columnCount < 2) || (!alongColumns && rowCount < 2))
        return false;

    if (alongColumns)
        out = {row, static_cast<uint16_t>(backColumn ? column - 1 : column + 1)};
    else
        out = {static_cast<uint16_t>(backRow ? row - 1 : row + 1), column};
    return true;
}

GamePiece* TileBoard::GetRandomNeighbour(uint16_t row, uint16_t column)
{
    TCell cell{};
    if (!PickNeighbour(row, column, cell))
        return nullptr;
    // Null when the chosen neighbour cell is the gap.
    return GetPiece(cell.mRow, cell.mColumn);
}

void TileBoard::SlideIntoEmpty()
{
    for (uint16_t r = 0; r < GetRowCount(); ++r) {
        for (uint16_t c = 0; c < GetColumnCount(); ++c) {
            // Only the first empty cell in row-major order is used; on a full board nothing
            // changes.
            if (mRows[r][c])
                continue;
            TCell from{};
            // MovePiece's result is not checked: if the picked neighbour is empty too, this call
            // moves nothing.
            if (PickNeighbour(r, c, from))
                MovePiece(from.mRow, from.mColumn, r, c);
            return;
        }
    }
}

void TileBoard::ShuffleBySliding()
{
    for (int i = 0; i < kShuffleSlides; ++i)
        SlideIntoEmpty();
}
