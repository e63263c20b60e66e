#pragma once
// One tile of a TileBoard: the cell it is in now and the cell it belongs in.

#include <cstdint>

class GamePiece {
public:
    // Current and home cell both start at (row, column); the home never changes.
    GamePiece(uint16_t row, uint16_t column);
    virtual ~GamePiece() = default;

    void SetPosition(uint16_t row, uint16_t column);
    uint16_t GetRow() const { return mRow; }
    uint16_t GetColumn() const { return mColumn; }
    uint16_t GetHomeRow() const { return mHomeRow; }
    uint16_t GetHomeColumn() const { return mHomeColumn; }
    bool IsHome() const { return mRow == mHomeRow && mColumn == mHomeColumn; }

private:
    uint16_t mRow;
    uint16_t mColumn;
    uint16_t mHomeRow;
    uint16_t mHomeColumn;
};
