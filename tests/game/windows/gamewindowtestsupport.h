#pragma once
// Surroundings of the game-window tests: the window script on a headless
// platform with a fake clock, a player profile over a scratch folder, a
// sound manager, the game's window types, and stand-ins for the widgets
// the game's windows talk to (texts, images, buttons) and for a game mode.
// The content is the tests' own (data/assets beside the program).

#include "core/graphics/textures/texture.h"
#include "core/platform/filemap.h"
#include "core/platform/gamestatehandler.h"
#include "core/platform/prefsdb.h"
#include "core/sound/soundmanager.h"
#include "core/windows/script/scriptwidgets.h"
#include "core/windows/windowmanager.h"
#include "game/shell/audio/audiomanager.h"
#include "game/shell/gamemain.h"
#include "game/shell/profile/gameprogress.h"
#include "game/shell/profile/playerprofile.h"
#include "game/windows/gamewindow.h"
#include "tests/core/windows/script/windowscripttestsupport.h"

#include <memory>
#include <string>
#include <vector>

namespace hmtest {

// A text window: "convTxt", "timerTxt", "mod". Like the game's text, a
// new label marks the screen and the same one does not.
class TTestText : public TWindow, public TScriptLabel {
public:
    static TWindow* Create() { return new TTestText(); }
    TString GetLabel() const override { return mLabel; }
    void SetLabel(const TString& label) override
    {
        if (label == mLabel)
            return;
        mLabel = label;
        if (TWindowManager* manager = GetWindowManager())
            manager->Invalidate();
    }

    TString mLabel;
};

// An image window: remembers the file of the last picture it was given.
class TTestImage : public TWindow, public TScriptImage {
public:
    static TWindow* Create() { return new TTestImage(); }
    void SetImage(const std::shared_ptr<TTexture>& texture, float scale) override
    {
        mFile = texture ? texture->GetFileName().CStr() : "<none>";
        ++mSets;
    }
    bool HasImage() const override { return !mFile.empty(); }

    std::string mFile;
    int mSets = 0;
};

class TTestButton : public TWindow, public TScriptButton {
public:
    static TWindow* Create() { return new TTestButton(); }
    void SetCommand(std::unique_ptr<TLuaFunction> command) override {}
    bool GetToggleState() const override { return false; }
    void SetToggleState(bool on) override {}
};

// A game mode whose score the test sets and whose hooks it counts.
class TTestLevel : public TGameWindow {
public:
    static TWindow* Create() { return new TTestLevel(); }
    static WindowFactory GetFactory() { return &TTestLevel::Create; }
    bool IsKindOf(WindowFactory id) const override { return id == GetFactory() || TGameWindow::IsKindOf(id); }

    int GetScore() override { return score; }
    bool FilterKey(unsigned char c) override { return c == filtered; }
    void OnLevelBegun() override { ++begun; }

    int score = 0;
    unsigned char filtered = 0;
    int begun = 0;
};

// The states a portal host's handler hears from a level, as "name=value".
class TPortalWatch : public TGameStateHandler {
public:
    explicit TPortalWatch(std::vector<std::string>& heard) : mHeard(heard) {}
    bool SetState(const char* name, const char* value) override
    {
        const std::string key = name;
        if (key == "gamemode" || key == "score" || key == "gameover")
            mHeard.push_back(key + "=" + value);
        return false;
    }

private:
    std::vector<std::string>& mHeard;
};

// The surroundings without the window types: RegisterWindowTypes names
// them. GameWindowTest below registers the game's whole set; a test that
// needs a few registers just those, and links none of the others.
class GameWindowFixture : public WindowScriptTest {
protected:
    virtual void RegisterWindowTypes() = 0;

    void SetUp() override
    {
        WindowScriptTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        const TString folder(mFolder.string().c_str());
        SetDataFolders(folder, folder, folder);
        SetSetting("encryptionkey", "SG9sbG93bWVy");
        mSound = std::make_unique<TSoundManager>();
        CreatePlayerProfile(L);
        ASSERT_NE(Profile(), nullptr);
        RegisterWindowTypes();
        mManager->AddWindowType("TestText", &TTestText::Create);
        mManager->AddWindowType("TestImage", &TTestImage::Create);
        mManager->AddWindowType("TestButton", &TTestButton::Create);
        mManager->AddWindowType("TestLevel", &TTestLevel::Create);
        // The game's main loop stands here: a coroutine that waits, so the
        // scripts the windows run can wait too.
        Run("return function() while true do WaitForMessage() end end");
        mBase = Push("base");
    }
    void TearDown() override
    {
        DestroyPlayerProfile();
        vpCAudioManager::Instance().Release();
        mSound.reset();
        WindowScriptTest::TearDown();
        SetDataFolders(TString(""), TString(""), TString(""));
    }

    static CPlayerProfile* Profile() { return CPlayerProfile::Instance(); }
    static CGameProgress& Progress() { return Profile()->GetProgress(); }

    // The named window under the root, when it is a T.
    template <class T> T* Find(const char* name) { return WindowCast<T>(mRoot->FindChild(name, -1)); }
    std::string Text(const char* name)
    {
        TTestText* text = dynamic_cast<TTestText*>(mRoot->FindChild(name, -1));
        return text ? text->mLabel.CStr() : "<missing>";
    }
    bool Shown(const char* name)
    {
        TWindow* window = mRoot->FindChild(name, -1);
        return window && (window->GetFlags() & kWindowVisible);
    }
    std::string TopName() const
    {
        TWindow* top = mManager->GetTopModal();
        return top ? top->GetName().CStr() : "<none>";
    }
    // Time passes in steps of `step` ms; the top modal window's tasks and
    // the frame tasks run after each step.
    void Pass(int ms, int step = 16)
    {
        for (int done = 0; done < ms; done += step) {
            Due(uint32_t(step));
            Idle();
        }
    }

    std::unique_ptr<TSoundManager> mSound;
    TModalWindow* mBase = nullptr;
};

class GameWindowTest : public GameWindowFixture {
protected:
    void RegisterWindowTypes() override { RegisterGameWindowTypes(*mManager); }
};

} // namespace hmtest
