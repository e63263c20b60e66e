#pragma once
// The base of every window in which the player plays a level: the
// hidden-object scenes, the mini-games and the level-select map. A level is
// a window script that creates one such window inside a modal window; the
// window's description holds the level's settings.
//
// The base reads the level's common keys ("journal", "solved",
// "conversation", "NextLevelScript", "CutScene", "CutScene2", "Time",
// "music", "ambient", "AnimTex<n>"/"AnimX<n>"/"AnimY<n>" and
// "Particle<n>"/"ParticleX<n>"/"ParticleY<n>"), plays the animations and
// effects, starts the music and ambient loop, runs the opening conversation
// ("<conversation>-pre") and the fade-in, starts and holds the "Timer",
// opens "scripts/pause.lua" on Escape, and completes the level: score to
// the profile, progress saved, timer removed, closing conversation (the
// conversation up to its first "-"), then the journal page (with "solved")
// or the fade towards "NextLevelScript".
//
// Level begin and the second cut scene are noticed by the first draws but
// run after the frame (a task on the platform's frame list): they open
// windows and run scripts, which must not happen inside a frame. A cut
// scene is shown through the window script's "DisplaySplash" (after
// "NoAbortStyle" becomes the default style), except in a level window
// named "office" once the player's "Level" is set; showing the second one
// sets "Level" to the office's script, so the office shows its cut scenes
// on the first visit only. A shown level-begin cut scene brings the sound
// back itself and takes the place of the fade-in. Where no movie plays,
// "DisplaySplash" returns at once and the level plays on.
//
// A level script nests its game window in one window of the level's modal
// window: the grandparent (the modal window) is where "scripts/timer.lua"
// and "scripts/dialogue.lua" build the "Timer" and the "Dialogue".
//
// Game modes derive from it, answer GetScore (see ScoreFromTimer) and call
// CompleteLevel when their goal is reached; CompleteLevel acts once per
// window. The script functions "LevelSkip" and "RestartLevel" complete or
// restart the newest live game window's level. Main thread only.

#include "core/platform/assetmap.h"
#include "core/platform/tstring.h"
#include "core/windows/window.h"

#include <memory>

class TDialogue;
class TSprite;
class TTimer;
class TWindowStyle;

class TGameWindow : public TWindow {
public:
    static constexpr const char* kDefaultNextLevel = "find/pub/pub.lua";
    static constexpr int kTickMs = 50;
    static constexpr int kTimerTickMs = 100;
    static constexpr unsigned char kPauseKey = 27;

    TGameWindow();
    ~TGameWindow() override;

    // Not a window type of its own: game modes register their factories.
    static TWindow* Identity();
    static WindowFactory GetFactory() { return &TGameWindow::Identity; }
    TString GetClassName() const override { return "TGameWindow"; }
    bool IsKindOf(WindowFactory id) const override { return id == GetFactory() || TWindow::IsKindOf(id); }

    // Reads the level keys, takes the focus of its modal window, builds the
    // animations and effects, starts the 50 ms tick, then InitGame. The
    // window script applies the name afterwards, the base PostInit the
    // layout.
    void Init(TWindowStyle& style) override;
    // Layout, CreateGUI, StartTimer.
    void PostInit(TWindowStyle& style) override;
    // Notices level begin, the second cut scene and the media; draws the
    // animation and effect containers.
    void Draw() override;
    // Marks the screen dirty while something in the level moves (see
    // IsAnythingMoving) or a draw has work to notice, then UpdateGame.
    bool OnAnimate() override;
    // FilterKey first; Escape opens "scripts/pause.lua".
    bool OnChar(unsigned char c) override;

    // Game-mode hooks.
    virtual void InitGame(TWindowStyle& style) {}
    virtual int GetScore() = 0;
    virtual void CreateGUI(TWindowStyle& style) {}
    // True: the game consumed the character.
    virtual bool FilterKey(unsigned char c) { return false; }
    // Per-tick work; false ends the tick.
    virtual bool UpdateGame() { return true; }
    // Whether the level's picture may change from one tick to the next
    // without anything marking the screen: things that only move because
    // they are drawn again. A mode that has not accounted for everything it
    // draws answers true, and is drawn on every tick.
    virtual bool IsAnythingMoving() { return true; }
    // The level's own looping animations and particle effects, if it has
    // any: they move on every frame.
    bool HasLevelAnimations() const;
    // Whether the window is a level the player plays, which a portal host
    // hears of as one game (the map is not).
    virtual bool IsPlayedLevel() const { return true; }

    // The level end (see the header comment). A second call is ignored.
    void CompleteLevel();
    // The level starts again through a fade, with the progress as last
    // saved: what this attempt collected goes. The game-over screen offers
    // it as "try again".
    void RestartLevel();
    bool IsLevelCompleted() const { return mCompleted; }
    // The level has begun: its opening fade and conversation have started.
    bool IsLevelBegun() const { return !mBeginPending; }
    // Opens the fade: a fade-in, a fade-out towards the next level script
    // with the "solved" name, or a fade-out towards nothing.
    void FadeTransition(bool fadeIn, bool toNext);
    // Runs "scripts/timer.lua" in the grandparent, then starts the "Timer"
    // found there with the time limit, ticking every 100 ms, held until
    // the opening conversation ends.
    void StartTimer();
    // Opening conversation, "notime" hidden in timed mode, then the cut
    // scene or the fade-in. Runs once, after the first frame; for a level
    // that cannot be played, a fade back to the map instead.
    void BeginLevel();
    // The level cannot be played (its scene could not be loaded): it
    // begins nothing (no conversation, no countdown) and goes back to the
    // map, solving nothing, as soon as it is shown.
    void SetUnplayable() { mUnplayable = true; }
    bool IsUnplayable() const { return mUnplayable; }

    // The "Timer" under the root when it is a timer; null otherwise.
    static TTimer* FindTimer();
    // The "Dialogue" under the root, made by "scripts/dialogue.lua" (run
    // in the grandparent) when there is none; raised and given the focus.
    // Null when the script made none.
    TDialogue* GetDialogue();

    // Hands a journal window the next level script and the solved scene
    // (the journal's module installs it; without one a solved level fades
    // on directly and the fade records the scene).
    using TJournalHandOver = void (*)(TWindow* journal, const TString& nextLevel, const TString& solved);
    static void SetJournalHandOver(TJournalHandOver handOver);

    // The scoring frame of the game modes: `base` + trunc(weight x the
    // timer's fraction left); 0 without a timer.
    static int ScoreFromTimer(int base, float weight);

    const TString& GetNextLevelScript() const { return mNextLevelScript; }
    void SetNextLevelScript(const TString& script) { mNextLevelScript = script; }
    const TString& GetSolved() const { return mSolved; }
    const TString& GetConversation() const { return mConversation; }
    int GetTimeLimit() const { return mTimeLimit; }
    const std::shared_ptr<TSprite>& GetAnimations() const { return mAnimations; }
    const std::shared_ptr<TSprite>& GetParticles() const { return mParticles; }
    TAssetMap& GetAssets() { return mAssets; }

    // Run when the opening conversation ends: "title" hidden, "Timer"
    // released, then OnLevelBegun.
    void OnOpeningConversationEnded();
    // Run when the closing conversation ends: the journal page when the
    // level solved a scene, else the fade towards the next level.
    void OnClosingConversationEnded();

protected:
    // The opening conversation has ended and the timer runs: scenes fill
    // their item list here.
    virtual void OnLevelBegun() {}

private:
    class CAfterFrame;
    friend class CAfterFrame;

    // The work the draws noticed, run after the frame.
    void RunAfterFrame();
    void RequestAfterFrame();
    void OpenJournalPage();
    // Whether this window shows its cut scenes: the office only until the
    // player's "Level" is set, every other level always.
    bool ShowsCutScenes() const;
    // Runs the cut scene `movie` in the window script (see the header
    // comment).
    void ShowCutScene(const TString& movie);

    TString mNextLevelScript;
    TString mConversation;
    bool mMediaPending = false;
    bool mBeginPending = false;
    bool mBeginQueued = false;
    bool mCompleted = false;
    bool mUnplayable = false;
    TString mMusic;
    TString mAmbient;
    TString mSolved;
    TString mCutScene;
    TString mCutScene2;
    int mTimeLimit = 0;
    TAssetMap mAssets;
    std::shared_ptr<TSprite> mAnimations;
    std::shared_ptr<TSprite> mParticles;
    CAfterFrame* mAfterFrame = nullptr;
};
