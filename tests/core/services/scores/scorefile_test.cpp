/*
 * Tests the saved score file. HiscoreChecksum folds bytes into four lanes. BuildHiscoreDocument
 * and ReadHiscoreDocument write and read the XML body, which is stored enciphered and followed by
 * an 8-byte enciphered checksum trailer. The manager is checked as it saves: round trips, damaged
 * files ignored with a log line, a body without its terminator, number saturation, a save killed
 * with SIGKILL, and a save blocked by another process's flock on the temporary file, which fails
 * after os::kAtomicFileLockWaitMs on a fake clock.
 */
#include "core/os/system/atomicfile.h"
#include "core/os/system/clock.h"
#include "core/platform/stringcipher.h"
#include "core/services/scores/hiscorefile.h"
#include "scoresfixture.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <future>
#include <thread>

namespace {

using hmtest::kTestKey;
using hmtest::TScoresTest;

// Byte i is XORed into lane i % 4, with lane 0 as the lowest byte. With five bytes, 0x10 at index
// 4 lands in lane 0, so 0x01 ^ 0x10 = 0x11. A size of 0 or a negative size gives 0.
TEST(HiscoreChecksum, XorsBytesIntoFourLanes)
{
    const unsigned char four[] = {0x01, 0x02, 0x04, 0x08};
    const unsigned char five[] = {0x01, 0x02, 0x04, 0x08, 0x10};
    EXPECT_EQ(HiscoreChecksum(4, four), 0x08040201);
    EXPECT_EQ(HiscoreChecksum(5, five), 0x08040211);
    EXPECT_EQ(HiscoreChecksum(0, four), 0);
    EXPECT_EQ(HiscoreChecksum(-3, four), 0);
}

// Holds texts with quotes, '<', '&' and an apostrophe to exercise escaping. It has a full row, a
// bare row with only rank and score set, an empty table, and one submitted medal held per mode
// beside one unsubmitted medal held per game.
HiscoreLocalData SampleData()
{
    HiscoreLocalData data;
    data.mCredentials[TString("Ada")] = {TString("Ada"), TString("ada\"<acct>"), TString("p&ss'word")};
    HiscoreTable table;
    table.mName = TString("classic");
    HiscoreRow full;
    full.mRank = 1;
    full.mScore = 900;
    full.mName = TString("Ada");
    full.mGameData = TString("level=3&time=<45>");
    full.mServerData = TString("<extra a=\"1\"/></score>");
    full.mVersion = TString("1.2");
    full.mSubmitted = true;
    full.mGuid = TString("0123456789abcdef0123456789abcdef");
    HiscoreRow bare;
    bare.mRank = 2;
    bare.mScore = -4;
    table.mRows = {full, bare};
    data.mTables[table.mName] = table;
    data.mTables[TString("empty")] = HiscoreTable{TString("empty"), {}};
    data.mMedals[TString("Ada")] = {
        {TString("gold \"star\""), TString("type"), TString("classic"), TString("x"), true},
        {TString("bronze"), TString("game"), TString(""), TString(""), false}};
    return data;
}

TEST(HiscoreDocument, RoundTripKeepsEveryFieldAndDropsEmptyTables)
{
    const HiscoreLocalData before = SampleData();
    const TString document = BuildHiscoreDocument(before);
    ASSERT_EQ(std::string(document.CStr()).rfind("<?xml version=\"1.0\"?>\n", 0), 0u);
    // Empty texts are not written: the bare row has its three numbers only.
    const std::string text = document.CStr();
    // Finds the second "<row", the bare row, and takes its text up to the first '>'.
    const size_t bare = text.find("<row", text.find("<row") + 1);
    ASSERT_NE(bare, std::string::npos);
    const std::string bareRow = text.substr(bare, text.find('>', bare) - bare);
    for (const char* attribute : {"guid", "name", "gameData", "serverData", "version"})
        EXPECT_EQ(bareRow.find(attribute), std::string::npos) << attribute;
    EXPECT_NE(bareRow.find("score=\"-4\""), std::string::npos);

    HiscoreLocalData after;
    ReadHiscoreDocument(document.CStr(), after);
    ASSERT_EQ(after.mCredentials.size(), 1u);
    const HiscoreCredentials& account = after.mCredentials[TString("Ada")];
    EXPECT_STREQ(account.mAccountName.CStr(), "ada\"<acct>");
    EXPECT_STREQ(account.mPassword.CStr(), "p&ss'word");

    ASSERT_EQ(after.mTables.size(), 1u) << "a table without rows is not restored";
    const std::vector<HiscoreRow>& rows = after.mTables[TString("classic")].mRows;
    const std::vector<HiscoreRow>& original = before.mTables.at(TString("classic")).mRows;
    ASSERT_EQ(rows.size(), 2u);
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].mRank, original[i].mRank);
        EXPECT_EQ(rows[i].mScore, original[i].mScore);
        EXPECT_EQ(rows[i].mSubmitted, original[i].mSubmitted);
        EXPECT_STREQ(rows[i].mName.CStr(), original[i].mName.CStr());
        EXPECT_STREQ(rows[i].mGameData.CStr(), original[i].mGameData.CStr());
        EXPECT_STREQ(rows[i].mServerData.CStr(), original[i].mServerData.CStr());
        EXPECT_STREQ(rows[i].mVersion.CStr(), original[i].mVersion.CStr());
        EXPECT_STREQ(rows[i].mGuid.CStr(), original[i].mGuid.CStr());
        // Every restored row reads back as anonymous.
        EXPECT_TRUE(rows[i].mAnonymous);
    }

    const std::vector<HiscoreMedal>& medals = after.mMedals[TString("Ada")];
    ASSERT_EQ(medals.size(), 2u);
    EXPECT_STREQ(medals[0].mName.CStr(), "gold \"star\"");
    EXPECT_STREQ(medals[0].mPer.CStr(), "type");
    EXPECT_STREQ(medals[0].mGameMode.CStr(), "classic");
    EXPECT_TRUE(medals[0].mSubmitted);
    EXPECT_STREQ(medals[1].mPer.CStr(), "game");
    EXPECT_FALSE(medals[1].mSubmitted);
}

class ScoreFile : public TScoresTest {};

// The constructor argument true enables saving, as DisabledSavingWritesNothing shows with false.
// An empty manager writes only the XML declaration, which deciphers from a 32-byte file.
TEST_F(ScoreFile, EmptyManagerWritesHeaderAloneIn32Bytes)
{
    TQzHiscores scores(true);
    scores.Save();
    EXPECT_EQ(ReadFile("hiscore.dat").size(), 32u);
    EXPECT_EQ(FileDocument(), "<?xml version=\"1.0\"?>\n");
}

// The first manager's block ends before the second manager loads the file it saved.
TEST_F(ScoreFile, ManagerStateSurvivesSaveAndLoad)
{
    {
        auto scores = MakeScores("Ada", "classic");
        scores->InsertScore(120, false, "g1", "s1");
        scores->AddMedal("gold", true, TString("m"));
    }
    auto again = MakeScores("Ada", "classic");
    char data[8];
    int score = 0;
    ASSERT_TRUE(again->GetEntry(2, &score, nullptr, data, sizeof data));
    EXPECT_EQ(score, 120);
    EXPECT_STREQ(data, "g1");
    EXPECT_EQ(again->CountEarnedMedals(), 1);
}

TEST_F(ScoreFile, DisabledSavingWritesNothing)
{
    TQzHiscores scores(false);
    scores.SetParameter(1, TString("Ada"));
    scores.AddLocalScore(1, false, "");
    EXPECT_FALSE(std::filesystem::exists(mRoot + "/hiscore.dat"));
}

// The damaged copies are a flipped body byte, a flipped trailer byte, only 8 bytes, and a copy
// missing its last 3 bytes. Each loads no rows. The checksum message is expected for every copy
// except the 8-byte one.
TEST_F(ScoreFile, DamagedFilesAreIgnored)
{
    {
        auto scores = MakeScores();
        scores->AddLocalScore(10, false, "");
    }
    const std::string good = ReadFile("hiscore.dat");
    ASSERT_GT(good.size(), 40u);
    struct TCase {
        const char* what;
        std::string file;
        bool logged;
    } cases[] = {
        {"body byte", good, true},
        {"trailer byte", good, true},
        {"8 bytes", good.substr(0, 8), false},
        {"cut short", good.substr(0, good.size() - 3), true},
    };
    cases[0].file[5] ^= 0x40;
    cases[1].file[good.size() - 2] ^= 0x01;
    for (const TCase& c : cases) {
        WriteFile("hiscore.dat", c.file);
        // The log is reopened for each case. The 8-byte case expects no message even after earlier
        // cases logged one, so LogContains must see only the current load.
        OpenLog(mRoot.c_str());
        auto scores = MakeScores();
        EXPECT_EQ(scores->GetRowCount(true), 0) << c.what;
        EXPECT_EQ(LogContains("HiScores: Checksum did not match! Ignoring saved score data."), c.logged)
            << c.what;
    }
    // The next save replaces the damaged file.
    auto scores = MakeScores();
    scores->AddLocalScore(3, false, "");
    auto reread = MakeScores();
    EXPECT_EQ(reread->GetRowCount(true), 1);
}

// Builds the file by hand: the enciphered text, a checksum over the enciphered bytes, and that
// 4-byte sum enciphered into the 8-byte trailer.
TEST_F(ScoreFile, TextWithoutItsTerminatorIsReadSafely)
{
    // A well-formed file whose text lacks the NUL the writer always adds.
    const std::string text = "<score name=\"classic\"><row score=\"7\" name=\"Ada\"/></score>";
    TStringCipher cipher{TString(kTestKey)};
    // A null output makes Encrypt return the size it needs; the second call, into a buffer of that
    // size, returns 0 on success.
    const int size = cipher.Encrypt(text.data(), int(text.size()), nullptr, 0, false);
    std::string file(size_t(size), '\0');
    ASSERT_EQ(cipher.Encrypt(text.data(), int(text.size()), file.data(), size, false), 0);
    const int32_t sum = HiscoreChecksum(size, reinterpret_cast<const unsigned char*>(file.data()));
    char trailer[8];
    ASSERT_EQ(cipher.Encrypt(&sum, 4, trailer, 8, false), 0);
    WriteFile("hiscore.dat", file + std::string(trailer, 8));

    auto scores = MakeScores();
    ASSERT_EQ(scores->GetRowCount(true), 1);
    int score = 0;
    scores->GetRow(true, 0, nullptr, nullptr, 0, nullptr, &score, nullptr, 0);
    EXPECT_EQ(score, 7);
}

// Numbers out of the int range in a stored row are held at its ends.
TEST_F(ScoreFile, StoredNumbersSaturate)
{
    TStringCipher cipher{TString(hmtest::kTestKey)};
    // "submit" of 4294967296 saturates to a nonzero value, so the row counts as submitted and
    // GetEntry(0) reports nothing waiting. Bob's -4294967296 is held at INT_MIN.
    const std::string file = EncipherHiscoreFile(
        cipher,
        TString("<?xml version=\"1.0\"?>\n<score name=\"classic\">"
                "<row rank=\"4294967296\" score=\"99999999999999999999\" submit=\"4294967296\" name=\"Ada\"/>"
                "<row rank=\"2\" score=\"-4294967296\" name=\"Bob\"/></score>"));
    WriteFile("hiscore.dat", file);
    auto scores = MakeScores();
    int rank = 0;
    int score = 0;
    ASSERT_TRUE(scores->GetRow(true, 0, &rank, nullptr, 0, nullptr, &score, nullptr, 0));
    EXPECT_EQ(rank, INT_MAX);
    EXPECT_EQ(score, INT_MAX);
    EXPECT_FALSE(scores->GetEntry(0, nullptr, nullptr, nullptr, 0)) << "submit 4294967296 is submitted";
    ASSERT_TRUE(scores->GetRow(true, 1, nullptr, nullptr, 0, nullptr, &score, nullptr, 0));
    EXPECT_EQ(score, INT_MIN);
}

// Files whose names begin with the score file's and go on.
int FilesBesideTheScoreFile(const std::string& folder)
{
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        // Counts names that start with "hiscore.dat" but are longer, such as the temporary file
        // "hiscore.dat.tmp".
        count += name.rfind("hiscore.dat", 0) == 0 && name != "hiscore.dat";
    }
    return count;
}

// A save killed at any moment leaves the old file or the new one, and at
// most one temporary file beside it, which the next save takes over.
TEST_F(ScoreFile, SaveKilledMidwayLeavesAWholeFile)
{
    {
        auto scores = MakeScores();
        scores->AddLocalScore(1, false, "old");
    }
    // Six rounds with kill delays of 40, 65, 90, 115, 140 and 165 ms, so the kill lands at
    // different points in a save.
    for (int round = 0; round < 6; ++round) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        // The child adds rows with 2000 bytes of data in an endless loop, each add saving the
        // file. Only SIGKILL ends it, so it never returns into the test.
        if (child == 0) {
            // Big files, written over and over, so the kill lands inside a write.
            auto scores = MakeScores();
            const std::string padding(2000, 'p');
            for (int i = 0;; ++i)
                scores->AddLocalScore(i, false, padding.c_str());
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(40 + 25 * round));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);

        // After each kill, the file must decipher and load at least one row, with at most one file
        // beside it.
        const std::string document = FileDocument();
        ASSERT_FALSE(document.empty()) << "round " << round << ": the file does not decipher";
        auto scores = MakeScores();
        EXPECT_GE(scores->GetRowCount(true), 1) << "round " << round;
        EXPECT_LE(FilesBesideTheScoreFile(mRoot), 1) << "round " << round;
    }
    // A save after the rounds takes over the leftover temporary file, so none remains.
    MakeScores()->AddLocalScore(5, false, "after");
    EXPECT_EQ(FilesBesideTheScoreFile(mRoot), 0);
}

// Another copy of the game (or a tool) on the same data folder took the
// score file's turn and was stopped there. A new score's save then fails
// after the wait instead of freezing the game, the file keeps the scores it
// had, and the next save, once the turn is free, writes everything the
// manager kept meanwhile.
TEST_F(ScoreFile, SaveFailsWhileAStoppedWriterHoldsTheFileAndTheNextSaveCatchesUp)
{
    auto scores = MakeScores();
    scores->AddLocalScore(10, false, "first");
    const std::string before = ReadFile("hiscore.dat");
    ASSERT_FALSE(before.empty());

    const std::string temporary = mRoot + "/hiscore.dat.tmp";
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t holder = fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        // Stopped for good, it would outlive a test that ends early.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT, 0600);
        // The child sends whether it holds the flock. The parent blocks on this byte, so the save
        // below starts only once the lock is held.
        const char locked = fd >= 0 && flock(fd, LOCK_EX) == 0;
        if (write(ready[1], &locked, 1) != 1)
            _exit(1);
        // The child stays stopped while holding the lock; a spurious continue only stops it again.
        for (;;)
            raise(SIGSTOP);
    }
    // Kills and reaps the holder on every way out of the test, including a failed ASSERT; pid is
    // set to 0 once the test has reaped the holder itself.
    struct TEnd {
        pid_t pid;
        ~TEnd()
        {
            if (pid > 0) {
                kill(pid, SIGKILL);
                waitpid(pid, nullptr, 0);
            }
        }
    } end{holder};
    // With the write end closed here, a child that exits without writing makes read return 0, and
    // the ASSERT fails instead of hanging.
    close(ready[1]);
    char locked = 0;
    ASSERT_EQ(read(ready[0], &locked, 1), 1);
    close(ready[0]);
    ASSERT_EQ(locked, 1);

    // The fake clock starts at 1000 ms. Inside the scoped block, the save's lock wait advances
    // this clock instead of real time, so afterwards at least kAtomicFileLockWaitMs has passed on
    // it.
    os::TFakeClock clock(1000);
    {
        os::TScopedClock scoped(clock);
        // The save runs on another thread so that the test can give up on it.
        auto save = std::async(std::launch::async, [&scores] { scores->AddLocalScore(20, false, "second"); });
        // Only a guard against a save that never returns: the fake clock
        // makes the wait itself instant.
        if (save.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
            ADD_FAILURE() << "the save still waits for the stopped writer";
            kill(holder, SIGKILL);
        }
        save.get();
    }
    EXPECT_GE(clock.NowMs() - 1000, os::kAtomicFileLockWaitMs);
    // The failed save leaves the old file untouched and logs the temporary path. The manager still
    // holds both rows in memory.
    EXPECT_TRUE(ReadFile("hiscore.dat") == before) << "the old file changed";
    EXPECT_TRUE(LogContains("Cannot write " + temporary + ": another writer has held it"));
    EXPECT_EQ(scores->GetRowCount(true), 2);

    kill(holder, SIGKILL);
    waitpid(holder, nullptr, 0);
    end.pid = 0;
    // With the lock released, this medal's save writes everything the manager kept: two rows and
    // one medal.
    scores->AddMedal("gold", false, TString(""));
    auto reread = MakeScores();
    EXPECT_EQ(reread->GetRowCount(true), 2);
    EXPECT_EQ(reread->CountEarnedMedals(), 1);
}

} // namespace
