/*
 * Tests the jigsaw and keys minigame rules apart from any window, with random draws injected. For
 * the jigsaw, scattering follows the draws and is clamped to the window, a dropped piece snaps to
 * its home only when near and upright, and a full pile is scored once. For the keys, numbers and
 * keyhole names come from key names, keys unlock only in number order and near the exact keyhole,
 * and a wrong key resets every key. Each move follows the same order of calls: Pick, then turns or
 * Move/Drag, then Drop.
 */
#include "game/minigames/rules/jigsawrules.h"
#include "game/minigames/rules/keysrules.h"

#include "tests/game/minigames/rules/randomsources.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

TEST(JigsawRules, ScatterFollowsTheDrawsAndStaysInTheWindow)
{
    struct Case {
        int stackX, stackY;
        float x, y; // with draws first 3, second 7, third 1
    };
    const Case cases[] = {
        {400, 300, 387.0f, 283.0f},     // 400 - 20 + 7, 300 - 20 + 3
        {5, 10, 0.0f, 0.0f},            // would be negative: kept on screen
        {830, 630, 799.0f, 599.0f},     // past the window: kept on screen
        {INT_MIN, INT_MIN, 0.0f, 0.0f}, // a description's extremes
        {INT_MAX, INT_MAX, 799.0f, 599.0f},
    };
    for (const Case& c : cases) {
        // One piece is enough here; its home plays no part in where Scatter puts it.
        CJigsawRules rules({{100, 100}});
        rules.Scatter(c.stackX, c.stackY, 800, 600, FixedRandom({3, 7, 1}));
        const TJigsawPiece& piece = rules.GetPieces()[0];
        EXPECT_EQ(piece.mPosition.x, c.x);
        EXPECT_EQ(piece.mPosition.y, c.y);
        EXPECT_FALSE(CJigsawRules::IsUpright(piece.mTransform)); // one quarter turn
    }
}

TEST(JigsawRules, SnapNeedsTwentyPixelsAndUpright)
{
    struct Case {
        int dx, dy, turns;
        bool snaps;
    };
    // The limit holds on each axis: (20, 20) snaps although it lies about 28 pixels from home,
    // while 21 on either axis does not.
    const Case cases[] = {
        {20, 20, 0, true}, {-20, 0, 0, true}, {21, 0, 0, false}, {0, -21, 0, false},
        {0, 0, 1, false},  {0, 0, 4, true}, // four turns come back upright
    };
    for (const Case& c : cases) {
        // The second piece stays unplaced, so no drop here can complete the puzzle.
        CJigsawRules rules({{200, 150}, {300, 150}});
        rules.Pick(0);
        for (int i = 0; i < c.turns; ++i)
            rules.TurnHeld();
        rules.Move({200 + c.dx, 150 + c.dy});
        const TJigsawDrop drop = rules.Drop();
        EXPECT_EQ(drop.mSnapped, c.snaps) << c.dx << "," << c.dy << "," << c.turns;
        EXPECT_FALSE(drop.mCompleted);
        EXPECT_EQ(rules.GetHeld(), c.snaps ? -1 : 0) << "an unsnapped piece stays held";
        if (c.snaps) {
            EXPECT_EQ(rules.GetPieces()[0].mPosition.x, 200.0f);
            EXPECT_TRUE(rules.GetPieces()[0].mPlaced);
        }
    }
}

TEST(JigsawRules, TurnsToUprightUndoTheTurns)
{
    for (int turns = 0; turns < 8; ++turns) {
        CJigsawRules rules({{100, 100}});
        rules.Pick(0);
        for (int i = 0; i < turns; ++i)
            rules.TurnHeld();
        const int back = CJigsawRules::TurnsToUpright(rules.GetPieces()[0].mTransform);
        // TurnsToUpright is the quarter turns left to a full circle: 3 turns give 1, 4 give 0 and
        // 5 give 3.
        EXPECT_EQ(back, (4 - turns % 4) % 4) << turns;
        for (int i = 0; i < back; ++i)
            rules.TurnHeld();
        EXPECT_TRUE(CJigsawRules::IsUpright(rules.GetPieces()[0].mTransform)) << turns;
    }
}

// Solver: for each piece, pick it, turn it until its transform is upright,
// carry it to its home and drop. The score counts the pieces before the last.
TEST(JigsawRules, SeededPilePlayedToCompletion)
{
    std::vector<TPoint> homes;
    // Twelve homes on a 4 × 3 grid 60 pixels apart; piece 5, for example, sits at (160, 160).
    for (int i = 0; i < 12; ++i)
        homes.push_back({100 + 60 * (i % 4), 100 + 60 * (i / 4)});
    CJigsawRules rules(homes);
    // A fixed seed makes the scatter, and so the score checked at the end, the same on every run.
    rules.Scatter(650, 450, 800, 600, SeededRandom(17));
    int completedScore = -1;
    for (size_t i = 0; i < homes.size(); ++i) {
        rules.Pick(int(i));
        while (!CJigsawRules::IsUpright(rules.GetPieces()[i].mTransform))
            rules.TurnHeld();
        // 3 pixels off on each axis is well inside the 20-pixel snap.
        rules.Move({homes[i].x + 3, homes[i].y - 3});
        // The callback records the score when the drop completes the puzzle; -1 at the end would
        // mean it never ran.
        const TJigsawDrop drop = rules.Drop([&] { completedScore = rules.GetScore(true, 0.3f); });
        EXPECT_TRUE(drop.mSnapped);
        EXPECT_EQ(drop.mCompleted, i + 1 == homes.size());
    }
    EXPECT_TRUE(rules.IsSolved());
    EXPECT_EQ(completedScore, 595);
}

TEST(KeysRules, NamesAndNumbers)
{
    struct Case {
        const char* name;
        int number;
        const char* keyhole;
    };
    // The number comes from the digits in the name, "Key1" included, while the keyhole name puts
    // "hole" after the first lowercase "key" only. So "key2key" becomes "keyhole2key" and "Key1"
    // keeps its own name.
    const Case cases[] = {
        {"key3", 3, "keyhole3"}, {"safe_key12", 12, "safe_keyhole12"}, {"key", 0, "keyhole"},
        {"Key1", 1, "Key1"},     {"key2key", 2, "keyhole2key"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CKeysRules::KeyNumber(c.name), c.number) << c.name;
        EXPECT_STREQ(CKeysRules::KeyholeName(c.name).CStr(), c.keyhole);
    }
}

class KeysRulesTest : public ::testing::Test {
protected:
    // Four keys on a shelf, four keyholes above them, and a "keyhole10"
    // that only contains key1's keyhole name.
    CKeysRules MakeRules()
    {
        std::vector<TKey> keys;
        // keyhole10 comes first, so a match on part of the name would reach it before keyhole1.
        std::vector<TKeyhole> keyholes{{"keyhole10", {500, 500}}};
        for (int i = 1; i <= 4; ++i) {
            const TPoint home{100 * i, 400};
            // Key i rests at its home (100i, 400), and keyhole i sits straight above it at (100i,
            // 100).
            keys.push_back({TString::Format("key%d", i), home, TVec2(float(home.x), float(home.y))});
            keyholes.push_back({TString::Format("keyhole%d", i), {100 * i, 100}});
        }
        return CKeysRules(keys, keyholes);
    }

    // Carries key `number` to (x, y) and drops it.
    static TKeysDrop DropKey(CKeysRules& rules, int number, int x, int y)
    {
        // Keys are numbered from 1 and indexed from 0; Drop is dereferenced because a key is held.
        rules.Pick(number - 1);
        rules.Drag({x, y});
        return *rules.Drop();
    }
};

TEST_F(KeysRulesTest, OutOfOrderResetsEveryKey)
{
    CKeysRules rules = MakeRules();
    // Keys 1 and 2 unlock and vanish. Key 4 then comes when 3 is expected, so the rules expect 1
    // again and every key is back, visible, at its home.
    EXPECT_TRUE(DropKey(rules, 1, 100, 100).mUnlocked);
    EXPECT_TRUE(DropKey(rules, 2, 200, 100).mUnlocked);
    EXPECT_FALSE(rules.GetKeys()[0].mVisible);
    const TKeysDrop wrong = DropKey(rules, 4, 400, 100);
    EXPECT_FALSE(wrong.mUnlocked);
    EXPECT_EQ(rules.GetExpectedNumber(), 1);
    for (const TKey& key : rules.GetKeys()) {
        EXPECT_TRUE(key.mVisible);
        EXPECT_EQ(key.mPosition.x, float(key.mHome.x));
        EXPECT_EQ(key.mPosition.y, float(key.mHome.y));
    }
    // (110, 95) is near keyhole1, and the unlock point is the keyhole's centre, not the drop
    // point. The release count of 4 counts every drop, the wrong one included.
    const TKeysDrop again = DropKey(rules, 1, 110, 95);
    EXPECT_TRUE(again.mUnlocked);
    EXPECT_EQ(again.mUnlockAt.x, 100);
    EXPECT_EQ(again.mUnlockAt.y, 100);
    EXPECT_EQ(rules.GetReleaseCount(), 4u);
}

TEST_F(KeysRulesTest, SnapDistancesAndHomeDrops)
{
    struct Case {
        int x, y;
        bool unlocked;
        float restX, restY;
    };
    const Case cases[] = {
        {139, 139, true, 100, 100},  // 39 pixels off: snaps
        {140, 100, false, 100, 400}, // 40 pixels off: resets to home
        {130, 370, false, 100, 400}, // near home: lands there, still a reset
    };
    for (const Case& c : cases) {
        CKeysRules rules = MakeRules();
        EXPECT_EQ(DropKey(rules, 1, c.x, c.y).mUnlocked, c.unlocked) << c.x << "," << c.y;
        EXPECT_EQ(rules.GetKeys()[0].mPosition.x, c.restX);
        EXPECT_EQ(rules.GetKeys()[0].mPosition.y, c.restY);
    }
}

TEST_F(KeysRulesTest, OnlyTheExactlyNamedKeyholeFits)
{
    CKeysRules rules = MakeRules();
    // keyhole10 contains "keyhole1" but is not key1's keyhole.
    EXPECT_FALSE(DropKey(rules, 1, 500, 500).mUnlocked);
    // The failed drop leaves the expected number at 1.
    EXPECT_EQ(rules.GetExpectedNumber(), 1);
}

TEST_F(KeysRulesTest, HighlightMarksAnyNearKeyhole)
{
    CKeysRules rules = MakeRules();
    // Nothing is held, so there is nothing to highlight.
    EXPECT_FALSE(rules.FindNearKeyhole().has_value());
    rules.Pick(0);
    // (310, 90) is 10 pixels from keyhole3, which is not key1's keyhole, and it is still reported.
    rules.Drag({310, 90});
    ASSERT_TRUE(rules.FindNearKeyhole().has_value());
    EXPECT_EQ(rules.FindNearKeyhole()->x, 300);
    rules.Drag({250, 250});
    EXPECT_FALSE(rules.FindNearKeyhole().has_value());
}

// Solver: keys in number order, each carried to the centre of the keyhole
// whose name it computes.
TEST_F(KeysRulesTest, PlayedToCompletionInOrder)
{
    CKeysRules rules = MakeRules();
    EXPECT_FALSE(rules.IsSolved());
    for (int n = 1; n <= 4; ++n) {
        // Each drop is 5 pixels right of and 4 below its keyhole's centre.
        const TKeysDrop drop = DropKey(rules, n, 100 * n + 5, 104);
        EXPECT_TRUE(drop.mUnlocked);
        EXPECT_EQ(drop.mKeyNumber, n);
        EXPECT_EQ(drop.mCompleted, n == 4);
    }
    EXPECT_EQ(rules.GetScore(true, 0.5f), 500 - 20 + 250);
    // After the last unlock nothing is held, so Drop returns no value.
    EXPECT_FALSE(rules.Drop().has_value());
}

} // namespace
