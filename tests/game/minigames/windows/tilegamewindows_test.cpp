#include "game/minigames/flipsaw.h"
#include "game/minigames/gridrotate.h"
#include "game/minigames/pairsgame.h"
#include "game/minigames/slidersquare.h"
#include "game/windows/timer.h"
#include "tests/core/script/hostilescripts.h"
#include "tests/game/minigames/slidingsolver.h"
#include "tests/game/minigames/windows/minigamewindowtest.h"
#include "tests/support/costratio.h"

#include "core/graphics/sprites/sprite.h"

#include <algorithm>
#include <vector>

namespace hmtest {
namespace {

std::string Level(const char* kind, const char* keys)
{
    return std::string("ReadFile('minigames/minigame.lua') MakeMiniGame('") + kind + "', 'test', 300, {" + keys +
           "})";
}

TPoint CellCentre(const CTileGeometry& geometry, int cx, int cy)
{
    const TVec2 rest = geometry.GetRestPosition(cx, cy);
    return TPoint{int(rest.x), int(rest.y)};
}

class MiniGameWindows : public MiniGameWindowTest {
protected:
    // The score logged on completion: `base` plus the time part, under a
    // full limit minus the little the test's play took.
    void ExpectScore(int base)
    {
        const int score = std::stoi("0" + LastScore());
        EXPECT_LE(score, base + 500);
        EXPECT_GE(score, base + 450);
    }
    // Alt+Enter twice as play begins: the display goes to full screen and
    // back, every texture is made anew, and the game is then played to its
    // end all the same.
    void SwitchDisplayTwice()
    {
        for (int change = 0; change < 2; ++change) {
            const bool wasFull = mPlatform->IsFullScreen();
            ToggleFullScreen();
            ASSERT_NE(mPlatform->IsFullScreen(), wasFull) << "the display did not switch";
            Pass(64);
        }
    }
    // Sends the flipsaw's tile that belongs in cell (r, c) home: the tile
    // there, then that one, are clicked. False when the cell held its own.
    bool SendHome(CFlipsaw& game, uint16_t r, uint16_t c)
    {
        const TileBoard& board = game.GetRules()->GetBoard();
        const GamePiece* here = board.GetPiece(r, c);
        if (here->IsHome())
            return false;
        const CTileGeometry& geometry = game.GetPicture().GetGeometry();
        const GamePiece* wanted = board.FindPieceByHome(r, c);
        const TPoint first = CellCentre(geometry, here->GetRow(), here->GetColumn());
        const TPoint second = CellCentre(geometry, wanted->GetRow(), wanted->GetColumn());
        Click(first.x, first.y);
        Click(second.x, second.y);
        return true;
    }
    CPairsGame* OpenPairs()
    {
        return Open<CPairsGame>(
            Level("PairsWindow", "CardBack = 'pairs/back', Card01 = 'pairs/card01', Card02 = 'pairs/card02',"
                                 " Card03 = 'pairs/card03', Card04 = 'pairs/card04', Card05 = 'pairs/card05',"
                                 " Card06 = 'pairs/card06', Card07 = 'pairs/card07', Card08 = 'pairs/card08'"));
    }
    // Clicks the card of `slot` inside it where no earlier face-down card
    // lies.
    void ClickCard(const CPairsGame& game, int slot)
    {
        TRect own;
        game.GetCard(slot)->GetBounds(own, TDrawSpec(), -1);
        for (int y = own.top + 2; y < own.bottom; y += 4) {
            for (int x = own.left + 2; x < own.right; x += 4) {
                bool covered = false;
                for (int earlier = 0; earlier < slot && !covered; ++earlier) {
                    TRect other;
                    game.GetCard(earlier)->GetBounds(other, TDrawSpec(), -1);
                    covered = !game.GetRules()->IsFaceUp(earlier) && other.Contains(TPoint{x, y});
                }
                if (!covered) {
                    Click(x, y);
                    return;
                }
            }
        }
        ADD_FAILURE() << "no free point on card " << slot;
    }
    // The slot of the other card of `slot`'s face.
    static int Twin(const CPairsRules& rules, int slot)
    {
        for (int other = 0; other < CPairsRules::kSlotCount; ++other)
            if (other != slot && rules.GetFace(other) == rules.GetFace(slot))
                return other;
        return -1;
    }
    // Opens a tile game on `side` x `side` tiles of the 500 x 400 picture
    // "minigames/mere", then closes it.
    template <class TGame> void OpenAndClose(const char* kind, int side)
    {
        const std::string keys = "TileTexture = 'minigames/mere', gridXSize = " + std::to_string(side) +
                                 ", gridYSize = " + std::to_string(side);
        TGame* game = Open<TGame>(Level(kind, keys.c_str()));
        ASSERT_NE(game, nullptr);
        EXPECT_EQ(game->GetPicture().GetTileCount(), side * side);
        mManager->PopModal();
        Pass(16);
    }
};

// Solver: select the tile sitting in each cell, then the one that belongs
// there, read from the game's board.
TEST_F(MiniGameWindows, FlipsawPlayedToCompletion)
{
    CFlipsaw* game = Open<CFlipsaw>(Level("FlipsawWindow", "TileTexture = 'minigames/mere', gridXSize = 3, gridYSize = 2"));
    ASSERT_NE(game, nullptr);
    ASSERT_NE(game->GetRules(), nullptr);
    BeginPlay();
    SwitchDisplayTwice();
    const TileBoard& board = game->GetRules()->GetBoard();
    for (uint16_t r = 0; r < 3 && !game->IsLevelCompleted(); ++r) {
        for (uint16_t c = 0; c < 2 && !game->IsLevelCompleted(); ++c) {
            if (SendHome(*game, r, c))
                Pass(32);
        }
    }
    EXPECT_TRUE(board.IsSolved());
    EXPECT_TRUE(game->IsLevelCompleted());
    const int clicks = game->GetRules()->GetClickCount();
    EXPECT_GT(clicks, 0);
    ExpectScore(500 - clicks);
    EXPECT_EQ(TGameWindow::FindTimer(), nullptr) << "completion removes the timer";
}

TEST_F(MiniGameWindows, FlipsawClickBesideThePictureDoesNothing)
{
    CFlipsaw* game = Open<CFlipsaw>(Level("FlipsawWindow", "TileTexture = 'minigames/mere', gridXSize = 3, gridYSize = 2"));
    ASSERT_NE(game, nullptr);
    BeginPlay();
    Click(5, 5);
    EXPECT_EQ(game->GetRules()->GetClickCount(), 0);
}

// A level that cannot be played is refused with a log line, and the game
// goes on: a picture that does not load, a grid with no tile, more tiles
// than a board counts (16-bit), fewer pixels than tiles.
TEST_F(MiniGameWindows, LevelsWithoutAPlayableBoardAreRefused)
{
    struct Case {
        const char* kind;
        const char* keys;
        const char* logged;
    };
    const Case cases[] = {
        {"FlipsawWindow", "TileTexture = 'minigames/none'", "picture \"minigames/none\" not found"},
        {"FlipsawWindow", "TileTexture = 'minigames/mere', gridXSize = 0", "a grid of 0 x 5 tiles"},
        {"SquaresWindow", "gridYSize = 3", "picture \"\" not found"},
        {"SquaresWindow", "TileTexture = 'minigames/jetty', gridXSize = 0", "a grid of 0 x 4 tiles"},
        {"FlipsawWindow", "TileTexture = 'minigames/mere', gridXSize = 300, gridYSize = 300",
         "a grid of 300 x 300 tiles"},
        {"SquaresWindow", "TileTexture = 'minigames/mere', gridXSize = 300, gridYSize = 300",
         "a grid of 300 x 300 tiles"},
        {"FlipsawWindow", "TileTexture = 'minigames/mere', gridXSize = 256, gridYSize = 256",
         "a grid of 256 x 256 tiles"},
        {"SquaresWindow", "TileTexture = 'minigames/mere', gridXSize = 65536, gridYSize = 1",
         "a grid of 65536 x 1 tiles"},
        {"FlipsawWindow", "TileTexture = 'minigames/mere', gridXSize = -1", "a grid of -1 x 5 tiles"},
        {"SquaresWindow", "TileTexture = 'minigames/mere', gridXSize = 1e300, gridYSize = -1e300",
         "a grid of 2147483647 x -2147483648 tiles"},
        {"FlipsawWindow", "TileTexture = 'minigames/mere', gridXSize = 501, gridYSize = 2",
         "picture \"minigames/mere\" is too small for 501 x 2 tiles"},
        {"SquaresWindow", "TileTexture = 'minigames/mere', gridXSize = 65535, gridYSize = 1",
         "picture \"minigames/mere\" is too small for 65535 x 1 tiles"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " " + c.keys);
        auto* game = dynamic_cast<TGameWindow*>(Open<TWindow>(Level(c.kind, c.keys)));
        ASSERT_NE(game, nullptr);
        if (auto* flipsaw = WindowCast<CFlipsaw>(game)) {
            EXPECT_EQ(flipsaw->GetRules(), nullptr);
        }
        if (auto* squares = WindowCast<CSliderSquare>(game)) {
            EXPECT_EQ(squares->GetRules(), nullptr);
        }
        BeginPlay();
        Click(400, 300);
        Pass(32);
        EXPECT_FALSE(game->IsLevelCompleted());
        EXPECT_NE(LogText().find(std::string(c.kind) + ": " + c.logged), std::string::npos) << LogText();
        EXPECT_NE(LogText().find("level refused"), std::string::npos);
        mManager->PopModal();
        Pass(16);
    }
}

// Opening a board costs in proportion to its tiles: four times the tiles
// cost about four times the time (a quadratic opening costs sixteen).
// Opened and closed in turns; a picture of 500 x 400 cut into 40 x 40 and
// 80 x 80 tiles.
TEST_F(MiniGameWindows, OpeningABoardCostsInProportionToItsTiles)
{
    auto expectLinear = [](const TCostRatio& cost) {
        EXPECT_LT(cost.Ratio(), 8.0) << "1600 tiles in " << cost.mFirstSeconds << " s, 6400 in "
                                     << cost.mSecondSeconds << " s";
    };
    expectLinear(MeasureCostRatio(
        3, [&] { OpenAndClose<CFlipsaw>("FlipsawWindow", 40); },
        [&] { OpenAndClose<CFlipsaw>("FlipsawWindow", 80); }));
    expectLinear(MeasureCostRatio(
        3, [&] { OpenAndClose<CSliderSquare>("SquaresWindow", 40); },
        [&] { OpenAndClose<CSliderSquare>("SquaresWindow", 80); }));
}

TEST_F(MiniGameWindows, SquaresPlayedToCompletionWithGlides)
{
    CSliderSquare* game =
        Open<CSliderSquare>(Level("SquaresWindow", "TileTexture = 'minigames/jetty', gridXSize = 3, gridYSize = 2"));
    ASSERT_NE(game, nullptr);
    ASSERT_NE(game->GetRules(), nullptr);
    BeginPlay();
    SwitchDisplayTwice();
    const TileBoard& board = game->GetRules()->GetBoard();
    auto homes = SolveSlides(board);
    if (homes.empty()) {
        // The shuffle left it solved: shuffle again from the script.
        Run("ShuffleBoard()");
        homes = SolveSlides(board);
    }
    ASSERT_FALSE(homes.empty());
    for (const auto& [hx, hy] : homes) {
        const GamePiece* piece = board.FindPieceByHome(hx, hy);
        const TPoint at = CellCentre(game->GetPicture().GetGeometry(), piece->GetRow(), piece->GetColumn());
        Click(at.x, at.y);
        EXPECT_TRUE(game->GetRules()->IsGliding());
        // A click during the glide is neither taken nor counted.
        const uint16_t moves = game->GetRules()->GetMoveCount();
        Click(at.x, at.y);
        EXPECT_EQ(game->GetRules()->GetMoveCount(), moves);
        Pass(400);
        // The completing move's glide is left to the fade that follows.
        EXPECT_TRUE(game->IsLevelCompleted() || !game->GetRules()->IsGliding());
    }
    EXPECT_TRUE(game->IsLevelCompleted());
    ExpectScore(500 - int(homes.size()));
}

TEST_F(MiniGameWindows, SquaresMissCostsTimeAndShuffleNeverCompletes)
{
    CSliderSquare* game =
        Open<CSliderSquare>(Level("SquaresWindow", "TileTexture = 'minigames/jetty', gridXSize = 3, gridYSize = 2"));
    ASSERT_NE(game, nullptr);
    BeginPlay();
    TTimer* timer = TGameWindow::FindTimer();
    ASSERT_NE(timer, nullptr);
    // The countdown stands beside the board, on its plate, which keeps its
    // place around the digits as the countdown's script lays it out.
    TWindow* figures = mRoot->FindChild("timerTxt", -1);
    TWindow* plate = mRoot->FindChild("timerPlate", -1);
    ASSERT_NE(figures, nullptr);
    ASSERT_NE(plate, nullptr);
    EXPECT_EQ(figures->GetRect().left, 675);
    EXPECT_EQ(figures->GetRect().top, 88);
    EXPECT_EQ(plate->GetRect().left, figures->GetRect().left);
    EXPECT_EQ(plate->GetRect().top, figures->GetRect().top - 6);
    EXPECT_TRUE(plate->IsShown());
    Click(3, 590);
    EXPECT_EQ(Text("mod"), "-10");
    for (int i = 0; i < 20; ++i)
        Run("ShuffleBoard()");
    EXPECT_EQ(game->GetRules()->GetMoveCount(), 0);
    EXPECT_FALSE(game->IsLevelCompleted());
    mManager->PopModal();
    Pass(16);
    EXPECT_EQ(Global("ShuffleBoard"), "<nil>");
}

// A script may take ShuffleBoard away and turn its globals against the
// engine: the board's going still takes it back.
TEST_F(MiniGameWindows, SquaresTakeShuffleBoardBackPastHostileGlobals)
{
    for (const THostileScript& hostile : {kReadOnlyGlobals, kYieldingGlobals, kHostileTables}) {
        SCOPED_TRACE(hostile.name);
        CSliderSquare* game = Open<CSliderSquare>(
            Level("SquaresWindow", "TileTexture = 'minigames/jetty', gridXSize = 3, gridYSize = 2"));
        ASSERT_NE(game, nullptr);
        EXPECT_EQ(Global("ShuffleBoard"), "<function>");
        Run(Hostile(hostile, {"ShuffleBoard"}));
        mManager->PopModal();
        Pass(16);
        EXPECT_EQ(Global("ShuffleBoard"), "<nil>");
        Run(kUndoHostile);
    }
}

// Solver: each tile turned until its transform is upright again.
TEST_F(MiniGameWindows, GridRotateBeginsTheLevelAndIsPlayedToCompletion)
{
    TGridRotate* game = Open<TGridRotate>(Level("GridRotate", "TileTexture = 'rotate/rotate01'"));
    ASSERT_NE(game, nullptr);
    ASSERT_EQ(game->GetPicture().GetTileCount(), CGridRotateRules::kTileCount);
    TTimer* timer = TGameWindow::FindTimer();
    ASSERT_NE(timer, nullptr);
    // The first frame begins the level: the opening conversation runs and
    // its end releases the timer, whose countdown then moves.
    BeginPlay();
    SwitchDisplayTwice();
    EXPECT_EQ(mRoot->FindChild("Dialogue", -1), nullptr);
    const float before = timer->GetFractionLeft();
    Pass(2000);
    EXPECT_LT(timer->GetFractionLeft(), before);

    const CTileGeometry& geometry = game->GetPicture().GetGeometry();
    int clicks = 0;
    for (int x = 0; x < 9; ++x) {
        for (int y = 0; y < 9; ++y) {
            const int index = CGridRotateRules::TileIndex(x, y);
            while (!CGridRotateRules::IsUpright(game->GetRules().GetTransform(index))) {
                const TPoint at = CellCentre(geometry, x, y);
                Click(at.x, at.y);
                ++clicks;
                ASSERT_LE(clicks, 3 * 81);
            }
        }
    }
    EXPECT_TRUE(game->IsLevelCompleted());
    // The score counts at most 100 turns, and the count itself is capped.
    EXPECT_EQ(int(game->GetRules().GetRotationCount()), std::min(clicks, 100));
    ExpectScore(500 - 5 * std::min(clicks, 100));
}

// Solver: reads the dealt faces from the game and turns each card with its
// twin, clicking inside the card where no earlier face-down card lies.
TEST_F(MiniGameWindows, PairsPlayedToCompletion)
{
    CPairsGame* game = OpenPairs();
    ASSERT_NE(game, nullptr);
    ASSERT_NE(game->GetRules(), nullptr);
    BeginPlay();
    SwitchDisplayTwice();
    const CPairsRules& rules = *game->GetRules();
    for (int first = 0; first < CPairsRules::kSlotCount; ++first) {
        if (rules.IsFaceUp(first))
            continue;
        const int twin = Twin(rules, first);
        ClickCard(*game, first);
        ClickCard(*game, twin);
        EXPECT_TRUE(rules.IsFaceUp(first) && rules.IsFaceUp(twin));
        Pass(32);
    }
    EXPECT_TRUE(game->IsLevelCompleted());
    EXPECT_EQ(rules.GetTurnCount(), 16u);
    ExpectScore(484);
}

// Every matched pair sparkles on both its cards for its half second, not
// only the first (the last, which ends the level under its fade, aside).
TEST_F(MiniGameWindows, EveryMatchedPairSparkles)
{
    CPairsGame* game = OpenPairs();
    ASSERT_NE(game, nullptr);
    ASSERT_NE(game->GetRules(), nullptr);
    BeginPlay();
    const CPairsRules& rules = *game->GetRules();
    const auto centre = [&](int slot) {
        const TMat3& place = game->GetCard(slot)->GetSpec().mMatrix;
        return TPoint{int(place.At(2, 0)), int(place.At(2, 1))};
    };
    int matched = 0;
    for (int first = 0; first < CPairsRules::kSlotCount && matched < CPairsRules::kFaceCount - 1; ++first) {
        if (rules.IsFaceUp(first))
            continue;
        const int twin = Twin(rules, first);
        ClickCard(*game, first);
        ClickCard(*game, twin);
        ASSERT_TRUE(rules.IsFaceUp(first) && rules.IsFaceUp(twin));
        SCOPED_TRACE("pair " + std::to_string(++matched));
        ExpectEffectsAround({centre(first), centre(twin)}, int(CPairsGame::kMatchEffectMs), 500);
    }
    EXPECT_EQ(matched, CPairsRules::kFaceCount - 1);
}

// Every tile sent home sparkles where it lands, not only the first of each
// of the two effects (the last, which ends the level, aside).
TEST_F(MiniGameWindows, EveryTileSentHomeSparkles)
{
    CFlipsaw* game =
        Open<CFlipsaw>(Level("FlipsawWindow", "TileTexture = 'minigames/mere', gridXSize = 4, gridYSize = 3"));
    ASSERT_NE(game, nullptr);
    ASSERT_NE(game->GetRules(), nullptr);
    BeginPlay();
    const CTileGeometry& geometry = game->GetPicture().GetGeometry();
    const TileBoard& board = game->GetRules()->GetBoard();
    int sent = 0;
    for (uint16_t r = 0; r < 4; ++r) {
        for (uint16_t c = 0; c < 3; ++c) {
            if (!SendHome(*game, r, c))
                continue;
            ASSERT_TRUE(board.GetPiece(r, c)->IsHome());
            if (board.IsSolved())
                break;
            SCOPED_TRACE("tile " + std::to_string(++sent));
            ExpectEffectsAround({geometry.GetCellCentre(r, c)}, 600, int(CFlipsaw::kHintMs));
        }
    }
    EXPECT_TRUE(board.IsSolved());
    EXPECT_GE(sent, 3) << "the scramble left too few tiles to send home";
}

TEST_F(MiniGameWindows, PairsWithAMissingCardAreRefused)
{
    CPairsGame* game = Open<CPairsGame>(Level("PairsWindow", "CardBack = 'pairs/back', Card01 = 'pairs/card01'"));
    ASSERT_NE(game, nullptr);
    EXPECT_EQ(game->GetRules(), nullptr);
    BeginPlay();
    Click(400, 300);
    EXPECT_FALSE(game->IsLevelCompleted());
    EXPECT_NE(LogText().find("PairsWindow: card"), std::string::npos);
}

} // namespace
} // namespace hmtest
