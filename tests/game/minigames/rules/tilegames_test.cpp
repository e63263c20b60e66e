/*
 * Tests the rule classes behind the tile mini-games with no window: scoring, cutting a picture
 * into tiles, and the swapping, sliding and rotating games. Each game is given a seeded or fixed
 * list of draws, so every scramble can be reproduced. The swapping, sliding and rotating games are
 * played to the end by small solvers that read the board or the tile transforms, and the tests
 * check both the board and the click or move counts the rules report.
 */
#include "game/minigames/rules/flipsawrules.h"
#include "game/minigames/rules/gridrotaterules.h"
#include "game/minigames/rules/minigamescore.h"
#include "game/minigames/rules/squaresrules.h"
#include "game/minigames/rules/tilegeometry.h"

#include "tests/game/minigames/rules/randomsources.h"
#include "tests/game/minigames/slidingsolver.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(MiniGameScore, MovesAndTimeLeft)
{
    struct Case {
        uint32_t count, cap;
        int cost;
        bool timer;
        float fraction;
        int score;
        uint32_t storedCount;
    };
    // Worked from the rows: 37 moves under cap 500 at cost 1 with 0.4 of the time left score 463 +
    // 200 = 663. A count above the cap is lowered to it and earns no move points, so 140 moves at
    // cap 100 and cost 5 score 0 + 150 = 150. Without a timer window the whole score is 0.
    const Case cases[] = {
        {37, 500, 1, true, 0.4f, 663, 37},   // swapping game
        {600, 500, 1, true, 0.0f, 0, 500},   // capped, the count lowered
        {120, 500, 1, true, 0.25f, 505, 120}, // sliding game
        {700, 500, 1, true, 0.0f, 0, 500},
        {30, 100, 5, true, 0.5f, 600, 30},  // rotating game
        {140, 100, 5, true, 0.3f, 150, 100},
        {40, 500, 1, true, 0.1f, 510, 40},  // pairs
        {11, 100, 5, true, 0.3f, 595, 11},  // jigsaw of 12 pieces
        {4, 100, 5, true, 0.2f, 580, 4},    // four keys
        {37, 500, 1, false, 0.9f, 0, 37},   // no timer window
    };
    for (const Case& c : cases) {
        uint32_t count = c.count;
        // MoveScore takes the count by reference, so the second check sees the capped value it
        // writes back.
        EXPECT_EQ(MoveScore(count, c.cap, c.cost, c.timer, c.fraction), c.score) << c.count;
        EXPECT_EQ(count, c.storedCount);
    }
    // TimeScore alone: 0.375 of the time left scores 375, and nothing without a timer window.
    EXPECT_EQ(TimeScore(true, 0.375f), 375);
    EXPECT_EQ(TimeScore(false, 0.375f), 0);
}

TEST(TileGeometry, CutsAndCentresThePicture)
{
    // 103 × 52 picture, 5 × 2 tiles, centred on (400, 300): 20 × 26 tiles, a
    // 3-pixel strip at the right never shown.
    CTileGeometry geometry(103, 52, 5, 2, 400.0f, 300.0f);
    ASSERT_TRUE(geometry.IsUsable());
    EXPECT_EQ(geometry.GetTileWidth(), 20);
    EXPECT_EQ(geometry.GetTileHeight(), 26);
    // Column 4 times the tile width 20 gives left 80, and row 1 times the tile height 26 gives top
    // 26; each edge ends one tile further on.
    const TRect source = geometry.GetSourceRect(4, 1);
    EXPECT_EQ(source.left, 80);
    EXPECT_EQ(source.top, 26);
    EXPECT_EQ(source.right, 100);
    EXPECT_EQ(source.bottom, 52);
    // The grid's corner is the centre minus half the full picture (51.5, 26), strip included, and
    // a rest position sits half a tile (10, 13) inside its tile.
    const TVec2 rest = geometry.GetRestPosition(0, 0);
    EXPECT_FLOAT_EQ(rest.x, 10.0f + 400.0f - 51.5f);
    EXPECT_FLOAT_EQ(rest.y, 13.0f + 300.0f - 26.0f);
    // Cell centres are integers: the corner tile's x, 358.5, truncates to 358, and two tile widths
    // give 398; the y of 287 plus one tile height gives 313.
    const TPoint centre = geometry.GetCellCentre(2, 1);
    EXPECT_EQ(centre.x, int(10.0f + 400.0f - 51.5f) + 40);
    EXPECT_EQ(centre.y, 287 + 26);
}

// A grid needs a tile each way, no more tiles than a board counts (16-bit)
// and a pixel of the picture per tile each way.
TEST(TileGeometry, RefusesGridsNoBoardOrPictureHolds)
{
    struct Case {
        int width, height;
        int across, down;
        bool usable;
    };
    // 256 × 256 = 65536 tiles are refused while 255 × 257 = 65535 pass, which fits a 16-bit count.
    // 3 pixels across 4 tiles is under a pixel per tile. A 300 × 300 grid on a 300-pixel picture
    // meets the pixel rule but not the count.
    const Case cases[] = {
        {100, 100, 0, 4, false},
        {100, 100, 4, 0, false},
        {100, 100, -1, 4, false},
        {100, 100, 4, INT32_MIN, false},
        {3, 100, 4, 4, false},
        {0, 0, 4, 4, false},
        {100000, 100000, 255, 257, true},
        {100000, 100000, 256, 256, false},
        {100000, 100000, 300, 300, false},
        {100000, 100000, 65536, 1, false},
        {100000, 100, 65535, 1, true},
        {100000, 100, INT32_MAX, INT32_MAX, false},
        {300, 300, 300, 300, false},
        {300, 300, 255, 255, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CTileGeometry(c.width, c.height, c.across, c.down, 0, 0).IsUsable(), c.usable)
            << c.width << " x " << c.height << " in " << c.across << " x " << c.down;
        // Every grid the geometry accepts must also pass IsPlayableGrid; the reverse is not
        // checked.
        if (c.usable) {
            EXPECT_TRUE(CTileGeometry::IsPlayableGrid(c.across, c.down));
        }
    }
}

// The swapping game solved by selection sort over the board: select the
// tile at each cell, then the tile that belongs there.
TEST(FlipsawRules, SeededScrambleSolvedByExchanges)
{
    // Boards seeded alike must scramble alike, compared here by home column.
    CFlipsawRules a(5, 4, SeededRandom(11));
    CFlipsawRules b(5, 4, SeededRandom(11));
    a.Scramble();
    b.Scramble();
    for (uint16_t r = 0; r < 5; ++r)
        for (uint16_t c = 0; c < 4; ++c)
            EXPECT_EQ(a.GetBoard().GetPiece(r, c)->GetHomeColumn(), b.GetBoard().GetPiece(r, c)->GetHomeColumn());
    ASSERT_FALSE(a.GetBoard().IsSolved());

    bool solved = false;
    int clicks = 0;
    // Click names a tile by its home cell. The first click names the tile now at (r, c), and the
    // second names the tile whose home is (r, c). Their exchange sends the second tile home, so
    // each visited cell stays fixed from then on.
    for (uint16_t r = 0; r < 5 && !solved; ++r) {
        for (uint16_t c = 0; c < 4 && !solved; ++c) {
            const GamePiece* here = a.GetBoard().GetPiece(r, c);
            if (here->IsHome())
                continue;
            // The first click only selects: it never solves and leaves a selection pending.
            EXPECT_FALSE(a.Click(here->GetHomeRow(), here->GetHomeColumn()).mSolved);
            EXPECT_NE(a.GetFirstSelection(), nullptr);
            const TFlipsawClick click = a.Click(r, c);
            clicks += 2;
            EXPECT_TRUE(click.mExchanged);
            EXPECT_TRUE(click.mSecondHome);
            solved = click.mSolved;
        }
    }
    EXPECT_TRUE(solved);
    // Each exchange costs two clicks, and the selection is cleared once the board is solved.
    EXPECT_EQ(a.GetClickCount(), clicks);
    EXPECT_EQ(a.GetFirstSelection(), nullptr);
}

TEST(FlipsawRules, SameTileTwiceCountsTwoClicksAndChangesNothing)
{
    // A fixed scramble; the test works with whatever tile lands at (0, 0).
    CFlipsawRules rules(3, 3, FixedRandom({0, 1, 2}));
    rules.Scramble();
    const GamePiece* atOrigin = rules.GetBoard().GetPiece(0, 0);
    const uint16_t hx = atOrigin->GetHomeRow(), hy = atOrigin->GetHomeColumn();
    rules.Click(hx, hy);
    // Clicking the same tile twice still reports an exchange and counts two clicks, but the tile
    // stays where it was.
    const TFlipsawClick click = rules.Click(hx, hy);
    EXPECT_TRUE(click.mExchanged);
    EXPECT_EQ(click.mFirstHome, atOrigin->IsHome());
    EXPECT_EQ(rules.GetBoard().GetPiece(0, 0), atOrigin);
    EXPECT_EQ(rules.GetClickCount(), 2);
}

TEST(SquaresRules, SeededShuffleSolvedBySlides)
{
    // Three seeds on a 3 × 2 board, small enough for the breadth-first solver.
    for (uint32_t seed : {5u, 6u, 7u}) {
        CSquaresRules rules(3, 2, SeededRandom(seed));
        rules.Shuffle();
        const auto clicks = hmtest::SolveSlides(rules.GetBoard());
        ASSERT_FALSE(clicks.empty()) << "seed " << seed << " left the board solved";
        for (size_t i = 0; i < clicks.size(); ++i) {
            // Each slide starts a glide that must be stopped before the next click; only the last
            // click reports solved.
            ASSERT_FALSE(rules.IsGliding());
            const TSquaresClick click = rules.Click(clicks[i].first, clicks[i].second);
            EXPECT_TRUE(click.mMoved);
            EXPECT_EQ(click.mSolved, i + 1 == clicks.size());
            EXPECT_TRUE(rules.IsGliding());
            rules.StopGliding();
        }
        EXPECT_TRUE(rules.GetBoard().IsSolved());
        EXPECT_EQ(rules.GetMoveCount(), clicks.size());
    }
}

TEST(SquaresRules, MoveRules)
{
    // 3 × 3, gap at (2, 2) before any shuffle.
    struct Case {
        uint16_t hx, hy;
        bool moves;
        uint16_t toX, toY;
    };
    // On the unshuffled board each home equals its position. (2, 1) and (1, 2) touch the gap at
    // (2, 2) and slide into it, while (0, 2) is two cells away and (1, 1) is diagonal, so both
    // stay.
    const Case cases[] = {
        {2, 1, true, 2, 2},  // left of the gap (down along the vertical index)
        {1, 2, true, 2, 2},  // beside the gap horizontally
        {0, 2, false, 0, 2}, // two cells away: blocked
        {1, 1, false, 1, 1}, // diagonal: blocked
    };
    for (const Case& c : cases) {
        CSquaresRules rules(3, 3, SeededRandom(1));
        const TSquaresClick click = rules.Click(c.hx, c.hy);
        EXPECT_EQ(click.mMoved, c.moves);
        const GamePiece* piece = rules.GetBoard().FindPieceByHome(c.hx, c.hy);
        EXPECT_EQ(piece->GetRow(), c.toX);
        EXPECT_EQ(piece->GetColumn(), c.toY);
        EXPECT_EQ(rules.GetMovingPiece(), piece) << "a blocked tile is still the moving one";
        // A blocked click still counts as one move.
        EXPECT_EQ(rules.GetMoveCount(), 1);
    }
}

TEST(SquaresRules, GlideLeavesAThirdOfTheWayAndSnapsWithinTwoPixels)
{
    TVec3 current(100.0f, 0.0f, 1.0f);
    const TVec3 target(0.0f, 0.0f, 1.0f);
    // GlideStep moves current toward target in place and returns true only when it snaps; the
    // first step from 100 leaves 35.
    EXPECT_FALSE(CSquaresRules::GlideStep(current, target));
    EXPECT_FLOAT_EQ(current.x, 35.0f);
    int steps = 1;
    while (!CSquaresRules::GlideStep(current, target))
        ++steps;
    EXPECT_EQ(current.x, 0.0f);
    EXPECT_EQ(steps, 4); // 35, 12.25, 4.29, 1.5, then the snap

    TVec3 near(1.9f, -1.9f, 1.0f);
    // The snap needs a distance below 2: (1.9, −1.9) snaps, while (2.0, 0) is exactly 2 away and
    // does not.
    EXPECT_TRUE(CSquaresRules::GlideStep(near, target));
    TVec3 edge(2.0f, 0.0f, 1.0f);
    EXPECT_FALSE(CSquaresRules::GlideStep(edge, target));
}

TEST(GridRotateRules, UprightWithinATolerance)
{
    struct Case {
        int row, column;
        float offset;
        bool upright;
    };
    // A default TMat3 with one entry nudged: 0.0009 in a rotation entry still counts as upright,
    // while 0.0011 and −0.002 do not.
    const Case cases[] = {
        {0, 0, 0.0009f, true}, {0, 0, 0.0011f, false}, {0, 1, 0.001f, true}, {0, 2, -0.002f, false},
        {1, 2, 0.0009f, true}, {2, 0, 50.0f, true}, // the translation row does not count
    };
    for (const Case& c : cases) {
        TMat3 m;
        m.At(c.row, c.column) += c.offset;
        EXPECT_EQ(CGridRotateRules::IsUpright(m), c.upright) << c.row << c.column << c.offset;
    }
}

TEST(GridRotateRules, SeededDealSolvedByTurningEachTileUpright)
{
    CGridRotateRules rules;
    std::vector<uint32_t> draws;
    // Draws are taken in advance so the test knows each tile's deal. Tile i is upright only when
    // draws[i] & 3 is 0, and (4 − (draws[i] & 3)) % 4 clicks bring it back, so 3 needs 1 click and
    // 0 needs none.
    auto random = SeededRandom(21);
    for (int i = 0; i < CGridRotateRules::kTileCount; ++i)
        draws.push_back(random());
    rules.Deal(FixedRandom(draws));
    int expectedClicks = 0;
    for (int i = 0; i < CGridRotateRules::kTileCount; ++i) {
        expectedClicks += (4 - int(draws[i] & 3)) % 4;
        EXPECT_EQ(CGridRotateRules::IsUpright(rules.GetTransform(i)), (draws[i] & 3) == 0);
    }
    ASSERT_FALSE(rules.IsSolved());

    // The solver reads the tile's transform: turn until upright.
    int clicks = 0;
    bool solved = false;
    for (int i = 0; i < CGridRotateRules::kTileCount; ++i) {
        // Click returns true only on the click that solves the whole grid, so solved must not be
        // set while any tile is still turned.
        while (!CGridRotateRules::IsUpright(rules.GetTransform(i))) {
            ASSERT_FALSE(solved);
            solved = rules.Click(i);
            ++clicks;
        }
    }
    EXPECT_TRUE(solved);
    EXPECT_EQ(clicks, expectedClicks);
    EXPECT_EQ(rules.GetRotationCount(), uint32_t(expectedClicks));
}

TEST(GridRotateRules, TurningAnUprightTileUnsolvesUntilThreeMoreTurns)
{
    CGridRotateRules rules;
    // FixedRandom({0}) deals a grid that is already solved, as IsSolved confirms.
    rules.Deal(FixedRandom({0}));
    EXPECT_TRUE(rules.IsSolved());
    // Four clicks make a full turn, so only the fourth click on the upright tile solves the grid
    // again.
    const int tile = CGridRotateRules::TileIndex(8, 8);
    EXPECT_EQ(tile, 80);
    EXPECT_FALSE(rules.Click(tile));
    EXPECT_FALSE(rules.Click(tile));
    EXPECT_FALSE(rules.Click(tile));
    EXPECT_TRUE(rules.Click(tile));
}

} // namespace
