// The level life cycle on the fake clock: the level opens, its first
// frame leads (after the frame) to the opening conversation and the
// fade-in, the end of the conversation starts the timer, completion logs
// the score, saves the progress, removes the timer, runs the closing
// conversation and fades on to the next level script. Also: levels
// without a conversation, the journal page or the fade after a solved
// scene, completion only once, "LevelSkip", the pause
// key, the level keys.

#include "core/graphics/particles/fxsprite.h"
#include "core/graphics/sprites/sprite.h"
#include "core/platform/gamestate.h"
#include "core/platform/gamestatehandler.h"
#include "core/script/lua/src/state.h"
#include "game/windows/dialogue.h"
#include "game/windows/fade.h"
#include "game/windows/levelselect.h"
#include "game/windows/timer.h"

#include "tests/game/windows/gamewindowtestsupport.h"

#include <climits>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

using hmtest::GameWindowTest;
using hmtest::TTestLevel;

// The scores the profile reports on the game-state bus.
class TScoreWatch : public TGameStateHandler {
public:
    explicit TScoreWatch(std::vector<std::string>& scores) : mScores(scores) {}
    bool SetState(const char* name, const char* value) override
    {
        if (std::string(name) == "LastGameHiScore")
            mScores.push_back(value);
        return false;
    }

private:
    std::vector<std::string>& mScores;
};

class LevelTest : public GameWindowTest {
protected:
    void SetUp() override
    {
        GameWindowTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        TGameState::GetInstance()->AddHandler(std::make_unique<TScoreWatch>(mScores));
        TGameState::GetInstance()->AddHandler(std::make_unique<hmtest::TPortalWatch>(mPortal));
    }
    // Opens the test level with `keys` (script table text) over its
    // defaults, as the end of a fade does.
    TTestLevel* Open(const std::string& keys)
    {
        Run("gLevel = " + keys);
        CFade::OpenTarget("find/test/test.lua", "");
        return Find<TTestLevel>("test");
    }
    // The level's first frame and what follows it after the frame.
    void FirstFrame(TTestLevel* level)
    {
        level->Draw();
        Due(0);
    }
    void Advance() { Run("conversationAdvance()"); }
    // Lets a fade run to its end.
    void Fade() { Pass(61 * CFade::kTickMs, CFade::kTickMs); }

    std::vector<std::string> mScores;
    std::vector<std::string> mPortal;
};

TEST_F(LevelTest, FromOpeningConversationToTheNextLevel)
{
    TTestLevel* level = Open("{}");
    ASSERT_NE(level, nullptr);
    TTimer* timer = Find<TTimer>("Timer");
    ASSERT_NE(timer, nullptr);
    EXPECT_TRUE(timer->IsHeld()) << "until the opening conversation ends";
    EXPECT_EQ(timer->GetLimitMs(), 90000);
    EXPECT_EQ(TopName(), "GameModalWindow");

    // The frame only notices the level begin; the scripts run after it.
    level->Draw();
    EXPECT_EQ(Global("gDialogueScripts"), "<nil>");
    EXPECT_EQ(TopName(), "GameModalWindow");
    Due(0);
    EXPECT_EQ(Global("gDialogueScripts"), "1");
    EXPECT_EQ(Text("convTxt"), "Opening line one");
    EXPECT_EQ(TopName(), "fadeDialog") << "the fade-in covers the level";
    EXPECT_FALSE(Shown("notime")) << "hidden in timed mode";

    Advance();
    EXPECT_EQ(Text("convTxt"), "Opening line two");
    EXPECT_EQ(level->begun, 0);
    EXPECT_TRUE(Shown("title"));
    Advance();
    EXPECT_EQ(level->begun, 1);
    EXPECT_FALSE(timer->IsHeld());
    EXPECT_FALSE(Shown("title"));
    Fade();
    EXPECT_EQ(TopName(), "GameModalWindow");

    // The music starts on the next frame, once.
    level->Draw();
    level->Draw();
    EXPECT_EQ(vpCAudioManager::Instance().GetCachedCount(), 1u);

    Progress().SetKeyItem("lamp", "items/lamp");
    level->score = 640;
    level->CompleteLevel();
    EXPECT_EQ(mScores, std::vector<std::string>{"640"});
    EXPECT_EQ(Find<TTimer>("Timer"), nullptr) << "the countdown is over";
    CGameProgress saved;
    saved.Load(Profile()->GetPrefs(), Profile()->GetCurrentUser());
    EXPECT_TRUE(saved.HasKeyItem("lamp")) << "progress saved";
    EXPECT_EQ(Text("convTxt"), "Closing line");
    // The closing words come with the score the level earned.
    EXPECT_NE(Text("levelScore").find("640"), std::string::npos) << Text("levelScore");
    EXPECT_TRUE(Shown("levelScore"));
    EXPECT_EQ(Global("gNext"), "<nil>");
    Advance();
    EXPECT_EQ(TopName(), "fadeDialog");
    Fade();
    EXPECT_EQ(Global("gNext"), "1");
    EXPECT_EQ(TopName(), "GameModalWindow");
    EXPECT_STREQ(Profile()->GetCompletedLevelName().CStr(), "find/test/next.lua");
}

TEST_F(LevelTest, WithoutAConversationTheLevelStillBeginsAndEnds)
{
    TTestLevel* level = Open("{ conversation = '' }");
    ASSERT_NE(level, nullptr);
    FirstFrame(level);
    EXPECT_EQ(level->begun, 1) << "\"-pre\" has no messages";
    EXPECT_FALSE(Find<TTimer>("Timer")->IsHeld());
    EXPECT_EQ(Find<TDialogue>("Dialogue"), nullptr);
    Fade();
    level->CompleteLevel();
    EXPECT_EQ(TopName(), "fadeDialog") << "straight on to the next level";
    Fade();
    EXPECT_EQ(Global("gNext"), "1");
}

// The countdown goes when the level is complete, but its last bonus or
// penalty (often the very find that completed the level) still lives out
// its second, as it does while the countdown stands, and is gone by its
// end: through the closing words, and under the fade or the journal page
// that stops every task of the level (or, without closing words, the fade
// at once, which may close the level and its texts before the second is
// over). A bonus given a while before the end has only the rest of its
// second left.
TEST_F(LevelTest, TheLastBonusOrPenaltyLivesOutItsSecond)
{
    const auto bonus = [](TTimer& timer) { timer.AddBonus(15); };
    const auto penalty = [](TTimer& timer) { timer.Penalize(); };
    constexpr int kTick = CFade::kTickMs;
    const struct {
        const char* what;
        const char* keys;
        int advances; // to the end of the opening conversation
        void (*change)(TTimer&);
        const char* shown;
        int before;    // ms from the change to the end of the level
        bool onAtOnce; // the closing words moved on at once
        int step;      // ms the clock moves at a time
        int shownAt;   // ms after the end: still shown, with `top` on top
        int goneAt;    // ms after the end: gone (or the level closed)
        const char* top;
        const char* gone;
    } cases[] = {
        {"bonus, closing words", "{}", 2, bonus, "+15", 0, false, 10, 990, 1000, "GameModalWindow", ""},
        {"penalty, closing words", "{}", 2, penalty, "-10", 0, false, 10, 990, 1000, "GameModalWindow", ""},
        {"bonus a while before", "{}", 2, bonus, "+15", 600, false, 10, 390, 400, "GameModalWindow", ""},
        {"closing words moved on", "{}", 2, bonus, "+15", 0, true, 10, 990, 1000, "fadeDialog", ""},
        // The fade closes the level, texts and all, before the second is
        // over: the clearing finds nothing left to clear.
        {"no closing words", "{ conversation = '' }", 0, bonus, "+15", 0, false, kTick, 59 * kTick,
         63 * kTick, "fadeDialog", "<missing>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TTestLevel* level = Open(c.keys);
        ASSERT_NE(level, nullptr);
        FirstFrame(level);
        for (int i = 0; i < c.advances; ++i)
            Advance();
        Fade();
        TTimer* timer = Find<TTimer>("Timer");
        ASSERT_NE(timer, nullptr);
        c.change(*timer);
        EXPECT_EQ(Text("mod"), c.shown);
        Pass(c.before, c.step);
        level->CompleteLevel();
        EXPECT_EQ(Find<TTimer>("Timer"), nullptr);
        if (c.onAtOnce)
            Advance();
        EXPECT_EQ(Text("mod"), c.shown) << "right after the end";
        Pass(c.shownAt, c.step);
        EXPECT_EQ(TopName(), c.top);
        EXPECT_EQ(Text("mod"), c.shown) << "to the end of its second";
        Pass(c.goneAt - c.shownAt, c.step);
        EXPECT_EQ(Text("mod"), c.gone) << "by the end of its second";
        Pass(20 * kTick, kTick);
        while (TopName() != "base")
            mManager->PopModal();
        Idle();
    }
}

TEST_F(LevelTest, CompletionHappensOnce)
{
    TTestLevel* level = Open("{}");
    ASSERT_NE(level, nullptr);
    FirstFrame(level);
    Advance();
    Advance();
    Fade();
    level->CompleteLevel();
    Advance();
    level->CompleteLevel();
    Run("LevelSkip()");
    EXPECT_EQ(mScores.size(), 1u);
    EXPECT_EQ(Global("gDialogueScripts"), "2") << "one closing conversation";
    Fade();
    EXPECT_EQ(Global("gNext"), "1");
}

// The journal page takes a solved scene when it can lead on; a page that
// is missing, holds no journal window or nests too deep to be shown gives
// way to the fade, which records the scene on the way to the map.
TEST_F(LevelTest, TheJournalPageTakesTheSceneOrGivesWayToTheFade)
{
    static int handedOver = 0;
    TGameWindow::SetJournalHandOver([](TWindow*, const TString&, const TString&) { ++handedOver; });
    const struct {
        const char* page;
        int handedOver;
    } cases[] = {
        {"journal/page.lua", 1},
        {"journal/absent.lua", 0},
        {"journal/blank.lua", 0},
        {"journal/deep.lua", 0},
    };
    for (const auto& c : cases) {
        handedOver = 0;
        Progress() = CGameProgress();
        TTestLevel* level =
            Open(std::string("{ conversation = '', solved = 'study', NextLevelScript = 'level/level.lua', "
                             "journal = '") +
                 c.page + "' }");
        ASSERT_NE(level, nullptr) << c.page;
        FirstFrame(level);
        Fade();
        level->CompleteLevel();
        EXPECT_EQ(handedOver, c.handedOver) << c.page;
        if (c.handedOver == 0) {
            EXPECT_EQ(TopName(), "fadeDialog") << c.page;
            Fade();
            EXPECT_TRUE(Progress().IsSolved("study")) << c.page;
            EXPECT_NE(Find<TLevelSelect>("levelselect"), nullptr) << c.page;
        }
        Idle();
    }
    TGameWindow::SetJournalHandOver(nullptr);
}

TEST_F(LevelTest, APortalHearsTheModeWhenPlayBeginsAndScoreAndEndOnce)
{
    TTestLevel* level = Open("{}");
    ASSERT_NE(level, nullptr);
    FirstFrame(level);
    Advance();
    EXPECT_TRUE(mPortal.empty()) << "not during the opening conversation";
    Advance();
    EXPECT_EQ(mPortal, std::vector<std::string>{"gamemode=marrowdale_gamemode1"});
    Fade();
    level->score = 730;
    level->CompleteLevel();
    Run("LevelSkip()");
    EXPECT_EQ(mPortal,
              (std::vector<std::string>{"gamemode=marrowdale_gamemode1", "score=730", "gameover=1"}));
}

TEST_F(LevelTest, LevelSkipCompletesTheNewestLevel)
{
    TTestLevel* level = Open("{ conversation = '' }");
    ASSERT_NE(level, nullptr);
    level->score = 5;
    Run("LevelSkip()");
    EXPECT_TRUE(level->IsLevelCompleted());
    EXPECT_EQ(mScores, std::vector<std::string>{"5"});
    Fade();
    EXPECT_EQ(Global("LevelSkip"), "<nil>") << "its window has gone with the level";
}

// Playing on past the limit gives a negative fraction of the time left; the
// score table and the portal see 0, not a negative score.
TEST_F(LevelTest, AScorePastTheLimitCountsAsNothing)
{
    TTestLevel* level = Open("{ conversation = '' }");
    ASSERT_NE(level, nullptr);
    level->score = -1905;
    level->CompleteLevel();
    EXPECT_EQ(mScores, std::vector<std::string>{"0"});
    EXPECT_EQ(mPortal, (std::vector<std::string>{"score=0", "gameover=1"}));
}

// "Try again" on the game-over screen: the level fades out and opens anew,
// timed from its full limit, with what the attempt collected dropped.
TEST_F(LevelTest, ARestartOpensTheLevelAgainFromItsLastSave)
{
    TTestLevel* level = Open("{ conversation = '', Time = 60 }");
    ASSERT_NE(level, nullptr);
    FirstFrame(level);
    Fade();
    Progress().SetKeyItem("saved", "items/saved");
    Profile()->SaveProgress();
    Progress().SetKeyItem("lamp", "items/lamp");
    mClock.Advance(61000);
    Run("RestartLevel()");
    EXPECT_EQ(TopName(), "fadeDialog");
    Fade();
    TTestLevel* again = Find<TTestLevel>("test");
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again, level) << "a new level window";
    EXPECT_EQ(TopName(), "GameModalWindow");
    EXPECT_EQ(Find<TTimer>("Timer")->GetLimitMs(), 60000);
    EXPECT_GT(Find<TTimer>("Timer")->GetFractionLeft(), 0.99f);
    EXPECT_TRUE(Progress().HasKeyItem("saved"));
    EXPECT_FALSE(Progress().HasKeyItem("lamp")) << "the attempt's finds go";
    EXPECT_STREQ(CFade::GetOpenedTarget().c_str(), "find/test/test.lua");
}

// A level may ask for a restart any number of times before the fade it
// began ends: one fade runs over a few modal windows, the frames go on,
// and the level opens again once. Asked while the level is up, and by the
// level's own script as it opens, which asks again at every opening (that
// level is not shown: the fade leads on).
TEST_F(LevelTest, AnyNumberOfRestartsBeforeTheFadeEndsRestartTheLevelOnce)
{
    auto oneFadeAndTheFramesGoOn = [this] {
        EXPECT_EQ(TopName(), "fadeDialog");
        EXPECT_LE(mManager->GetTopModal()->GetDepth(), 3) << "root, base, level, fade";
        const int frames = mManager->GetFrameCount();
        Pass(TWindowManager::kBackgroundFrameMs + CFade::kTickMs, CFade::kTickMs);
        EXPECT_GT(mManager->GetFrameCount(), frames);
    };
    TTestLevel* level = Open("{ conversation = '' }");
    ASSERT_NE(level, nullptr);
    FirstFrame(level);
    Fade();
    ASSERT_EQ(Global("gTestOpened"), "1");
    Run("for i = 1, 30000 do RestartLevel() end");
    oneFadeAndTheFramesGoOn();
    Fade();
    EXPECT_EQ(Global("gTestOpened"), "2");
    EXPECT_EQ(TopName(), "GameModalWindow");
    EXPECT_NE(Find<TTestLevel>("test"), level);

    CFade::OpenTarget("find/test/restarting.lua", "");
    EXPECT_EQ(Global("gTestOpened"), "3");
    oneFadeAndTheFramesGoOn();
    Fade();
    EXPECT_EQ(Global("gTestOpened"), "4");
    oneFadeAndTheFramesGoOn();
}

// With the stack as deep as windows nest, a restart finds no room for its
// fade: the fade is refused (logged) and nothing is left half-made; once
// the windows above the level are gone, a restart restarts it.
TEST_F(LevelTest, ARestartWithNoRoomForItsFadeLeavesTheLevelAsItIs)
{
    TTestLevel* level = Open("{ conversation = '' }");
    ASSERT_NE(level, nullptr);
    FirstFrame(level);
    Fade();
    Run("first = PushModal('m0') for i = 1, 5000 do PushModal('m' .. i) end");
    TWindow* top = mManager->GetTopModal();
    ASSERT_EQ(top->GetDepth(), kMaxWindowDepth - 1);
    Run("RestartLevel()");
    EXPECT_EQ(mManager->GetTopModal(), top);
    EXPECT_EQ(mRoot->GetLevelsBelow(), kMaxWindowDepth - 1);
    EXPECT_NE(LogText().find("no room for a fade"), std::string::npos);
    Idle();
    Run("DoPopModal(first)");
    EXPECT_EQ(TopName(), "GameModalWindow");
    Run("RestartLevel()");
    EXPECT_EQ(TopName(), "fadeDialog");
    Fade();
    EXPECT_EQ(Global("gTestOpened"), "2");
    EXPECT_NE(Find<TTestLevel>("test"), level);
}

TEST_F(LevelTest, EscapePausesUnlessTheGameTakesTheKey)
{
    TTestLevel* level = Open("{ conversation = '' }");
    ASSERT_NE(level, nullptr);
    level->filtered = 27;
    EXPECT_FALSE(level->OnChar(27));
    EXPECT_EQ(Global("gPauses"), "<nil>");
    level->filtered = 0;
    EXPECT_FALSE(level->OnChar('a'));
    EXPECT_TRUE(level->OnChar(27));
    EXPECT_EQ(Global("gPauses"), "1");
    EXPECT_EQ(TopName(), "scripts/pause.lua");
    EXPECT_TRUE(Find<TTimer>("Timer")->IsPaused());
}

// A restart asked for while code runs on the level's script: a button's
// command run at once while the script stands in a plain yield (as the
// game-over panel's "Try again" may find it), or a finalizer falling due
// while a message is handed to the waiting script. The fade's script then
// runs at once, beside that code, instead of being handed to a coroutine
// that cannot take it: the level opens again once, and the script goes on
// taking messages.
TEST_F(LevelTest, ARestartAskedWhileCodeRunsOnTheScriptRestartsOnceAndTheScriptGoesOn)
{
    Run("function TryAgain() RestartLevel() end function Handled() gHandled = (gHandled or 0) + 1 end");
    TTestLevel* level = Open("{ conversation = '' }");
    ASSERT_NE(level, nullptr);
    enum class TRoad { kCommandWhileYielding, kFinalizerInADelivery };
    const struct {
        const char* name;
        TRoad road;
    } roads[] = {
        {"a command run at once", TRoad::kCommandWhileYielding},
        {"a finalizer in a delivery", TRoad::kFinalizerInADelivery},
    };
    std::function<int(TWindow*)> levels = [&](TWindow* window) {
        int count = std::string(window->GetName().CStr()) == "test" ? 1 : 0;
        for (TWindow* child : window->GetChildren())
            count += levels(child);
        return count;
    };
    int handled = 0;
    for (const auto& r : roads) {
        SCOPED_TRACE(r.name);
        if (r.road == TRoad::kCommandWhileYielding) {
            // One step of the script out of its wait, into a plain yield.
            Run("HandleGetMessage(0) Yield()");
            Due(0);
            ASSERT_TRUE(mScript->IsSuspended());
            ASSERT_FALSE(Waiting());
            EXPECT_FALSE(mScript->DeliverToScript(nullptr, Function("TryAgain")));
        } else {
            Run("getmetatable(newproxy(true)).__gc = function() RestartLevel() end");
            // The next allocation collects: the message's own, in the delivery.
            lua::G(L)->GCthreshold = 0;
            EXPECT_TRUE(mScript->DeliverToScript(new TMessage(1001, "poke", nullptr), nullptr));
        }
        EXPECT_EQ(TopName(), "fadeDialog");
        Fade();
        TTestLevel* again = Find<TTestLevel>("test");
        EXPECT_NE(again, level) << "a new level window";
        EXPECT_EQ(levels(mRoot), 1) << "the level restarted once";
        EXPECT_EQ(TopName(), "GameModalWindow");
        level = again;
        EXPECT_FALSE(mScript->HasFailed());
        ASSERT_TRUE(Waiting());
        mScript->DeliverToScript(new TMessage(1002, "later", nullptr), Function("Handled"));
        EXPECT_EQ(Global("gHandled"), std::to_string(++handled));
    }
}

// A level that stands in a plain yield (Yield(), resumed on every pass)
// when its restart's fade ends: the level's script runs at once beside it,
// instead of being handed to the yield as its answer, and the level opens
// again, once.
TEST_F(LevelTest, ARestartEndingWhileTheLevelYieldsOpensTheLevelOnce)
{
    Run("function TryAgain() RestartLevel() end");
    TTestLevel* level = Open("{ conversation = '' }");
    ASSERT_NE(level, nullptr);
    Run("HandleGetMessage(0) while true do Yield() end");
    Due(0);
    ASSERT_TRUE(mScript->IsSuspended());
    ASSERT_FALSE(Waiting());
    // "Try again", a command run at once beside the yield.
    EXPECT_FALSE(mScript->DeliverToScript(nullptr, Function("TryAgain")));
    EXPECT_EQ(TopName(), "fadeDialog");
    Fade();
    std::function<int(TWindow*)> levels = [&](TWindow* window) {
        int count = std::string(window->GetName().CStr()) == "test" ? 1 : 0;
        for (TWindow* child : window->GetChildren())
            count += levels(child);
        return count;
    };
    EXPECT_EQ(levels(mRoot), 1) << "the level opened again, once";
    EXPECT_NE(Find<TTestLevel>("test"), level) << "a new level window";
    EXPECT_EQ(TopName(), "GameModalWindow");
    EXPECT_TRUE(mScript->IsSuspended()) << "the level still yields";
}

TEST_F(LevelTest, ScoresComeFromTheTimeLeft)
{
    TTestLevel* level = Open("{ conversation = '', Time = 100 }");
    ASSERT_NE(level, nullptr);
    FirstFrame(level);
    mClock.Advance(25000);
    EXPECT_EQ(TGameWindow::ScoreFromTimer(500, 500.0f), 875);
    TTimer* timer = Find<TTimer>("Timer");
    timer->GetParent()->RemoveChild(timer);
    delete timer;
    EXPECT_EQ(TGameWindow::ScoreFromTimer(500, 500.0f), 0) << "no timer, no score";
}

TEST_F(LevelTest, LevelKeys)
{
    TTestLevel* level =
        Open("{ Time = 12.9, AnimTex0 = '', AnimTex1 = 'anim/none', Particle0 = 'fx/none.lua',"
             " NextLevelScript = 'find/test/other.lua', solved = 'scene2', journal = 'j/page.lua' }");
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->GetTimeLimit(), 12);
    EXPECT_TRUE(level->GetAnimations()->GetChildren().empty()) << "the list ends at the empty name 0";
    EXPECT_EQ(level->GetParticles()->GetChildren().size(), 1u);
    EXPECT_STREQ(level->GetNextLevelScript().CStr(), "find/test/other.lua");
    EXPECT_STREQ(level->GetSolved().CStr(), "scene2");
    EXPECT_STREQ(Profile()->GetJournalPage().CStr(), "j/page.lua");
    TTestLevel* plain = Open("{ Time = false, NextLevelScript = false }");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->GetTimeLimit(), 0);
}

TEST_F(LevelTest, ALevelMadeDeepInsideTheWindowScriptsCallsLeavesItsEffectTheRoomLeft)
{
    // The level's effect runs inside the window script's calls that made
    // the level, on the same C stack: it nests only as far as they left.
    Run(R"(
local effect = [[
local function nest(n)
  if n > 0 then
    local ok, message = pcall(nest, n - 1)
    if not ok then error(message, 0) end
  end
end
local ok
ok, gCaught = pcall(nest, 100)
]]
local function nest(n)
  if n > 0 then return pcall(nest, n - 1) end
  MakeDialog({ Window({ name = "levelArea", x = 0, y = 0, w = 800, h = 600,
    TestLevel({ name = "test", x = 0, y = 0, w = 800, h = 600, conversation = "", Particle0 = effect }) }) })
end
nest(180))");
    TTestLevel* level = Find<TTestLevel>("test");
    ASSERT_NE(level, nullptr);
    ASSERT_EQ(level->GetParticles()->GetChildren().size(), 1u);
    auto effect = ToFxSprite(level->GetParticles()->GetChildren()[0]);
    ASSERT_NE(effect, nullptr);
    lua_State* E = effect->GetParticleSystem().GetState();
    lua_pushstring(E, "gCaught");
    lua_rawget(E, LUA_GLOBALSINDEX);
    const char* caught = lua_tostring(E, -1);
    EXPECT_STREQ(caught ? caught : "(none)", "C stack overflow");
    lua_pop(E, 1);
}

TEST_F(LevelTest, AnyTimeLimitIsHeldAndTheCountdownRuns)
{
    for (const char* value : {"0/0", "1/0", "-1/0", "1e300", "-1e300", "2147483647", "-2147483648"}) {
        SCOPED_TRACE(value);
        TTestLevel* level = Open(std::string("{ conversation = '', Time = ") + value + " }");
        ASSERT_NE(level, nullptr);
        EXPECT_LE(std::abs(level->GetTimeLimit()), INT_MAX / 2000);
        FirstFrame(level);
        Fade();
        ASSERT_NE(Find<TTimer>("Timer"), nullptr);
        Pass(10 * CFade::kTickMs, CFade::kTickMs);
        while (TopName() != "base")
            mManager->PopModal();
        Idle();
    }
}

// The cut scenes a level shows, in order, as the window script's
// "DisplaySplash" is asked for them, each with the default style it found.
class CutSceneTest : public LevelTest {
protected:
    void SetUp() override
    {
        LevelTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        Run(R"(gSplashes = ''
local display = DisplaySplash
function DisplaySplash(movie, image, duration)
  local style = gCurrentDefaultStyle
  gSplashes = gSplashes .. movie .. '|' .. image .. '|' .. duration .. '|' ..
      tostring(style == NoAbortStyle and style.allowInput == false and style.disableAbort == false) .. ';'
  display(movie, image, duration)
end)");
    }
    // The master volume.
    float Master() const { return mSound->GetGroupVolume(-12345); }
    void Silence() { mSound->SetMasterVolume(0.0f); }
};

// Any level but the office shows its cut scene on every visit. No movie
// plays here: the splash returns at once and leaves no window behind, the
// sound the fade-out took away is back, and the level plays on without a
// fade-in.
TEST_F(CutSceneTest, ACutSceneReplacesTheFadeInAndTheLevelPlaysOn)
{
    for (int visit = 1; visit <= 2; ++visit) {
        TTestLevel* level = Open("{ conversation = '', CutScene = 'movies/intro' }");
        ASSERT_NE(level, nullptr);
        Silence();
        FirstFrame(level);
        EXPECT_EQ(Global("gSplashes"), visit == 1 ? "movies/intro||1000|true;"
                                                  : "movies/intro||1000|true;movies/intro||1000|true;");
        EXPECT_EQ(TopName(), "GameModalWindow") << "no fade-in, no splash left over";
        EXPECT_FLOAT_EQ(Master(), 1.0f);
        EXPECT_EQ(level->begun, 1);
        EXPECT_FALSE(Find<TTimer>("Timer")->IsHeld());
        EXPECT_TRUE(level->OnChar(TGameWindow::kPauseKey)) << "Escape pauses";
        EXPECT_EQ(TopName(), "scripts/pause.lua");
        mManager->PopModal();
        Idle();
    }
}

// The name reaches the splash as it stands, whatever it holds.
TEST_F(CutSceneTest, ANameWithQuotesReachesTheSplashIntact)
{
    Run(R"(gName = "movies/it's \\ a\nb")");
    Run("gLevel = { conversation = '', CutScene = gName }");
    CFade::OpenTarget("find/test/test.lua", "");
    TTestLevel* level = Find<TTestLevel>("test");
    ASSERT_NE(level, nullptr);
    FirstFrame(level);
    EXPECT_EQ(Global("gSplashes"), Global("gName") + "||1000|true;");
}

// A level that cannot be played begins nothing: it leaves for the map
// without showing either cut scene.
TEST_F(CutSceneTest, AnUnplayableLevelShowsNoCutScene)
{
    TTestLevel* level = Open("{ conversation = '', CutScene = 'movies/a', CutScene2 = 'movies/b' }");
    ASSERT_NE(level, nullptr);
    level->SetUnplayable();
    FirstFrame(level);
    level->Draw();
    Due(0);
    EXPECT_EQ(Global("gSplashes"), "");
    EXPECT_STREQ(Profile()->GetCompletedLevelName().CStr(), "find/test/test.lua");
    EXPECT_EQ(TopName(), "fadeDialog") << "on its way to the map";
}

// A player who muted the game stays unheard through a cut scene.
TEST_F(CutSceneTest, AMutedPlayerStaysMutedThroughACutScene)
{
    Profile()->ToggleSoundMute();
    TTestLevel* level = Open("{ conversation = '', CutScene = 'movies/intro' }");
    ASSERT_NE(level, nullptr);
    FirstFrame(level);
    EXPECT_EQ(Global("gSplashes"), "movies/intro||1000|true;");
    EXPECT_FLOAT_EQ(Master(), 0.0f);
}

// The office shows both its cut scenes while the player's "Level" is
// empty; the second one sets it to the office, so a second visit shows
// neither and fades in as any level without a cut scene does.
TEST_F(CutSceneTest, TheOfficeShowsItsCutScenesOnTheFirstVisitOnly)
{
    ASSERT_EQ(Profile()->GetCompletedLevelName().Length(), 0);
    CFade::OpenTarget(CFade::kOffice, "");
    TTestLevel* office = Find<TTestLevel>("office");
    ASSERT_NE(office, nullptr);
    FirstFrame(office);
    EXPECT_EQ(Global("gSplashes"), "movies/office1||1000|true;");
    EXPECT_EQ(TopName(), "GameModalWindow") << "no fade-in";
    EXPECT_EQ(Profile()->GetCompletedLevelName().Length(), 0) << "not before the second cut scene";
    // The second cut scene comes with the next frame, after it.
    office->Draw();
    EXPECT_EQ(Global("gSplashes"), "movies/office1||1000|true;");
    Due(0);
    EXPECT_EQ(Global("gSplashes"), "movies/office1||1000|true;movies/office2||1000|true;");
    EXPECT_STREQ(Profile()->GetCompletedLevelName().CStr(), CFade::kOffice);
    EXPECT_EQ(TopName(), "GameModalWindow");
    // Then the music, as in any level.
    office->Draw();
    Due(0);
    EXPECT_EQ(Global("gSplashes"), "movies/office1||1000|true;movies/office2||1000|true;");

    Run("gSplashes = ''");
    CFade::OpenTarget(CFade::kOffice, "");
    office = Find<TTestLevel>("office");
    ASSERT_NE(office, nullptr);
    FirstFrame(office);
    EXPECT_EQ(TopName(), "fadeDialog") << "the fade-in runs";
    office->Draw();
    Due(0);
    EXPECT_EQ(Global("gSplashes"), "");
    EXPECT_STREQ(Profile()->GetCompletedLevelName().CStr(), CFade::kOffice);
}

} // namespace
