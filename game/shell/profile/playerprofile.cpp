/*
 * Keeps per-player state in the preferences database and hands scores and medals to the score
 * manager, with one profile at a time reachable through gProfile. The constructor builds the
 * progress record, binds the script functions, opens the database, reports how it opened, opens
 * the score manager and then selects the stored user; SetCurrentUser needs all three objects, so
 * that order matters. Per-user reads and writes go through GetUserScope, so a stored "curuser"
 * that names no user falls back to the global scope. Volume changes end in MasterVolumeFor, which
 * asks KeepPortalVolume first and then IsSoundMuted. The timer-pause and hint-listener functions
 * are file statics, so they survive profile deletion.
 */
#include "game/shell/profile/playerprofile.h"

#include "core/os/system/messagebox.h"
#include "core/platform/filemap.h"
#include "core/platform/gamestate.h"
#include "core/platform/log.h"
#include "core/platform/platform.h"
#include "core/platform/prefsdb.h"
#include "core/platform/settings.h"
#include "core/platform/stringtable.h"
#include "core/services/portal/portalbridge.h"
#include "core/services/scores/qzhiscores.h"
#include "core/sound/soundmanager.h"
#include "core/windows/window.h"
#include "core/windows/windowmanager.h"
#include "game/shell/profile/gameprogress.h"
#include "game/shell/profile/playerprofileapi.h"

#include <iterator>
#include <string>

namespace {

// Set only by CreatePlayerProfile; DestroyPlayerProfile clears it before deleting, so Instance()
// is null while a destructor runs.
CPlayerProfile* gProfile = nullptr;
CPlayerProfile::TTimerPause gTimerPause = nullptr;
CPlayerProfile::THintsListener gHintsListener = nullptr;

// The database scope of rows that belong to no user, and also the "curuser" value meaning no
// current user.
constexpr int kGlobal = -1;
// Sound-group ids handed to SetGroupVolume: effects and interface both follow "soundlevel", music
// follows "musiclevel".
constexpr int kEffectsGroup = 1000;
constexpr int kInterfaceGroup = 0;
constexpr int kMusicGroup = 1001;

// The score server's names of the game's modes and medals (as the settings
// "qzgamemodename1".. and "qzgamemedalname1".. hold them).
constexpr const char* kGameModeNames[] = {"marrowdale_gamemode1", "marrowdale_gamemode2",
                                          "marrowdale_gamemode3", "marrowdale_gamemode4",
                                          "marrowdale_gamemode5"};
// Index 0 goes with medal1 and index 1 with medal2 in LogHighScore; GetQZMedalName answers from
// the same table.
constexpr const char* kMedalNames[] = {"marrowdale_medal1", "marrowdale_medal2"};
// What the game records with each medal.
constexpr const char* kMedalGameData = "12345";

} // namespace

CPlayerProfile::CPlayerProfile(lua_State* script)
{
    // Made first because SetCurrentUser, at the end of the constructor, clears and reloads it.
    mProgress = std::make_unique<CGameProgress>();
    if (script)
        BindPlayerProfileFunctions(script);
    // Must exist before ReportPrefsState reads its open state.
    mPrefs = std::make_unique<TPrefsDB>(true);
    ReportPrefsState();
    // Must exist before SetCurrentUser, which hands it the user's name as parameter 1.
    mScores = std::make_unique<TQzHiscores>(true);
    // The game has a single mode; the score server answers no table
    // request without one.
    mScores->SetParameter(2, GetQZGameModeName(0));
    // The stored value is checked like any other: with 3 users a stored 7 is logged and ignored,
    // the progress stays empty, and GetUserScope then answers -1.
    SetCurrentUser(mPrefs->GetInt("curuser", -1, kGlobal));
}

// Explicit order: default destruction would run in reverse declaration order, scores before prefs.
CPlayerProfile::~CPlayerProfile()
{
    mPrefs.reset();
    mScores.reset();
    mProgress.reset();
}

namespace {

// The localised text of `label` with the argument in "%1%". These messages
// tell of saves that are lost, so they must not turn into the string
// table's placeholder when a table lacks them: `fallback` stands in.
TString LocalText(const char* label, const char* fallback, const TString& argument)
{
    // Without a platform or table entry the English fallback is used.
    TPlatform* platform = TPlatform::GetInstance();
    TStringTable* strings = platform ? platform->GetStringTable() : nullptr;
    if (strings && strings->Has(label))
        return strings->GetStringWithArgs(label, argument);
    // Only the first "%1%" is replaced: "kept as %1%" with "a.dat" gives "kept as a.dat".
    std::string text = fallback;
    const size_t at = text.find("%1%");
    if (at != std::string::npos)
        text.replace(at, 3, argument.CStr());
    return TString(text.c_str());
}

// The file's name alone: the player knows the folder, or finds it by name.
TString FileName(const TString& path)
{
    // Only '/' is searched: "C:/x/p.dat" has its slash at 4, giving Mid(5) = "p.dat"; a path
    // without '/' comes back whole.
    const int slash = path.FindChar('/', TString::kBackwards);
    return slash >= 0 ? path.Mid(slash + 1, -1) : path;
}

} // namespace

void CPlayerProfile::ReportPrefsState()
{
    TString text;
    // kOpened says nothing; kRecovered leaves its text for TakePlayerNotice; the other two fall
    // through to the message box.
    switch (mPrefs->GetOpenState()) {
    case TPrefsOpenState::kOpened:
        return;
    case TPrefsOpenState::kRecovered:
        mPlayerNotice =
            LocalText("prefsDamagedNotice",
                      "Your saved players could not be read, so the game starts afresh. The damaged "
                      "file was kept as %1%.",
                      FileName(mPrefs->GetSetAsidePath()));
        return;
    case TPrefsOpenState::kOldFormat:
        text = LocalText(
            "prefsOldFormat",
            "Your saved players are in a file of an older version in %1%, which this version cannot "
            "read; it is left as it is. You can play, but nothing will be kept when the game ends.",
            GetDataFolder(kUserFolder));
        break;
    case TPrefsOpenState::kNotWritable:
        text = LocalText("prefsNotWritable",
                         "Your progress cannot be saved: the folder %1% cannot be written. You can play, but "
                         "nothing will be kept when the game ends.",
                         GetDataFolder(kUserFolder));
        break;
    }
    // A dialog for the player at the screen; the box writes the line for
    // the terminal or the session log that started the game first.
    os::ShowMessageBox(GetConfig("gamename", "").CStr(), text.CStr(), os::TMessageBoxKind::kWarning);
}

TString CPlayerProfile::TakePlayerNotice()
{
    // Take-once: the copy is returned and the field emptied, so a second call gives "".
    TString notice = mPlayerNotice;
    mPlayerNotice = TString();
    return notice;
}

CPlayerProfile* CPlayerProfile::Instance()
{
    return gProfile;
}

void CreatePlayerProfile(lua_State* script)
{
    // The old profile goes first, so only one ever exists and gProfile is null while the new one
    // is built.
    DestroyPlayerProfile();
    gProfile = new CPlayerProfile(script);
}

void DestroyPlayerProfile()
{
    CPlayerProfile* profile = gProfile;
    gProfile = nullptr;
    delete profile;
}

bool CPlayerProfile::IsUser(int index) const
{
    // Valid indexes are 0..count-1; -1 is not a user here.
    return index >= 0 && index < GetNumUsers();
}

int CPlayerProfile::GetUserScope()
{
    // With 3 users a stored "curuser" of 4 gives -1, the global scope.
    const int current = GetCurrentUser();
    return IsUser(current) ? current : kGlobal;
}

int CPlayerProfile::GetNumUsers() const
{
    return mPrefs->GetUserCount();
}

int CPlayerProfile::GetCurrentUser()
{
    // Raw stored value, unchecked, unlike GetUserScope.
    return mPrefs->GetInt("curuser", -1, kGlobal);
}

TString CPlayerProfile::GetCurrentUserName()
{
    return GetUserString("name", TString());
}

TString CPlayerProfile::GetUserName(int index)
{
    // Reading past the last user would add empty user rows.
    return IsUser(index) ? mPrefs->GetString("name", TString(), index) : TString();
}

bool CPlayerProfile::IsNameInUse(const TString& name)
{
    // Linear scan; GetUserName is only ever asked for indexes in range.
    for (int index = 0; index < GetNumUsers(); ++index) {
        if (GetUserName(index) == name)
            return true;
    }
    return false;
}

void CPlayerProfile::SetCurrentUser(int index)
{
    // -1 deselects; anything else must name a user (a stored -5 would be
    // read back as a user index by every caller).
    if (index != kGlobal && !IsUser(index)) {
        LogMessage("CPlayerProfile::SetCurrentUser: no user %d of %d", index, GetNumUsers());
        return;
    }
    // Committed before the progress loads, so the choice persists even if loading finds nothing.
    mPrefs->SetInt("curuser", index, kGlobal, true);
    // Deselecting (-1) leaves the score name and volumes untouched but still reloads progress from
    // the global scope.
    if (index >= 0) {
        mScores->SetParameter(1, GetUserName(index));
        ApplyVolumes();
    }
    // Clear is needed because LoadKeyItems adds to the held items; the solved list and boards due
    // are replaced by Load.
    mProgress->Clear();
    mProgress->Load(*mPrefs, index);
    // Normalises the flag under the new scope: any stored value other than 1, such as 2, is
    // written back as 0.
    SetUserInt("timedMode", GetUserInt("timedMode", 1) == 1 ? 1 : 0);
}

bool CPlayerProfile::CreateNewUser(const TString& name)
{
    if (IsNameInUse(name)) {
        LogMessage("CPlayerProfile::CreateNewUser: the name is in use");
        return false;
    }
    // The new user copies the current scope's settings, the global ones when nobody is selected.
    const int scope = GetUserScope();
    const int soundLevel = mPrefs->GetInt("soundlevel", kDefaultLevel, scope);
    const int musicLevel = mPrefs->GetInt("musiclevel", kDefaultLevel, scope);
    const int soundOff = mPrefs->GetInt("soundoff", 0, scope);
    // The next free index: with 3 users the new row is 3.
    const int index = GetNumUsers();
    // Storing at the next index adds the row; one commit for the whole user.
    mPrefs->SetString("name", name, index, false);
    mPrefs->SetInt("soundlevel", soundLevel, index, false);
    mPrefs->SetInt("musiclevel", musicLevel, index, false);
    // Only this last write commits, so the four values land together.
    mPrefs->SetInt("soundoff", soundOff, index, true);
    SetCurrentUser(index);
    return true;
}

bool CPlayerProfile::ChangeCurrentUserName(const TString& name)
{
    // With no current user the scope is -1, which matches no index, so any user already bearing
    // the name blocks the change.
    const int current = GetUserScope();
    for (int index = 0; index < GetNumUsers(); ++index) {
        if (index != current && GetUserName(index) == name) {
            LogMessage("CPlayerProfile::ChangeCurrentUserName: the name is in use");
            return false;
        }
    }
    SetUserString("name", name);
    return true;
}

void CPlayerProfile::DeleteUser(int index)
{
    // An index without a user has no scores to drop; reading its name
    // would add rows, and an empty name would drop nameless scores.
    if (!IsUser(index)) {
        LogMessage("CPlayerProfile::DeleteUser: no user %d of %d", index, GetNumUsers());
        return;
    }
    // The name is read before the row goes, since scores are dropped by name.
    mScores->RemoveUser(GetUserName(index));
    mPrefs->DeleteUser(index);
    // Deleting 0 of 3 leaves 2 and selects 1, the last; deleting the only user gives count 0 and
    // selects -1.
    const int next = index - 1 >= 0 ? index - 1 : GetNumUsers() - 1;
    SetCurrentUser(next);
}

int CPlayerProfile::GetUserInt(const TString& key, int defaultValue)
{
    // Each accessor resolves the scope anew, so a change of user takes effect at once.
    return mPrefs->GetInt(key, defaultValue, GetUserScope());
}

void CPlayerProfile::SetUserInt(const TString& key, int value)
{
    // Every set commits immediately.
    mPrefs->SetInt(key, value, GetUserScope(), true);
}

TString CPlayerProfile::GetUserString(const TString& key, const TString& defaultValue)
{
    return mPrefs->GetString(key, defaultValue, GetUserScope());
}

void CPlayerProfile::SetUserString(const TString& key, const TString& value)
{
    mPrefs->SetString(key, value, GetUserScope(), true);
}

int CPlayerProfile::GetHints()
{
    return GetUserInt("Hints", kDefaultHints);
}

void CPlayerProfile::SetHints(int hints)
{
    // Stored before the listener runs, so a listener reading GetHints sees the new count.
    SetUserInt("Hints", hints);
    if (gHintsListener)
        gHintsListener();
}

void CPlayerProfile::SetHintsListener(THintsListener listener)
{
    gHintsListener = listener;
}

int CPlayerProfile::GetUserTimedMode()
{
    return GetUserInt("timedMode", 1);
}

void CPlayerProfile::SetUserTimedMode(bool timed)
{
    SetUserInt("timedMode", timed ? 1 : 0);
}

TString CPlayerProfile::GetCompletedLevelName()
{
    return GetUserString("Level", TString());
}

void CPlayerProfile::SetCompletedLevelName(const TString& name)
{
    SetUserString("Level", name);
}

bool CPlayerProfile::IsFullScreen() const
{
    TPlatform* platform = TPlatform::GetInstance();
    return platform && platform->IsFullScreen();
}

void CPlayerProfile::StoreFullScreen()
{
    mPrefs->SetInt("fullscreen", IsFullScreen() ? 1 : 0, kGlobal, true);
}

void CPlayerProfile::ApplyVideoMode()
{
    // "fullscreen" defaults to 1, so a first run starts full screen; the volumes apply even
    // without a platform.
    if (TPlatform* platform = TPlatform::GetInstance())
        platform->SetDisplay(kDisplayWidth, kDisplayHeight, mPrefs->GetInt("fullscreen", 1, kGlobal) == 1);
    ApplyVolumes();
}

bool CPlayerProfile::ToggleFullScreen()
{
    TPlatform* platform = TPlatform::GetInstance();
    if (!platform)
        return false;
    // Flips the platform's present state, not the stored preference.
    const bool fullScreen = !platform->IsFullScreen();
    if (!platform->SetFullScreen(fullScreen))
        return false;
    // Stored only after the platform accepted the change.
    mPrefs->SetInt("fullscreen", fullScreen ? 1 : 0, kGlobal, true);
    return true;
}

void CPlayerProfile::ApplyVolumes()
{
    TSoundManager* sound = GetSoundManager();
    if (!sound)
        return;
    // Levels are thousandths: the default 750 gives 0.75.
    const float effects = float(GetUserInt("soundlevel", kDefaultLevel)) / 1000.0f;
    sound->SetGroupVolume(kEffectsGroup, effects);
    sound->SetGroupVolume(kInterfaceGroup, effects);
    sound->SetGroupVolume(kMusicGroup, float(GetUserInt("musiclevel", kDefaultLevel)) / 1000.0f);
    // Either 0 or 1, depending on the mutes.
    sound->SetMasterVolume(MasterVolumeFor(1.0f));
}

bool CPlayerProfile::IsSoundMuted()
{
    if (GetUserInt("soundoff", 0) != 0)
        return true;
    TGameState* state = TGameState::GetInstance();
    // A game-state mute counts even when "soundoff" is 0.
    return state && state->QueryMuteGame();
}

void CPlayerProfile::ToggleSoundMute()
{
    // Flips 0 and 1; a stored 2 becomes 1.
    const int mute = (GetUserInt("soundoff", 0) + 1) % 2;
    // The bus hears the new value before it is stored.
    if (TGameState* state = TGameState::GetInstance())
        state->SetStateInt("mute", mute);
    SetUserInt("soundoff", mute);
    if (TSoundManager* sound = GetSoundManager())
        sound->SetMasterVolume(MasterVolumeFor(1.0f));
}

float CPlayerProfile::MasterVolumeFor(float volume)
{
    // A portal host's mute wins; the player's own mute is part of what its
    // unmute restores.
    if (KeepPortalVolume(GetUserInt("soundoff", 0) != 0 ? 0.0f : volume))
        return 0.0f;
    return IsSoundMuted() ? 0.0f : volume;
}

float CPlayerProfile::ScaleMasterVolume(float volume)
{
    // No profile means no player mute: only the portal's answer applies.
    CPlayerProfile* profile = Instance();
    if (!profile)
        return KeepPortalVolume(volume) ? 0.0f : volume;
    return profile->MasterVolumeFor(volume);
}

void CPlayerProfile::LogHighScore(int score, bool medal1, bool medal2)
{
    mScores->AddLocalScore(score, true, nullptr);
    if (medal1)
        mScores->AddMedal(kMedalNames[0], false, kMedalGameData);
    if (medal2)
        mScores->AddMedal(kMedalNames[1], true, kMedalGameData);
    if (TGameState* state = TGameState::GetInstance())
        state->SetStateInt("LastGameHiScore", score);
}

int CPlayerProfile::NumMedalsToSubmit()
{
    return mScores->CountMedalsToSubmit();
}

int CPlayerProfile::NumEarnedMedals()
{
    return mScores->CountEarnedMedals();
}

TString CPlayerProfile::GetMedalName(int n)
{
    // Each medal getter asks GetMedal for one field, passing null for the rest; a false answer
    // gives "" or 0.
    TString name;
    return mScores->GetMedal(n, &name, nullptr, nullptr, nullptr) ? name : TString();
}

int CPlayerProfile::GetMedalType(int n)
{
    int perMode = 0;
    return mScores->GetMedal(n, nullptr, &perMode, nullptr, nullptr) ? perMode : 0;
}

TString CPlayerProfile::GetMedalGameMode(int n)
{
    TString mode;
    return mScores->GetMedal(n, nullptr, nullptr, &mode, nullptr) ? mode : TString();
}

TString CPlayerProfile::GetMedalGameData(int n)
{
    TString data;
    return mScores->GetMedal(n, nullptr, nullptr, nullptr, &data) ? data : TString();
}

TString CPlayerProfile::GetQZGameModeName(int index)
{
    // Bounds come from the array size: index 5 answers "".
    return index >= 0 && index < int(std::size(kGameModeNames)) ? TString(kGameModeNames[index]) : TString();
}

TString CPlayerProfile::GetQZMedalName(int index)
{
    return index >= 0 && index < int(std::size(kMedalNames)) ? TString(kMedalNames[index]) : TString();
}

void CPlayerProfile::SetTimerPause(TTimerPause pause)
{
    gTimerPause = pause;
}

void CPlayerProfile::PauseTimer()
{
    TWindowManager* windows = GetWindowManager();
    // Each step may be null; any missing link leaves the timer unpaused.
    TWindow* root = windows ? windows->GetRoot() : nullptr;
    TWindow* timer = root ? root->FindChild("Timer", -1) : nullptr;
    if (timer && gTimerPause)
        gTimerPause(timer);
}

void CPlayerProfile::QuitToMainMenu()
{
    if (TWindowManager* windows = GetWindowManager()) {
        TWindow* top = windows->GetTopModal();
        // Pops until the top has no parent; if a pop leaves the same top, the loop stops instead
        // of spinning.
        while (top && top->GetParent()) {
            windows->PopModalByName(top->GetIdString());
            TWindow* below = windows->GetTopModal();
            if (below == top)
                break;
            top = below;
        }
        // Searched under whatever top remains after the pops.
        if (TWindow* debug = top ? top->FindChild("debuglevelselect", -1) : nullptr) {
            if (TWindow* parent = debug->GetParent()) {
                // Detached now so it leaves the tree at once; the window manager frees it later.
                parent->RemoveChild(debug);
                windows->DeleteWindowLater(debug);
            }
        }
    }
    // Runs even without a window manager.
    RevertProgress();
}

void CPlayerProfile::RevertProgress()
{
    // The key items go back to what was saved: keeping none would let the
    // next save end the stored list at nothing.
    mProgress->Clear();
    // Read back under the same scope SaveProgress writes to.
    mProgress->LoadKeyItems(*mPrefs, GetUserScope());
}

void CPlayerProfile::SaveProgress()
{
    // Save commits only on its last write, so the stored record changes as a whole.
    mProgress->Save(*mPrefs, GetUserScope());
}
