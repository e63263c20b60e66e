#pragma once
// The player profile: the one owner of everything kept per player. It owns
// the preferences database ("user:prefsdb.dat"), the score manager and the
// progress record; keeps the list of players ("users", the user rows of the
// database) with the current one in the global key "curuser"; holds each
// player's settings (volumes, mute, hints, timed mode, last level); applies
// the display mode and the volumes; and hands finished scores and medals to
// the score manager.
//
// Per-user values are read and written under the current user's index;
// without a current user (-1) they live in the global scope. Nothing is
// cached: every read goes to the database, and every write commits.
//
// The script functions (playerprofileapi.h) are bound once into a script
// state and reach whichever profile is current, so they stay harmless while
// none exists.
//
// Main thread only.

#include "core/platform/tstring.h"

#include <memory>

struct lua_State;
class CGameProgress;
class TPrefsDB;
class TQzHiscores;
class TWindow;

class CPlayerProfile {
public:
    static constexpr int kDisplayWidth = 800;
    static constexpr int kDisplayHeight = 600;
    static constexpr int kDefaultLevel = 750; // of "soundlevel" and "musiclevel"; 1000 is full
    static constexpr int kDefaultHints = 3;

    // Makes the progress record, binds the script functions into `script`
    // (when not null), opens the preferences database and the score
    // manager, then selects the stored current user.
    explicit CPlayerProfile(lua_State* script);
    // Closes the preferences database, then the score manager, then the
    // progress record. The bound script functions stay and do nothing.
    ~CPlayerProfile();
    CPlayerProfile(const CPlayerProfile&) = delete;
    CPlayerProfile& operator=(const CPlayerProfile&) = delete;

    // The current profile; null before CreatePlayerProfile and after
    // DestroyPlayerProfile.
    static CPlayerProfile* Instance();

    // Users.
    int GetNumUsers() const;
    // Global "curuser" as stored, -1 when unset.
    int GetCurrentUser();
    TString GetCurrentUserName();
    // Empty for an index without a user.
    TString GetUserName(int index);
    // Whether some user is called `name` (the engine's string comparison).
    bool IsNameInUse(const TString& name);
    // -1..count-1 becomes the current user: the score manager takes the
    // name, the volumes apply, the progress reloads. Any other index is
    // ignored (logged).
    void SetCurrentUser(int index);
    // Appends a user who starts with the current user's volumes and mute,
    // and selects it. False (logged, nothing changed) when the name is in
    // use already: the score tables know players by name only.
    bool CreateNewUser(const TString& name);
    // False (logged) when another user has that name.
    bool ChangeCurrentUserName(const TString& name);
    // Drops the user's scores and medals and its row, then selects the user
    // before it (or the last one). An index without a user is ignored.
    void DeleteUser(int index);

    // Per-user values of the current user (global without one).
    int GetUserInt(const TString& key, int defaultValue);
    void SetUserInt(const TString& key, int value);
    TString GetUserString(const TString& key, const TString& defaultValue);
    void SetUserString(const TString& key, const TString& value);

    int GetHints();
    // Stores the count, then tells the hint counters (SetHintsListener).
    void SetHints(int hints);
    using THintsListener = void (*)();
    // The function told after every change of the hint count, whoever
    // makes it (null: none). Outlives profiles.
    static void SetHintsListener(THintsListener listener);
    // 1 or 0, default 1.
    int GetUserTimedMode();
    void SetUserTimedMode(bool timed);
    // The last level script opened ("Level").
    TString GetCompletedLevelName();
    void SetCompletedLevelName(const TString& name);
    TString GetJournalPage() const { return mJournalPage; }
    void SetJournalPage(const TString& page) { mJournalPage = page; }
    // Accepted and ignored (one game mode).
    void SetCurrentGameMode(int mode) {}

    // Display.
    // The platform's present state; false without a platform.
    bool IsFullScreen() const;
    // Global "fullscreen" := the platform's present state.
    void StoreFullScreen();
    // 800 x 600, full screen unless global "fullscreen" (default 1) is not 1;
    // then ApplyVolumes.
    void ApplyVideoMode();
    // Asks the platform for the other state; stores it in "fullscreen"
    // unless the platform refused (false).
    bool ToggleFullScreen();

    // Sound.
    // Effects (groups 1000 and 0) at "soundlevel" / 1000, music (1001) at
    // "musiclevel" / 1000, master 0 while muted, else 1.
    void ApplyVolumes();
    // The player's "soundoff", or a mute that the game-state bus reports
    // (a portal may mute the game).
    bool IsSoundMuted();
    // Flips "soundoff", tells the game-state bus ("mute") and sets the
    // master volume accordingly.
    void ToggleSoundMute();
    // What the master volume should be for `volume` (a fade's or a screen's
    // level): 0 while the current profile is muted, else `volume`; `volume`
    // itself without a profile. Fades and screens that set the master
    // volume go through it so that the player's mute stays in force. While
    // a portal host keeps the game quiet it is 0, and the volume asked for
    // is what the host's unmute brings back.
    static float ScaleMasterVolume(float volume);

    // Scores and medals of the current user.
    // The score into the local table; medal 1 (per game) and medal 2 (per
    // game mode) when earned; the game state "LastGameHiScore".
    void LogHighScore(int score, bool medal1, bool medal2);
    int NumMedalsToSubmit();
    int NumEarnedMedals();
    // Medal n (0-based) of the current user; empty or 0 when there is none.
    TString GetMedalName(int n);
    int GetMedalType(int n);
    TString GetMedalGameMode(int n);
    TString GetMedalGameData(int n);
    // 0..4 and 0..1 name the score server's game modes and medals; other
    // indexes answer "".
    static TString GetQZGameModeName(int index);
    static TString GetQZMedalName(int index);

    // Screens.
    // Pauses the window "Timer" (anywhere under the root) through the
    // pause function the timer's module installed.
    void PauseTimer();
    using TTimerPause = void (*)(TWindow* timer);
    // The function that pauses a "Timer" window when it is a timer (null:
    // PauseTimer does nothing). Outlives profiles.
    static void SetTimerPause(TTimerPause pause);
    // Pops every modal window above the screen root, removes a
    // "debuglevelselect" window there, and drops the progress made since
    // the last save: key items and inventory (the solved list stays).
    void QuitToMainMenu();
    // Drops the progress made since the last save: key items and inventory
    // go back to what was saved (the solved list stays).
    void RevertProgress();

    // Progress.
    // The progress record under the current user.
    void SaveProgress();
    CGameProgress& GetProgress() { return *mProgress; }

    TPrefsDB& GetPrefs() { return *mPrefs; }
    TQzHiscores& GetScores() { return *mScores; }

    // What the player screen tells the player once: that the saved players
    // could not be read and where the damaged file was kept. "" when there
    // is nothing to tell, and after the first call.
    TString TakePlayerNotice();

private:
    // A damaged preferences file becomes the player screen's notice; one
    // that cannot be kept at all (a folder that takes no writes, a file of
    // an older version) is said at once, in a message box and on standard
    // error, and the game goes on.
    void ReportPrefsState();
    float MasterVolumeFor(float volume);
    // The current user's index for per-user values: "curuser", or -1 (the
    // global scope) when that names no user (a damaged file), so that a
    // read never adds user rows.
    int GetUserScope();
    bool IsUser(int index) const;

    TString mJournalPage;
    TString mPlayerNotice;
    std::unique_ptr<CGameProgress> mProgress;
    std::unique_ptr<TPrefsDB> mPrefs;
    std::unique_ptr<TQzHiscores> mScores;
};

// Deletes a profile that exists, then makes a new one (binding the script
// functions into `script`, the window script's state in the program) and
// makes it current.
void CreatePlayerProfile(lua_State* script);
// Deletes the current profile.
void DestroyPlayerProfile();
