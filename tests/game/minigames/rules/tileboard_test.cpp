/*
 * Checks TileBoard through its public calls. A new board puts each piece below the piece count at
 * its home cell in row-major order and leaves the remaining cells empty. MovePiece, SwapCells,
 * Scramble and ShuffleBySliding must then keep every piece's own row and column in step with the
 * cell that holds it. ExpectConsistent is the invariant check run after each change, and
 * CountEmpty counts gaps. The random sources are injected, so every layout can be reproduced, and
 * the last test compares the timing of home lookups on two board sizes.
 */
#include "game/minigames/rules/tileboard.h"

#include "tests/game/minigames/rules/randomsources.h"
#include "tests/support/costratio.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>

namespace {

// Every piece sits where its position says, and every home is found once.
void ExpectConsistent(const TileBoard& board)
{
    // Each occupied cell must report its own coordinates back and must be the piece that the home
    // lookup returns for its home.
    int pieces = 0;
    for (uint16_t r = 0; r < board.GetRowCount(); ++r) {
        for (uint16_t c = 0; c < board.GetColumnCount(); ++c) {
            const GamePiece* piece = board.GetPiece(r, c);
            if (!piece)
                continue;
            ++pieces;
            EXPECT_EQ(piece->GetRow(), r);
            EXPECT_EQ(piece->GetColumn(), c);
            EXPECT_EQ(board.FindPieceByHome(piece->GetHomeRow(), piece->GetHomeColumn()), piece);
        }
    }
    // A second pass collects distinct homes: if two pieces shared a home, the set would be smaller
    // than the piece count, so 8 pieces with one repeated home would give 7.
    std::set<std::pair<int, int>> homes;
    for (uint16_t r = 0; r < board.GetRowCount(); ++r)
        for (uint16_t c = 0; c < board.GetColumnCount(); ++c)
            if (const GamePiece* piece = board.GetPiece(r, c))
                homes.insert({piece->GetHomeRow(), piece->GetHomeColumn()});
    EXPECT_EQ(int(homes.size()), pieces);
}

// A gap is a cell whose GetPiece is null; each comparison adds 0 or 1.
int CountEmpty(const TileBoard& board)
{
    int empty = 0;
    for (uint16_t r = 0; r < board.GetRowCount(); ++r)
        for (uint16_t c = 0; c < board.GetColumnCount(); ++c)
            empty += board.GetPiece(r, c) == nullptr;
    return empty;
}

TEST(TileBoard, BuildsPiecesBelowThePieceCountAtHome)
{
    // With the piece count equal to rows × columns, every cell holds a piece at home, so the new
    // board is already solved.
    TileBoard full(5, 5, 25, SeededRandom(1));
    EXPECT_EQ(CountEmpty(full), 0);
    EXPECT_TRUE(full.IsSolved());

    // One piece fewer empties only the last cell in row-major order, (4, 4); the dimensions stay 5
    // × 5.
    TileBoard gap(5, 5, 24, SeededRandom(1));
    EXPECT_EQ(CountEmpty(gap), 1);
    EXPECT_EQ(gap.GetPiece(4, 4), nullptr);
    EXPECT_EQ(gap.GetRowCount(), 5);
    EXPECT_EQ(gap.GetColumnCount(), 5);

    // A 0 × 0 board with no pieces must still construct and report zero columns.
    TileBoard none(0, 0, 0, SeededRandom(1));
    EXPECT_EQ(none.GetColumnCount(), 0);
}

TEST(TileBoard, MoveOnlyFromAPieceIntoTheGap)
{
    struct Case {
        uint16_t fromRow, fromColumn, toRow, toColumn;
        bool moves;
    };
    // 3 × 3 with the gap at (2, 2).
    const Case cases[] = {
        {2, 1, 2, 2, true},  // neighbour into the gap
        {0, 0, 2, 2, true},  // the board leaves neighbourhood to the caller
        {0, 0, 0, 1, false}, // onto an occupied cell
        {2, 2, 2, 1, false}, // from the empty cell
    };
    // A new board for each case, so every case starts from the unshuffled layout with the gap at
    // (2, 2).
    for (const Case& c : cases) {
        TileBoard board(3, 3, 8, SeededRandom(1));
        // Pointers taken before the move tell a moved piece from one left in place; target is null
        // when the destination is the gap.
        GamePiece* moved = board.GetPiece(c.fromRow, c.fromColumn);
        GamePiece* target = board.GetPiece(c.toRow, c.toColumn);
        // The expected results show that MovePiece does not test distance: (0, 0) to (2, 2)
        // succeeds, while an occupied destination or an empty source is refused.
        EXPECT_EQ(board.MovePiece(c.fromRow, c.fromColumn, c.toRow, c.toColumn), c.moves);
        if (c.moves) {
            EXPECT_EQ(board.GetPiece(c.toRow, c.toColumn), moved);
            EXPECT_EQ(board.GetPiece(c.fromRow, c.fromColumn), nullptr);
        } else {
            // On refusal, both cells keep exactly the pieces they had.
            EXPECT_EQ(board.GetPiece(c.fromRow, c.fromColumn), moved);
            EXPECT_EQ(board.GetPiece(c.toRow, c.toColumn), target);
        }
        ExpectConsistent(board);
    }
}

TEST(TileBoard, SwapMovesPiecesAndGapsAndKeepsPositions)
{
    TileBoard board(3, 3, 8, SeededRandom(1));
    GamePiece* a = board.GetPiece(0, 0);
    // SwapCells also exchanges a piece with a gap: the piece from (0, 0) lands in the empty (2, 2)
    // and leaves (0, 0) empty.
    board.SwapCells(0, 0, 2, 2);
    EXPECT_EQ(board.GetPiece(2, 2), a);
    EXPECT_EQ(board.GetPiece(0, 0), nullptr);
    // Swapping a cell with itself leaves its piece at home; the board is unsolved only because (0,
    // 0) is still off its piece.
    board.SwapCells(1, 1, 1, 1);
    EXPECT_TRUE(board.GetPiece(1, 1)->IsHome());
    EXPECT_FALSE(board.IsSolved());
    ExpectConsistent(board);
}

TEST(TileBoard, ScrambleFollowsTheDrawsAndToleratesGaps)
{
    // Draws (1, 0) then (0, 0) on a 2 × 1 board: exchange (0,0)-(1,0), then (1,0)-(0,0).
    TileBoard board(2, 1, 2, FixedRandom({1, 0, 0, 0}));
    // Four draws, two for each exchange on this two-cell board; the second exchange undoes the
    // first, so a solved result shows the draws are used in that order.
    board.Scramble();
    EXPECT_TRUE(board.IsSolved());

    // Twenty seeds on a 4 × 3 board, full and with 12 − 9 = 3 gaps: scrambling must keep the
    // invariants and neither create nor fill a gap.
    for (uint32_t seed = 1; seed <= 20; ++seed) {
        TileBoard full(4, 3, 12, SeededRandom(seed));
        full.Scramble();
        ExpectConsistent(full);
        TileBoard gapped(4, 3, 9, SeededRandom(seed));
        gapped.Scramble();
        ExpectConsistent(gapped);
        EXPECT_EQ(CountEmpty(gapped), 3);
    }
}

TEST(TileBoard, ScrambleDependsOnlyOnTheGeneratorState)
{
    // Boards seeded alike must scramble alike; each home is encoded as row × 5 + column, so one
    // integer identifies the piece.
    TileBoard a(5, 5, 25, SeededRandom(7));
    TileBoard b(5, 5, 25, SeededRandom(7));
    a.Scramble();
    b.Scramble();
    for (uint16_t r = 0; r < 5; ++r)
        for (uint16_t c = 0; c < 5; ++c)
            EXPECT_EQ(a.GetPiece(r, c)->GetHomeRow() * 5 + a.GetPiece(r, c)->GetHomeColumn(),
                      b.GetPiece(r, c)->GetHomeRow() * 5 + b.GetPiece(r, c)->GetHomeColumn());
}

TEST(TileBoard, RandomNeighbourFollowsTheThreeDraws)
{
    struct Case {
        uint16_t row, column;
        uint32_t first, second, third; // back column if even, back row if even, columns if even
        uint16_t expectRow, expectColumn;
    };
    // Worked case: at (1, 1) with draws 0, 1, 0, the even third draw picks columns and the even
    // first draw picks back, giving (1, 0). At (0, 0), back along columns is off the board, so
    // draws 0, 0, 0 flip forward to (0, 1).
    const Case cases[] = {
        {1, 1, 0, 1, 0, 1, 0}, // back along columns
        {1, 1, 1, 1, 0, 1, 2}, // forward along columns
        {1, 1, 1, 0, 1, 0, 1}, // back along rows
        {1, 1, 1, 1, 1, 2, 1}, // forward along rows
        {0, 0, 0, 0, 0, 0, 1}, // corner: back is forced forward
        {0, 0, 0, 0, 1, 1, 0},
        {2, 2, 1, 1, 0, 2, 1}, // far corner: forward is forced back
        {2, 2, 1, 1, 1, 1, 2},
        {0, 1, 1, 0, 1, 1, 1}, // top edge: only down along rows
    };
    for (const Case& c : cases) {
        // A full board, so every neighbour cell holds a piece to return.
        TileBoard board(3, 3, 9, FixedRandom({c.first, c.second, c.third}));
        GamePiece* piece = board.GetRandomNeighbour(c.row, c.column);
        ASSERT_NE(piece, nullptr);
        EXPECT_EQ(piece->GetRow(), c.expectRow) << c.row << "," << c.column;
        EXPECT_EQ(piece->GetColumn(), c.expectColumn) << c.row << "," << c.column;
    }
}

TEST(TileBoard, CornerAndEdgeNeighboursStayOnTheBoard)
{
    // 200 draws from a corner and from an edge cell must land only on cells inside the board and
    // must reach all of them: two from (0, 0), three from (0, 2).
    TileBoard board(4, 4, 16, SeededRandom(3));
    std::set<std::pair<int, int>> corner, edge;
    for (int i = 0; i < 200; ++i) {
        const GamePiece* a = board.GetRandomNeighbour(0, 0);
        corner.insert({a->GetRow(), a->GetColumn()});
        const GamePiece* b = board.GetRandomNeighbour(0, 2);
        edge.insert({b->GetRow(), b->GetColumn()});
    }
    EXPECT_EQ(corner, (std::set<std::pair<int, int>>{{0, 1}, {1, 0}}));
    EXPECT_EQ(edge, (std::set<std::pair<int, int>>{{0, 1}, {0, 3}, {1, 2}}));
}

TEST(TileBoard, LinesOfCellsKeepNeighboursOnTheirAxis)
{
    struct Case {
        uint16_t rows, columns;
    };
    // Single-row and single-column boards with one gap: a neighbour on the board at Manhattan
    // distance 1 can only lie along the line's axis.
    for (const Case& c : {Case{1, 4}, Case{4, 1}, Case{1, 2}, Case{2, 1}}) {
        for (uint32_t seed = 1; seed <= 10; ++seed) {
            TileBoard board(c.rows, c.columns, uint16_t(c.rows * c.columns - 1), SeededRandom(seed));
            for (uint16_t r = 0; r < c.rows; ++r)
                for (uint16_t col = 0; col < c.columns; ++col)
                    if (const GamePiece* n = board.GetRandomNeighbour(r, col)) {
                        EXPECT_LT(n->GetRow(), c.rows);
                        EXPECT_LT(n->GetColumn(), c.columns);
                        EXPECT_EQ(std::abs(n->GetRow() - r) + std::abs(n->GetColumn() - col), 1);
                    }
            board.ShuffleBySliding();
            EXPECT_EQ(CountEmpty(board), 1);
            ExpectConsistent(board);
        }
    }
    // A 1 × 1 board with no pieces has no neighbour at all; shuffling it must not fail or fill its
    // gap.
    TileBoard single(1, 1, 0, SeededRandom(1));
    EXPECT_EQ(single.GetRandomNeighbour(0, 0), nullptr);
    single.ShuffleBySliding();
    EXPECT_EQ(CountEmpty(single), 1);
}

TEST(TileBoard, ShuffleBySlidingKeepsOneGapAndStaysSolvable)
{
    for (uint32_t seed = 1; seed <= 20; ++seed) {
        TileBoard board(4, 4, 15, SeededRandom(seed));
        board.ShuffleBySliding();
        EXPECT_EQ(CountEmpty(board), 1);
        ExpectConsistent(board);
        // Solvability of a one-gap board: the permutation's parity matches
        // the gap's distance from its home corner.
        std::vector<int> order;
        int gapDistance = 0;
        for (uint16_t r = 0; r < 4; ++r)
            for (uint16_t c = 0; c < 4; ++c) {
                const GamePiece* p = board.GetPiece(r, c);
                // The gap is encoded as 15, the home index of the last cell, so a solved board
                // reads 0 to 15 in order with no inversions.
                order.push_back(p ? p->GetHomeRow() * 4 + p->GetHomeColumn() : 15);
                // Manhattan distance from the gap to (3, 3), where the solved board keeps its gap.
                if (!p)
                    gapDistance = (3 - r) + (3 - c);
            }
        // Each slide swaps the gap, encoded as 15, with a neighbour. That one transposition flips
        // the inversion parity and moves the gap by one cell, so both parities start at 0 and stay
        // equal.
        int inversions = 0;
        for (size_t i = 0; i < order.size(); ++i)
            for (size_t j = i + 1; j < order.size(); ++j)
                inversions += order[i] > order[j];
        EXPECT_EQ(inversions % 2, gapDistance % 2) << "seed " << seed;
    }
}

// The games look every tile's piece up by its home on each layout: a board
// of four times the cells, built, scrambled and looked up throughout, costs
// about four times as much (a scan of the board per lookup costs sixteen).
TEST(TileBoard, FindingEveryPieceByItsHomeCostsInProportionToTheBoard)
{
    // Builds a side × side board with one gap, scrambles it and looks up every home. All homes
    // except the last cell's are found, and both the gap's home and a row equal to side return
    // null.
    auto openBoard = [](uint16_t side) {
        TileBoard board(side, side, uint16_t(side * side - 1), SeededRandom(7));
        board.Scramble();
        int found = 0;
        for (uint16_t r = 0; r < side; ++r)
            for (uint16_t c = 0; c < side; ++c)
                found += board.FindPieceByHome(r, c) != nullptr;
        EXPECT_EQ(found, side * side - 1);
        EXPECT_EQ(board.FindPieceByHome(side - 1, side - 1), nullptr);
        EXPECT_EQ(board.FindPieceByHome(side, 0), nullptr);
    };
    // Times the 64-side board (4096 cells) against the 128-side one (16384 cells). Work
    // proportional to the cells gives a ratio near 4, and a scan per lookup would give about 16,
    // so the bound of 8 tells them apart.
    const hmtest::TCostRatio cost = hmtest::MeasureCostRatio(
        3, [&] { openBoard(64); }, [&] { openBoard(128); });
    EXPECT_LT(cost.Ratio(), 8.0) << "4096 cells in " << cost.mFirstSeconds << " s, 16384 in "
                                 << cost.mSecondSeconds << " s";
}

} // namespace
