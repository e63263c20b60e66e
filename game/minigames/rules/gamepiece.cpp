/*
 * Stores a piece's current cell; its home cell stays as constructed.
 */
#include "game/minigames/rules/gamepiece.h"

GamePiece::GamePiece(uint16_t row, uint16_t column)
    : mRow(row), mColumn(column), mHomeRow(row), mHomeColumn(column)
{
}

void GamePiece::SetPosition(uint16_t row, uint16_t column)
{
    mRow = row;
    mColumn = column;
}
