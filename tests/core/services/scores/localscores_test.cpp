/*
 * Tests the local hiscore tables and the TQzHiscores manager that the fixture's MakeScores builds.
 * RankRows gives tied scores one rank, and the next lower score takes the rank of its position.
 * InsertRow decides what a full table keeps. The manager files each score under the player named
 * by parameter 1 and the mode named by parameter 2. Other tests cover one row per player with its
 * guid kept, RemoveUser, medal uniqueness per game or per mode, and how text outputs are cut to
 * the caller's buffer on UTF-8 character boundaries.
 */
#include "core/services/scores/hiscoretable.h"
#include "core/services/scores/qzhiscores.h"
#include "scoresfixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using hmtest::TScoresTest;

// Only mScore is set; mRank and the other fields keep HiscoreRow's defaults, so any rank read back
// afterwards was written by RankRows.
std::vector<HiscoreRow> Rows(std::initializer_list<int> scores)
{
    std::vector<HiscoreRow> rows;
    for (int s : scores) {
        HiscoreRow row;
        row.mScore = s;
        rows.push_back(row);
    }
    return rows;
}

// Copies mRank in row order, so comparing with an expected vector checks the rank at each
// position.
std::vector<int> Ranks(const std::vector<HiscoreRow>& rows)
{
    std::vector<int> ranks;
    for (const HiscoreRow& row : rows)
        ranks.push_back(row.mRank);
    return ranks;
}

// Worked case: {90, 80, 80, 70} ranks 1, 2, 2, 4. The two 80s share rank 2, and 70 takes rank 4,
// its position, not 3. An empty vector ranks to an empty vector.
TEST(HiscoreRanks, TiesShareARankAndNegativeScoresRankFromOne)
{
    struct TCase {
        std::vector<HiscoreRow> rows;
        std::vector<int> ranks;
    } cases[] = {
        {Rows({90, 80, 80, 70}), {1, 2, 2, 4}},
        {Rows({100, 90, 90, 90}), {1, 2, 2, 2}},
        // A first row of -1 must not be taken for a tie with "no row yet".
        {Rows({-1, -1, -5}), {1, 1, 3}},
        {Rows({0, -1}), {1, 2}},
        {Rows({}), {}},
    };
    // The loop variable is non-const because RankRows writes mRank into c.rows.
    for (TCase& c : cases) {
        RankRows(c.rows);
        EXPECT_EQ(Ranks(c.rows), c.ranks);
    }
}

// Fills a table to kMaxLocalRows rows scored 1000 downward, so the lowest row scores 1000 -
// (kMaxLocalRows - 1). A row equal to that lowest score is refused and the size stays the same. A
// row of 2000 is accepted at the front, and the old lowest row is dropped.
TEST(HiscoreRanks, FullTableDropsTheLowestOrTheNewLowest)
{
    HiscoreTable table;
    for (int i = 0; i < kMaxLocalRows; ++i) {
        HiscoreRow row;
        row.mScore = 1000 - i;
        table.mRows.push_back(row);
    }
    HiscoreRow low;
    low.mScore = 1000 - (kMaxLocalRows - 1); // equal to the lowest
    EXPECT_FALSE(InsertRow(table, low, false));
    EXPECT_EQ(int(table.mRows.size()), kMaxLocalRows);

    HiscoreRow high;
    high.mScore = 2000;
    EXPECT_TRUE(InsertRow(table, high, false));
    EXPECT_EQ(int(table.mRows.size()), kMaxLocalRows);
    EXPECT_EQ(table.mRows.front().mScore, 2000);
    // After the drop, the back row is the former next-to-last row, 1000 - (kMaxLocalRows - 2), and
    // the size is still kMaxLocalRows.
    EXPECT_EQ(table.mRows.back().mScore, 1000 - (kMaxLocalRows - 2));
}

class LocalScores : public TScoresTest {};

// The player name is whatever parameter 1 holds when AddLocalScore runs. Cy's 90 is placed after
// the two 90s already held by Bob, and all three share rank 2. Switching parameter 2 to "timed"
// files the score of 5 in a separate table. That table has 1 row while "classic" has 4, and a mode
// never played has no rows at all.
TEST_F(LocalScores, NewScoreGoesBelowEqualScoresAndTablesArePerMode)
{
    auto scores = MakeScores("Ada", "classic");
    scores->AddLocalScore(100, false, "a");
    scores->SetParameter(1, TString("Bob"));
    scores->AddLocalScore(90, false, "b");
    scores->AddLocalScore(90, false, "c");
    scores->SetParameter(1, TString("Cy"));
    scores->AddLocalScore(90, false, "new");
    scores->SetParameter(2, TString("timed"));
    scores->AddLocalScore(5, false, "timed");
    EXPECT_EQ(scores->GetRowCount(true), 1);

    scores->SetParameter(2, TString("classic"));
    ASSERT_EQ(scores->GetRowCount(true), 4);
    const struct {
        int rank;
        int score;
        const char* name;
        const char* data;
    } expected[] = {{1, 100, "Ada", "a"}, {2, 90, "Bob", "b"}, {2, 90, "Bob", "c"}, {2, 90, "Cy", "new"}};
    for (int i = 0; i < 4; ++i) {
        int rank = 0;
        int score = 0;
        bool anonymous = false;
        char name[16];
        char data[16];
        // The buffers hold 16 bytes, more than any expected name or data here, so no text is cut
        // in this loop.
        ASSERT_TRUE(scores->GetRow(true, i, &rank, name, sizeof name, &anonymous, &score, data, sizeof data));
        EXPECT_EQ(rank, expected[i].rank);
        EXPECT_EQ(score, expected[i].score);
        EXPECT_STREQ(name, expected[i].name);
        EXPECT_STREQ(data, expected[i].data);
        // Each of these local rows reads back with the anonymous flag set.
        EXPECT_TRUE(anonymous);
    }
    // Index 4 is one past the last row and -1 is below the first; both fail, even with every
    // output null.
    EXPECT_FALSE(scores->GetRow(true, 4, nullptr, nullptr, 0, nullptr, nullptr, nullptr, 0));
    EXPECT_FALSE(scores->GetRow(true, -1, nullptr, nullptr, 0, nullptr, nullptr, nullptr, 0));
    scores->SetParameter(2, TString("unplayed"));
    EXPECT_EQ(scores->GetRowCount(true), 0);
    EXPECT_FALSE(scores->GetRow(true, 0, nullptr, nullptr, 0, nullptr, nullptr, nullptr, 0));
}

// With the second argument true, a player keeps a single row. Ada's second 70 only equals her
// first 70, so the row holding "first" stays and the count stays at 2.
TEST_F(LocalScores, OnePerPlayerKeepsTheBestRowAndItsGuid)
{
    auto scores = MakeScores();
    scores->AddLocalScore(70, true, "first");
    scores->SetParameter(1, TString("Bob"));
    scores->AddLocalScore(72, true, "bob");
    scores->SetParameter(1, TString("Ada"));
    char data[16];
    scores->AddLocalScore(70, true, "same");
    ASSERT_EQ(scores->GetRowCount(true), 2);
    // In this test, GetEntry with selector 2 returns the row that holds Ada's score.
    ASSERT_TRUE(scores->GetEntry(2, nullptr, nullptr, data, sizeof data));
    EXPECT_STREQ(data, "first");

    // The guid of the replaced row is what the server knows the score by.
    const std::string guid = SavedGuidOf("Ada");
    // The saved guid is 32 characters long. The better score of 75 must replace the row without
    // changing this guid, so the server can still match the row by it.
    EXPECT_EQ(guid.size(), 32u);
    scores->AddLocalScore(75, true, "better");
    EXPECT_EQ(SavedGuidOf("Ada"), guid);
    ASSERT_EQ(scores->GetRowCount(true), 2);
    int score = 0;
    int rank = 0;
    ASSERT_TRUE(scores->GetEntry(2, &score, &rank, data, sizeof data));
    EXPECT_EQ(score, 75);
    // At 75, Ada's row now outranks Bob's 72, so it reads back with rank 1.
    EXPECT_EQ(rank, 1);
    EXPECT_STREQ(data, "better");
}

// Runs the RankRows rule through the manager: -1, -1, -3 rank 1, 1, 3, so a first score of -1
// still starts at rank 1.
TEST_F(LocalScores, NegativeScoresRankFromOne)
{
    auto scores = MakeScores();
    scores->AddLocalScore(-1, false, "");
    scores->AddLocalScore(-1, false, "");
    scores->AddLocalScore(-3, false, "");
    int ranks[3] = {};
    for (int i = 0; i < 3; ++i)
        scores->GetRow(true, i, &ranks[i], nullptr, 0, nullptr, nullptr, nullptr, 0);
    EXPECT_EQ(ranks[0], 1);
    EXPECT_EQ(ranks[1], 1);
    EXPECT_EQ(ranks[2], 3);
}

// RemoveUser takes away Ada's rows and her medals. The emptied table is still usable, so Bob's
// next score starts at rank 1. When Cy's 30 and 20 are removed later, Bob's 10 is re-ranked from 3
// to 1.
TEST_F(LocalScores, RemoveUserRanksTheRestAndKeepsAnEmptyTable)
{
    auto scores = MakeScores("Ada");
    scores->AddLocalScore(50, false, "");
    scores->AddMedal("gold", false, TString(""));
    scores->RemoveUser(TString("Ada"));
    EXPECT_EQ(scores->GetRowCount(true), 0);
    EXPECT_EQ(scores->CountEarnedMedals(), 0);

    scores->SetParameter(1, TString("Bob"));
    scores->AddLocalScore(10, false, "");
    int rank = 0;
    ASSERT_TRUE(scores->GetRow(true, 0, &rank, nullptr, 0, nullptr, nullptr, nullptr, 0));
    EXPECT_EQ(rank, 1);

    scores->SetParameter(1, TString("Cy"));
    scores->AddLocalScore(30, false, "");
    scores->AddLocalScore(20, false, "");
    scores->RemoveUser(TString("Cy"));
    ASSERT_EQ(scores->GetRowCount(true), 1);
    scores->GetRow(true, 0, &rank, nullptr, 0, nullptr, nullptr, nullptr, 0);
    EXPECT_EQ(rank, 1);
}

// With the second argument true, a medal is held once per mode and reads back with perMode 1; with
// false, it is held once per game. The repeated "speed" in "classic" is ignored and its data stays
// "d1". "collector" earned again in "timed" is ignored, while "speed" in "timed" is new, which
// gives 3 medals. The medals belong to Ada, so Bob sees none.
TEST_F(LocalScores, MedalsAreHeldOncePerGameOrOncePerMode)
{
    auto scores = MakeScores("Ada", "classic");
    scores->AddMedal("speed", true, TString("d1"));
    scores->AddMedal("speed", true, TString("again"));
    scores->AddMedal("collector", false, TString(""));
    scores->SetParameter(2, TString("timed"));
    scores->AddMedal("speed", true, TString("d2"));
    scores->AddMedal("collector", false, TString(""));
    EXPECT_EQ(scores->CountEarnedMedals(), 3);
    EXPECT_EQ(scores->CountMedalsToSubmit(), 3);

    const struct {
        const char* name;
        int perMode;
        const char* mode;
        const char* data;
    } expected[] = {
        {"speed", 1, "classic", "d1"}, {"collector", 0, "classic", ""}, {"speed", 1, "timed", "d2"}};
    for (int i = 0; i < 3; ++i) {
        TString name, mode, data;
        int perMode = -1;
        ASSERT_TRUE(scores->GetMedal(i, &name, &perMode, &mode, &data));
        EXPECT_STREQ(name.CStr(), expected[i].name);
        EXPECT_EQ(perMode, expected[i].perMode);
        EXPECT_STREQ(mode.CStr(), expected[i].mode);
        EXPECT_STREQ(data.CStr(), expected[i].data);
    }
    // Index 3 is past the three medals. A valid index succeeds even when every output is null.
    EXPECT_FALSE(scores->GetMedal(3, nullptr, nullptr, nullptr, nullptr));
    EXPECT_TRUE(scores->GetMedal(0, nullptr, nullptr, nullptr, nullptr));

    scores->SetParameter(1, TString("Bob"));
    EXPECT_EQ(scores->CountEarnedMedals(), 0);
    EXPECT_EQ(scores->CountMedalsToSubmit(), 0);
    EXPECT_FALSE(scores->GetMedal(0, nullptr, nullptr, nullptr, nullptr));
}

// "Adalbertine" into a 5-byte buffer keeps 4 bytes plus the terminator, giving "Adal". A size of 0
// or a negative size writes nothing, so both guard bytes survive. A size of 1 holds only the
// terminator.
TEST_F(LocalScores, TextOutputsAreCutToTheBufferAndEmptyBuffersAreLeftAlone)
{
    auto scores = MakeScores("Adalbertine");
    scores->AddLocalScore(5, false, "game-data");
    char name[5] = {'x', 'x', 'x', 'x', 'x'};
    ASSERT_TRUE(scores->GetRow(true, 0, nullptr, name, sizeof name, nullptr, nullptr, nullptr, 0));
    EXPECT_STREQ(name, "Adal");

    char guard[2] = {'g', 'g'};
    EXPECT_TRUE(scores->GetEntry(2, nullptr, nullptr, guard + 1, 0));
    EXPECT_TRUE(scores->GetEntry(0, nullptr, nullptr, guard + 1, -4));
    EXPECT_EQ(guard[0], 'g');
    EXPECT_EQ(guard[1], 'g');
    char one[1] = {'z'};
    EXPECT_TRUE(scores->GetEntry(2, nullptr, nullptr, one, 1));
    EXPECT_EQ(one[0], '\0');
    EXPECT_FALSE(scores->GetEntry(3, nullptr, nullptr, nullptr, 0));
    // GetTableName for index 0 fails in this test.
    EXPECT_FALSE(scores->GetTableName(0, name, sizeof name));
}

// A text cut to a buffer never ends in part of a UTF-8 character: the
// character that does not fit whole is left out.
TEST_F(LocalScores, TextsAreCutAtCharacterBoundaries)
{
    // Sixty-one 'a' bytes leave 2 bytes for more text in a 64-byte buffer after the terminator. A
    // 2-byte character fits exactly (63 bytes). 'b' followed by a 2-byte character would need 64,
    // so the character is dropped. A 3-byte character is dropped for the same reason. A 4-byte
    // character needs a size of 5, so a size of 4 copies nothing. "Zo" followed by a 2-byte
    // character in 4 bytes keeps "Zo".
    const std::string ascii61(61, 'a');
    const struct {
        std::string name;
        int size;
        std::string copied;
    } cases[] = {
        {ascii61 + "\xc3\xa9", 64, ascii61 + "\xc3\xa9"}, {ascii61 + "b\xc3\xa9", 64, ascii61 + "b"},
        {ascii61 + "\xe2\x82\xac", 64, ascii61},          {"\xf0\x9f\x8e\xb2x", 4, ""},
        {"\xf0\x9f\x8e\xb2x", 5, "\xf0\x9f\x8e\xb2"},     {"Zo\xc3\xab", 4, "Zo"},
    };
    int mode = 0;
    for (const auto& c : cases) {
        // A table of its own for each name.
        auto scores = MakeScores(c.name.c_str(), std::to_string(++mode).c_str());
        scores->AddLocalScore(1, false, "");
        char name[64];
        // The buffer is filled with 'x' so that std::string(name) reads back correctly only if
        // GetRow wrote a terminator within c.size.
        std::memset(name, 'x', sizeof name);
        ASSERT_TRUE(scores->GetRow(true, 0, nullptr, name, c.size, nullptr, nullptr, nullptr, 0));
        EXPECT_EQ(std::string(name), c.copied) << c.name;
    }
}

// IsValidUserName accepts the empty name, plain ASCII, and bytes 0x7f to 0xbf. It refuses the
// multi-byte sequence in "Zo\xc3\xab" and the single bytes 0xc0 and 0xff.
TEST(HiscoreUserName, OnlySingleByteNamesPass)
{
    const struct {
        const char* name;
        bool valid;
    } cases[] = {{"", true},      {"Ada Lovelace", true}, {"\x7f\x80\xbf", true}, {"Zo\xc3\xab", false},
                 {"\xc0", false}, {"a\xff", false}};
    for (const auto& c : cases)
        EXPECT_EQ(IsValidUserName(TString(c.name)), c.valid) << c.name;
}

} // namespace
