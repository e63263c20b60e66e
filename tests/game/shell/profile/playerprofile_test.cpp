// The player profile on a headless platform: its players, their settings
// and volumes, mute, progress, scores and the screens it reaches.

#include "core/platform/displayhandler.h"
#include "core/services/portal/portal.h"
#include "core/services/scores/qzhiscores.h"
#include "core/windows/modalwindow.h"
#include "core/windows/window.h"
#include "profiletestsupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using hmtest::ProfileTest;

// The local score rows as "name score".
std::vector<std::string> ScoreRows(TQzHiscores& scores)
{
    std::vector<std::string> rows;
    // Only rows that GetRow reads successfully become entries; a failed read leaves no blank row.
    for (int i = 0; i < scores.GetRowCount(true); ++i) {
        char name[64] = {};
        int score = 0;
        if (scores.GetRow(true, i, nullptr, name, sizeof name, nullptr, &score, nullptr, 0))
            rows.push_back(std::string(name) + " " + std::to_string(score));
    }
    return rows;
}

TEST_F(ProfileTest, PlayersAreCreatedSelectedAndKeptApartByName)
{
    EXPECT_EQ(Profile()->GetNumUsers(), 0);
    EXPECT_EQ(Profile()->GetCurrentUser(), -1);
    AddUsers({"Ada", "Bo"});
    EXPECT_EQ(Profile()->GetNumUsers(), 2);
    EXPECT_EQ(Profile()->GetCurrentUser(), 1) << "a new player is selected";
    EXPECT_STREQ(Profile()->GetCurrentUserName().CStr(), "Bo");
    EXPECT_STREQ(Profile()->GetUserName(0).CStr(), "Ada");
    // An index past the last player gives an empty name.
    EXPECT_STREQ(Profile()->GetUserName(2).CStr(), "");
    EXPECT_TRUE(Profile()->IsNameInUse("Ada"));
    EXPECT_FALSE(Profile()->IsNameInUse("Cy"));

    // A name already in use is refused, and the count and the selection stay as they were.
    EXPECT_FALSE(Profile()->CreateNewUser("Ada"));
    EXPECT_EQ(Profile()->GetNumUsers(), 2);
    EXPECT_EQ(Profile()->GetCurrentUser(), 1);

    const struct {
        int index;
        int current;
    } selections[] = {{0, 0}, {-5, 0}, {2, 0}, {-2, 0}, {-1, -1}, {1, 1}};
    for (const auto& s : selections) {
        Profile()->SetCurrentUser(s.index);
        EXPECT_EQ(Profile()->GetCurrentUser(), s.current) << s.index;
    }
    EXPECT_EQ(Profile()->GetNumUsers(), 2);

    // Renaming to another player's name is refused, while keeping one's own name is accepted.
    EXPECT_FALSE(Profile()->ChangeCurrentUserName("Ada"));
    EXPECT_TRUE(Profile()->ChangeCurrentUserName("Bo"));
    EXPECT_TRUE(Profile()->ChangeCurrentUserName("Bea"));
    EXPECT_STREQ(Profile()->GetUserName(1).CStr(), "Bea");

    // The current player survives a restart.
    Reopen();
    EXPECT_EQ(Profile()->GetCurrentUser(), 1);
    EXPECT_STREQ(Profile()->GetCurrentUserName().CStr(), "Bea");
}

TEST_F(ProfileTest, DeletingAPlayerSelectsTheOneBeforeOrTheLast)
{
    // Deleting a valid index selects the player before it, or the last one left when index 0 goes.
    // {3,2,0} selects 1, {3,2,1} selects 0, and {1,0,0} leaves nobody (-1). Out-of-range indexes
    // 5, -1 and 2 delete nothing and keep the selection.
    const struct {
        int users;
        int current;
        int deleted;
        int selected;
        int left;
    } cases[] = {
        {3, 2, 0, 1, 2}, {3, 0, 2, 1, 2},  {3, 2, 1, 0, 2}, {1, 0, 0, -1, 0},
        {2, 0, 5, 0, 2}, {2, 0, -1, 0, 2}, {2, 1, 2, 1, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.users << " users, deleting " << c.deleted);
        // The players of the previous case are removed first, because every case shares one
        // profile.
        while (Profile()->GetNumUsers() > 0)
            Profile()->DeleteUser(0);
        for (int i = 0; i < c.users; ++i)
            ASSERT_TRUE(Profile()->CreateNewUser(TString::Format("P%d", i)));
        Profile()->SetCurrentUser(c.current);
        Profile()->DeleteUser(c.deleted);
        EXPECT_EQ(Profile()->GetCurrentUser(), c.selected);
        EXPECT_EQ(Profile()->GetNumUsers(), c.left);
    }
}

TEST_F(ProfileTest, DeletingAPlayerDropsOnlyThatPlayersScores)
{
    AddUsers({"Ada", "Bo"});
    Profile()->SetCurrentUser(0);
    Profile()->LogHighScore(300, false, false);
    Profile()->SetCurrentUser(1);
    Profile()->LogHighScore(200, true, false);
    EXPECT_EQ(ScoreRows(Profile()->GetScores()), (std::vector<std::string>{"Ada 300", "Bo 200"}));

    // Only Bo's row goes; Ada's 300 stays.
    Profile()->DeleteUser(1);
    EXPECT_EQ(ScoreRows(Profile()->GetScores()), (std::vector<std::string>{"Ada 300"}));
    EXPECT_EQ(Profile()->NumEarnedMedals(), 0) << "Ada earned none";
}

TEST_F(ProfileTest, SettingsArePerPlayerWithTheirDefaults)
{
    // Without players the global scope holds them.
    Profile()->SetHints(1);
    // With no player yet, the value is stored outside any player.
    EXPECT_EQ(StoredInt("Hints", -1), 1);
    AddUsers({"Ada"});
    // A new player starts with 3 hints and timed mode 1, not with the value stored before it
    // existed.
    EXPECT_EQ(Profile()->GetHints(), 3);
    EXPECT_EQ(Profile()->GetUserTimedMode(), 1);
    EXPECT_STREQ(Profile()->GetCompletedLevelName().CStr(), "");
    Profile()->SetHints(0);
    Profile()->SetUserTimedMode(false);
    Profile()->SetCompletedLevelName("find/attic/attic.lua");
    Profile()->SetJournalPage("journal/page2.lua");
    AddUsers({"Bo"});
    // Bo starts from the defaults, not from Ada's 0 hints and untimed mode.
    EXPECT_EQ(Profile()->GetHints(), 3);
    EXPECT_EQ(Profile()->GetUserTimedMode(), 1);

    Reopen();
    Profile()->SetCurrentUser(0);
    EXPECT_EQ(Profile()->GetHints(), 0);
    EXPECT_EQ(Profile()->GetUserTimedMode(), 0);
    EXPECT_STREQ(Profile()->GetCompletedLevelName().CStr(), "find/attic/attic.lua");
    EXPECT_STREQ(Profile()->GetJournalPage().CStr(), "") << "the journal page is not kept";

    // Selecting stores the timed mode again as 1 or 0.
    Profile()->SetUserInt("timedMode", 7);
    Profile()->SetCurrentUser(0);
    // The 7 written straight to the store is replaced by 0 when the player is selected again.
    EXPECT_EQ(StoredInt("timedMode", 0), 0);
}

TEST_F(ProfileTest, VolumesFollowTheCurrentPlayerAndNewPlayersTakeThemOver)
{
    Profile()->ApplyVolumes();
    // Without a player, groups 1000, 0 and 1001 are at 0.75 and the master is at 1.
    for (int group : {1000, 0, 1001})
        EXPECT_FLOAT_EQ(Volume(group), 0.75f) << group;
    EXPECT_FLOAT_EQ(Volume(-1), 1.0f);

    AddUsers({"Ada"});
    Profile()->SetUserInt("soundlevel", 500);
    Profile()->SetUserInt("musiclevel", 250);
    Profile()->ApplyVolumes();
    // Levels are stored per thousand: soundlevel 500 gives 0.5 for groups 1000 and 0, and
    // musiclevel 250 gives 0.25 for group 1001.
    EXPECT_FLOAT_EQ(Volume(1000), 0.5f);
    EXPECT_FLOAT_EQ(Volume(0), 0.5f);
    EXPECT_FLOAT_EQ(Volume(1001), 0.25f);

    Profile()->ToggleSoundMute();
    AddUsers({"Bo"});
    // Creating Bo copied Ada's levels and her mute into Bo's record.
    EXPECT_EQ(StoredInt("soundlevel", 1), 500);
    EXPECT_EQ(StoredInt("musiclevel", 1), 250);
    EXPECT_EQ(StoredInt("soundoff", 1), 1);
    EXPECT_FLOAT_EQ(Volume(-1), 0.0f) << "selecting Bo applied the copied mute";
}

TEST_F(ProfileTest, ThePlayersOrThePortalsMuteSilencesTheMaster)
{
    AddUsers({"Ada"});
    TGameState* state = TGameState::GetInstance();
    const struct {
        const char* step;
        bool portal;
        int soundOff;
        const char* muteState;
        float master;
    } steps[] = {
        {"toggle", false, 1, "1", 0.0f}, {"toggle", false, 0, "0", 1.0f}, {"apply", true, 0, "0", 0.0f},
        {"toggle", true, 1, "1", 0.0f},  {"toggle", true, 0, "0", 0.0f},  {"apply", false, 0, "0", 1.0f},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(testing::Message() << s.step << " portal " << s.portal << " soundoff " << s.soundOff);
        mPortalMuted = s.portal;
        if (std::string(s.step) == "toggle")
            Profile()->ToggleSoundMute();
        else
            Profile()->ApplyVolumes();
        EXPECT_EQ(StoredInt("soundoff", 0), s.soundOff);
        EXPECT_STREQ(state->GetState("mute").CStr(), s.muteState);
        EXPECT_FLOAT_EQ(Volume(-1), s.master);
        // Fades and screens set the master through the same rule.
        EXPECT_FLOAT_EQ(CPlayerProfile::ScaleMasterVolume(0.5f), s.master == 0.0f ? 0.0f : 0.5f);
    }
    mPortalMuted = true;
    DestroyPlayerProfile();
    // After the profile is destroyed, the value comes back unchanged even though the portal is
    // still marked muted.
    EXPECT_FLOAT_EQ(CPlayerProfile::ScaleMasterVolume(0.5f), 0.5f) << "no profile, no player's mute";
}

TEST_F(ProfileTest, APortalHostsMuteWinsAndItsEndBringsBackTheVolumeAskedForMeanwhile)
{
    // The bridge is reset on entry and again by the destructor on any exit, including a failed
    // ASSERT, so later tests start with a fresh bridge.
    struct TBridgeReset {
        TBridgeReset() { ResetPortalBridge(); }
        ~TBridgeReset() { ResetPortalBridge(); }
    } reset;
    EnableMsnMode();
    TGameState* state = TGameState::GetInstance();
    state->SetState("windowmessage", "7"); // the host starts play
    AddUsers({"Ada"});
    Profile()->ApplyVolumes();
    EXPECT_FLOAT_EQ(Volume(-1), 1.0f);

    // While the bridge keeps the game quiet, a level's start and a fade
    // change nothing audible.
    state->SetState("pause", "1");
    // Pausing through the bridge silences the master at once.
    EXPECT_FLOAT_EQ(Volume(-1), 0.0f);
    Profile()->ApplyVolumes();
    mSound->SetMasterVolume(CPlayerProfile::ScaleMasterVolume(0.3f));
    EXPECT_FLOAT_EQ(Volume(-1), 0.0f);
    state->SetState("pause", "0");
    // The 0.3 asked for during the pause is restored, not the 1.0 that was playing before it.
    EXPECT_FLOAT_EQ(Volume(-1), 0.3f) << "the fade's volume, not the one before the mute";

    // The player's own mute, switched on meanwhile, outlasts the bridge's.
    state->SetState("pause", "1");
    Profile()->ToggleSoundMute();
    state->SetState("pause", "0");
    // The player's mute, toggled during the pause, still holds after unpausing. Unmuting then
    // gives 1.0, not the earlier fade's 0.3.
    EXPECT_FLOAT_EQ(Volume(-1), 0.0f);
    Profile()->ToggleSoundMute();
    EXPECT_FLOAT_EQ(Volume(-1), 1.0f);
}

TEST_F(ProfileTest, SelectingAPlayerReloadsItsSavedProgress)
{
    AddUsers({"Ada"});
    // The reference stays valid across player changes, so one progress object is reloaded in place
    // each time.
    CGameProgress& progress = Profile()->GetProgress();
    progress.AddSolved("scene1");
    progress.SetKeyItem("key", "items/key");
    Profile()->SaveProgress();
    progress.SetKeyItem("unsaved", "items/u");
    progress.SetInventoryItem("cup", "items/cup");

    // Selecting the same player reloads the save: the saved key stays, while the unsaved key and
    // the cup are dropped.
    Profile()->SetCurrentUser(0);
    EXPECT_TRUE(progress.HasKeyItem("key"));
    EXPECT_FALSE(progress.HasKeyItem("unsaved"));
    EXPECT_FALSE(progress.HasInventoryItem("cup"));
    AddUsers({"Bo"});
    // Bo's record is empty, so the shared object now holds nothing of Ada's.
    EXPECT_EQ(progress.GetSolvedCount(), 0);
    EXPECT_FALSE(progress.HasKeyItem("key"));
    Profile()->SetCurrentUser(0);
    EXPECT_TRUE(progress.IsSolved("scene1"));
    EXPECT_TRUE(progress.HasKeyItem("key"));
}

TEST_F(ProfileTest, QuitToMainMenuLeavesTheRootAndTheSavedProgress)
{
    AddUsers({"Ada"});
    CGameProgress& progress = Profile()->GetProgress();
    progress.AddSolved("scene1");
    progress.SetKeyItem("key", "items/key");
    Profile()->SaveProgress();
    progress.AddSolved("scene2");
    progress.SetKeyItem("unsaved", "items/u");
    progress.SetInventoryItem("cup", "items/cup");

    TWindow* root = mManager->GetRoot();
    auto* debug = new TWindow();
    debug->SetName("debuglevelselect");
    root->AddChild(debug, false);
    for (const char* name : {"GameModalWindow", "pause"}) {
        auto* modal = new TModalWindow();
        modal->SetName(name);
        mManager->PushModal(modal);
    }

    // Every modal above the root is popped and the debug child is removed. Key items and inventory
    // go back to the last save, but the solved list keeps the unsaved scene2.
    Profile()->QuitToMainMenu();
    EXPECT_EQ(mManager->GetTopModal(), root);
    EXPECT_EQ(root->FindChild("debuglevelselect", -1), nullptr);
    EXPECT_TRUE(progress.HasKeyItem("key"));
    EXPECT_FALSE(progress.HasKeyItem("unsaved"));
    EXPECT_FALSE(progress.HasInventoryItem("cup"));
    EXPECT_EQ(progress.GetSolvedCount(), 2) << "the solved list stays";

    // The next save keeps what the last one stored.
    Profile()->SaveProgress();
    // The save made after quitting stored scene2 and the key, so reselecting brings back both.
    Profile()->SetCurrentUser(0);
    EXPECT_TRUE(progress.HasKeyItem("key"));
    EXPECT_TRUE(progress.IsSolved("scene2"));
}

TEST_F(ProfileTest, AStoredCurrentUserWithoutAPlayerSelectsNobody)
{
    AddUsers({"Ada"});
    Profile()->GetProgress().SetKeyItem("key", "items/key");
    Profile()->SaveProgress();
    Profile()->GetPrefs().SetInt("curuser", 7, -1, true);

    Reopen();
    // A stored index with no player behind it is kept as it is. Name, progress and hints then fall
    // back to empty values and defaults.
    EXPECT_EQ(Profile()->GetCurrentUser(), 7);
    EXPECT_FALSE(Profile()->GetProgress().HasKeyItem("key"));
    EXPECT_STREQ(Profile()->GetCurrentUserName().CStr(), "");
    EXPECT_EQ(Profile()->GetHints(), 3);
    Profile()->ApplyVolumes();
    EXPECT_EQ(Profile()->GetNumUsers(), 1) << "reading added no players";

    // Selecting a real player again reloads Ada's saved key item.
    Profile()->SetCurrentUser(0);
    EXPECT_TRUE(Profile()->GetProgress().HasKeyItem("key"));
}

TEST_F(ProfileTest, ScoresAndMedalsGoToTheCurrentPlayer)
{
    AddUsers({"Ada"});
    Profile()->LogHighScore(1200, true, true);
    // The lower 900 adds no row, since Ada keeps the 1200, but it still becomes the last game's
    // score state.
    Profile()->LogHighScore(900, true, false);
    EXPECT_EQ(ScoreRows(Profile()->GetScores()), (std::vector<std::string>{"Ada 1200"}));
    EXPECT_STREQ(TGameState::GetInstance()->GetState("LastGameHiScore").CStr(), "900");
    EXPECT_EQ(Profile()->NumEarnedMedals(), 2);
    EXPECT_EQ(Profile()->NumMedalsToSubmit(), 2);
    EXPECT_STREQ(Profile()->GetMedalName(0).CStr(), "marrowdale_medal1");
    EXPECT_EQ(Profile()->GetMedalType(0), 0);
    EXPECT_STREQ(Profile()->GetMedalGameData(0).CStr(), "12345");
    EXPECT_STREQ(Profile()->GetMedalName(1).CStr(), "marrowdale_medal2");
    EXPECT_EQ(Profile()->GetMedalType(1), 1);
    EXPECT_STREQ(Profile()->GetMedalName(2).CStr(), "");
    EXPECT_STREQ(Profile()->GetMedalGameMode(-1).CStr(), "");

    // Index n names mode n+1. Medal names exist only for indexes 0 and 1, and -1 and 5 give
    // nothing.
    const struct {
        int index;
        const char* mode;
        const char* medal;
    } names[] = {{-1, "", ""},
                 {0, "marrowdale_gamemode1", "marrowdale_medal1"},
                 {1, "marrowdale_gamemode2", "marrowdale_medal2"},
                 {2, "marrowdale_gamemode3", ""},
                 {4, "marrowdale_gamemode5", ""},
                 {5, "", ""}};
    for (const auto& n : names) {
        EXPECT_STREQ(CPlayerProfile::GetQZGameModeName(n.index).CStr(), n.mode) << n.index;
        EXPECT_STREQ(CPlayerProfile::GetQZMedalName(n.index).CStr(), n.medal) << n.index;
    }
}

TEST_F(ProfileTest, PauseTimerHandsTheTimerWindowToItsPauseFunction)
{
    // The pause function takes a capture-less lambda, so it reports through a static instead of a
    // capture.
    static TWindow* paused;
    paused = nullptr;
    CPlayerProfile::SetTimerPause([](TWindow* timer) { paused = timer; });
    // With no window named "Timer", the pause function is not called.
    Profile()->PauseTimer();
    EXPECT_EQ(paused, nullptr) << "no timer window";

    auto* modal = new TModalWindow();
    mManager->PushModal(modal);
    auto* timer = new TWindow();
    timer->SetName("Timer");
    modal->AddChild(timer, false);
    // Called from Lua, the Timer child of the top modal is found and handed over.
    Run("PauseTimer()");
    EXPECT_EQ(paused, timer);
    // The function is cleared so no later test calls into this lambda.
    CPlayerProfile::SetTimerPause(nullptr);
}

// The display as the platform sees it: the mode last set, and a switch of
// full screen that can be refused.
class TFakeDisplay : public TDisplayHandler {
public:
    bool CheckDevice() override { return true; }
    void Restore() override {}
    bool IsFullScreen() const override { return fullScreen; }
    // When refused, nothing changes and false is returned, like a display that cannot switch.
    bool SetFullScreen(bool on) override
    {
        if (refuse)
            return false;
        fullScreen = on;
        return true;
    }
    void GetMousePosition(int& x, int& y) override { x = y = 0; }
    void ResetWorkingCount() override {}
    void SetDisplay(int w, int h, bool on, bool, bool, bool) override
    {
        width = w;
        height = h;
        fullScreen = on;
    }

    int width = 0;
    int height = 0;
    bool fullScreen = false;
    bool refuse = false;
};

class ProfileDisplay : public ProfileTest {
protected:
    void SetUp() override
    {
        ProfileTest::SetUp();
        // The fake display is installed before any test body asks the platform for the video mode.
        mPlatform->GetImpl()->SetDisplayHandler(&mDisplay);
    }
    void TearDown() override
    {
        // The handler is removed before the fixture, and with it mDisplay, is destroyed, so the
        // platform keeps no pointer to a destroyed member.
        mPlatform->GetImpl()->SetDisplayHandler(nullptr);
        ProfileTest::TearDown();
    }

    TFakeDisplay mDisplay;
};

TEST_F(ProfileDisplay, VideoModeFollowsAndRemembersFullScreen)
{
    Profile()->ApplyVideoMode();
    EXPECT_EQ(mDisplay.width, 800);
    EXPECT_EQ(mDisplay.height, 600);
    // With no stored choice, the mode is 800 by 600 in full screen.
    EXPECT_TRUE(Profile()->IsFullScreen()) << "full screen unless the player chose otherwise";

    Profile()->GetPrefs().SetInt("fullscreen", 0, -1, true);
    Profile()->ApplyVideoMode();
    EXPECT_FALSE(Profile()->IsFullScreen());

    Run("gToggled = tostring(ToggleFullScreen())");
    EXPECT_EQ(Global("gToggled"), "true");
    EXPECT_TRUE(Profile()->IsFullScreen());
    EXPECT_EQ(StoredInt("fullscreen", -1), 1);

    mDisplay.refuse = true;
    // A refused switch returns false and leaves the stored 1 untouched.
    EXPECT_FALSE(Profile()->ToggleFullScreen());
    EXPECT_EQ(StoredInt("fullscreen", -1), 1);

    // A switch made elsewhere (Alt+Enter) is stored when the game asks.
    mDisplay.fullScreen = false;
    EXPECT_EQ(StoredInt("fullscreen", -1), 1);
    Profile()->StoreFullScreen();
    EXPECT_EQ(StoredInt("fullscreen", -1), 0);
}

TEST_F(ProfileTest, ToggleFullScreenWithoutADisplayIsRefusedAndStoresNothing)
{
    Run("gToggled = tostring(ToggleFullScreen())");
    EXPECT_EQ(Global("gToggled"), "false");
    // Without a display handler the toggle fails, and -99, the default for an absent key, shows
    // that nothing was written.
    EXPECT_EQ(StoredInt("fullscreen", -1), -99);
}

} // namespace
