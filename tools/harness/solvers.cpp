#include "tools/harness/solvers.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <map>
#include <sstream>

namespace harness {
namespace {

// Boards stay small: a grid side and the pieces a line may name.
constexpr int kLargestSide = 16;
// The sliding search gives up beyond this many positions.
constexpr long kSearchLimit = 4000000;
constexpr int kDeepestSlide = 80;

struct TTile {
    int x = 0;
    int y = 0;
    int a = 0; // home x, turns, face-up or found, by game
    int b = 0; // home y
    int px = 0;
    int py = 0;
    std::string word; // a card's face
};

// Reads the fields of one line after its first word by their roles: 'x',
// 'y', 'a', 'b' fill those members, 'P' and 'Q' the click point, 'w' the
// word. False for a missing, extra or out-of-range field.
bool ReadFields(std::istringstream& line, const char* roles, TTile& tile)
{
    for (const char* role = roles; *role; ++role) {
        if (*role == 'w') {
            if (!(line >> tile.word))
                return false;
            continue;
        }
        long value = 0;
        if (!(line >> value) || value < -32768 || value > 32767)
            return false;
        int* field = *role == 'x'   ? &tile.x
                     : *role == 'y' ? &tile.y
                     : *role == 'a' ? &tile.a
                     : *role == 'b' ? &tile.b
                     : *role == 'P' ? &tile.px
                                    : &tile.py;
        *field = static_cast<int>(value);
    }
    std::string extra;
    return !(line >> extra);
}

TMove Click(int x, int y)
{
    TMove move;
    move.x = x;
    move.y = y;
    return move;
}

bool InGrid(const TTile& tile)
{
    return tile.x >= 0 && tile.y >= 0 && tile.x < kLargestSide && tile.y < kLargestSide && tile.a >= 0 &&
           tile.b >= 0 && tile.a < kLargestSide && tile.b < kLargestSide;
}

// Swapping tiles: the first tile away from home goes there in one exchange.
bool PlanFlipsaw(const std::vector<TTile>& tiles, TPlan& plan, std::string& error)
{
    for (const TTile& tile : tiles) {
        if (tile.x == tile.a && tile.y == tile.b)
            continue;
        for (const TTile& there : tiles) {
            if (there.x == tile.a && there.y == tile.b) {
                plan.moves = {Click(tile.px, tile.py), Click(there.px, there.py)};
                return true;
            }
        }
        error = "no tile lies in the home cell of another";
        return false;
    }
    error = "every tile is home, yet the game is not solved";
    return false;
}

// Sliding squares: an iterative-deepening search on the distance of every
// tile from home finds the shortest way; the first slide is the plan.
class TSlideSearch {
public:
    TSlideSearch(int width, int height, std::vector<int> cells)
        : mWidth(width), mHeight(height), mCells(std::move(cells))
    {
    }

    // The cell whose tile slides first; -1 when none is found.
    int FirstSlide()
    {
        const auto hole = std::find(mCells.begin(), mCells.end(), -1);
        if (hole == mCells.end())
            return -1;
        mHole = static_cast<int>(hole - mCells.begin());
        for (int bound = Distance(); bound <= kDeepestSlide && mVisited < kSearchLimit; ++bound) {
            mFirst = -1;
            if (Search(0, bound, -1))
                return mFirst;
        }
        return -1;
    }

private:
    int Distance() const
    {
        int total = 0;
        for (size_t cell = 0; cell < mCells.size(); ++cell) {
            const int home = mCells[cell];
            if (home >= 0)
                total += std::abs(home / mHeight - int(cell) / mHeight) +
                         std::abs(home % mHeight - int(cell) % mHeight);
        }
        return total;
    }

    bool Solved() const
    {
        for (size_t cell = 0; cell < mCells.size(); ++cell) {
            if (mCells[cell] >= 0 && mCells[cell] != int(cell))
                return false;
        }
        return true;
    }

    bool Search(int depth, int bound, int cameFrom)
    {
        const int estimate = Distance();
        if (estimate == 0 && Solved())
            return true;
        if (depth + estimate > bound || ++mVisited > kSearchLimit)
            return false;
        const int x = mHole / mHeight;
        const int y = mHole % mHeight;
        const int steps[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
        for (const auto& step : steps) {
            const int nx = x + step[0];
            const int ny = y + step[1];
            if (nx < 0 || ny < 0 || nx >= mWidth || ny >= mHeight)
                continue;
            const int from = nx * mHeight + ny;
            if (from == cameFrom)
                continue;
            const int hole = mHole;
            std::swap(mCells[size_t(from)], mCells[size_t(hole)]);
            mHole = from;
            const bool found = Search(depth + 1, bound, hole);
            mHole = hole;
            std::swap(mCells[size_t(from)], mCells[size_t(hole)]);
            if (found) {
                if (depth == 0)
                    mFirst = from;
                return true;
            }
        }
        return false;
    }

    int mWidth;
    int mHeight;
    std::vector<int> mCells; // the home cell of the tile in each cell, -1 empty
    int mHole = 0;
    int mFirst = -1;
    long mVisited = 0;
};

bool PlanSquares(const std::vector<TTile>& tiles, const std::vector<TTile>& empties, TPlan& plan,
                 std::string& error)
{
    if (empties.size() != 1) {
        error = "a sliding board needs one empty cell";
        return false;
    }
    int width = empties[0].x + 1;
    int height = empties[0].y + 1;
    for (const TTile& tile : tiles) {
        width = std::max({width, tile.x + 1, tile.a + 1});
        height = std::max({height, tile.y + 1, tile.b + 1});
    }
    const size_t cellCount = size_t(width * height);
    if (tiles.size() + 1 != cellCount) {
        error = "the tiles do not fill the board";
        return false;
    }
    std::vector<int> cells(cellCount, -2);
    std::vector<bool> homes(cellCount, false);
    std::vector<const TTile*> byCell(cellCount, nullptr);
    cells[size_t(empties[0].x * height + empties[0].y)] = -1;
    for (const TTile& tile : tiles) {
        const size_t cell = size_t(tile.x * height + tile.y);
        const size_t home = size_t(tile.a * height + tile.b);
        if (cells[cell] != -2 || homes[home]) {
            error = "two tiles share a cell or a home";
            return false;
        }
        cells[cell] = int(home);
        homes[home] = true;
        byCell[cell] = &tile;
    }
    // The empty cell's home is the one no tile has: the goal puts it there.
    const int from = TSlideSearch(width, height, cells).FirstSlide();
    if (from < 0 || !byCell[size_t(from)]) {
        error = "no way to slide the board home";
        return false;
    }
    plan.moves = {Click(byCell[size_t(from)]->px, byCell[size_t(from)]->py)};
    return true;
}

bool PlanTurns(const std::vector<TTile>& tiles, TPlan& plan, std::string& error)
{
    for (const TTile& tile : tiles) {
        for (int turn = 0; turn < tile.a; ++turn)
            plan.moves.push_back(Click(tile.px, tile.py));
    }
    if (plan.moves.empty()) {
        error = "every tile is upright, yet the game is not solved";
        return false;
    }
    return true;
}

// Keys: the first key still out goes to the keyhole of its name.
// The number a key's name ends in; keys go in by it.
int KeyNumber(const std::string& name)
{
    const size_t digits = name.find_last_not_of("0123456789");
    const std::string number = name.substr(digits == std::string::npos ? 0 : digits + 1);
    return number.empty() || number.size() > 6 ? 0 : std::atoi(number.c_str());
}

// Keys: the lowest-numbered key still out, dragged to the keyhole of its name.
bool PlanKeys(const std::vector<TTile>& keys, const std::vector<TTile>& keyholes, TPlan& plan,
              std::string& error)
{
    const TTile* next = nullptr;
    for (const TTile& key : keys) {
        if (!key.a && (!next || KeyNumber(key.word) < KeyNumber(next->word)))
            next = &key;
    }
    if (!next) {
        error = "every key is in, yet the game is not solved";
        return false;
    }
    for (const TTile& keyhole : keyholes) {
        if (keyhole.word == next->word) {
            TMove move = Click(next->px, next->py);
            move.drag = true;
            move.x2 = keyhole.px;
            move.y2 = keyhole.py;
            plan.moves = {move};
            return true;
        }
    }
    error = "no keyhole for the key \"" + next->word + "\"";
    return false;
}

// Cards: two face-down cards of one face; else one face-down card whose
// twin is up on its own.
bool PlanCards(const std::vector<TTile>& cards, TPlan& plan, std::string& error)
{
    std::map<std::string, std::vector<const TTile*>> down;
    std::map<std::string, int> up;
    for (const TTile& card : cards) {
        if (card.a)
            ++up[card.word];
        else
            down[card.word].push_back(&card);
    }
    for (const auto& [face, slots] : down) {
        if (slots.size() >= 2) {
            plan.moves = {Click(slots[0]->px, slots[0]->py), Click(slots[1]->px, slots[1]->py)};
            return true;
        }
    }
    for (const auto& [face, slots] : down) {
        if (up[face] % 2 == 1) {
            plan.moves = {Click(slots[0]->px, slots[0]->py)};
            return true;
        }
    }
    error = "no face-down pair is left";
    return false;
}

// Jigsaw: the first loose piece (the one on top) is held, turned upright
// and dropped at home.
bool PlanJigsaw(const std::vector<TTile>& pieces, const std::vector<TTile>& turns, TPlan& plan,
                std::string& error)
{
    if (pieces.empty()) {
        error = "no piece is loose, yet the game is not solved";
        return false;
    }
    const TTile& piece = pieces.front();
    TMove move = Click(piece.px, piece.py);
    move.drag = true;
    move.x2 = piece.a;
    move.y2 = piece.b;
    for (const TTile& turn : turns) {
        if (turn.word == piece.word)
            move.turns = std::clamp(turn.a, 0, 3);
    }
    plan.moves = {move};
    return true;
}

bool PlanDifferences(const std::vector<TTile>& differences, TPlan& plan, std::string& error)
{
    // One at a time: a find may mark its twin on the other side too.
    for (const TTile& difference : differences) {
        if (!difference.a) {
            plan.moves.push_back(Click(difference.px, difference.py));
            break;
        }
    }
    if (plan.moves.empty()) {
        error = "every difference is found, yet the game is not solved";
        return false;
    }
    return true;
}

} // namespace

bool PlanMoves(const std::string& state, TPlan& plan, std::string& error)
{
    plan = TPlan();
    std::istringstream lines(state);
    std::string text;
    if (!std::getline(lines, plan.game) || plan.game.empty()) {
        error = "the window describes no game";
        return false;
    }
    // The piece line each game uses: its first word and its fields.
    // A game may have a second kind of line (keyholes, turns).
    struct TShape {
        const char* game;
        const char* piece;
        const char* roles;
        const char* extra;
        const char* extraRoles;
    };
    static const TShape kShapes[] = {
        {"flipsaw", "tile", "xyabPQ", "", ""},       {"squares", "tile", "xyabPQ", "", ""},
        {"gridrotate", "tile", "xyaPQ", "", ""},     {"pairs", "card", "xwaPQ", "", ""},
        {"keys", "card", "xwaPQ", "keyhole", "wPQ"}, {"jigsaw", "piece", "wPQab", "turn", "wa"},
        {"spotdiff", "diff", "waPQ", "", ""},
    };
    const TShape* shape = nullptr;
    for (const TShape& candidate : kShapes) {
        if (plan.game == candidate.game)
            shape = &candidate;
    }
    if (!shape) {
        error = "no solver for \"" + plan.game + "\"";
        return false;
    }
    std::vector<TTile> pieces;
    std::vector<TTile> empties;
    std::vector<TTile> extras;
    int number = 1;
    while (std::getline(lines, text)) {
        ++number;
        std::istringstream line(text);
        std::string first;
        if (!(line >> first))
            continue;
        TTile piece;
        bool good = false;
        if (first == "solved" || first == "busy") {
            good = ReadFields(line, "x", piece);
            (first == "solved" ? plan.solved : plan.busy) = good && piece.x != 0;
        } else if (first == "empty") {
            good = ReadFields(line, "xy", piece) && InGrid(piece);
            empties.push_back(piece);
        } else if (first == shape->piece) {
            good = ReadFields(line, shape->roles, piece);
            pieces.push_back(piece);
        } else if (first == shape->extra) {
            good = ReadFields(line, shape->extraRoles, piece);
            extras.push_back(piece);
        }
        if (!good) {
            error = "line " + std::to_string(number) + " of the state: \"" + text + "\"";
            return false;
        }
    }
    if (plan.solved || plan.busy)
        return true;
    const std::string& game = plan.game;
    if (game == "flipsaw" || game == "squares") {
        for (const TTile& tile : pieces) {
            if (!InGrid(tile)) {
                error = "a tile lies outside the board";
                return false;
            }
        }
        return game == "flipsaw" ? PlanFlipsaw(pieces, plan, error)
                                 : PlanSquares(pieces, empties, plan, error);
    }
    if (game == "gridrotate")
        return PlanTurns(pieces, plan, error);
    if (game == "pairs")
        return PlanCards(pieces, plan, error);
    if (game == "keys")
        return PlanKeys(pieces, extras, plan, error);
    if (game == "jigsaw")
        return PlanJigsaw(pieces, extras, plan, error);
    return PlanDifferences(pieces, plan, error);
}

} // namespace harness
