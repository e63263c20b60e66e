// The whole program headless on the software display, with the game's
// content: the main-loop script builds the start screen from window
// descriptions and paints it, the wisp drifts on as time passes, the
// pointer image is the game's own, the menu music plays, asset maps load
// pictures and scripts through the game's loaders, and closing the window
// runs the quit script, which ends the program.

#include "core/graphics/display/renderer.h"
#include "core/graphics/textures/texture.h"
#include "core/os/display/pngfile.h"
#include "core/platform/assetmap.h"
#include "core/platform/platform.h"
#include "core/platform/platformimpl.h"
#include "core/platform/task.h"
#include "core/script/luabinding.h"
#include "core/script/script.h"
#include "core/script/scriptcode.h"
#include "core/sound/sound.h"
#include "core/sound/soundmanager.h"
#include "core/windows/widgets/button.h"
#include "core/windows/widgets/image.h"
#include "core/windows/widgets/slider.h"
#include "core/windows/widgets/textedit.h"
#include "core/windows/windowmanager.h"
#include "core/windows/windowscriptlink.h"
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
constexpr int kScreenHeight = 600;
// Largest difference allowed per colour channel (the fill's rounding).
constexpr int kTolerance = 1;

// What the screen showed at one look, and what the next frame shows: the
// script paints into the back buffer between frames (and may just have,
// in the pass that looks), moving the wisp's window as it paints it.
struct TLook {
    std::vector<uint32_t> front;
    std::vector<uint32_t> back;
    TRect wisp;
};

struct TSeen {
    bool recorded = false;
    TButton* play = nullptr; // the start screen outlives the test's run
    bool ready = false;
    int frames = 0;
    std::string top;
    std::vector<std::string> windows;
    TLook first;
    TLook later;
    std::string cursorFile;
    int cursorWidth = 0;
    int cursorHeight = 0;
    uint32_t cursorCorner = 0;
    uint32_t cursorTip = 0;
    bool musicPlaying = false;
    bool mapPicture = false;
    bool mapScript = false;
    std::vector<std::string> records;
    // The menu driven through the event source: the play button's state
    // after the pointer came over it and after a click, whether its
    // roll-over and click sounds were playing then (stopped at once, so the
    // next look sees only what came after), the slider's value after a drag, and the
    // name edit's text after typing.
    int rolloverState = -1;
    int clickedState = -1;
    bool rolloverSounded = false;
    bool clickSounded = false;
    std::string clickSound;
    float sliderBefore = -1;
    float sliderAfter = -1;
    std::string typed;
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

TLook LookAtScreen()
{
    TLook look;
    if (TRenderer* renderer = GetRenderer(); renderer && renderer->IsDisplayReady()) {
        look.front = os::ReadSurfacePixels(*renderer->GetContext().GetFrontBuffer());
        look.back = os::ReadSurfacePixels(*renderer->GetContext().GetBackBuffer());
    }
    TWindow* top = GetWindowManager()->GetTopModal();
    if (TWindow* wisp = top ? top->FindChild("wisp", 1) : nullptr)
        look.wisp = wisp->GetScreenRect();
    return look;
}

// Once the first idle pass had its frame drawn: the screen, its windows,
// the pointer, the music and the loaders; then the quit script's messages
// are watched, and time moves on for the next look.
void LookFirst()
{
    TWindowManager* windows = GetWindowManager();
    gSeen.frames = windows->GetFrameCount();
    TRenderer* renderer = GetRenderer();
    gSeen.ready = renderer && renderer->IsDisplayReady() &&
                  renderer->GetContext().GetFrontBuffer()->GetDesc().width == unsigned(kScreenWidth);
    gSeen.first = LookAtScreen();
    if (TWindow* top = windows->GetTopModal()) {
        gSeen.top = top->GetName().CStr();
        for (TWindow* child : top->GetChildren())
            gSeen.windows.push_back(child->GetName().CStr());
    }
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

    // Every message a script posts from now on is recorded by its type.
    TScript& script = windows->GetScript()->GetScript();
    RegisterLuaFunctions(script.GetState(), kTestFunctions);
    windows->DoScriptString(windows->GetTopModal(),
                            "local post = PostMessage\n"
                            "function PostMessage(m) TestRecord('post ' .. m.type) post(m) end");
    gSandbox->GetClock().Advance(500);
}

template <class T> T* Menu(const char* name)
{
    TWindow* top = GetWindowManager()->GetTopModal();
    return top ? WindowCast<T>(top->FindChild(name, 1)) : nullptr;
}

// One step of driving the menu per pass, each step's events pumped before
// the next step looks at their effect. Screen points: the play button
// spans (310, 442)-(490, 474), the slider (352, 541)-(512, 561) with its
// thumb at 0.8 of the way, the name edit (352, 402)-(512, 430).
bool DriveMenu(int step)
{
    os::TFakeEventSource& source = *hmtest::CurrentGameRun().source;
    switch (step) {
    case 0:
        // The window has the focus, and long enough that a press is no
        // longer the click that brought it; a first click on the sky
        // settles the activation.
        source.Window(os::TWindowChange::kFocusGained);
        gSandbox->GetClock().Advance(1000);
        source.Button(os::TMouseButton::kLeft, true, 50, 50);
        source.Button(os::TMouseButton::kLeft, false, 50, 50);
        return true;
    case 1:
        if (TSlider* volume = Menu<TSlider>("volume"))
            gSeen.sliderBefore = volume->GetValue();
        source.MouseMove(474, 551);
        source.Button(os::TMouseButton::kLeft, true, 474, 551);
        source.MouseMove(392, 551);
        source.Button(os::TMouseButton::kLeft, false, 392, 551);
        return true;
    case 2:
        if (TSlider* volume = Menu<TSlider>("volume"))
            gSeen.sliderAfter = volume->GetValue();
        source.MouseMove(430, 416);
        source.Button(os::TMouseButton::kLeft, true, 430, 416);
        source.Button(os::TMouseButton::kLeft, false, 430, 416);
        return true;
    case 3:
        source.Text("Ana<b>");
        return true;
    case 4:
        if (TTextEdit* player = Menu<TTextEdit>("player"))
            gSeen.typed = player->GetText().CStr();
        source.MouseMove(400, 458);
        return true;
    case 5:
        if (TButton* play = Menu<TButton>("play")) {
            gSeen.rolloverState = play->GetState();
            gSeen.rolloverSounded = play->GetSound(TButton::kSoundRollover)->StopAll();
            // The click is over within a pass; a long sound in its slot
            // shows that the click plays it.
            gSeen.clickSound = play->GetSound(TButton::kSoundClick)->GetName().CStr();
            play->SetSound(TButton::kSoundClick, TSound::Get("audio/music/mainmenumusic.ogg", false, 0));
            gSeen.play = play;
        }
        // "Play" leaves the start screen for the map: the last step.
        source.Button(os::TMouseButton::kLeft, true, 400, 458);
        source.Button(os::TMouseButton::kLeft, false, 400, 458);
        return true;
    case 6:
        // The click's state and sound, read on the start screen, which
        // stays below the map.
        if (gSeen.play) {
            gSeen.clickedState = gSeen.play->GetState();
            gSeen.clickSounded = gSeen.play->GetSound(TButton::kSoundClick)->StopAll();
        }
        return true;
    default:
        return false;
    }
}

// Looks once the first frame is drawn, again once another one is (after
// the clock moved on), drives the menu, then closes the window.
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
        if (!mLater) {
            if (windows->GetFrameCount() == mFrames && mRuns < 200)
                return true;
            gSeen.later = LookAtScreen();
            mLater = true;
        }
        if (gSeen.ready && DriveMenu(mStep++))
            return true;
        gSeen.recorded = true;
        os::TFakeEventSource& source = *hmtest::CurrentGameRun().source;
        source.Window(os::TWindowChange::kClose);
        // The game asks before it quits; Enter agrees.
        source.KeyDown(os::kVkReturn);
        source.KeyUp(os::kVkReturn);
        return false;
    }

private:
    int mRuns = 0;
    int mFrames = 0;
    bool mLater = false;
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

int Channel(uint32_t argb, int shift)
{
    return int((argb >> shift) & 0xFF);
}

// The pixel is the colour (red, green, blue bytes) within the tolerance.
bool Shows(const std::vector<uint32_t>& front, int x, int y, unsigned rgb)
{
    const uint32_t pixel = front[size_t(y) * kScreenWidth + size_t(x)];
    for (int shift : {0, 8, 16})
        if (std::abs(Channel(pixel, shift) - Channel(rgb, shift)) > kTolerance)
            return false;
    return true;
}

TEST(StartScreen, TheMainLoopScriptBuildsAndPaintsTheScreenAndTheQuitScriptEndsTheProgram)
{
    const std::string assets = HM_ASSETS;
    for (const char* name : {"scripts/mainloop.lua", "scripts/startscreen.lua", "scripts/quitverify.lua",
                             "demo/moth.jpg", "cursor/cursor.png", "audio/music/mainmenumusic.ogg"})
        ASSERT_TRUE(fs::exists(fs::path(assets) / name)) << name;

    hmtest::TEngineSandbox sandbox("startscreen", 10);
    const std::string& root = sandbox.GetRoot();
    ASSERT_FALSE(root.empty());
    std::ofstream(root + "/probe.lua") << "return 1\n";
    gScriptName = "::" + root + "/probe.lua";
    gSandbox = &sandbox;
    // The screen is looked at in a window.
    hmtest::StartOnceAndChooseAWindow(sandbox);
    hmtest::RunGameAndLook(
        sandbox, [] {}, &LookTwice);
    gSandbox = nullptr;

    ASSERT_TRUE(gSeen.recorded);
    if (!gSeen.ready)
        GTEST_SKIP() << "no video driver";
    EXPECT_EQ(gSeen.top, "StartScreen");
    // Front first: the windows in the reverse order of their descriptions.
    EXPECT_EQ(gSeen.windows,
              (std::vector<std::string>{"volume", "volumelabel", "quit", "play", "player", "namelabel", "title", "wisp",
                                        "menu", "mere", "moon", "sky"}));
    EXPECT_GE(gSeen.frames, 1);

    // The parts of the screen in their colours: the sky's first band, the
    // moon, the menu panel's frame and inside, and the wisp's core at the
    // middle of its window.
    const std::vector<uint32_t>& front = gSeen.first.front;
    ASSERT_EQ(front.size(), size_t(kScreenWidth) * kScreenHeight);
    EXPECT_TRUE(Shows(front, 4, 4, 0x0C0E28));
    EXPECT_TRUE(Shows(front, 660, 196, 0xECE6C4));
    EXPECT_TRUE(Shows(front, 271, 450, 0x8A6E3E));
    EXPECT_TRUE(Shows(front, 290, 450, 0x121E26));
    // The title's letters in their colour, somewhere in its box; the
    // button's label (light on the plate) in the middle of the button.
    bool titleShown = false;
    for (int y = 40; y < 130 && !titleShown; ++y)
        for (int x = 100; x < 700 && !titleShown; ++x)
            titleShown = Shows(front, x, y, 0xF0D98F);
    EXPECT_TRUE(titleShown);
    int labelPixels = 0;
    for (int y = 446; y < 470; ++y)
        for (int x = 370; x < 430; ++x)
            labelPixels += Channel(front[size_t(y) * kScreenWidth + size_t(x)], 16) > 160;
    EXPECT_GT(labelPixels, 20);

    // The menu answers the pointer and the keyboard: the button lights up
    // with its roll-over sound and clicks with its click sound, the
    // slider's thumb follows a drag, and the focused edit takes typed
    // text literally. "Play" opens the map over the start screen, which
    // leaves the button at rest.
    EXPECT_EQ(gSeen.rolloverState, TButton::kStateRollover);
    EXPECT_EQ(gSeen.clickedState, TButton::kStateUp);
    EXPECT_TRUE(gSeen.rolloverSounded);
    EXPECT_TRUE(gSeen.clickSounded);
    EXPECT_EQ(gSeen.clickSound, "audio/sfx/click.ogg");
    EXPECT_FLOAT_EQ(gSeen.sliderBefore, 0.8f);
    EXPECT_FLOAT_EQ(gSeen.sliderAfter, 0.25f);
    EXPECT_EQ(gSeen.typed, "Ana<b>");
    const TRect& first = gSeen.first.wisp;
    ASSERT_EQ(first.right - first.left, 24);
    ASSERT_EQ(gSeen.first.back.size(), front.size());
    EXPECT_TRUE(
        Shows(gSeen.first.back, (first.left + first.right) / 2, (first.top + first.bottom) / 2, 0xE8FFDC));

    // Half a second later the wisp has drifted on, its window with it.
    const TRect& later = gSeen.later.wisp;
    EXPECT_NE(later, first);
    ASSERT_EQ(gSeen.later.back.size(), front.size());
    EXPECT_TRUE(
        Shows(gSeen.later.back, (later.left + later.right) / 2, (later.top + later.bottom) / 2, 0xE8FFDC));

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

    // The close request ran the quit script, whose quit message ended the
    // program.
    EXPECT_EQ(gSeen.records, (std::vector<std::string>{"post 5"}));
    std::ifstream log(root + "/data/Fennick Works/Hollowmere/logfile.txt");
    std::stringstream text;
    text << log.rdbuf();
    EXPECT_EQ(text.str().find("did not run"), std::string::npos) << text.str();
    EXPECT_EQ(text.str().find("Lua error"), std::string::npos) << text.str();
}

} // namespace
