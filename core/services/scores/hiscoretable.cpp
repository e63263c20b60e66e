/*
 * Keeps a score table sorted from the highest score down and capped at kMaxLocalRows rows. Every
 * path that changes the rows ends in RankRows, so the ranks always match the current order.
 */
#include "core/services/scores/hiscoretable.h"

#include <algorithm>

void RankRows(std::vector<HiscoreRow>& rows)
{
    int rank = 0;
    int ties = 0;
    int previous = 0;
    bool first = true;
    for (HiscoreRow& row : rows) {
        // Trace for 90, 80, 80, 70: 90 gets 1; the first 80 gets 1+0+1=2; the second 80 is a tie
        // (ties=1) and keeps 2; 70 gets 2+1+1=4.
        if (first || row.mScore != previous) {
            rank += ties + 1;
            ties = 0;
        } else {
            ++ties;
        }
        row.mRank = rank;
        previous = row.mScore;
        first = false;
    }
}

bool InsertRow(HiscoreTable& table, HiscoreRow row, bool onePerPlayer)
{
    std::vector<HiscoreRow>& rows = table.mRows;
    if (onePerPlayer) {
        auto own =
            std::find_if(rows.begin(), rows.end(), [&](const HiscoreRow& r) { return r.mName == row.mName; });
        if (own != rows.end()) {
            // An equal score is rejected too, and the old row stays untouched.
            if (own->mScore >= row.mScore)
                return false;
            row.mGuid = own->mGuid;
            rows.erase(own);
        }
    }
    auto below =
        std::find_if(rows.begin(), rows.end(), [&](const HiscoreRow& r) { return r.mScore < row.mScore; });
    // Here nothing is inserted, but the table is still ranked before returning.
    if (below == rows.end() && int(rows.size()) >= kMaxLocalRows) {
        RankRows(rows);
        return false;
    }
    rows.insert(below, std::move(row));
    if (int(rows.size()) > kMaxLocalRows)
        rows.resize(kMaxLocalRows);
    RankRows(rows);
    return true;
}

void RemovePlayerRows(HiscoreTable& table, const TString& player)
{
    std::erase_if(table.mRows, [&](const HiscoreRow& r) { return r.mName == player; });
    RankRows(table.mRows);
}
