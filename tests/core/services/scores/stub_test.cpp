/*
 * Loads the score stub module built with the project and checks that the score manager routes its
 * work through the module's entry points. The fixture adds mode and medal names to the settings;
 * these reach the stub when it is loaded. CallLog loads the same module again by path, asks one
 * entry point for a server handle and another for that handle's call log. Tests can then compare
 * the exact arguments the manager passed. Polling here is a bounded loop of ten calls with no
 * sleep.
 */
#include "core/os/system/module.h"
#include "scoresfixture.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using hmtest::TScoresTest;

// The stub module built by the project, loaded by absolute path from its
// folder, answering from the same score book as the local server.
class ScoreStub : public TScoresTest {
protected:
    void SetUp() override
    {
        TScoresTest::SetUp();
        // These names show up in the stub's SetServerInfo line as "modes:classic,timed
        // medals:speed".
        SetSetting(TString("qzgamemodename1"), TString("classic"));
        SetSetting(TString("qzgamemodename2"), TString("timed"));
        SetSetting(TString("qzgamemedalname1"), TString("speed"));
    }
    std::string CallLog()
    {
        // The same path gives the same loaded module.
        auto module = os::TModule::Load(std::string(HM_SCORE_STUB_FOLDER) + "/qzservlet_stub.dll",
                                        HM_SCORE_STUB_FOLDER);
        // Without the module the log is empty, which fails the string comparisons instead of
        // crashing.
        if (!module)
            return {};
        auto last = reinterpret_cast<void* (*)()>(module->GetSymbol("ScoreStub_LastServer"));
        auto log = reinterpret_cast<const char* (*)(void*)>(module->GetSymbol("ScoreStub_CallLog"));
        // If either symbol is missing, the log is also empty.
        return last && log ? log(last()) : "";
    }
    int PollUntilDone(TQzHiscores& scores, bool* qualified = nullptr)
    {
        int result = 1;
        // Ten polls without sleeping are enough here, since the stub reports running only once
        // before its result.
        for (int i = 0; i < 10 && result == 1; ++i)
            result = scores.Poll(mError, sizeof mError, qualified);
        return result;
    }
    char mError[128] = {};
};

TEST_F(ScoreStub, LoadsOnlyByAbsolutePathFromItsFolder)
{
    auto scores = MakeScores();
    EXPECT_FALSE(scores->HasServerStub()) << "the test program's folder has no assets/ stub";
    // A relative folder is refused outright.
    EXPECT_FALSE(scores->LoadServerStub(TString("relative/folder")));
    // The temporary folder holds no module, so loading fails.
    EXPECT_FALSE(scores->LoadServerStub(TString(mRoot.c_str())));
    // A folder holding only a link to the module elsewhere is refused too.
    std::filesystem::create_symlink(std::string(HM_SCORE_STUB_FOLDER) + "/qzservlet_stub.dll",
                                    mRoot + "/qzservlet_stub.dll");
    EXPECT_FALSE(scores->LoadServerStub(TString(mRoot.c_str())));
    EXPECT_FALSE(scores->HasServerStub());
}

TEST_F(ScoreStub, RequestsGoThroughTheEntryPointsWithTheSameReplies)
{
    auto scores = MakeScores("Ada", "classic");
    // Loading calls the stub at once; "key:12" matches the twelve characters of kTestKey.
    ASSERT_TRUE(scores->LoadServerStub(TString(HM_SCORE_STUB_FOLDER)));
    EXPECT_EQ(CallLog(),
              "CreateLocalServer\nSetServerInfo Brass Ledger: Hollowmere key:12 modes:classic,timed "
              "medals:speed\n");

    EXPECT_EQ(scores->Poll(mError, sizeof mError, nullptr), 2) << "no request yet";
    scores->RequestCategories();
    EXPECT_EQ(scores->Poll(mError, sizeof mError, nullptr), 1) << "the stub reads running once";
    ASSERT_EQ(PollUntilDone(*scores), 0);
    EXPECT_EQ(scores->GetTableCount(), 2);

    // The extra "<srv/>" appears escaped as "&lt;srv/&gt;" in the logged SubmitScore line,
    // followed by the speed medal.
    scores->InsertScore(300, false, "lvl", "<srv/>");
    scores->AddMedal("speed", true, TString(""));
    bool qualified = false;
    // The passwords are logged only as pass:2 and pass:3, matching the lengths of "pw" and "bad",
    // never as their text.
    ASSERT_TRUE(scores->Submit(TString("ada"), TString("pw"), true, -1));
    ASSERT_EQ(PollUntilDone(*scores, &qualified), 0) << mError;
    EXPECT_TRUE(qualified);
    EXPECT_EQ(scores->CountMedalsToSubmit(), 0);
    EXPECT_FALSE(scores->GetEntry(0, nullptr, nullptr, nullptr, 0));

    scores->RequestScores(0);
    ASSERT_EQ(PollUntilDone(*scores), 0) << mError;
    ASSERT_EQ(scores->GetRowCount(false), 1);
    int rank = 0;
    // Ada's is the only row on the stub's book, so her account ranks first.
    ASSERT_TRUE(scores->GetEntry(1, nullptr, &rank, nullptr, 0));
    EXPECT_EQ(rank, 1);

    scores->AddMedal("collector", false, TString(""));
    // With a wrong password the stub refuses the medals with the same message key the HTTP server
    // gives.
    ASSERT_TRUE(scores->Submit(TString("ada"), TString("bad"), false, 2));
    EXPECT_EQ(PollUntilDone(*scores), 2);
    EXPECT_STREQ(mError, "hiscore.error.invalidUsernameOrPassword");

    const std::string log = CallLog();
    EXPECT_NE(log.find("RequestCategoryInformation Brass Ledger: Hollowmere\n"), std::string::npos) << log;
    EXPECT_NE(log.find("SubmitScore Brass Ledger: Hollowmere classic ada pass:2 "), std::string::npos) << log;
    EXPECT_NE(log.find(" 1.2 lvl 300 key:12 &lt;srv/&gt;<medal name=\"speed\" per=\"type\"/>\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("RequestScores Brass Ledger: Hollowmere classic alltime ada\n"), std::string::npos)
        << log;
    // In the medals call, the per-type speed medal gains the mode as its type attribute, while the
    // per-game collector medal has none.
    EXPECT_NE(
        log.find(
            "SubmitMedals Brass Ledger: Hollowmere classic ada pass:3 <medal name=\"speed\" per=\"type\" "
            "type=\"classic\"/><medal name=\"collector\" per=\"game\"/> key:12\n"),
        std::string::npos)
        << log;
}

TEST_F(ScoreStub, WithoutGameHandleTheServerDefinitionIsLoaded)
{
    // Without a game handle the stub gets no server info and loads its definition file instead.
    SettingsMap().erase(TString("qzgamehandle"));
    auto scores = MakeScores();
    ASSERT_TRUE(scores->LoadServerStub(TString(HM_SCORE_STUB_FOLDER)));
    EXPECT_EQ(CallLog(), "CreateLocalServer\nLoadServerDefFile\n");
}

} // namespace
