#include "game/minigames/rules/pairsrules.h"

#include "tests/game/minigames/rules/randomsources.h"

#include <gtest/gtest.h>

#include <map>

namespace {

std::array<TString, CPairsRules::kFaceCount> Faces()
{
    std::array<TString, CPairsRules::kFaceCount> faces;
    for (int k = 0; k < CPairsRules::kFaceCount; ++k)
        faces[k] = TString::Format("card%02d.png", k + 1);
    return faces;
}

TEST(PairsRules, DealExchangesEachSlotWithADrawnSlot)
{
    CPairsRules rules(Faces());
    // Every draw pair (3, 3) sends slot i to slot 15.
    rules.Deal(FixedRandom({3}));
    // Slot i <-> 15 for i = 0..15 rotates the faces by one place.
    EXPECT_EQ(rules.GetFace(0), TString("card08.png"));
    EXPECT_EQ(rules.GetFace(1), TString("card01.png"));
    EXPECT_EQ(rules.GetFace(15), TString("card08.png"));

    CPairsRules seeded(Faces());
    seeded.Deal(SeededRandom(4));
    std::map<TString, int> counts;
    for (int i = 0; i < CPairsRules::kSlotCount; ++i) {
        ++counts[seeded.GetFace(i)];
        EXPECT_FALSE(seeded.IsFaceUp(i));
    }
    EXPECT_EQ(counts.size(), 8u);
    for (const auto& [face, count] : counts)
        EXPECT_EQ(count, 2) << face.CStr();
}

TEST(PairsRules, LayoutCentresTheGridAndJittersRightAndDown)
{
    // Draws 5, 7, 30 for every card: +5, +7, tilt (30 - 10) / 40.
    const auto placements = CPairsRules::Lay(800, 600, 80, 100, FixedRandom({5, 7, 30}));
    // Cells of 100 × 120; the grid starts at (200, 60), first centre (250, 120).
    EXPECT_FLOAT_EQ(placements[0].mX, 255.0f);
    EXPECT_FLOAT_EQ(placements[0].mY, 127.0f);
    EXPECT_FLOAT_EQ(placements[0].mAngle, 0.5f);
    EXPECT_FLOAT_EQ(placements[7].mX, 255.0f + 300.0f);
    EXPECT_FLOAT_EQ(placements[7].mY, 127.0f + 120.0f);
    const auto low = CPairsRules::Lay(800, 600, 80, 100, FixedRandom({0, 0, 0}));
    EXPECT_FLOAT_EQ(low[0].mAngle, -0.25f);
}

TEST(PairsRules, TurnsMatchesAndMismatches)
{
    CPairsRules rules(Faces()); // undealt: slots 2k and 2k + 1 match
    EXPECT_EQ(rules.Turn(0), EPairsTurn::kFirst);
    EXPECT_EQ(rules.Turn(2), EPairsTurn::kMismatch);
    EXPECT_TRUE(rules.IsFaceUp(0));
    EXPECT_TRUE(rules.IsFaceUp(2));
    // The next handled click turns the pair back first, then the card again.
    rules.TurnBack();
    EXPECT_FALSE(rules.IsFaceUp(0));
    EXPECT_FALSE(rules.IsFaceUp(2));
    EXPECT_EQ(rules.Turn(0), EPairsTurn::kFirst);
    EXPECT_EQ(rules.Turn(1), EPairsTurn::kMatch);
    rules.TurnBack();
    EXPECT_TRUE(rules.IsFaceUp(0));
    EXPECT_TRUE(rules.IsFaceUp(1));
    EXPECT_EQ(rules.GetMatchSlots(TString("card01.png")), (std::array<int, 2>{0, 1}));
    EXPECT_EQ(rules.GetTurnCount(), 4u);
}

TEST(PairsRules, TwoFacesOfOneTextureAllMatch)
{
    auto faces = Faces();
    faces[1] = faces[0];
    CPairsRules rules(faces);
    EXPECT_EQ(rules.Turn(0), EPairsTurn::kFirst);
    EXPECT_EQ(rules.Turn(3), EPairsTurn::kMatch);
}

// The solver reads the dealt faces from the game's state: it turns the
// first face-down card and then its twin, so a perfect game takes 16 turns.
TEST(PairsRules, SeededDealPlayedToCompletion)
{
    CPairsRules rules(Faces());
    rules.Deal(SeededRandom(9));
    int turns = 0;
    while (!rules.IsSolved()) {
        rules.TurnBack();
        int first = 0;
        while (rules.IsFaceUp(first))
            ++first;
        ASSERT_EQ(rules.Turn(first), EPairsTurn::kFirst);
        int second = first + 1;
        while (rules.IsFaceUp(second) || !(rules.GetFace(second) == rules.GetFace(first)))
            ++second;
        ASSERT_LT(second, CPairsRules::kSlotCount);
        EXPECT_EQ(rules.Turn(second), EPairsTurn::kMatch);
        turns += 2;
    }
    EXPECT_EQ(turns, 16);
    EXPECT_EQ(rules.GetScore(true, 0.0f), 484);
}

} // namespace
