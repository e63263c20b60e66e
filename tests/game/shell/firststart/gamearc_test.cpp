// The game's start with its own content, played through the event source
// as a player would: a name for the player screen, "New game" on the
// main menu, a click on the map.

#include "core/graphics/sprites/sprite.h"
#include "core/windows/windowmanager.h"
#include "game/windows/levelselect.h"
#include "tests/core/platform/enginesandbox.h"
#include "tests/game/shell/gamerun.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

// Where the player clicks: the main menu's "New game" (or "Continue"), the
// first plaque of "level/level.lua", the next
// button of "scripts/dialogue.lua", and the scene itself.
constexpr int kMenuX = 400;
constexpr int kMenuY = 215;
constexpr int kPlaqueX = 156;
constexpr int kPlaqueY = 375;
constexpr int kNextX = 670;
constexpr int kNextY = 564;
constexpr int kSceneX = 400;
constexpr int kSceneY = 200;
// Each step of the driver lets this much time pass; it gives up after
// kMaxSteps.
constexpr uint32_t kStepMs = 16;
constexpr int kMaxSteps = 3000;

struct TArc {
    bool mapOpened = false;
    bool sceneOpened = false;
    bool sceneSolved = false;
    bool backOnMap = false;
    bool sceneOneShown = true;
    size_t marks = 0;
    int steps = 0;
    // Where the driver stood when it stopped, for the failure message.
    int stage = 0;
    std::string top;
};

TWindow* Find(const char* name)
{
    TWindowManager* manager = GetWindowManager();
    return manager && manager->GetRoot() ? manager->GetRoot()->FindChild(name, -1) : nullptr;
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
// the next action, and reads the map at the end.
class TArcDriver : public TTask {
public:
    TArcDriver(hmtest::TEngineSandbox& sandbox, TArc& arc, bool replay) : mSandbox(sandbox), mArc(arc), mReplay(replay) {}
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
        const bool settled = Top() == "GameModalWindow";
        switch (mStep) {
        case 0:
            // The first start asks for a name; then the menu's first button
            // starts a new game (or continues one).
            if (Find("choosePlayerScreen") && Find("choosePlayerScreen")->IsShown()) {
                source.Text("Ada");
                PressEnter(source);
                mWait = 5;
            } else if (Top() == "MainMenu" && !mFocused) {
                // The window has the focus before the menu is clicked.
                source.Window(os::TWindowChange::kFocusGained);
                mFocused = true;
                mWait = 40;
            } else if (Top() == "MainMenu") {
                Click(source, kMenuX, kMenuY);
                mWait = 40;
            } else if (Find("levelselect") && settled) {
                Next();
            }
            break;
        case 1:
            if (Find("levelselect") && settled) {
                mArc.mapOpened = true;
                if (mReplay)
                    return ReadMap();
                // Clicked again until the fade starts: the first press may
                // only bring the window to the front.
                Click(source, kPlaqueX, kPlaqueY);
                mPlaqueClicked = true;
                mWait = 40;
            }
            // The fade that opened the map may still be fading in.
            if (mPlaqueClicked && Find("fadeLogic")) {
                mArc.sceneOpened = true;
                return Finish();
            }
            break;
        case 2:
        case 4:
            if (!settled || !Find("scene1"))
                break;
            mArc.sceneOpened = true;
            if (Find("Dialogue")) {
                PressEnter(source);
                mWait = 5;
            } else if (mStep == 2) {
                Click(source, kSceneX, kSceneY);
                mArc.sceneSolved = true;
                Next();
            }
            break;
        case 3:
            if (Find("Dialogue") || Find("fadeLogic"))
                Next();
            break;
        case 5:
            if (Find("levelselect") && settled) {
                mArc.backOnMap = true;
                return ReadMap();
            }
            break;
        }
        if (mStep == 4 && !Find("scene1") && Find("levelselect"))
            mStep = 5;
        return true;
    }

private:
    void Next()
    {
        ++mStep;
        mWait = 5;
    }
    bool ReadMap()
    {
        TWindow* plaque = Find("find/scene1/scene1.lua");
        mArc.sceneOneShown = plaque && (plaque->GetFlags() & kWindowVisible);
        if (auto* map = WindowCast<TLevelSelect>(Find("levelselect")))
            mArc.marks = map->GetMarkers()->GetChildren().size();
        return Finish();
    }
    bool Finish()
    {
        mArc.stage = mStep;
        mArc.top = Top();
        mDone = true;
        mSandbox.GetSource().Window(os::TWindowChange::kClose);
        PressEnter(mSandbox.GetSource());
        return false;
    }

    hmtest::TEngineSandbox& mSandbox;
    TArc& mArc;
    bool mReplay;
    int mStep = 0;
    int mWait = 0;
    bool mFocused = false;
    bool mPlaqueClicked = false;
    bool mDone = false;
};

TArc gArc;
hmtest::TEngineSandbox* gSandbox = nullptr;
bool gReplay = false;

void CreateDrawStateAndDrive()
{
    hmtest::CurrentGameRun().game.createDrawState();
    TPlatform::GetInstance()->AddFrameTask(new TArcDriver(*gSandbox, gArc, gReplay));
}

void RunArc(hmtest::TEngineSandbox& sandbox, bool replay)
{
    gArc = TArc();
    gSandbox = &sandbox;
    gReplay = replay;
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

// Enter on the start screen opens the map, and a click on the first
// scene's plaque starts the fade towards it. (The rest of the arc, into the
// scene and back with the scene done, runs on the tests' own content in
// test_game_windows.)
TEST(GameArc, EnterOpensTheMapAndAPlaqueFadesIntoItsScene)
{
    hmtest::TEngineSandbox sandbox("gamearc", 10);
    ASSERT_FALSE(sandbox.GetRoot().empty());
    hmtest::StartOnceAndChooseAWindow(sandbox);
    RunArc(sandbox, false);
    if (!gArc.mapOpened && gArc.steps == 0)
        GTEST_SKIP() << "no video driver";
    EXPECT_TRUE(gArc.mapOpened) << "stopped at stage " << gArc.stage << " under " << gArc.top;
    EXPECT_TRUE(gArc.sceneOpened) << "stopped at stage " << gArc.stage << " under " << gArc.top;
    EXPECT_TRUE(gArc.sceneOneShown) << "nothing is solved yet";
    EXPECT_EQ(gArc.marks, 0u);
}

} // namespace
