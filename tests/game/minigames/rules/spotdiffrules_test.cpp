/*
 * Tests the spot-the-difference rules. An object pairs with the object whose name differs in its
 * last letter, 'a' against 'b'. A scene loads only when every object has a partner, and finding
 * either half marks the pair found once. A find less than 5000 ms after the previous one earns a
 * bonus, and the hint names the last unfound object. Load comes first; Find then takes an index
 * and a time in milliseconds, and a later Load keeps the finds by name.
 */
#include "game/minigames/rules/spotdiffrules.h"

#include <gtest/gtest.h>

namespace {

std::vector<TString> Names(std::initializer_list<const char*> names)
{
    return std::vector<TString>(names.begin(), names.end());
}

TEST(SpotDiffRules, PartnerNames)
{
    struct Case {
        const char* name;
        const char* partner;
    };
    // The last letter 'b' maps to 'a' and 'a' to 'b', while any other last letter, "A" included,
    // becomes 'a'; an empty name stays empty.
    for (const Case& c : {Case{"lampa", "lampb"}, Case{"lampb", "lampa"}, Case{"lampA", "lampa"},
                          Case{"x", "a"}, Case{"", ""}})
        EXPECT_STREQ(CSpotDiffRules::PartnerName(c.name).CStr(), c.partner) << c.name;
}

TEST(SpotDiffRules, RefusesScenesThatCannotBeWon)
{
    CSpotDiffRules rules;
    EXPECT_FALSE(rules.Load(Names({"cupa", "cupb", "doora"})));          // odd count
    // "dorb" has no "doora" to pair with; the next Load shows that order does not matter.
    EXPECT_FALSE(rules.Load(Names({"cupa", "cupb", "doora", "dorb"}))); // no partner
    EXPECT_TRUE(rules.Load(Names({"cupa", "cupb", "doorb", "doora"})));
    EXPECT_EQ(rules.GetPairCount(), 2);
}

TEST(SpotDiffRules, EitherHalfFindsThePairOnce)
{
    CSpotDiffRules rules;
    ASSERT_TRUE(rules.Load(Names({"cupa", "doora", "cupb", "doorb"})));
    // Finding cupb at index 2 reports cupa at index 0 as its partner, and both count as found.
    const TSpotFind find = rules.Find(2, 100000);
    EXPECT_EQ(find.mPartner, 0);
    EXPECT_TRUE(rules.IsFound(0));
    EXPECT_TRUE(rules.IsFound(2));
    EXPECT_EQ(rules.GetFoundCount(), 1);
    EXPECT_EQ(rules.Find(0, 100001).mPartner, -1) << "a found object changes nothing";
    EXPECT_EQ(rules.GetFoundCount(), 1);
}

TEST(SpotDiffRules, QuickFindsEarnTheBonus)
{
    struct Case {
        uint32_t first, second;
        bool firstBonus, secondBonus;
    };
    const Case cases[] = {
        {10000, 14999, false, true}, // 4999 ms apart
        {10000, 15000, false, false}, // 5000 ms apart
        {4999, 20000, true, false},   // the first find measured against 0
    };
    for (const Case& c : cases) {
        CSpotDiffRules rules;
        ASSERT_TRUE(rules.Load(Names({"aa", "ab", "ba", "bb", "ca", "cb"})));
        EXPECT_EQ(rules.Find(0, c.first).mBonus, c.firstBonus);
        EXPECT_EQ(rules.Find(2, c.second).mBonus, c.secondBonus);
    }
}

TEST(SpotDiffRules, HintPointsAtTheLastUnfoundObject)
{
    CSpotDiffRules rules;
    ASSERT_TRUE(rules.Load(Names({"aa", "ab", "ba", "bb"})));
    // Asking for a hint changes nothing, so the same index comes back twice. Once index 3 and its
    // partner at 2 are found, the hint moves to 1.
    EXPECT_EQ(rules.GetHintObject(), 3);
    EXPECT_EQ(rules.GetHintObject(), 3);
    rules.Find(3, 0);
    EXPECT_EQ(rules.GetHintObject(), 1);
    rules.Find(0, 0);
    EXPECT_EQ(rules.GetHintObject(), -1);
}

TEST(SpotDiffRules, ReloadedSceneKeepsWhatWasFound)
{
    CSpotDiffRules rules;
    ASSERT_TRUE(rules.Load(Names({"aa", "ab", "ba", "bb"})));
    rules.Find(0, 0);
    // After a texture loss the scene comes back, objects in a new order.
    ASSERT_TRUE(rules.Load(Names({"bb", "ba", "ab", "aa"})));
    // Finds follow the names: "aa" and "ab" now sit at 3 and 2.
    EXPECT_TRUE(rules.IsFound(2));
    EXPECT_TRUE(rules.IsFound(3));
    EXPECT_FALSE(rules.IsFound(0));
    EXPECT_EQ(rules.GetFoundCount(), 1);
    EXPECT_FALSE(rules.IsSolved());
    // Finding an already found object again returns -1 and does not win the scene.
    EXPECT_EQ(rules.Find(2, 10).mPartner, -1);
    EXPECT_FALSE(rules.IsSolved());
}

// Two objects of one name are found together: the scene is won once every
// object is found, and the hint points at what is left until then.
TEST(SpotDiffRules, TwoObjectsOfOneNameCanBeWon)
{
    CSpotDiffRules rules;
    ASSERT_TRUE(rules.Load(Names({"cupa", "cupa", "cupb", "cupb", "doora", "doorb"})));
    // One find marks all four cup objects, since they all share the two names.
    const TSpotFind cup = rules.Find(1, 0);
    EXPECT_FALSE(cup.mCompleted);
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(rules.IsFound(i)) << i;
    EXPECT_EQ(rules.GetHintObject(), 5);
    EXPECT_TRUE(rules.Find(4, 10).mCompleted);
    EXPECT_TRUE(rules.IsSolved());
    EXPECT_EQ(rules.GetHintObject(), -1);
}

// Solver: finds the hinted object until the hint has nothing left.
TEST(SpotDiffRules, PlayedToCompletionByHints)
{
    CSpotDiffRules rules;
    ASSERT_TRUE(rules.Load(Names({"a1a", "a1b", "a2a", "a2b", "a3b", "a3a", "a4a", "a4b", "a5a", "a5b",
                                  "a6a", "a6b", "a7a", "a7b"})));
    EXPECT_EQ(rules.GetPairCount(), 7);
    int finds = 0;
    bool completed = false;
    for (int hint = rules.GetHintObject(); hint >= 0; hint = rules.GetHintObject()) {
        EXPECT_FALSE(completed);
        // Each find clears one pair, so seven pairs take seven finds, and only the last reports
        // completion.
        completed = rules.Find(hint, 1000u * uint32_t(finds)).mCompleted;
        ++finds;
    }
    EXPECT_TRUE(completed);
    EXPECT_EQ(finds, 7);
    EXPECT_EQ(rules.GetFoundCount(), 7);
}

} // namespace
