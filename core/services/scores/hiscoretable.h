#pragma once
// Ordering and ranking of score tables.

#include "core/services/scores/hiscoredata.h"

// Ranks rows from the top: a row whose score differs from the one above
// gets the number of rows above it plus 1, a row with an equal score shares
// the rank above it (90, 80, 80, 70 rank 1, 2, 2, 4). The first row is
// always rank 1, whatever its score.
void RankRows(std::vector<HiscoreRow>& rows);

// Puts `row` below every row with a score at least as high, keeps at most
// kMaxLocalRows rows (the lowest falls off a full table; a new lowest score
// on a full table is dropped) and ranks the table again.
//
// With `onePerPlayer` the player's first row decides: a score not above it
// inserts nothing; a higher one replaces that row and keeps its guid.
// Answers whether the row went in.
bool InsertRow(HiscoreTable& table, HiscoreRow row, bool onePerPlayer);

// Removes the rows of `player`; the rest keep their order and are ranked
// again.
void RemovePlayerRows(HiscoreTable& table, const TString& player);
