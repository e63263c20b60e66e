// The whole program headless on the software display, with the game's
// content, as a new player starts it: the player screen asks for a name
// over the main menu, which then welcomes the player; the options switch
// full screen off and on and turn the music down; the menu's Quit asks and
// Escape stays; a new game opens the map.
// Around that: the pointer image is the game's own, the menu music plays,
// asset maps load pictures and scripts through the game's loaders, and
// closing the window runs the quit script, which ends the program.

#include "core/graphics/display/renderer.h"
#include "core/graphics/textures/texture.h"
#include "core/platform/assetmap.h"
#include "core/platform/platform.h"
#include "core/platform/platformimpl.h"
#include "core/platform/task.h"
#include "core/script/luabinding.h"
#include "core/script/script.h"
#include "core/script/scriptcode.h"
#include "core/sound/sound.h"
#include "core/sound/soundmanager.h"
#include "core/windows/widgets/text.h"
#include "core/windows/windowmanager.h"
#include "core/windows/windowscriptlink.h"
#include "game/shell/audio/audiomanager.h"
#include "game/shell/profile/playerprofile.h"
#include "tests/core/platform/enginesandbox.h"
#include "tests/game/shell/gamerun.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int kScreenWidth = 800;

// A name that must reach the screens as typed: quotes, a backslash, the
// script language's long-string end and markup.
constexpr const char* kName = "Zo\xC3\xAB \"Q\" ]]\\<b>";

struct TSeen {
    bool recorded = false;
    bool ready = false;
    int frames = 0;
    std::string top;
    std::string cursorFile;
    int cursorWidth = 0;
    int cursorHeight = 0;
    uint32_t cursorCorner = 0;
    uint32_t cursorTip = 0;
    bool musicPlaying = false;
    bool mapPicture = false;
    bool mapScript = false;
    std::vector<std::string> records;
    // The path, step by step.
    bool askedForName = false;
    std::string welcome;
    bool newGameShown = false;
    bool optionsShown = false;
    std::vector<bool> fullScreen;
    float musicBefore = -1;
    float musicAfter = -1;
    int storedMusic = -1;
    bool optionsClosed = false;
    bool quitAsked = false;
    bool quitDeclined = false;
    bool mapOpened = false;
    // The close request at the end asked.
    bool quitAskedOnClose = false;
};

TSeen gSeen;
hmtest::TEngineSandbox* gSandbox = nullptr;
// A script outside the game's content, named as a disk path ("::" and the
// absolute path).
std::string gScriptName;

// Scripts report to the test through it.
void TestRecord(TString text)
{
    gSeen.records.push_back(text.CStr());
}

constexpr TLuaFunctionEntry kTestFunctions[] = {
    {"TestRecord", &PushBound<&TestRecord>},
};

// Once the first idle pass had its frame drawn: the screen, its windows,
// the pointer, the music and the loaders; then the screens the scripts
// close are watched, and time moves on for the next look.
void LookFirst()
{
    TWindowManager* windows = GetWindowManager();
    gSeen.frames = windows->GetFrameCount();
    TRenderer* renderer = GetRenderer();
    gSeen.ready = renderer && renderer->IsDisplayReady() &&
                  renderer->GetContext().GetFrontBuffer()->GetDesc().width == unsigned(kScreenWidth);
    if (TWindow* top = windows->GetTopModal())
        gSeen.top = top->GetName().CStr();
    if (const std::shared_ptr<TTexture>& cursor = TPlatform::GetInstance()->GetImpl()->GetCursorImage()) {
        gSeen.cursorFile = cursor->GetFileName().CStr();
        gSeen.cursorWidth = cursor->GetWidth();
        gSeen.cursorHeight = cursor->GetHeight();
        uint8_t* bytes = nullptr;
        int pitch = 0;
        if (cursor->Lock(bytes, pitch)) {
            const uint32_t* words = reinterpret_cast<const uint32_t*>(bytes);
            gSeen.cursorCorner = words[size_t(cursor->GetWidth() - 1)];
            gSeen.cursorTip = words[0];
            cursor->Unlock();
        }
    }
    TSoundManager* sound = GetSoundManager();
    gSeen.musicPlaying = sound && sound->GetPlayingCount() > 0;
    // Asset maps load by extension through the loaders the game
    // registered: a picture found by probing, and a script.
    TAssetMap map;
    map.AddAsset("demo/moth", nullptr, true);
    gSeen.mapPicture = ToTexture(map.GetTyped("demo/moth", TTexture::GetClassId(), nullptr)) != nullptr;
    map.AddAsset(gScriptName.c_str(), nullptr, true);
    gSeen.mapScript =
        TScriptCode::FromAsset(map.GetTyped(gScriptName.c_str(), TScriptCode::GetClassId(), nullptr).get()) !=
        nullptr;

    // Every screen a script closes from now on is recorded.
    TScript& script = windows->GetScript()->GetScript();
    RegisterLuaFunctions(script.GetState(), kTestFunctions);
    windows->DoScriptString(windows->GetTopModal(),
                            "local close = CloseWindow\n"
                            "function CloseWindow(v) TestRecord('close') close(v) end");
    gSandbox->GetClock().Advance(500);
}

// Screen points (the 800 x 600 window): the menu's "New game" or
// "Continue" (400, 215), "Options" (400, 259) and "Quit" (400, 435); on the options panel the
// full-screen switch (400, 195; (512, 250) in full screen), the music slider's rail from (350, 365)
// to (570, 365) with its thumb at 0.75 of the way, and "Done" (400, 455).
void Click(os::TFakeEventSource& source, int x, int y)
{
    source.MouseMove(x, y);
    source.Button(os::TMouseButton::kLeft, true, x, y);
    source.Button(os::TMouseButton::kLeft, false, x, y);
}

bool Shown(const char* name)
{
    TWindowManager* windows = GetWindowManager();
    TWindow* window = windows ? windows->GetRoot()->FindChild(name, -1) : nullptr;
    return window && window->IsShown();
}

float MusicVolume()
{
    TSoundManager* sound = GetSoundManager();
    return sound ? sound->GetGroupVolume(vpCAudioManager::kMusicGroup) : -1;
}

// One step of the new player's path per pass, each step's events pumped
// before the next step looks at their effect; false once it is walked.
bool DriveFirstStart(int step)
{
    os::TFakeEventSource& source = *hmtest::CurrentGameRun().source;
    CPlayerProfile* profile = CPlayerProfile::Instance();
    switch (step) {
    case 0:
        // The window has the focus, and long enough that a press is no
        // longer the click that brought it; a first click on the water
        // settles the activation.
        gSeen.askedForName = Shown("choosePlayerScreen") && !Shown("welcome");
        source.Window(os::TWindowChange::kFocusGained);
        gSandbox->GetClock().Advance(1000);
        Click(source, 50, 560);
        return true;
    case 1:
        source.Text(kName);
        source.KeyDown(os::kVkReturn);
        source.KeyUp(os::kVkReturn);
        return true;
    case 2:
        if (TText* welcome = WindowCast<TText>(GetWindowManager()->GetRoot()->FindChild("welcome", -1)))
            gSeen.welcome = welcome->GetText().CStr();
        gSeen.newGameShown = Shown("newGame") && !Shown("continue");
        Click(source, 400, 259);
        return true;
    case 3:
        gSeen.optionsShown = Shown("optionsScreen");
        gSeen.fullScreen.push_back(profile && profile->IsFullScreen());
        Click(source, 400, 195);
        return true;
    case 4:
        // Full screen scales the 800 x 600 screen to the 1024 x 768 desktop.
        gSeen.fullScreen.push_back(profile && profile->IsFullScreen());
        Click(source, 512, 250);
        return true;
    case 5:
        gSeen.fullScreen.push_back(profile && profile->IsFullScreen());
        gSeen.musicBefore = MusicVolume();
        source.MouseMove(515, 365);
        source.Button(os::TMouseButton::kLeft, true, 515, 365);
        source.MouseMove(405, 365);
        source.Button(os::TMouseButton::kLeft, false, 405, 365);
        return true;
    case 6:
        gSeen.musicAfter = MusicVolume();
        Click(source, 400, 455);
        return true;
    case 7:
        gSeen.storedMusic = profile ? profile->GetUserInt("musiclevel", -1) : -1;
        gSeen.optionsClosed = !Shown("optionsScreen");
        Click(source, 400, 435);
        return true;
    case 8:
        gSeen.quitAsked = Shown("quitPanel");
        source.KeyDown(os::kVkEscape);
        source.KeyUp(os::kVkEscape);
        return true;
    case 9:
        // Staying leaves the menu as it was: its next press still works.
        gSeen.quitDeclined = !Shown("quitPanel") && Shown("newGame");
        Click(source, 400, 215);
        return true;
    default:
        // The fade opens the map; time passes until it has.
        gSandbox->GetClock().Advance(50);
        gSeen.mapOpened = GetWindowManager()->GetRoot()->FindChild("levelselect", -1) != nullptr;
        return !gSeen.mapOpened && step < 400;
    }
}

// Looks once the first frame is drawn, walks the path once another one is,
// then closes the window.
class TTwoLooks : public TTask {
public:
    bool IsReady(int pass) override { return pass == kTaskPassDue; }
    bool DoTask() override
    {
        TWindowManager* windows = GetWindowManager();
        ++mRuns;
        if (mRuns == 2) {
            LookFirst();
            mFrames = windows->GetFrameCount();
            return true;
        }
        if (mRuns < 2)
            return true;
        // Another frame first, so the screens are up before the path.
        if (windows->GetFrameCount() == mFrames && mRuns < 200)
            return true;
        if (gSeen.ready && DriveFirstStart(mStep++))
            return true;
        os::TFakeEventSource& source = *hmtest::CurrentGameRun().source;
        if (!gSeen.recorded) {
            gSeen.recorded = true;
            source.Window(os::TWindowChange::kClose);
            return true;
        }
        // The game asks before it quits; Enter leaves.
        gSeen.quitAskedOnClose = Shown("quitPanel");
        source.KeyDown(os::kVkReturn);
        source.KeyUp(os::kVkReturn);
        return false;
    }

private:
    int mRuns = 0;
    int mFrames = 0;
    int mStep = 0;
};

void CreateDrawStateAndLookTwice()
{
    hmtest::CurrentGameRun().game.createDrawState();
    TPlatform::GetInstance()->AddFrameTask(new TTwoLooks());
}

void LookTwice(TPlatformServices& services)
{
    services.createDrawState = &CreateDrawStateAndLookTwice;
}

TEST(FirstStart, ANewPlayerNamesThemselvesSetsTheOptionsAndStartsAGame)
{
    const std::string assets = HM_ASSETS;
    for (const char* name : {"scripts/mainloop.lua", "scripts/mainmenu.lua", "scripts/chooseplayer.lua",
                             "scripts/options.lua", "scripts/quitverify.lua", "demo/moth.jpg", "cursor/cursor.png",
                             "audio/music/mainmenumusic.ogg"})
        ASSERT_TRUE(fs::exists(fs::path(assets) / name)) << name;

    hmtest::TEngineSandbox sandbox("firststart", 10);
    const std::string& root = sandbox.GetRoot();
    ASSERT_FALSE(root.empty());
    std::ofstream(root + "/probe.lua") << "return 1\n";
    gScriptName = "::" + root + "/probe.lua";
    gSandbox = &sandbox;
    // The screens are looked at in a window.
    hmtest::StartOnceAndChooseAWindow(sandbox);
    hmtest::RunGameAndLook(
        sandbox, [] {}, &LookTwice);
    gSandbox = nullptr;

    ASSERT_TRUE(gSeen.recorded);
    if (!gSeen.ready)
        GTEST_SKIP() << "no video driver";
    EXPECT_GE(gSeen.frames, 1);
    // The player screen asks over the main menu, which stays below all.
    EXPECT_EQ(gSeen.top, "scripts/chooseplayer.lua");
    EXPECT_TRUE(gSeen.askedForName);
    EXPECT_EQ(gSeen.welcome, std::string("Welcome, ") + "Zo\xC3\xAB \"Q\" ]]\\\\\\<b>");
    EXPECT_TRUE(gSeen.newGameShown);
    EXPECT_TRUE(gSeen.optionsShown);
    EXPECT_EQ(gSeen.fullScreen, (std::vector<bool>{false, true, false}));
    // Dragging the music slider's thumb to half way turns the music down at
    // once; "Done" keeps it.
    EXPECT_FLOAT_EQ(gSeen.musicBefore, 0.75f);
    EXPECT_NEAR(gSeen.musicAfter, 0.25f, 0.05f);
    EXPECT_NEAR(gSeen.storedMusic, int(gSeen.musicAfter * 1000), 1);
    EXPECT_TRUE(gSeen.optionsClosed);
    EXPECT_TRUE(gSeen.quitAsked);
    EXPECT_TRUE(gSeen.quitDeclined);
    EXPECT_TRUE(gSeen.mapOpened);

    EXPECT_EQ(gSeen.cursorFile, "cursor/cursor.png.");
    EXPECT_EQ(gSeen.cursorWidth, 20);
    EXPECT_EQ(gSeen.cursorHeight, 30);
    // The normal pointer leaves out its magenta key colour: the clear corner
    // must be it, the tip must not.
    EXPECT_EQ(gSeen.cursorCorner & 0xFFFFFFu, 0xFF00FFu);
    EXPECT_EQ(gSeen.cursorTip & 0xFFFFFFu, 0x000000u);
    EXPECT_TRUE(gSeen.musicPlaying);
    EXPECT_TRUE(gSeen.mapPicture);
    EXPECT_TRUE(gSeen.mapScript);

    // The player screen closed itself; the close request ran the quit
    // script, whose question ended the program.
    EXPECT_EQ(gSeen.records, (std::vector<std::string>{"close"}));
    EXPECT_TRUE(gSeen.quitAskedOnClose);
    std::ifstream log(root + "/data/Fennick Works/Hollowmere/logfile.txt");
    std::stringstream text;
    text << log.rdbuf();
    EXPECT_EQ(text.str().find("did not run"), std::string::npos) << text.str();
    EXPECT_EQ(text.str().find("Lua error"), std::string::npos) << text.str();
    EXPECT_EQ(text.str().find("ERROR"), std::string::npos) << text.str();
}

} // namespace
