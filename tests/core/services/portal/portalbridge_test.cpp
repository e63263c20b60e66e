// The portal bridge with its state handler, talking to a test host through
// the platform's host channel: the commands byte for byte, the host's
// requests, holds, the portal clock and the mute.

#include "core/os/window/messages.h"
#include "core/platform/platform.h"
#include "core/services/portal/msnzylomhandler.h"
#include "tests/core/services/portal/portaltestsupport.h"

#include <string>
#include <vector>

namespace {

using hmtest::PortalTest;
using TTexts = std::vector<std::string>;

// The words of a command as they travel: WM_USER, bytes 0-3, bytes 4-7.
std::vector<std::vector<int64_t>> Words(const std::vector<os::THostMessage>& records)
{
    std::vector<std::vector<int64_t>> words;
    for (const os::THostMessage& record : records)
        words.push_back({record.message, record.wParam, record.lParam});
    return words;
}

TEST_F(PortalTest, AnMsnStartIsHeldQuietUntilTheHostStartsPlay)
{
    Start({"msn"});
    // The host's start of play is waiting when the game hands over.
    ASSERT_TRUE(mHost.Send(7));
    Pump();
    const std::vector<os::THostMessage> records = mHost.TakeRecords();
    // "SessionReady" (29 characters) takes four messages; the fourth holds
    // its last five characters, the NUL and zeros.
    ASSERT_GE(records.size(), 4u);
    const std::vector<os::THostMessage> ready(records.end() - 4, records.end());
    EXPECT_EQ(Words(ready), (std::vector<std::vector<int64_t>>{{os::kWmUser, 0x73736553, 0x526e6f69},
                                                               {os::kWmUser, 0x79646165, 0x643c2228},
                                                               {os::kWmUser, 0x3e617461, 0x61642f3c},
                                                               {os::kWmUser, 0x223e6174, 0x29}}));
    EXPECT_EQ(Commands(), (TTexts{"LoadBroadcast(\"<data><percentcomplete>100</percentcomplete></data>\")",
                                  "SessionReady(\"<data></data>\")"}));
    EXPECT_FALSE(IsHostHoldingGame());
    EXPECT_FALSE(TGameState::GetInstance()->QueryRestartMode()) << "a start at the menu is no restart";
    EXPECT_FLOAT_EQ(Master(), 1.0f);
    EXPECT_TRUE(mPlatform->GetImpl()->IsCursorShown());

    // Later starts of play are restarts; "SessionReady" goes out once.
    HostSays(7);
    EXPECT_TRUE(TGameState::GetInstance()->QueryRestartMode());
    EXPECT_FALSE(TGameState::GetInstance()->QueryRestartMode());
    State("sessionready", "0");
    EXPECT_TRUE(Commands().empty());
}

TEST_F(PortalTest, CommandsCarryScoresTimesAndLevels)
{
    struct TCase {
        const char* mode;
        TTexts expected;
    };
    const TCase cases[] = {
        {"msn",
         {"GameReady(\"<data><mode>Relaxed</mode></data>\")",
          "ScoreBroadcast(\"<game><score>120</score><time>12</time></game>\")",
          "GameBreak(\"<data><breakpoint>1</breakpoint></data>\")",
          "ScoreSubmit(\"<game><score>120</score><time>12</time></game>\")",
          "GameEnd(\"<gamedata></gamedata>\")"}},
        {"zylom",
         {"GameReady(\"<data><mode>Relaxed</mode></data>\")",
          "ScoreBroadcast(\"<game><score>120</score><time>12</time></game>\")",
          "GameBreak(\"<data><breakpoint>1</breakpoint></data>\")",
          "ScoreSubmit(\"<game><score>120</score><time>12</time><level>4</level><sublevel>2</sublevel></"
          "game>\")",
          "GameEnd(\"<gamedata></gamedata>\")"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.mode);
        ResetPortalBridge();
        Start({c.mode});
        State("windowmessage", "7");
        Commands();
        State("level", "4");
        State("sublevel", "2");
        State("gamemode", "Relaxed");
        // An MSN host holds the game after each hand-over until it answers.
        EXPECT_EQ(IsHostHoldingGame(), std::string(c.mode) == "msn");
        State("windowmessage", "5");
        mClock.Advance(12500);
        State("score", "120");
        State("breaknow", "1");
        State("windowmessage", "5");
        State("gameover", "1");
        EXPECT_EQ(Commands(), c.expected);
        EXPECT_EQ(IsHostHoldingGame(), std::string(c.mode) == "msn") << "the game's end holds in MSN only";
    }
}

TEST_F(PortalTest, TheHostHoldsTheEventPumpAndItsTimeIsNotTheGamesTime)
{
    Start({"msn"});
    State("windowmessage", "7");
    mClock.Advance(3000);
    State("breaknow", "1");
    ASSERT_TRUE(IsHostHoldingGame());
    EXPECT_TRUE(TGameState::GetInstance()->QueryPause());
    EXPECT_FALSE(mPlatform->GetImpl()->IsCursorShown()) << "the host's pointer while it holds";
    EXPECT_FLOAT_EQ(Master(), 0.0f);
    const uint32_t gameTime = GetTimer();

    // The game's own pause while held leaves the clock to the hold.
    State("pause", "1");
    State("pause", "0");
    mClock.Advance(2000);
    // The pump waits in its hold until the host's resume arrives.
    ASSERT_TRUE(mHost.Send(5));
    Pump();
    EXPECT_FALSE(IsHostHoldingGame());
    EXPECT_TRUE(mPlatform->GetImpl()->IsCursorShown());
    EXPECT_FLOAT_EQ(Master(), 1.0f);
    EXPECT_GE(GetPortalPausedTime(), 2000u);
    EXPECT_LT(GetTimer() - gameTime, 100u) << "the hold is not game time";

    mClock.Advance(1000);
    Commands();
    State("score", "10");
    State("gameover", "1");
    EXPECT_EQ(Commands(), (TTexts{"ScoreBroadcast(\"<game><score>10</score><time>4</time></game>\")",
                                  "ScoreSubmit(\"<game><score>10</score><time>4</time></game>\")",
                                  "GameEnd(\"<gamedata></gamedata>\")"}));
}

TEST_F(PortalTest, HostRequestsWaitUntilTheGameAsks)
{
    Start({"msn"});
    HostSays(7);
    Commands(); // the start-up's
    HostSays(1);
    HostSays(8);
    TGameState* state = TGameState::GetInstance();
    EXPECT_TRUE(state->QueryRestartMode());
    EXPECT_FALSE(state->QueryRestartMode());
    EXPECT_FLOAT_EQ(Master(), 1.0f);
    EXPECT_TRUE(state->QueryJumpToMenu());
    EXPECT_FALSE(state->QueryJumpToMenu());
    EXPECT_FLOAT_EQ(Master(), 0.0f) << "at the menu no game runs: MSN keeps it quiet";

    // Waiting quiets the game; the end of the wait gives the sound back.
    HostSays(7);
    EXPECT_FALSE(state->QueryRestartMode()) << "back at the menu, a start is no restart";
    EXPECT_FLOAT_EQ(Master(), 1.0f);
    HostSays(2);
    EXPECT_TRUE(state->QueryMuteGame());
    EXPECT_FLOAT_EQ(Master(), 0.0f);
    HostSays(3);
    EXPECT_FALSE(state->QueryMuteGame());
    EXPECT_FLOAT_EQ(Master(), 1.0f);

    // Message 4 hands control over; 6, 9 and 10 take it back like 5.
    for (uint32_t resume : {5u, 6u, 9u, 10u}) {
        HostSays(4);
        EXPECT_TRUE(IsHostHoldingGame());
        ASSERT_TRUE(mHost.Send(resume));
        Pump();
        EXPECT_FALSE(IsHostHoldingGame()) << resume;
    }
    EXPECT_TRUE(Commands().empty());
}

TEST_F(PortalTest, OnlyOneScoreBroadcastInFiveSecondsAndOnlyInPlay)
{
    Start({"zylom"});
    State("score", "1");
    EXPECT_TRUE(Commands().empty()) << "no game runs yet";
    State("windowmessage", "7");
    const struct {
        uint32_t advance;
        const char* score;
        bool posted;
    } steps[] = {{0, "2", true}, {4999, "3", false}, {1, "4", true}, {100, "5", false}};
    for (const auto& s : steps) {
        mClock.Advance(s.advance);
        State("score", s.score);
        EXPECT_EQ(Commands().size(), s.posted ? 1u : 0u) << "score " << s.score;
    }
}

TEST_F(PortalTest, ZylomReportsPausesAndItsClockStopsAtTheGamesEnd)
{
    Start({"zylom"}, "hollowmere -zylom -com_interval 5");
    State("windowmessage", "7");
    mClock.Advance(2000);
    State("pause", "1");
    mClock.Advance(60000);
    State("pause", "0");
    EXPECT_FLOAT_EQ(Master(), 1.0f);
    mClock.Advance(2000);
    State("gameover", "1");
    EXPECT_EQ(Commands(), (TTexts{"GamePause(\"<data>true</data>\")", "GamePause(\"<data>false</data>\")",
                                  "ScoreSubmit(\"<game><score>0</score><time>4</time><level>0</level>"
                                  "<sublevel>0</sublevel></game>\")",
                                  "GameEnd(\"<gamedata></gamedata>\")"}));
    EXPECT_FALSE(IsHostHoldingGame());

    // Four seconds of play stay four after the end: no restart yet.
    mClock.Advance(30000);
    EXPECT_EQ(Get("restartbutton"), "0");
    State("restartbutton", "1");
    EXPECT_TRUE(Commands().empty());

    // A restarted game counts from 0; past the interval, with a score
    // submitted, the restart button posts "Restart".
    State("windowmessage", "8");
    ASSERT_TRUE(TGameState::GetInstance()->QueryRestartMode());
    mClock.Advance(6000);
    EXPECT_EQ(Get("restartbutton"), "1");
    State("restartbutton", "1");
    EXPECT_EQ(Commands(), TTexts{"Restart"});
}

TEST_F(PortalTest, TheComIntervalComesFromTheCommandLineInZylomModeOnly)
{
    struct TCase {
        const char* mode;
        const char* commandLine;
        int seconds; // played before the question
        const char* answer;
    } cases[] = {
        {"zylom", "game -com_interval 300", 300, "0"},
        {"zylom", "game -com_interval 300", 301, "1"},
        {"zylom", "game -com_interval=20 -zylom", 21, "1"},
        // At the very end there is no number: an interval of 0.
        {"zylom", "game -com_interval", 1, "1"},
        {"zylom", "game -zylom", 1000, "0"},
        {"msn", "game -com_interval 300", 1000, "0"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mode << " '" << c.commandLine << "' " << c.seconds);
        ResetPortalBridge();
        Start({c.mode}, c.commandLine);
        State("windowmessage", "7");
        mClock.Advance(uint32_t(c.seconds) * 1000u);
        EXPECT_EQ(Get("restartbutton"), c.answer);
    }
}

TEST_F(PortalTest, SystemModeNamesTheModeAndAolWinsOverTheOthers)
{
    EXPECT_EQ(Get("systemmode"), "");
    const struct {
        std::initializer_list<const char*> modes;
        const char* commandLine;
        const char* answer;
    } cases[] = {
        {{"aol"}, "game -aol", "aol"},
        {{"msn"}, "game -msn", "msn"},
        {{"zylom"}, "game -zylom", "zylom"},
        {{"msn", "aol"}, "game -msn -aol", "aol"},
        // In Zylom mode the command line is read for its interval only.
        {{"zylom", "aol"}, "game -zylom -aol", "zylom"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.commandLine);
        // A fresh bus for each: the handler keeps what it read.
        mPlatform.reset();
        ResetPortalBridge();
        TPlatformImpl::TOptions options;
        options.allowMultiple = true;
        options.eventSource = &mSource;
        mPlatform = std::make_unique<TPlatform>(std::make_unique<TPlatformImpl>(options));
        Start(c.modes, c.commandLine);
        EXPECT_EQ(Get("systemmode"), c.answer);
    }
}

TEST_F(PortalTest, OneHandlerServesEveryModeSoCommandsGoOutOnce)
{
    const size_t before = TGameState::GetInstance()->GetHandlerCount();
    Start({"msn", "zylom", "aol", "msn"});
    EXPECT_EQ(TGameState::GetInstance()->GetHandlerCount(), before + 1);
    State("breaknow", "1");
    EXPECT_EQ(Commands(), TTexts{"GameBreak(\"<data><breakpoint>1</breakpoint></data>\")"});
}

TEST_F(PortalTest, ModeTextsOfAnyLengthAndContentStayOneWellFormedCommand)
{
    Start({"zylom"});
    const std::string longMode(300, 'm');
    State("gamemode", longMode);
    EXPECT_EQ(Commands(), TTexts{"GameReady(\"<data><mode>" + longMode + "</mode></data>\")"});

    // Quotes and markup cannot end the argument or add elements.
    State("gamemode", "Tim's \"Quest\" </mode><x>&");
    EXPECT_EQ(Commands(),
              TTexts{"GameReady(\"<data><mode>Tim&apos;s &quot;Quest&quot; &lt;/mode&gt;&lt;x&gt;&amp;"
                     "</mode></data>\")"});

    // Beyond the longest command the host takes, nothing rather than half.
    State("gamemode", std::string(kMaxHostCommandLength, 'm'));
    EXPECT_TRUE(Commands().empty());
    EXPECT_NE(LogText().find("ERROR: PostHostCommand"), std::string::npos);
    State("breaknow", "1");
    EXPECT_EQ(Commands().size(), 1u) << "the stream is still in step";
}

TEST_F(PortalTest, TheMuteStateMutesThroughTheBridgeAndIsHeardByNoOneElse)
{
    Start({"msn"});
    State("windowmessage", "7");
    mSound->SetMasterVolume(0.8f);
    State("mute", "1");
    EXPECT_FLOAT_EQ(Master(), 0.0f);
    EXPECT_TRUE(TGameState::GetInstance()->QueryMuteGame());
    // The bus's own mute never ran: it saved nothing.
    EXPECT_FLOAT_EQ(TGameState::GetInstance()->GetSavedVolume(), 0.0f);

    // A volume the game sets meanwhile is kept, not heard, and comes back.
    EXPECT_TRUE(KeepPortalVolume(0.4f));
    EXPECT_FLOAT_EQ(Master(), 0.0f);
    State("pause", "1");
    State("mute", "0");
    EXPECT_FLOAT_EQ(Master(), 0.0f) << "still paused";
    State("pause", "0");
    EXPECT_FLOAT_EQ(Master(), 0.4f);
    EXPECT_FALSE(KeepPortalVolume(0.9f)) << "not muted: the caller applies it";
}

TEST_F(PortalTest, WithoutAPortalModeTheMuteIsConsumedAndNothingHappens)
{
    Start({"aol"});
    State("mute", "1");
    EXPECT_FLOAT_EQ(Master(), 1.0f);
    EXPECT_FALSE(TGameState::GetInstance()->QueryPause());
    State("windowmessage", "4");
    State("breaknow", "1");
    EXPECT_FALSE(IsHostHoldingGame());
    EXPECT_TRUE(Commands().empty());
    EXPECT_EQ(GetPortalPausedTime(), 0u);
}

class PortalPqTest : public PortalTest {
protected:
    const char* CommandLine() const override { return "hollowmere -pq=1"; }
};

TEST_F(PortalPqTest, NothingIsPostedAndTheFirstCommandStartsTheGameAudibly)
{
    Start({"msn"});
    // No game runs yet, so the end of a wait leaves MSN quiet.
    State("windowmessage", "3");
    EXPECT_FLOAT_EQ(Master(), 0.0f);
    State("gamemode", "Relaxed");
    EXPECT_FALSE(IsHostHoldingGame());
    EXPECT_FLOAT_EQ(Master(), 1.0f) << "the command that starts the game lets it be heard";
    State("score", "5");
    State("gameover", "1");
    EXPECT_TRUE(Commands().empty());
}

} // namespace
