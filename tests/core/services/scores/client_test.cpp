/*
 * Tests the high-score client against a fake HTTP layer: each test makes the client issue a
 * request, then completes or fails that request by its index and calls Poll to see what the client
 * did with it. Poll returns 1 while the request is pending, 2 on failure with an error text
 * written into the caller's buffer, and 0 on success. Replies are checked for their effects on
 * local rows, medals, remembered credentials, the log and the server score table, including when
 * the current player changes or is removed between a submission and its reply.
 */
#include "core/os/net/fakehttp.h"
#include "scoresfixture.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using hmtest::TScoresTest;

// The fallback error text, used when a request fails and no configured default error exists.
constexpr const char* kUnable = "Unable to connect to server. Please try again later.";

class ScoreClient : public TScoresTest {
protected:
    // Completes the newest request, since request indices start at 0 and GetRequestCount() - 1 is
    // the last one, so each call must follow the request it answers.
    void Reply(const std::string& body) { mFake.Complete(mFake.GetRequestCount() - 1, body); }
    int PollNow(TQzHiscores& scores, bool* qualified = nullptr)
    {
        // Fills the buffer with 'x' first, so a string comparison can only pass on text and a
        // terminator that Poll itself wrote.
        std::memset(mError, 'x', sizeof mError);
        return scores.Poll(mError, sizeof mError, qualified);
    }
    // Entry 0 is fetched with every output null, so only its existence counts; the tests read a 1
    // here as "an unsubmitted local row remains", because an accepted submission turns it to 0.
    int Unsubmitted(TQzHiscores& scores) { return scores.GetEntry(0, nullptr, nullptr, nullptr, 0) ? 1 : 0; }

    os::TFakeHttp mFake;
    char mError[128];
};

// The error text comes from the server's message when the reply carries one, else from the
// configured default error, else from kUnable.
TEST_F(ScoreClient, PollReportsRunningFailureAndTheDefaultError)
{
    auto scores = MakeScores();
    scores->RequestCategories();
    EXPECT_EQ(PollNow(*scores), 1);
    mFake.Fail(0);
    EXPECT_EQ(PollNow(*scores), 2);
    EXPECT_STREQ(mError, kUnable);

    // The language in hiscore.xml wins over parameter 0: "de" is set, yet the request body carries
    // lang=fr.
    WriteFile("hiscore.xml",
              "<hiscore><defaulterror>Servers asleep</defaulterror><language>fr</language></hiscore>");
    auto configured = MakeScores();
    configured->SetParameter(0, TString("de"));
    configured->RequestCategories();
    EXPECT_NE(mFake.GetLastRequest().body.find("lang=fr"), std::string::npos);
    Reply("<hiscore><message>Server message</message></hiscore>");
    EXPECT_EQ(PollNow(*configured), 2);
    EXPECT_STREQ(mError, "Server message");
    configured->RequestCategories();
    mFake.Fail(mFake.GetRequestCount() - 1);
    EXPECT_EQ(PollNow(*configured), 2);
    EXPECT_STREQ(mError, "Servers asleep");

    // A buffer of size 0 is never written.
    char guard = 'g';
    // A zero-size buffer still gets the failure code 2 but no byte of text, not even a terminator.
    EXPECT_EQ(configured->Poll(&guard, 0, nullptr), 2);
    EXPECT_EQ(guard, 'g');
}

// A server's message cannot forge a line of the log.
TEST_F(ScoreClient, ServerTextsAreLoggedOnOneLine)
{
    auto scores = MakeScores();
    scores->RequestCategories();
    // The entities &#10;, &#13; and &#27; decode to a newline, a carriage return and an escape
    // character, which would otherwise start new log lines or terminal sequences.
    Reply("<hiscore><message>busy&#10;Thu Mar 04 10:11:12 2010: forged</message>"
          "<protocolError>bad&#13;&#27;[2J</protocolError></hiscore>");
    EXPECT_EQ(PollNow(*scores), 2);
    // The doubled backslash in the literal matches a backslash in the log, so the newline must
    // appear as the two characters \n.
    EXPECT_TRUE(LogContains("HiScore User Message: busy\\nThu Mar 04 10:11:12 2010: forged\n")) << ReadLog();
    EXPECT_TRUE(LogContains("HiScore Protocol Error: bad\\r\\x1B[2J\n")) << ReadLog();
}

TEST_F(ScoreClient, AcceptedSubmissionMarksRowsAndMedalsAndSaves)
{
    auto scores = MakeScores();
    scores->AddLocalScore(50, false, "");
    scores->AddLocalScore(40, false, "");
    scores->AddMedal("speed", true, TString(""));
    ASSERT_TRUE(scores->Submit(TString("ada"), TString("pw"), true, -1));
    bool qualified = false;
    // A score element with a rank marks the submission as qualified and the submitted row and
    // medal as sent.
    Reply("<hiscore><score rank=\"3\"/></hiscore>");
    EXPECT_EQ(PollNow(*scores, &qualified), 0);
    EXPECT_TRUE(qualified);
    EXPECT_EQ(Unsubmitted(*scores), 0);
    EXPECT_EQ(scores->CountMedalsToSubmit(), 0);
    TString account, password;
    ASSERT_TRUE(scores->GetCredentials(&account, &password));
    EXPECT_STREQ(account.CStr(), "ada");
    EXPECT_STREQ(password.CStr(), "pw");

    // Saved: a new manager sees the flags and the remembered account.
    auto reread = MakeScores();
    EXPECT_EQ(Unsubmitted(*reread), 0);
    EXPECT_EQ(reread->CountMedalsToSubmit(), 0);
    EXPECT_TRUE(reread->GetCredentials(nullptr, nullptr));

    // Polling again handles the same reply again.
    qualified = false;
    // The reply is not consumed by Poll, so a second Poll handles it again with the same result.
    EXPECT_EQ(PollNow(*scores, &qualified), 0);
    EXPECT_TRUE(qualified);
}

TEST_F(ScoreClient, MedalsReplyLeavesRowsAndClearsQualified)
{
    auto scores = MakeScores();
    scores->AddLocalScore(50, false, "");
    scores->AddMedal("speed", true, TString(""));
    ASSERT_TRUE(scores->Submit(TString("ada"), TString("pw"), false, -1));
    bool qualified = true;
    // A medals element clears the medals to submit, while a score element without a rank leaves
    // the row unsubmitted and resets qualified to false.
    Reply("<hiscore><medals/><score/></hiscore>");
    EXPECT_EQ(PollNow(*scores, &qualified), 0);
    EXPECT_FALSE(qualified);
    EXPECT_EQ(Unsubmitted(*scores), 1);
    EXPECT_EQ(scores->CountMedalsToSubmit(), 0);
}

TEST_F(ScoreClient, RejectedAccountIsForgotten)
{
    auto scores = MakeScores();
    scores->AddLocalScore(50, false, "");
    ASSERT_TRUE(scores->Submit(TString("ada"), TString("wrong"), true, 1));
    EXPECT_TRUE(scores->GetCredentials(nullptr, nullptr));
    // This exact message text makes the client forget the stored account, and the row stays
    // unsubmitted.
    Reply("<hiscore><message>hiscore.error.invalidUsernameOrPassword</message></hiscore>");
    EXPECT_EQ(PollNow(*scores), 2);
    EXPECT_STREQ(mError, "hiscore.error.invalidUsernameOrPassword");
    EXPECT_FALSE(scores->GetCredentials(nullptr, nullptr));
    EXPECT_EQ(Unsubmitted(*scores), 1);
}

TEST_F(ScoreClient, CredentialsFollowRememberAndAnonymousSubmissions)
{
    auto scores = MakeScores();
    scores->AddLocalScore(50, false, "");
    ASSERT_TRUE(scores->Submit(TString("ada"), TString("pw"), true, 1));
    // A second remembered submission replaces the stored account rather than keeping the first.
    ASSERT_TRUE(scores->Submit(TString("ada2"), TString("pw2"), true, 1));
    TString account;
    scores->GetCredentials(&account, nullptr);
    EXPECT_STREQ(account.CStr(), "ada2");
    // The submission screen sends anonymous scores with remember clear.
    ASSERT_TRUE(scores->Submit(TString("ada"), TString(""), false, 1));
    EXPECT_FALSE(scores->GetCredentials(nullptr, nullptr));
    // Credentials are not saved on their own; the next change saves them.
    ASSERT_TRUE(scores->Submit(TString("ada"), TString("pw"), true, 1));
    // Adding a medal triggers the save that writes the remembered credentials, which the fresh
    // manager then reads.
    scores->AddMedal("m", false, TString(""));
    auto reread = MakeScores();
    EXPECT_TRUE(reread->GetCredentials(nullptr, nullptr));
}

TEST_F(ScoreClient, SubmitRefusesBadNamesAndHasNothingToSend)
{
    auto scores = MakeScores();
    // Mode 2 needs medals, mode 1 a row and mode 0 fails too; with nothing to send, no request is
    // made.
    EXPECT_FALSE(scores->Submit(TString("ada"), TString("pw"), false, 2)) << "no medals";
    EXPECT_FALSE(scores->Submit(TString("ada"), TString("pw"), false, 1)) << "no row";
    EXPECT_FALSE(scores->Submit(TString("ada"), TString("pw"), false, 0));
    EXPECT_EQ(mFake.GetRequestCount(), 0u);

    scores->AddLocalScore(1, false, "");
    // A name containing non-ASCII bytes is refused before any request goes out.
    EXPECT_FALSE(scores->Submit(TString("Zo\xc3\xab"), TString("pw"), false, -1));
    EXPECT_FALSE(scores->SubmitMedals("<medal/>", "Zo\xc3\xab", "pw", false));
    EXPECT_FALSE(scores->SubmitMedals(nullptr, "ada", "pw", false));
    EXPECT_FALSE(scores->SubmitMedals("<medal/>", "ada", nullptr, false));
    EXPECT_EQ(mFake.GetRequestCount(), 0u);
    EXPECT_TRUE(LogContains("ERROR -------- ERROR -------- Invalid User name Zo"));

    // Without a row of its own, mode -1 sends the medals alone.
    scores->SetParameter(1, TString("Bob"));
    scores->AddMedal("speed", false, TString(""));
    ASSERT_TRUE(scores->Submit(TString("bob"), TString("pw"), false, -1));
    ASSERT_EQ(mFake.GetRequestCount(), 1u);
    EXPECT_NE(mFake.GetLastRequest().body.find("action=medals"), std::string::npos);
}

TEST_F(ScoreClient, FailedScoreRequestsExplainThemselves)
{
    auto scores = MakeScores();
    scores->RequestCategories();
    Reply("<hiscore><protocolError>oops</protocolError></hiscore>");
    EXPECT_EQ(PollNow(*scores), 2);
    // A protocol error on the categories request leaves the category table empty.
    EXPECT_EQ(scores->GetTableCount(), 0);
    EXPECT_TRUE(LogContains("HiScore Protocol Error: oops"));

    scores->RequestScores(0);
    Reply("<hiscore><message>nope</message></hiscore>");
    EXPECT_EQ(PollNow(*scores), 2);
    // With no categories received, a scores request fails with this fixed text whatever message
    // the server sent.
    EXPECT_STREQ(mError, "Score request failed because no category information has been received yet");

    scores->RequestScores(0);
    Reply("<hiscore><protocolError>Missing required parameter: type</protocolError></hiscore>");
    EXPECT_EQ(PollNow(*scores), 2);
    // This particular protocol error is reported as an invalid game mode.
    EXPECT_STREQ(mError, "Score request failed because game mode is not valid");

    // A reply without "scores" fails and leaves the server table empty.
    scores->RequestScores(0);
    Reply("<hiscore><scores><score name=\"x\" score=\"1\"/></scores></hiscore>");
    EXPECT_EQ(PollNow(*scores), 0);
    EXPECT_EQ(scores->GetRowCount(false), 1);
    scores->RequestScores(0);
    // An empty hiscore element clears the server table left by the previous reply and logs a parse
    // failure.
    Reply("<hiscore></hiscore>");
    EXPECT_EQ(PollNow(*scores), 2);
    EXPECT_EQ(scores->GetRowCount(false), 0);
    EXPECT_TRUE(LogContains("HiScores parsed incorrectly"));

    // With "hiscoreverbose" the protocol error is the player's message.
    SetSetting(TString("hiscoreverbose"), TString("1"));
    scores->RequestCategories();
    Reply("<hiscore><protocolError>details</protocolError></hiscore>");
    EXPECT_EQ(PollNow(*scores), 2);
    EXPECT_STREQ(mError, "details");
}

TEST_F(ScoreClient, OwnServerRowIsMarkedOrFoundByGuid)
{
    auto scores = MakeScores();
    scores->AddLocalScore(80, false, "");
    const std::string guid = SavedGuidOf("Ada");
    scores->RequestScores(0);
    // account="true" marks the server row as the player's own, and GetEntry(1) then returns it
    // with rank 2.
    Reply("<hiscore><scores><score name=\"x\" score=\"90\" rank=\"1\"/>"
          "<score name=\"y\" score=\"85\" rank=\"2\" account=\"true\"/></scores></hiscore>");
    ASSERT_EQ(PollNow(*scores), 0);
    int rank = 0;
    ASSERT_TRUE(scores->GetEntry(1, nullptr, &rank, nullptr, 0));
    EXPECT_EQ(rank, 2);

    scores->RequestScores(0);
    // Without an account flag, the row whose guid matches the saved one is chosen, even though the
    // other Ada row scores higher.
    Reply("<hiscore><scores><score name=\"Ada\" score=\"95\" rank=\"1\" guid=\"other\"/>"
          "<score name=\"Ada\" score=\"80\" rank=\"7\" guid=\"" +
          guid + "\"/></scores></hiscore>");
    ASSERT_EQ(PollNow(*scores), 0);
    int score = 0;
    ASSERT_TRUE(scores->GetEntry(1, &score, &rank, nullptr, 0));
    EXPECT_EQ(score, 80);
    EXPECT_EQ(rank, 7);

    scores->SetParameter(1, TString("Bob"));
    // After switching to Bob the marked row is not his, so GetEntry(1) fails.
    EXPECT_FALSE(scores->GetEntry(1, nullptr, nullptr, nullptr, 0));
}

// The reply marks the rows of the player who submitted, even when another
// player is current by the time it arrives.
TEST_F(ScoreClient, PlayerSwitchBeforeTheReplyMarksTheSubmitter)
{
    auto scores = MakeScores("Ada");
    scores->AddLocalScore(50, false, "");
    scores->SetParameter(1, TString("Bob"));
    scores->AddLocalScore(60, false, "");
    scores->AddMedal("bobs", false, TString(""));
    scores->SetParameter(1, TString("Ada"));
    scores->AddMedal("adas", false, TString(""));
    // The submission captures Ada as the submitter; switching to Bob before the reply must not
    // redirect the marking to him.
    ASSERT_TRUE(scores->Submit(TString("ada"), TString("pw"), false, -1));

    scores->SetParameter(1, TString("Bob"));
    Reply("<hiscore><score/></hiscore>");
    EXPECT_EQ(PollNow(*scores), 0);
    EXPECT_EQ(Unsubmitted(*scores), 1) << "Bob's row stays unsubmitted";
    EXPECT_EQ(scores->CountMedalsToSubmit(), 1) << "Bob's medal stays unsubmitted";
    scores->SetParameter(1, TString("Ada"));
    EXPECT_EQ(Unsubmitted(*scores), 0);
    EXPECT_EQ(scores->CountMedalsToSubmit(), 0);
}

// Removing the submitting player before the reply must leave nothing
// dangling (the sanitizers watch the medal list that went away).
TEST_F(ScoreClient, RemovedSubmitterBeforeTheReplyIsHarmless)
{
    auto scores = MakeScores("Ada");
    scores->AddLocalScore(50, false, "");
    scores->AddMedal("adas", false, TString(""));
    ASSERT_TRUE(scores->Submit(TString("ada"), TString("pw"), false, -1));
    // Ada's medal list is destroyed while her submission is still pending, so handling the reply
    // must not touch it.
    scores->RemoveUser(TString("Ada"));
    scores->SetParameter(1, TString("Bob"));
    scores->AddMedal("adas", false, TString(""));
    Reply("<hiscore><score/></hiscore>");
    EXPECT_EQ(PollNow(*scores), 0);
    EXPECT_EQ(scores->CountMedalsToSubmit(), 1);
    // The reply marks Bob's new medal as nothing, leaving one medal to submit and no local rows.
    EXPECT_EQ(scores->GetRowCount(true), 0);
}

} // namespace
