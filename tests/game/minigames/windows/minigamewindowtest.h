#pragma once
// A level of a mini-game on a headless display with the program's assets:
// the window script, a player profile, the game's window types, a timer
// and a conversation window made by the test, input through the fake
// event source and frames drawn on the fake clock.

#include "core/graphics/display/drawstate.h"
#include "core/graphics/display/renderer.h"
#include "core/graphics/display/rendererhost.h"
#include "core/graphics/textures/assetregistry.h"
#include "core/os/window/fakeeventsource.h"
#include "core/platform/filemap.h"
#include "core/platform/gamestate.h"
#include "core/platform/settings.h"
#include "core/sound/soundmanager.h"
#include "core/windows/script/scriptwidgets.h"
#include "game/shell/audio/audiomanager.h"
#include "game/shell/gamemain.h"
#include "game/shell/profile/playerprofile.h"
#include "game/windows/gamewindow.h"
#include "tests/core/windows/script/windowscripttestsupport.h"
#include "tests/game/scenes/displaychange.h"
#include "tests/support/frontbuffer.h"


#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace hmtest {

// "timerTxt", "mod" and the conversation's "convTxt".
class TMiniGameText : public TWindow, public TScriptLabel {
public:
    static TWindow* Create() { return new TMiniGameText(); }
    TString GetLabel() const override { return mLabel; }
    void SetLabel(const TString& label) override { mLabel = label; }

    TString mLabel;
};

class MiniGameWindowTest : public WindowScriptTest {
protected:
    bool WithDisplay() const override { return true; }
    void SetUp() override
    {
        WindowScriptTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        const TString folder(mFolder.string().c_str());
        SetDataFolders(folder, folder, folder);
        SetSetting("encryptionkey", "SG9sbG93bWVy");
        // As the game has them: the effects' pictures load through them.
        RegisterGraphicsAssetLoaders();
        mSound = std::make_unique<TSoundManager>();
        CreatePlayerProfile(L);
        RegisterGameWindowTypes(*mManager);
        mManager->AddWindowType("TestText", &TMiniGameText::Create);
        Run("return function() while true do WaitForMessage() end end");
        mSource.Window(os::TWindowChange::kFocusGained);
        Pump();
        mClock.Advance(500);
    }
    void TearDown() override
    {
        DestroyPlayerProfile();
        vpCAudioManager::Instance().Release();
        mSound.reset();
        WindowScriptTest::TearDown();
        SetDataFolders(TString(""), TString(""), TString(""));
    }

    // A level modal window with a conversation window made first, then
    // `level` run in it; the game window base reads the timer's script.
    template <class T> T* Open(const std::string& level)
    {
        mLevel = new TModalWindow();
        mLevel->SetName("level");
        mManager->PushModal(mLevel);
        AddConversation();
        mManager->DoScriptString(mLevel, level.c_str());
        T* game = nullptr;
        for (TWindow* window = mLevel->FindChild("levelArea", 1); window && !game;) {
            for (TWindow* child : window->GetChildren())
                game = game ? game : WindowCast<T>(child);
            break;
        }
        return game;
    }
    // A "Dialogue" with its text, as "scripts/dialogue.lua" makes it.
    void AddConversation()
    {
        mManager->DoScriptString(mLevel, "MakeDialog({ Dialogue({ name = 'Dialogue', x = 0, y = 0, w = 1, h = 1 }),"
                                         " TestText({ name = 'convTxt', x = 0, y = 500, w = 800, h = 100 }) })");
    }
    // Frames and ticks for `ms` of fake time.
    void Pass(int ms)
    {
        for (int done = 0; done < ms; done += 16) {
            mManager->DrawFrame();
            Due(16);
            Idle();
        }
    }
    // Everything the pump has, to the window manager.
    void Pump() { PumpEvents(*mPlatform, *mManager); }
    // Alt+Enter as the keyboard sends it.
    void ToggleFullScreen() { PressAltEnter(*mPlatform, *mManager); }
    // The client pixel that the display maps onto the display pixel (x, y):
    // full screen scales the window's client area onto the display.
    static TPoint ToClient(int x, int y)
    {
        int width = 0, height = 0, clientWidth = 0, clientHeight = 0;
        bool full = false;
        TDrawState::Get()->GetRenderer()->GetWindowSize(width, height, full);
        GetRendererHost().GetClientSize(clientWidth, clientHeight);
        if (width <= 0 || height <= 0 || clientWidth <= 0 || clientHeight <= 0)
            return TPoint{x, y};
        return TPoint{int((int64_t(x) * clientWidth + width - 1) / width),
                      int((int64_t(y) * clientHeight + height - 1) / height)};
    }
    void Click(int x, int y)
    {
        const TPoint at = ToClient(x, y);
        mSource.Button(os::TMouseButton::kLeft, true, at.x, at.y);
        mSource.Button(os::TMouseButton::kLeft, false, at.x, at.y);
        Pump();
        mClock.Advance(100);
    }
    // An effect shows around each of `points` within the next `playMs`:
    // one of the frames drawn then and the last frame `endMs` later, when
    // the effect is over, differ there (in more than 100 pixels of the
    // square of 81 a side, a channel by more than 24).
    void ExpectEffectsAround(const std::vector<TPoint>& points, int playMs, int endMs)
    {
        TRenderer* renderer = TDrawState::Get()->GetRenderer();
        ASSERT_TRUE(renderer && renderer->IsDisplayReady());
        constexpr int kRadius = 40;
        std::vector<std::vector<std::vector<uint32_t>>> playing(points.size());
        for (int done = 0; done < playMs; done += 16) {
            const int drawn = mManager->GetDrawnFrames();
            Pass(16);
            if (mManager->GetDrawnFrames() == drawn)
                continue;
            for (size_t i = 0; i < points.size(); ++i)
                playing[i].push_back(FrontBufferAround(*renderer, points[i], kRadius));
        }
        Pass(endMs);
        for (size_t i = 0; i < points.size(); ++i) {
            const std::vector<uint32_t> after = FrontBufferAround(*renderer, points[i], kRadius);
            int most = 0;
            for (const std::vector<uint32_t>& frame : playing[i])
                most = std::max(most, CountChangedPixels(frame, after, 24));
            EXPECT_GT(most, 100) << "nothing drawn at " << points[i].x << "," << points[i].y;
        }
    }
    std::string Text(const char* name)
    {
        auto* text = dynamic_cast<TScriptLabel*>(mRoot->FindChild(name, -1));
        return text ? std::string(text->GetLabel().CStr()) : "<missing>";
    }
    std::string LastScore()
    {
        TGameState* state = TGameState::GetInstance();
        return state ? state->GetState("LastGameHiScore").CStr() : "";
    }
    // Draws the first frames (the level begins), plays the opening
    // conversation through (its end releases the timer) and lets the
    // fade-in finish, so the level's modal window takes the input.
    void BeginPlay()
    {
        Pass(64);
        for (int i = 0; i < 20 && mRoot->FindChild("Dialogue", -1); ++i) {
            Run("if conversationAdvance then conversationAdvance() end");
            Pass(32);
        }
        // Without the fade's own script its empty modal window stays on
        // top; it is what a finished fade-in pops.
        if (mManager->GetTopModal() != mLevel)
            mManager->PopModalByName("fadeDialog");
        Pass(32);
        ASSERT_EQ(mManager->GetTopModal(), mLevel) << "the fade-in did not end; on top: " << mManager->GetTopModal()->GetName().CStr();
    }

    std::unique_ptr<TSoundManager> mSound;
    TModalWindow* mLevel = nullptr;
};

} // namespace hmtest
