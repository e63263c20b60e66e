#include "game/minigames/flipsaw.h"
#include "game/minigames/gridrotate.h"
#include "game/minigames/pairsgame.h"
#include "game/minigames/slidersquare.h"
#include "game/windows/timer.h"
#include "tests/game/minigames/windows/minigamewindowtest.h"

#include "core/graphics/sprites/sprite.h"

#include <algorithm>
#include <deque>
#include <map>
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
};

// Solver: select the tile sitting in each cell, then the one that belongs
// there, read from the game's board.
TEST_F(MiniGameWindows, FlipsawPlayedToCompletion)
{
    CFlipsaw* game = Open<CFlipsaw>(Level("FlipsawWindow", "TileTexture = 'minigames/mere', gridXSize = 3, gridYSize = 2"));
    ASSERT_NE(game, nullptr);
    ASSERT_NE(game->GetRules(), nullptr);
    BeginPlay();
    const CTileGeometry& geometry = game->GetPicture().GetGeometry();
    const TileBoard& board = game->GetRules()->GetBoard();
    for (uint16_t r = 0; r < 3 && !game->IsLevelCompleted(); ++r) {
        for (uint16_t c = 0; c < 2 && !game->IsLevelCompleted(); ++c) {
            const GamePiece* here = board.GetPiece(r, c);
            if (here->IsHome())
                continue;
            const GamePiece* wanted = board.FindPieceByHome(r, c);
            const TPoint first = CellCentre(geometry, here->GetRow(), here->GetColumn());
            const TPoint second = CellCentre(geometry, wanted->GetRow(), wanted->GetColumn());
            Click(first.x, first.y);
            Click(second.x, second.y);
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

TEST_F(MiniGameWindows, LevelsWithoutAPlayablePictureAreRefused)
{
    struct Case {
        const char* kind;
        const char* keys;
    };
    const Case cases[] = {
        {"FlipsawWindow", "TileTexture = 'minigames/none'"},
        {"FlipsawWindow", "TileTexture = 'minigames/mere', gridXSize = 0"},
        {"SquaresWindow", "gridYSize = 3"},
        {"SquaresWindow", "TileTexture = 'minigames/jetty', gridXSize = 0"},
    };
    for (const Case& c : cases) {
        auto* game = dynamic_cast<TGameWindow*>(Open<TWindow>(Level(c.kind, c.keys)));
        ASSERT_NE(game, nullptr) << c.kind << " " << c.keys;
        if (auto* flipsaw = WindowCast<CFlipsaw>(game)) {
            EXPECT_EQ(flipsaw->GetRules(), nullptr) << c.keys;
        }
        if (auto* squares = WindowCast<CSliderSquare>(game)) {
            EXPECT_EQ(squares->GetRules(), nullptr) << c.keys;
        }
        BeginPlay();
        Click(400, 300);
        Pass(32);
        EXPECT_FALSE(game->IsLevelCompleted());
        mManager->PopModal();
        Pass(16);
    }
    EXPECT_NE(LogText().find("level refused"), std::string::npos);
}

// Breadth-first search over the sliding board read from the game: the
// tiles to click, by home, to solve it.
std::vector<int> SolveSlides(const TileBoard& board)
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
    std::map<std::vector<int>, std::pair<std::vector<int>, int>> from;
    std::deque<std::vector<int>> queue{start};
    from[start] = {{}, -1};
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
            if (from.emplace(next, std::make_pair(state, state[size_t(r * columns + c)])).second)
                queue.push_back(next);
        }
    }
    std::vector<int> homes;
    for (std::vector<int> s = goal; from.at(s).second >= 0; s = from.at(s).first)
        homes.insert(homes.begin(), from.at(s).second);
    return homes;
}

TEST_F(MiniGameWindows, SquaresPlayedToCompletionWithGlides)
{
    CSliderSquare* game =
        Open<CSliderSquare>(Level("SquaresWindow", "TileTexture = 'minigames/jetty', gridXSize = 3, gridYSize = 2"));
    ASSERT_NE(game, nullptr);
    ASSERT_NE(game->GetRules(), nullptr);
    BeginPlay();
    const TileBoard& board = game->GetRules()->GetBoard();
    const int columns = board.GetColumnCount();
    std::vector<int> homes = SolveSlides(board);
    if (homes.empty()) {
        // The shuffle left it solved: shuffle again from the script.
        Run("ShuffleBoard()");
        homes = SolveSlides(board);
    }
    ASSERT_FALSE(homes.empty());
    for (int home : homes) {
        const GamePiece* piece = board.FindPieceByHome(uint16_t(home / columns), uint16_t(home % columns));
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
    CPairsGame* game = Open<CPairsGame>(
        Level("PairsWindow", "CardBack = 'pairs/back', Card01 = 'pairs/card01', Card02 = 'pairs/card02',"
                             " Card03 = 'pairs/card03', Card04 = 'pairs/card04', Card05 = 'pairs/card05',"
                             " Card06 = 'pairs/card06', Card07 = 'pairs/card07', Card08 = 'pairs/card08'"));
    ASSERT_NE(game, nullptr);
    ASSERT_NE(game->GetRules(), nullptr);
    BeginPlay();
    const CPairsRules& rules = *game->GetRules();
    auto clickCard = [&](int slot) {
        TRect own;
        game->GetCard(slot)->GetBounds(own, TDrawSpec(), -1);
        for (int y = own.top + 2; y < own.bottom; y += 4) {
            for (int x = own.left + 2; x < own.right; x += 4) {
                bool covered = false;
                for (int earlier = 0; earlier < slot && !covered; ++earlier) {
                    TRect other;
                    game->GetCard(earlier)->GetBounds(other, TDrawSpec(), -1);
                    covered = !rules.IsFaceUp(earlier) && other.Contains(TPoint{x, y});
                }
                if (!covered) {
                    Click(x, y);
                    return;
                }
            }
        }
        ADD_FAILURE() << "no free point on card " << slot;
    };
    for (int first = 0; first < CPairsRules::kSlotCount; ++first) {
        if (rules.IsFaceUp(first))
            continue;
        int twin = first + 1;
        while (!(rules.GetFace(twin) == rules.GetFace(first)))
            ++twin;
        clickCard(first);
        clickCard(twin);
        EXPECT_TRUE(rules.IsFaceUp(first) && rules.IsFaceUp(twin));
        Pass(32);
    }
    EXPECT_TRUE(game->IsLevelCompleted());
    EXPECT_EQ(rules.GetTurnCount(), 16u);
    ExpectScore(484);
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
