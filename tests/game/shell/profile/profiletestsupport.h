#pragma once
// Surroundings of the player profile's tests: the window tests' headless
// platform (its window manager with the 800 x 600 screen root, its
// game-state bus; with WithDisplay also the renderer and a main window),
// the user data in the test's scratch folder, a portal mute, a sound
// manager whose volumes the profile sets, a script state for the profile's
// functions, and the profile itself.

#include "core/platform/filemap.h"
#include "core/platform/gamestate.h"
#include "core/platform/prefsdb.h"
#include "core/platform/settings.h"
#include "core/script/luabinding.h"
#include "core/script/script.h"
#include "core/sound/soundmanager.h"
#include "game/shell/profile/gameprogress.h"
#include "game/shell/profile/playerprofile.h"
#include "tests/core/windows/windowtestsupport.h"

#include "lua.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace hmtest {

// A portal's mute, as a game-state handler answers it.
class TPortalMute : public TGameStateHandler {
public:
    explicit TPortalMute(bool& muted) : mMuted(muted) {}
    bool SetState(const char*, const char*) override { return false; }
    bool QueryMuteGame() override { return mMuted; }

private:
    bool& mMuted;
};

class ProfileTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        // A platform made without the engine's run keeps its data beside the
        // executable; these tests keep theirs apart.
        const TString folder(mFolder.string().c_str());
        SetDataFolders(folder, folder, folder);
        SetSetting("encryptionkey", "SG9sbG93bWVy");
        TGameState::GetInstance()->AddHandler(std::make_unique<TPortalMute>(mPortalMuted));
        mSound = std::make_unique<TSoundManager>();
        mScript = std::make_unique<TScript>();
        CreatePlayerProfile(mScript->GetState());
        ASSERT_NE(Profile(), nullptr);
    }
    void TearDown() override
    {
        DestroyPlayerProfile();
        mScript.reset();
        mSound.reset();
        SetDataFolders(TString(""), TString(""), TString(""));
        WindowTest::TearDown();
    }

    static CPlayerProfile* Profile() { return CPlayerProfile::Instance(); }
    // A new profile over the same files, as at the next start.
    void Reopen()
    {
        DestroyPlayerProfile();
        CreatePlayerProfile(mScript->GetState());
    }
    void AddUsers(std::initializer_list<const char*> names)
    {
        for (const char* name : names)
            ASSERT_TRUE(Profile()->CreateNewUser(name)) << name;
    }
    // Runs script text in the profile's script state.
    void Run(const std::string& text) { mScript->DoLuaString(text.c_str()); }
    // A global of the script state as text ("" when it is none).
    std::string Global(const char* name)
    {
        lua_State* L = mScript->GetState();
        lua_pushstring(L, name);
        lua_gettable(L, LUA_GLOBALSINDEX);
        std::string text = LuaToString(L, -1).CStr();
        lua_pop(L, 1);
        return text;
    }
    float Volume(int group) const { return mSound->GetGroupVolume(group); }
    int StoredInt(const char* key, int user) { return Profile()->GetPrefs().GetInt(key, -99, user); }

    bool mPortalMuted = false;
    std::unique_ptr<TSoundManager> mSound;
    std::unique_ptr<TScript> mScript;
};

} // namespace hmtest
