// The game's start with its own content, played through the event source
// as a player would: a name for the player screen, "New game" on the main
// menu, the study's plaque, Enter through the conversations, and a restart
// on the same profile.

#include "core/graphics/sprites/sprite.h"
#include "core/platform/platform.h"
#include "core/script/script.h"
#include "core/windows/windowmanager.h"
#include "core/windows/windowscriptlink.h"
#include "game/shell/profile/gameprogress.h"
#include "game/shell/profile/playerprofile.h"
#include "game/windows/levelselect.h"
#include "tests/core/platform/enginesandbox.h"
#include "tests/game/shell/gamerun.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

namespace {

// Where the player presses: the main menu's "New game" (or "Continue"),
// the study's plaque on "level/level.lua".
constexpr int kMenuX = 400;
constexpr int kMenuY = 215;
constexpr int kPlaqueX = 156;
constexpr int kPlaqueY = 350;
// Each step of the driver lets this much time pass; it gives up after
// kMaxSteps.
constexpr uint32_t kStepMs = 16;
constexpr int kMaxSteps = 6000;
// The study leads into the squares, which finish it and lead back to the
// map.
constexpr const char* kTrail[] = {"study", "squares"};
// The middle of the journal page's "Close" button.
constexpr int kJournalCloseX = 630;
constexpr int kJournalCloseY = 60;
// The middle of the pause screen's "Main menu" button.
constexpr int kPauseMenuX = 400;
constexpr int kPauseMenuY = 330;

struct TArc {
    bool mapOpened = false;
    int journalPages = 0;
    bool sceneOpened = false;
    int levelsSkipped = 0;
    int conversationLines = 0;
    bool backOnMap = false;
    bool paused = false;
    bool backOnMenu = false;
    bool studyShown = true;
    bool studySolved = false;
    size_t marks = 0;
    // Frames drawn on the map at rest, and once the pointer came over the
    // study's plaque.
    int framesAtRest = -1;
    int framesOnHover = -1;
    int steps = 0;
    // Where the driver stood when it stopped, for the failure message.
    int stage = 0;
    std::string top;
    // Close requests where the player stands: the quit boxes up after the
    // first, after "Stay", and after one more; the top modal window before
    // them and after "Stay"; whether the close request that came with the
    // box up ended the program.
    int boxesAfterClose = -1;
    int boxesAfterStay = -1;
    int boxesAfterThird = -1;
    std::string placeBefore;
    std::string placeAfterStay;
    bool quitByFurtherClose = false;
    // A close request after a script left the question in a state of its
    // own: the quit boxes up after the first request and after the one
    // that follows; whether the main script had ended, and whether that
    // request ended the program.
    int boxesAfterFirst = -1;
    int boxesAfterNext = -1;
    bool scriptEnded = false;
    bool quitByClose = false;
    // A level's script, then a close request: the quit boxes up after it,
    // and what ended the program (the action taken last before it ended).
    std::string ended;
};

TWindow* Find(const char* name)
{
    TWindowManager* manager = GetWindowManager();
    return manager && manager->GetRoot() ? manager->GetRoot()->FindChild(name, -1) : nullptr;
}

// The game's question whether to quit, however many times it is up.
int QuitBoxes(const TWindow* window)
{
    int count = std::string(window->GetName().CStr()) == "quitPanel" ? 1 : 0;
    for (const TWindow* child : window->GetChildren())
        count += QuitBoxes(child);
    return count;
}

int QuitBoxes()
{
    TWindowManager* manager = GetWindowManager();
    return manager && manager->GetRoot() ? QuitBoxes(manager->GetRoot()) : 0;
}

// The quit question's modal windows on the stack, whatever is left in
// them.
int QuitQuestions()
{
    int count = 0;
    TWindowManager* manager = GetWindowManager();
    for (const TWindow* window = manager ? manager->GetTopModal() : nullptr; window; window = window->GetParent())
        count += std::string(window->GetName().CStr()) == "scripts/quitpanel.lua" ? 1 : 0;
    return count;
}

std::string Top()
{
    TWindowManager* manager = GetWindowManager();
    TWindow* top = manager ? manager->GetTopModal() : nullptr;
    return top ? top->GetName().CStr() : "";
}

void Click(os::TFakeEventSource& source, int x, int y)
{
    source.MouseMove(x, y);
    source.MouseMove(x + 1, y);
    source.Button(os::TMouseButton::kLeft, true, x + 1, y);
    source.Button(os::TMouseButton::kLeft, false, x + 1, y);
}

void PressEnter(os::TFakeEventSource& source)
{
    source.KeyDown(os::kVkReturn);
    source.KeyUp(os::kVkReturn);
}

// Plays the arc one step per due pass, acting once the screen is ready for
// the next action: the name and the menu, the study's plaque, Enter
// through each conversation, each level of the trail
// finished as "LevelSkip" finishes it, and the map read at the end.
enum class TArcLength {
    kPlay,
    // Reads the map when it first opens.
    kReadMap,
    // Stops once the plaque's fade has started.
    kUntilFade,
    // Pauses the study once play has begun and leaves for the main menu.
    kPauseToMenu,
    // Watches the map at rest, then with the pointer on the study's plaque.
    kMapAtRest,
    // Closes the window twice, stays, and closes it once more: on the main
    // menu, over the study's pause screen, in the study.
    kCloseOnMenu,
    kCloseOverPause,
    kCloseInLevel,
    // On the main menu: the main script ends while the quit box is up, and
    // the window is closed again.
    kCloseAfterTheScriptEnded,
    // On the main menu: DoModal raises once, and the window is closed
    // (twice, when the first brings no box).
    kCloseAfterAFailedQuestion,
    // In the study: the level sets the mark an earlier quit question kept
    // in a global, and the window is closed.
    kCloseAfterALevelSetTheMark,
    // Where gLevel says: its script runs, the window is closed, and the quit
    // box is answered "Leave" (or, when the level has a script for the box,
    // that runs, then "Stay" and a close request come).
    kCloseAfterALevel,
};

// What a level does before the close request of kCloseAfterALevel: its
// script, run where the player stands (on the main menu or in the study),
// and one run while the quit box is up.
struct TLevel {
    const char* name;
    bool inStudy;
    const char* script;
    const char* whileAsked = nullptr;
};
TLevel gLevel;

// The map's watch: steps after its fade-in for the last frames of the
// way in (the fade's end, the music's start), steps at rest, steps with
// the pointer on a plaque.
constexpr int kSettleSteps = 30;
constexpr int kRestSteps = 125;
constexpr int kHoverSteps = 10;

class TArcDriver : public TTask {
public:
    TArcDriver(hmtest::TEngineSandbox& sandbox, TArc& arc, TArcLength length)
        : mSandbox(sandbox), mArc(arc), mLength(length)
    {
    }
    bool IsReady(int pass) override { return pass == kTaskPassDue; }
    bool DoTask() override
    {
        mSandbox.GetClock().Advance(kStepMs);
        if (++mArc.steps > kMaxSteps || mDone)
            return Finish();
        // Wait between actions so each one's events are through.
        if (mWait > 0) {
            --mWait;
            return true;
        }
        os::TFakeEventSource& source = mSandbox.GetSource();
        if (mClosing > 0)
            return CloseTwice(source);
        if (mScripted > 0)
            return CloseAfterAScript(source);
        if (mLevelSteps > 0)
            return CloseAfterALevel(source);
        const bool settled = Top() == "GameModalWindow";
        if (mLength == TArcLength::kUntilFade && mAsked && Find("fadeLogic")) {
            mArc.sceneOpened = true;
            TWindow* plaque = Find("find/study/study.lua");
            mArc.studyShown = plaque && (plaque->GetFlags() & kWindowVisible);
            if (auto* map = WindowCast<TLevelSelect>(Find("levelselect")))
                mArc.marks = map->GetMarkers()->GetChildren().size();
            return Finish();
        }
        // The first start asks for a name; then the menu's first button
        // starts a new game (or continues one), once the window has the
        // focus.
        if (TWindow* players = Find("choosePlayerScreen"); players && players->IsShown()) {
            source.Text("Ada");
            PressEnter(source);
            mWait = 5;
            return true;
        }
        if (mLength == TArcLength::kPauseToMenu && mArc.paused) {
            if (Top() != "MainMenu")
                return true;
            mArc.backOnMenu = Find("mainMenu") != nullptr;
            return Finish();
        }
        if (mLength == TArcLength::kCloseOverPause && Find("pausePanel")) {
            mArc.paused = true;
            return CloseTwice(source);
        }
        if (mLength == TArcLength::kPauseToMenu && Find("pausePanel")) {
            mArc.paused = true;
            Click(source, kPauseMenuX, kPauseMenuY);
            mWait = 40;
            return true;
        }
        if (Top() == "MainMenu") {
            if (mFocused && mLength == TArcLength::kCloseOnMenu)
                return CloseTwice(source);
            if (mFocused && (mLength == TArcLength::kCloseAfterTheScriptEnded ||
                             mLength == TArcLength::kCloseAfterAFailedQuestion))
                return CloseAfterAScript(source);
            if (mFocused && mLength == TArcLength::kCloseAfterALevel && !gLevel.inStudy)
                return CloseAfterALevel(source);
            if (!mFocused) {
                source.Window(os::TWindowChange::kFocusGained);
                mFocused = true;
            } else {
                Click(source, kMenuX, kMenuY);
            }
            mWait = 40;
            return true;
        }
        // The scene's trail ends on its journal page: "Close" leads on.
        if (mLevel >= int(std::size(kTrail)) && Find("journal1")) {
            ++mArc.journalPages;
            Click(source, kJournalCloseX, kJournalCloseY);
            mWait = 40;
            return true;
        }
        if (!settled)
            return true;
        if (Find("levelselect")) {
            mArc.mapOpened = true;
            if (mLength == TArcLength::kMapAtRest)
                return WatchMap(source);
            if (mLength == TArcLength::kReadMap || mLevel > 0) {
                mArc.backOnMap = mLevel > 0;
                return ReadMap();
            }
            // A press on the study's plaque, in a window that has the
            // focus, as a player's would be; again until the fade starts.
            source.Window(os::TWindowChange::kFocusGained);
            Click(source, kPlaqueX, kPlaqueY);
            mAsked = true;
            mWait = 40;
            return true;
        }
        if (Find("Dialogue")) {
            mTalked = mLevel < int(std::size(kTrail)) && Find(kTrail[mLevel]);
            ++mArc.conversationLines;
            PressEnter(source);
            mWait = 5;
            return true;
        }
        // Escape pauses the level; the pause screen leads to the main menu.
        if ((mLength == TArcLength::kPauseToMenu || mLength == TArcLength::kCloseOverPause) && mTalked &&
            Find(kTrail[mLevel])) {
            mArc.sceneOpened = true;
            source.KeyDown(os::kVkEscape);
            source.KeyUp(os::kVkEscape);
            mWait = 20;
            return true;
        }
        if (mLength == TArcLength::kCloseInLevel && mTalked && Find(kTrail[mLevel])) {
            mArc.sceneOpened = true;
            return CloseTwice(source);
        }
        if (mLength == TArcLength::kCloseAfterALevelSetTheMark && mTalked && Find(kTrail[mLevel])) {
            mArc.sceneOpened = true;
            return CloseAfterAScript(source);
        }
        if (mLength == TArcLength::kCloseAfterALevel && gLevel.inStudy && mTalked && Find(kTrail[mLevel])) {
            mArc.sceneOpened = true;
            return CloseAfterALevel(source);
        }
        // A level is finished once its opening conversation is over.
        if (mTalked && mLevel < int(std::size(kTrail)) && Find(kTrail[mLevel])) {
            mTalked = false;
            mArc.sceneOpened = true;
            TWindowManager* manager = GetWindowManager();
            manager->DoScriptString(manager->GetTopModal(), "LevelSkip()");
            ++mArc.levelsSkipped;
            ++mLevel;
            mWait = 5;
        }
        return true;
    }

private:
    // One step of the close requests where the player stands, each after
    // the one before had its events through; true while it goes on.
    bool CloseTwice(os::TFakeEventSource& source)
    {
        switch (mClosing++) {
        case 0:
            mArc.placeBefore = Top();
            source.Window(os::TWindowChange::kClose);
            break;
        case 1:
            mArc.boxesAfterClose = QuitBoxes();
            // "Stay".
            source.KeyDown(os::kVkEscape);
            source.KeyUp(os::kVkEscape);
            break;
        case 2:
            mArc.boxesAfterStay = QuitBoxes();
            mArc.placeAfterStay = Top();
            source.Window(os::TWindowChange::kClose);
            break;
        case 3:
            mArc.boxesAfterThird = QuitBoxes();
            // Ends the program before this task runs again.
            mArc.quitByFurtherClose = true;
            source.Window(os::TWindowChange::kClose);
            break;
        default:
            mArc.quitByFurtherClose = false;
            return QuitWithoutAsking();
        }
        mWait = 20;
        return true;
    }
    // One step of a close request after a script had its say about the
    // question, run where the player stands; true while it goes on.
    bool CloseAfterAScript(os::TFakeEventSource& source)
    {
        TWindowManager* manager = GetWindowManager();
        const bool ending = mLength == TArcLength::kCloseAfterTheScriptEnded;
        switch (mScripted++) {
        case 0:
            if (ending)
                source.Window(os::TWindowChange::kClose);
            else if (mLength == TArcLength::kCloseAfterAFailedQuestion)
                manager->DoScriptString(manager->GetTopModal(),
                                        "local open = DoModal "
                                        "DoModal = function(file) DoModal = open error('no box for ' .. file) end");
            else
                manager->DoScriptString(manager->GetTopModal(), "gAskingToQuit = true");
            break;
        case 1:
            if (ending) {
                mArc.boxesAfterFirst = QuitBoxes();
                // The wait under the box breaks, and the main script with it.
                manager->DoScriptString(manager->GetTopModal(), "WaitForMessage = nil");
                mArc.scriptEnded = !manager->GetScript()->GetScript().IsSuspended();
            } else {
                source.Window(os::TWindowChange::kClose);
            }
            break;
        case 2:
            if (ending) {
                // Ends the program before this task runs again.
                mArc.quitByClose = true;
                source.Window(os::TWindowChange::kClose);
                break;
            }
            mArc.boxesAfterFirst = QuitBoxes();
            if (mArc.boxesAfterFirst == 0)
                source.Window(os::TWindowChange::kClose);
            break;
        case 3:
            if (ending) {
                mArc.quitByClose = false;
                return QuitWithoutAsking();
            }
            mArc.boxesAfterNext = QuitBoxes();
            // "Stay".
            source.KeyDown(os::kVkEscape);
            source.KeyUp(os::kVkEscape);
            break;
        default:
            return QuitWithoutAsking();
        }
        mWait = 20;
        return true;
    }
    // One step of a level's script and the close request after it; true
    // while it goes on. Each action that may end the program is noted in
    // `ended` first: the next step, when there is one, notes that it did
    // not.
    bool CloseAfterALevel(os::TFakeEventSource& source)
    {
        TWindowManager* manager = GetWindowManager();
        switch (mLevelSteps++) {
        case 0:
            manager->DoScriptString(manager->GetTopModal(), gLevel.script);
            break;
        case 1:
            mArc.ended = "the close request";
            source.Window(os::TWindowChange::kClose);
            break;
        case 2:
            mArc.boxesAfterFirst = QuitBoxes();
            if (gLevel.whileAsked) {
                manager->DoScriptString(manager->GetTopModal(), gLevel.whileAsked);
                mArc.ended = "";
                break;
            }
            mArc.ended = "Leave";
            PressEnter(source);
            break;
        case 3:
            if (gLevel.whileAsked) {
                // "Stay", which the box may no longer have.
                source.KeyDown(os::kVkEscape);
                source.KeyUp(os::kVkEscape);
                break;
            }
            mArc.ended = "";
            return QuitWithoutAsking();
        case 4:
            mArc.boxesAfterNext = QuitQuestions();
            mArc.ended = "a further close request";
            source.Window(os::TWindowChange::kClose);
            break;
        default:
            mArc.ended = "";
            return QuitWithoutAsking();
        }
        mWait = 20;
        return true;
    }
    // Ends the run even where the question would not come.
    bool QuitWithoutAsking()
    {
        mArc.top = Top();
        TPlatform::GetInstance()->Quit(0);
        return false;
    }
    // One step of the map's watch; true while it goes on.
    bool WatchMap(os::TFakeEventSource& source)
    {
        // The map stands alone a moment before its fade-in opens over it.
        auto* map = WindowCast<TLevelSelect>(Find("levelselect"));
        if (mWatch == 0 && !(map && map->IsLevelBegun()))
            return true;
        const int drawn = GetWindowManager()->GetDrawnFrames();
        switch (mWatch++) {
        case 0:
            source.Window(os::TWindowChange::kFocusGained);
            source.MouseMove(700, 560);
            mWait = kSettleSteps;
            return true;
        case 1:
            mFrames = drawn;
            mWait = kRestSteps;
            return true;
        case 2:
            mArc.framesAtRest = drawn - mFrames;
            mFrames = drawn;
            source.MouseMove(kPlaqueX, kPlaqueY);
            mWait = kHoverSteps;
            return true;
        default:
            mArc.framesOnHover = drawn - mFrames;
            return Finish();
        }
    }
    bool ReadMap()
    {
        TWindow* plaque = Find("find/study/study.lua");
        mArc.studyShown = plaque && (plaque->GetFlags() & kWindowVisible);
        if (auto* map = WindowCast<TLevelSelect>(Find("levelselect")))
            mArc.marks = map->GetMarkers()->GetChildren().size();
        if (CPlayerProfile* profile = CPlayerProfile::Instance())
            mArc.studySolved = profile->GetProgress().IsSolved("study");
        return Finish();
    }
    bool Finish()
    {
        mArc.stage = mLevel;
        mArc.top = Top();
        mDone = true;
        mSandbox.GetSource().Window(os::TWindowChange::kClose);
        PressEnter(mSandbox.GetSource());
        return false;
    }

    hmtest::TEngineSandbox& mSandbox;
    TArc& mArc;
    TArcLength mLength;
    int mLevel = 0;
    bool mTalked = false;
    bool mAsked = false;
    bool mFocused = false;
    int mWait = 0;
    bool mDone = false;
    int mWatch = 0;
    int mFrames = 0;
    int mClosing = 0;
    int mScripted = 0;
    int mLevelSteps = 0;
};

TArc gArc;
hmtest::TEngineSandbox* gSandbox = nullptr;
TArcLength gLength = TArcLength::kPlay;

void CreateDrawStateAndDrive()
{
    hmtest::CurrentGameRun().game.createDrawState();
    TPlatform::GetInstance()->AddFrameTask(new TArcDriver(*gSandbox, gArc, gLength));
}

void RunArc(hmtest::TEngineSandbox& sandbox, TArcLength length)
{
    gArc = TArc();
    gSandbox = &sandbox;
    gLength = length;
    SettingsMap().clear();
    InstallEngineServices();
    hmtest::CurrentGameRun().game = GetPlatformServices();
    TPlatformServices services = GetPlatformServices();
    services.createDrawState = &CreateDrawStateAndDrive;
    SetPlatformServices(services);
    ConfigureEngineSettings();
    RunEngine(nullptr, nullptr, "--multiple", 1, &GameMain, false);
    SetPlatformServices(TPlatformServices());
    hmtest::CurrentGameRun() = hmtest::TGameRun();
    gSandbox = nullptr;
}

void RunLevel(hmtest::TEngineSandbox& sandbox, const TLevel& level)
{
    gLevel = level;
    RunArc(sandbox, TArcLength::kCloseAfterALevel);
}

// The menu opens the map, and the study's plaque starts
// the fade towards it.
TEST(GameArc, TheMenuOpensTheMapAndAPlaqueFadesIntoItsScene)
{
    hmtest::TEngineSandbox sandbox("gamearc", 10);
    ASSERT_FALSE(sandbox.GetRoot().empty());
    hmtest::StartOnceAndChooseAWindow(sandbox);
    RunArc(sandbox, TArcLength::kUntilFade);
    if (!gArc.mapOpened && gArc.steps == 0)
        GTEST_SKIP() << "no video driver";
    EXPECT_TRUE(gArc.mapOpened) << "stopped under " << gArc.top;
    EXPECT_TRUE(gArc.sceneOpened) << "stopped under " << gArc.top;
    EXPECT_TRUE(gArc.studyShown) << "nothing is solved yet";
    EXPECT_EQ(gArc.marks, 0u);
}

// The player's first arc with the game's own content: the map, the study
// through the fade with its conversations, the squares after it, and back
// on the map with the study marked done. A new start on the same profile
// finds the map as it was left.
TEST(GameArc, TheStudyIsPlayedThroughAndStaysDoneAfterARestart)
{
    hmtest::TEngineSandbox sandbox("gamearc", 10);
    ASSERT_FALSE(sandbox.GetRoot().empty());
    hmtest::StartOnceAndChooseAWindow(sandbox);
    RunArc(sandbox, TArcLength::kPlay);
    if (!gArc.mapOpened && gArc.steps == 0)
        GTEST_SKIP() << "no video driver";
    const std::string where = "stopped at level " + std::to_string(gArc.stage) + " under " + gArc.top;
    EXPECT_TRUE(gArc.mapOpened) << where;
    EXPECT_TRUE(gArc.sceneOpened) << where;
    EXPECT_EQ(gArc.levelsSkipped, 2) << where;
    EXPECT_GE(gArc.conversationLines, 4) << "an opening and a closing conversation each";
    EXPECT_GE(gArc.journalPages, 1) << "the trail ends on the study's journal page";
    EXPECT_TRUE(gArc.backOnMap) << where;
    EXPECT_FALSE(gArc.studyShown) << "the solved study gives way to its mark";
    EXPECT_EQ(gArc.marks, 1u);
    EXPECT_TRUE(gArc.studySolved);

    RunArc(sandbox, TArcLength::kReadMap);
    EXPECT_TRUE(gArc.mapOpened);
    EXPECT_TRUE(gArc.studySolved) << "the progress was saved";
    EXPECT_FALSE(gArc.studyShown);
    EXPECT_EQ(gArc.marks, 1u) << "the map still shows the study done";
}

// The map with the game's own content draws nothing while nothing on it
// moves, as the menu does; the pointer coming over a plaque lights it up,
// which is drawn.
TEST(GameArc, TheMapAtRestDrawsNothingUntilThePointerComesOverAPlaque)
{
    hmtest::TEngineSandbox sandbox("gamearc", 10);
    ASSERT_FALSE(sandbox.GetRoot().empty());
    hmtest::StartOnceAndChooseAWindow(sandbox);
    RunArc(sandbox, TArcLength::kMapAtRest);
    if (!gArc.mapOpened && gArc.steps == 0)
        GTEST_SKIP() << "no video driver";
    ASSERT_TRUE(gArc.mapOpened) << "stopped under " << gArc.top;
    EXPECT_EQ(gArc.framesAtRest, 0) << "over " << kRestSteps * kStepMs << " ms";
    EXPECT_GE(gArc.framesOnHover, 1);
}

// Escape in the study opens the pause screen, whose "Main menu" closes
// the game's screens: the main menu opens anew, and quitting from it still
// asks and quits.
TEST(GameArc, ThePauseScreenLeadsBackToTheMainMenu)
{
    hmtest::TEngineSandbox sandbox("gamearc", 10);
    ASSERT_FALSE(sandbox.GetRoot().empty());
    hmtest::StartOnceAndChooseAWindow(sandbox);
    RunArc(sandbox, TArcLength::kPauseToMenu);
    if (!gArc.mapOpened && gArc.steps == 0)
        GTEST_SKIP() << "no video driver";
    EXPECT_TRUE(gArc.sceneOpened) << "stopped under " << gArc.top;
    EXPECT_TRUE(gArc.paused) << "stopped under " << gArc.top;
    EXPECT_TRUE(gArc.backOnMenu) << "stopped under " << gArc.top;
    EXPECT_EQ(gArc.top, "MainMenu");
}

// Closing the window asks, on the main menu, over the pause screen and in
// a level alike. "Stay" takes the box away and leaves the player where they
// were; the next close request asks again, and a further one while the box
// is up quits: the player can always leave, whatever became of the box.
TEST(GameArc, AFurtherCloseRequestWhileTheQuitBoxIsUpQuits)
{
    hmtest::TEngineSandbox sandbox("gamearc", 10);
    ASSERT_FALSE(sandbox.GetRoot().empty());
    hmtest::StartOnceAndChooseAWindow(sandbox);
    const struct {
        TArcLength length;
        const char* place;
    } cases[] = {
        {TArcLength::kCloseOnMenu, "on the main menu"},
        {TArcLength::kCloseOverPause, "over the pause screen"},
        {TArcLength::kCloseInLevel, "in the study"},
    };
    for (const auto& c : cases) {
        RunArc(sandbox, c.length);
        if (gArc.steps == 0)
            GTEST_SKIP() << "no video driver";
        SCOPED_TRACE(c.place);
        EXPECT_EQ(gArc.boxesAfterClose, 1) << "stopped under " << gArc.top;
        EXPECT_EQ(gArc.boxesAfterStay, 0);
        EXPECT_EQ(gArc.placeAfterStay, gArc.placeBefore);
        EXPECT_EQ(gArc.boxesAfterThird, 1);
        EXPECT_TRUE(gArc.quitByFurtherClose) << "still running under " << gArc.top;
    }
}

// Whether the question is up follows the quit box itself. A main script
// that ended while the box was up cannot ask any more: the next close
// request ends the program. A DoModal that raises once keeps no question
// away (the question opens its box itself), and neither does a level that
// sets the global an earlier question kept its mark in.
TEST(GameArc, NoScriptLeftBehindKeepsTheQuitQuestionAway)
{
    hmtest::TEngineSandbox sandbox("gamearc", 10);
    ASSERT_FALSE(sandbox.GetRoot().empty());
    hmtest::StartOnceAndChooseAWindow(sandbox);
    RunArc(sandbox, TArcLength::kCloseAfterTheScriptEnded);
    if (gArc.steps == 0)
        GTEST_SKIP() << "no video driver";
    {
        SCOPED_TRACE("the main script ended under the box");
        EXPECT_EQ(gArc.boxesAfterFirst, 1);
        EXPECT_TRUE(gArc.scriptEnded);
        EXPECT_TRUE(gArc.quitByClose) << "still running under " << gArc.top;
    }
    const struct {
        TArcLength length;
        const char* place;
        int boxesAfterFirst;
    } cases[] = {
        {TArcLength::kCloseAfterAFailedQuestion, "after DoModal raised", 1},
        {TArcLength::kCloseAfterALevelSetTheMark, "after the study set the old mark", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.place);
        RunArc(sandbox, c.length);
        EXPECT_EQ(gArc.boxesAfterFirst, c.boxesAfterFirst) << "stopped under " << gArc.top;
        EXPECT_EQ(gArc.boxesAfterNext, 1);
    }
}

// A level that stands in a plain yield (Yield(), resumed on every pass)
// when the window is closed: the quit script runs at once beside it, the
// question shows, and "Leave" quits.
TEST(GameArc, ALevelInAYieldIsAskedWhenTheWindowCloses)
{
    hmtest::TEngineSandbox sandbox("gamearc", 10);
    ASSERT_FALSE(sandbox.GetRoot().empty());
    hmtest::StartOnceAndChooseAWindow(sandbox);
    RunLevel(sandbox, {"a level looping on Yield()", true, "HandleGetMessage(0) while true do Yield() end"});
    if (gArc.steps == 0)
        GTEST_SKIP() << "no video driver";
    EXPECT_TRUE(gArc.sceneOpened) << "stopped under " << gArc.top;
    EXPECT_EQ(gArc.boxesAfterFirst, 1) << "stopped under " << gArc.top;
    EXPECT_EQ(gArc.ended, "Leave") << "still running under " << gArc.top;
}

// No level silences the quit question, or ends the main script, through
// what the prelude and the question rely on: a close request shows the
// question and "Leave" quits. A level command that takes the buttons or
// the panel from the box while it is up leaves the player a close request
// that quits.
TEST(GameArc, NoLevelSilencesTheQuitQuestion)
{
    hmtest::TEngineSandbox sandbox("gamearc", 10);
    ASSERT_FALSE(sandbox.GetRoot().empty());
    hmtest::StartOnceAndChooseAWindow(sandbox);
    const TLevel levels[] = {
        {"a level that replaces IsModalOpen", false, "function IsModalOpen() return true end"},
        {"a level with a modal window named as the quit box", true, "PushModal('scripts/quitpanel.lua')"},
        {"a level that takes the message queue's global away", false, "gMessageQueue = nil"},
        {"a level that takes _ReportError away", false, "_ReportError = nil"},
        {"a level command that destroys the quit box's buttons", false, "",
         "DestroyWindow('quitYes') DestroyWindow('quitNo')"},
        {"a level command that destroys the quit box's panel", true, "", "DestroyWindow('quitPanel')"},
    };
    for (const TLevel& level : levels) {
        SCOPED_TRACE(level.name);
        RunLevel(sandbox, level);
        if (gArc.steps == 0)
            GTEST_SKIP() << "no video driver";
        EXPECT_EQ(gArc.boxesAfterFirst, 1) << "stopped under " << gArc.top;
        if (level.whileAsked) {
            EXPECT_EQ(gArc.boxesAfterNext, 1) << "\"Stay\" takes no box away";
            EXPECT_EQ(gArc.ended, "a further close request") << "still running under " << gArc.top;
        } else {
            EXPECT_EQ(gArc.ended, "Leave") << "still running under " << gArc.top;
        }
    }
}

// Objects a level leaves behind whose finalizers open a screen, show a
// dialog and run the game's quit script: they run as the game ends, once
// the window script's functions are gone. Every screen then answers as one
// that cannot open and no wait waits, so the program ends (a hang would
// end in the alarm).
TEST(GameArc, TheGameEndsWhateverTheFinalizersOfALevelOpen)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    hmtest::TEngineSandbox sandbox("gamearc", 10);
    ASSERT_FALSE(sandbox.GetRoot().empty());
    hmtest::StartOnceAndChooseAWindow(sandbox);
    static constexpr const char* kLeftBehind = R"(
gLeftBehind = {}
for _, open in ipairs({
  function() DoModal("scripts/options.lua") end,
  function() DisplayDialog({ "scripts/options.lua" }) end,
  function() ReadFile("scripts/quitverify.lua") end,
}) do
  local kept = newproxy(true)
  getmetatable(kept).__gc = open
  table.insert(gLeftBehind, kept)
end)";
    EXPECT_EXIT(
        {
            alarm(120);
            RunLevel(sandbox, {"a level leaving finalizers that open screens", false, kLeftBehind});
            const bool left = gArc.steps == 0 || gArc.ended == "Leave";
            std::filesystem::remove_all(sandbox.GetRoot());
            std::_Exit(left ? 0 : 3);
        },
        testing::ExitedWithCode(0), "");
}

} // namespace
