#pragma once
// The grid model of the picture-tile games: each cell holds one GamePiece or
// is empty, and a piece in cell (r, c) always has row r and column c. The
// board knows nothing of pictures or input; the games map its rows to the
// horizontal tile index and its columns to the vertical one.
//
// Indices passed in must lie inside the board. Random choices come from the
// board's random source (the engine's generator in the games).

#include "game/minigames/rules/gamepiece.h"
#include "game/minigames/rules/randomsource.h"

#include <cstdint>
#include <memory>
#include <vector>

class TileBoard {
public:
    // rowCount × columnCount cells; cell (r, c) gets a piece with home (r, c)
    // when r × columnCount + c < pieceCount and stays empty otherwise.
    TileBoard(uint16_t rowCount, uint16_t columnCount, uint16_t pieceCount,
              TRandomSource random = PlatformRandom());

    uint16_t GetRowCount() const { return static_cast<uint16_t>(mRows.size()); }
    // Length of the first row; 0 without rows.
    uint16_t GetColumnCount() const;
    // Null for an empty cell.
    GamePiece* GetPiece(uint16_t row, uint16_t column) const;

    // Exchanges two cells' contents (an empty cell moves like a piece).
    void SwapCells(uint16_t row1, uint16_t column1, uint16_t row2, uint16_t column2);
    // Moves a piece into an empty cell; false (nothing changed) when the
    // source is empty or the target occupied. Neighbourhood is the caller's.
    bool MovePiece(uint16_t fromRow, uint16_t fromColumn, uint16_t toRow, uint16_t toColumn);
    // The piece whose home is the cell (homes are unique); null if none.
    GamePiece* FindPieceByHome(uint16_t homeRow, uint16_t homeColumn) const;
    // True when every piece is at home.
    bool IsSolved() const;

    // Exchanges every cell, in row-major order, with a random cell.
    void Scramble();
    // Content of a random neighbouring cell; null when that cell is empty or
    // the board is a single cell. On one-row or one-column boards the
    // choice stays on the axis that has neighbours.
    GamePiece* GetRandomNeighbour(uint16_t row, uint16_t column);
    // Slides a random neighbour of the first empty cell into it.
    void SlideIntoEmpty();
    // 100 random slides: always solvable by sliding back.
    void ShuffleBySliding();

private:
    struct TCell {
        uint16_t mRow;
        uint16_t mColumn;
    };
    // Cell of the random neighbour; false when there is none.
    bool PickNeighbour(uint16_t row, uint16_t column, TCell& out);

    std::vector<std::vector<std::unique_ptr<GamePiece>>> mRows;
    // Every piece by its home, row-major: the games look each tile's piece
    // up on every layout, and a scan of the board made that quadratic.
    std::vector<GamePiece*> mByHome;
    TRandomSource mRandom;
};
