/*
 * Runs the score manager against a local score server started for each test; the manager finds the
 * server through an address file written into the fixture's current folder before any manager is
 * made. Each test starts a request (tables, scores, a submission or medals) and then polls until
 * Poll stops returning 1. It then reads the outcome back from the manager, and from the server's
 * book of medals and its list of received forms. The last test starts and stops a bare server many
 * times without the fixture.
 */
#include "core/platform/zxml.h"
#include "core/services/http/simplehttp.h"
#include "formhelpers.h"
#include "scoresfixture.h"
#include "tools/scoreserver/scoreserver.h"
#include "tools/scoreserver/servethread.h"

#include <httplib.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

using hmtest::kTestKey;
using hmtest::TScoresTest;
using namespace std::chrono_literals;

// The score manager against the local score server over HTTP; the server
// is found through "hiscoreserver.txt" in the current folder.
class ScoreServer : public TScoresTest {
protected:
    // The base SetUp must run first: it makes and enters the temporary folder that the address
    // file is then written into.
    void SetUp() override
    {
        TScoresTest::SetUp();
        // A fatal failure here ends SetUp, and gtest then does not run the test body.
        ASSERT_TRUE(mServer.Start());
        WriteFile("hiscoreserver.txt", mServer.GetUrl() + "\r\n");
    }
    void TearDown() override
    {
        // The server stops first, the reverse of SetUp's order.
        mServer.Stop();
        TScoresTest::TearDown();
    }
    // Polls as the score screens do until the request ends.
    int PollUntilDone(TQzHiscores& scores, bool* qualified = nullptr)
    {
        // A five-second cap keeps a hung request from stalling the suite; on timeout the last
        // result, 1, is returned, and the caller's check against 0 or 2 then fails.
        const auto end = std::chrono::steady_clock::now() + 5s;
        int result = 1;
        // Poll returns 1 while the request runs, 0 on success, and 2 on failure or when there is
        // nothing to poll, writing the message into mError; qualified is passed through for
        // submissions.
        while ((result = scores.Poll(mError, sizeof mError, qualified)) == 1 &&
               std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(5ms);
        return result;
    }

    // Built with the same key the fixture stores as "encryptionkey", so both sides share it.
    TScoreServer mServer{kTestKey};
    // Poll writes failure messages here and is given this size.
    char mError[128] = {};
};

TEST_F(ScoreServer, TablesScoresSubmissionAndMedalsRoundTrip)
{
    auto scores = MakeScores("Ada", "classic");
    EXPECT_STREQ(scores->GetServerAddress().CStr(), mServer.GetUrl().c_str());

    // Categories come first: the manager learns the server's two tables, and index 1 is the weekly
    // one.
    scores->RequestCategories();
    ASSERT_EQ(PollUntilDone(*scores), 0) << mError;
    ASSERT_EQ(scores->GetTableCount(), 2);
    char name[32];
    ASSERT_TRUE(scores->GetTableName(1, name, sizeof name));
    EXPECT_STREQ(name, "This Week");

    // Quotes and a closing tag in the extra data check that it reaches the server without breaking
    // the form; only "lvl=2" comes back later as the row's data.
    scores->InsertScore(300, false, "lvl=2", "extra \"data\" </score>");
    scores->AddMedal("speed", true, TString(""));
    bool qualified = false;
    // Submit returns true once the request has started; the result arrives through polling.
    ASSERT_TRUE(scores->Submit(TString("ada"), TString("secret"), true, -1));
    ASSERT_EQ(PollUntilDone(*scores, &qualified), 0) << mError;
    EXPECT_TRUE(qualified);
    // GetEntry with index 0 reports a row still to be sent; after a successful submission there is
    // none.
    EXPECT_FALSE(scores->GetEntry(0, nullptr, nullptr, nullptr, 0)) << "the row is marked submitted";
    EXPECT_EQ(scores->CountMedalsToSubmit(), 0);
    // Medals are counted under the account name given to Submit ("ada"), not under the player
    // parameter ("Ada").
    EXPECT_EQ(mServer.GetBook().GetMedalCount("ada"), 1);
    // The password went enciphered, never in the clear.
    for (const std::string& form : mServer.GetForms())
        EXPECT_EQ(form.find("secret"), std::string::npos);

    // An anonymous score from another player.
    scores->SetParameter(1, TString("Bob"));
    // Bob's score goes with an empty password and false, and comes back marked anonymous below.
    scores->AddLocalScore(350, false, "");
    ASSERT_TRUE(scores->Submit(TString("bob"), TString(""), false, 1));
    ASSERT_EQ(PollUntilDone(*scores), 0) << mError;

    scores->SetParameter(1, TString("Ada"));
    // Rows come back highest first: Bob's 350 at index 0, then Ada's 300 at index 1.
    scores->RequestScores(0);
    ASSERT_EQ(PollUntilDone(*scores), 0) << mError;
    ASSERT_EQ(scores->GetRowCount(false), 2);
    int rank = 0;
    int score = 0;
    bool anonymous = false;
    char data[16];
    ASSERT_TRUE(scores->GetRow(false, 0, &rank, name, sizeof name, &anonymous, &score, data, sizeof data));
    EXPECT_EQ(score, 350);
    EXPECT_TRUE(anonymous);
    ASSERT_TRUE(scores->GetRow(false, 1, &rank, name, sizeof name, &anonymous, &score, data, sizeof data));
    EXPECT_STREQ(name, "ada");
    EXPECT_STREQ(data, "lvl=2");
    EXPECT_FALSE(anonymous);
    // The remembered account finds Ada's row among the server's.
    ASSERT_TRUE(scores->GetEntry(1, &score, &rank, nullptr, 0));
    EXPECT_EQ(score, 300);
    EXPECT_EQ(rank, 2);

    // Medals on their own.
    scores->AddMedal("collector", false, TString(""));
    // Only a medal is pending, so nothing qualifies and qualified comes back false.
    ASSERT_TRUE(scores->Submit(TString("ada"), TString("secret"), true, 2));
    ASSERT_EQ(PollUntilDone(*scores, &qualified), 0) << mError;
    EXPECT_FALSE(qualified);
    EXPECT_EQ(mServer.GetBook().GetMedalCount("ada"), 3);
}

TEST_F(ScoreServer, ServerErrorsReachThePlayer)
{
    auto scores = MakeScores();
    scores->AddLocalScore(10, false, "");
    // This first submission creates the account "ada" with the password "one".
    ASSERT_TRUE(scores->Submit(TString("ada"), TString("one"), true, 1));
    ASSERT_EQ(PollUntilDone(*scores), 0) << mError;
    // The account exists now; another password is refused.
    scores->AddLocalScore(20, false, "");
    ASSERT_TRUE(scores->Submit(TString("ada"), TString("two"), true, 1));
    // A refused password comes back as the server's message key, and the manager no longer reports
    // stored credentials.
    EXPECT_EQ(PollUntilDone(*scores), 2);
    EXPECT_STREQ(mError, "hiscore.error.invalidUsernameOrPassword");
    EXPECT_FALSE(scores->GetCredentials(nullptr, nullptr));

    // An empty mode makes the server refuse the score request, and its English message is passed
    // through as is.
    scores->SetParameter(2, TString(""));
    scores->RequestScores(0);
    EXPECT_EQ(PollUntilDone(*scores), 2);
    EXPECT_STREQ(mError, "Score request failed because game mode is not valid");

    // A reply that is not the expected XML reaches the player as a connection failure, with the
    // parse error only in the log.
    mServer.SetFixedReply("<html>502 Bad Gateway</html>");
    scores->RequestCategories();
    EXPECT_EQ(PollUntilDone(*scores), 2);
    EXPECT_STREQ(mError, "Unable to connect to server. Please try again later.");
    EXPECT_TRUE(LogContains("HiScore XML parsing error!"));
}

TEST_F(ScoreServer, CompressedRepliesAreReadAndFalseLengthsRefused)
{
    auto scores = MakeScores();
    // With compressed replies on, the manager must unpack them to find the same two tables.
    mServer.SetCompressedReplies(true);
    scores->RequestCategories();
    ASSERT_EQ(PollUntilDone(*scores), 0) << mError;
    EXPECT_EQ(scores->GetTableCount(), 2);

    // A header claiming far more data than arrived, then one asking for a
    // huge inflated text: neither is read past its bytes nor allocated.
    std::vector<uint8_t> packed =
        MakeZxml("<hiscore><tables><table table=\"t\" name=\"n\"/></tables></hiscore>");
    // Each pair writes a 32-bit value lowest byte first at its offset; for example, 0x7fffffff at
    // offset 4 becomes the bytes ff ff ff 7f.
    for (const auto& [offset, value] : {std::pair<size_t, uint32_t>{4, 0x7fffffff}, {8, 0xfffffff0}}) {
        std::vector<uint8_t> bad = packed;
        for (int i = 0; i < 4; ++i)
            bad[offset + size_t(i)] = uint8_t(value >> (8 * i));
        mServer.SetFixedReply(std::string(bad.begin(), bad.end()));
        scores->RequestCategories();
        EXPECT_EQ(PollUntilDone(*scores), 2);
        // A refused reply leaves no tables behind, not even the two from the earlier request.
        EXPECT_EQ(scores->GetTableCount(), 0);
    }
}

TEST_F(ScoreServer, SilentServerEndsByTimeout)
{
    // A silent server never answers, so only the timeouts can end the request.
    mServer.SetSilent(true);
    auto scores = MakeScores();
    // Timeouts of 500 and 800 are well under the three-second bound checked below, and under
    // PollUntilDone's five-second cap.
    scores->GetHttp().SetTimeouts(500, 800);
    const auto start = std::chrono::steady_clock::now();
    scores->RequestCategories();
    EXPECT_EQ(PollUntilDone(*scores), 2);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
    EXPECT_STREQ(mError, "Unable to connect to server. Please try again later.");
    EXPECT_TRUE(LogContains("Error creating connection (POST) 28"));
}

// A new request releases the one in flight: its worker is cancelled and
// only the new request is polled.
TEST_F(ScoreServer, NewRequestCancelsTheOneInFlight)
{
    mServer.SetSilent(true);
    auto scores = MakeScores();
    scores->RequestCategories();
    // The pause lets the worker start; Poll still reports 1 because the silent server has not
    // replied.
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(scores->Poll(mError, sizeof mError, nullptr), 1);
    // Starting the scores request drops the categories request, so the next result polled must be
    // the scores request's.
    scores->RequestScores(0);
    std::this_thread::sleep_for(50ms);
    mServer.SetSilent(false);
    // The book holds no scores yet, so the finished request yields 0 rows.
    ASSERT_EQ(PollUntilDone(*scores), 0) << mError;
    EXPECT_EQ(scores->GetRowCount(false), 0);
    // The manager goes while a request still runs: its worker is stopped.
    mServer.SetSilent(true);
    scores->RequestCategories();
    const auto start = std::chrono::steady_clock::now();
    scores.reset();
    // The one-second bound checks that destroying the manager does not wait for the silent server.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
}

// A score server that redirects is a failed request: the form (password
// included) goes to no other server, and the score stays to be sent.
TEST_F(ScoreServer, RedirectsFailTheRequestAndSendNothingOn)
{
    // Each redirect code gets a one-off server on a free port; its body is a plausible score
    // document, so only the status can make the request fail.
    for (const int code : {301, 302, 307, 308}) {
        SCOPED_TRACE(code);
        httplib::Server redirecting;
        redirecting.Post("/go/hiscore", [&](const httplib::Request&, httplib::Response& res) {
            res.status = code;
            // The Location header points at the real score server; mServer.GetForms() staying
            // empty at the end shows that no form followed it.
            res.set_header("Location", mServer.GetUrl());
            res.set_content("<hiscore><score/></hiscore>", "text/xml");
        });
        const int port = redirecting.bind_to_any_port("127.0.0.1");
        std::thread serving = ServeOnThread(redirecting);
        // Replacing the address file before MakeScores makes this manager post to the redirecting
        // server.
        WriteFile("hiscoreserver.txt", "http://127.0.0.1:" + std::to_string(port) + "/go/hiscore\n");

        auto scores = MakeScores();
        scores->AddLocalScore(10, false, "");
        ASSERT_TRUE(scores->Submit(TString("ada"), TString("secret"), true, 1));
        bool qualified = false;
        EXPECT_EQ(PollUntilDone(*scores, &qualified), 2);
        EXPECT_STREQ(mError, "Unable to connect to server. Please try again later.");
        EXPECT_TRUE(scores->GetEntry(0, nullptr, nullptr, nullptr, 0)) << "the row is still to be sent";
        // Categories fail as well, so redirects are refused for every kind of request, not only
        // for submissions.
        scores->RequestCategories();
        EXPECT_EQ(PollUntilDone(*scores), 2);
        EXPECT_EQ(scores->GetTableCount(), 0);

        // The server stops and its thread is joined before the next code's server is made.
        redirecting.stop();
        serving.join();
    }
    EXPECT_TRUE(mServer.GetForms().empty());
}

TEST_F(ScoreServer, SimpleHttpGetAndPostReachTheServer)
{
    TSimpleHttp http;
    // A fresh TSimpleHttp reports status 2 and no result before anything is opened.
    EXPECT_EQ(http.GetStatus(), 2);
    EXPECT_EQ(http.GetResult(), nullptr);
    http.Open(mServer.GetUrl().c_str(), true, nullptr);
    http.AddParam("action", "tables");
    http.Send(1);
    const auto end = std::chrono::steady_clock::now() + 5s;
    // Status stays 0 while the request runs and becomes 1 on success.
    while (http.GetStatus() == 0 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(5ms);
    ASSERT_EQ(http.GetStatus(), 1);
    EXPECT_NE(std::string(http.GetResult()).find("<tables>"), std::string::npos);
    // Opening again resets the object to status 2 with no result, dropping the previous reply.
    http.Open(mServer.GetUrl().c_str(), true, nullptr);
    EXPECT_EQ(http.GetStatus(), 2);
    EXPECT_EQ(http.GetResult(), nullptr);
}

// A server stopped as soon as it has started ends: the stop is not lost while
// its thread is still on its way to listening.
TEST(ScoreServerLife, AServerStoppedAtOnceEnds)
{
    // Two hundred start-and-stop cycles make it likely that some Stop lands before the server
    // thread listens; a lost stop would hang the test here.
    for (int i = 0; i < 200; ++i) {
        TScoreServer server{kTestKey};
        ASSERT_TRUE(server.Start());
        server.Stop();
    }
}

} // namespace
