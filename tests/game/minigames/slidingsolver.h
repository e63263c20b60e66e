/*
 * SolveSlides returns the home cells of the tiles to click, one per slide and in play order, for a
 * click that takes a home cell. It returns an empty list when the board is already solved. Each
 * state is a row-major vector of home indices with −1 for the gap, and the goal keeps the gap in
 * the last cell.
 */
#pragma once
// The tests' solver of a sliding board: a breadth-first search over the
// board's states (small boards only) for the shortest list of tiles, by
// home cell, to slide.

#include "game/minigames/rules/tileboard.h"

#include <deque>
#include <map>
#include <utility>
#include <vector>

namespace hmtest {

inline std::vector<std::pair<uint16_t, uint16_t>> SolveSlides(const TileBoard& board)
{
    const int rows = board.GetRowCount(), columns = board.GetColumnCount(), cells = rows * columns;
    std::vector<int> start;
    for (uint16_t r = 0; r < rows; ++r)
        for (uint16_t c = 0; c < columns; ++c) {
            const GamePiece* p = board.GetPiece(r, c);
            start.push_back(p ? p->GetHomeRow() * columns + p->GetHomeColumn() : -1);
        }
    std::vector<int> goal(size_t(cells), 0);
    for (int i = 0; i < cells; ++i)
        goal[size_t(i)] = i == cells - 1 ? -1 : i;
    // state -> (previous state, home of the tile slid)
    std::map<std::vector<int>, std::pair<std::vector<int>, int>> from;
    std::deque<std::vector<int>> queue{start};
    from[start] = {{}, -1};
    // Stops as soon as the goal has been recorded, so the path found to it is a shortest one.
    while (!queue.empty() && !from.count(goal)) {
        const std::vector<int> state = queue.front();
        queue.pop_front();
        int gap = 0;
        while (state[size_t(gap)] != -1)
            ++gap;
        const int steps[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
        for (const auto& s : steps) {
            const int r = gap / columns + s[0], c = gap % columns + s[1];
            if (r < 0 || r >= rows || c < 0 || c >= columns)
                continue;
            std::vector<int> next = state;
            std::swap(next[size_t(gap)], next[size_t(r * columns + c)]);
            // emplace succeeds only for unseen states, so each state is queued once and keeps its
            // first, shortest predecessor together with the tile the gap swapped with.
            if (from.emplace(next, std::make_pair(state, state[size_t(r * columns + c)])).second)
                queue.push_back(next);
        }
    }
    std::vector<std::pair<uint16_t, uint16_t>> homes;
    // Walks back from the goal to the start, which is marked by −1, inserting at the front so the
    // list begins with the first slide; home h becomes (h / columns, h % columns).
    for (std::vector<int> s = goal; from.at(s).second >= 0; s = from.at(s).first) {
        const int home = from.at(s).second;
        homes.insert(homes.begin(), {uint16_t(home / columns), uint16_t(home % columns)});
    }
    return homes;
}

} // namespace hmtest
