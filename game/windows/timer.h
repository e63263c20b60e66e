#pragma once
// The countdown of timed mode. "scripts/timer.lua" creates it (window type
// and name "Timer") with the texts "timerTxt" (remaining time, m:ss) and
// "mod" (the last bonus or penalty, shown for a second) beside it; the game
// window starts it with the level's time limit and holds it until the
// opening conversation ends. Finds give bonuses, wrong clicks penalties;
// popups pause it (dimming the game under them) and the paused time is
// given back at the first tick after; so is the time any other popup
// covered the level (its modal clock stood still). When the time runs out
// "scripts/gameover.lua" opens, once per start. The player's "timedMode"
// is read at every tick, bonus and penalty; a limit of 0 is no countdown
// at all. GetFractionLeft feeds every game mode's score; the idle and
// help-delay stamps pace the hidden-object game's help.
//
// Times are readings of the platform's millisecond clock (GetTimer),
// compared as unsigned differences. Main thread only.

#include "core/platform/tstring.h"
#include "core/windows/window.h"

#include <cstdint>
#include <memory>

class TColor;

class TTimer : public TWindow {
public:
    static constexpr uint32_t kHelpDelayMs = 30000;
    static constexpr uint32_t kIdleLongMs = 90000;
    static constexpr uint32_t kModShownMs = 1000;
    static constexpr int kPenaltySeconds = 10;
    // Alpha of the pause overlay's black.
    static constexpr float kPauseDim = 0.78125f;

    TTimer();
    ~TTimer() override;

    static TWindow* Create();
    static WindowFactory GetFactory() { return &TTimer::Create; }
    TString GetClassName() const override { return "TTimer"; }
    bool IsKindOf(WindowFactory id) const override { return id == GetFactory() || TWindow::IsKindOf(id); }

    // Every 100 ms; always true.
    bool OnAnimate() override;

    // Limit := seconds; starts now, then one tick at once. 0 seconds: no
    // countdown (no game over, the fraction left stays 1).
    void Start(int seconds);
    void Hold();
    void Release();
    // Records the pause and dims the game.
    void Pause();
    // Timed mode only.
    void AddBonus(int seconds);
    void Penalize();
    // The level is complete and the countdown goes out of the tree, where
    // no tick of its own is left: its last bonus or penalty still lives
    // out its second and is cleared at its end (at once when it is over),
    // whatever covers the level meanwhile. The time stays on its plate.
    void ClearModAfterItsSecond();
    // (limit - elapsed) / limit; below 0 after expiry; 1 without a
    // countdown.
    float GetFractionLeft() const;
    void RestartHelpDelay();
    uint32_t GetHelpDelayStamp() const { return mHelpDelayStamp; }
    void ResetIdle();
    bool IsIdleLong() const;

    // "timerTxt" := minutes:seconds, each at least two digits, on its
    // plate.
    void ShowTime(int seconds);
    static TString FormatTime(int seconds);

    int GetLimitMs() const { return mLimit; }
    bool IsHeld() const { return mHeld; }
    bool IsPaused() const { return mPaused; }
    bool IsGameOver() const { return mGameOver; }
    TWindow* GetPauseOverlay() const { return mOverlay; }

private:
    void ShowPauseOverlay();
    void RemovePauseOverlay();
    // While the overlay shows: its black is written again after each new
    // display.
    void ListenForDisplays(bool listen);
    // The text of a label window; a text widget also takes `colour`.
    void SetText(const char* name, const TString& text, const TColor* colour = nullptr);
    // "timerTxt" := `text`; its plate "timerPlate" shows only under a time.
    void SetTimeText(const TString& text);
    static bool IsTimedMode();
    // How long the level's modal window was covered since the last tick:
    // its clock stood still while the platform's ran on. Every popup over
    // the level does this, whether it pauses the timer or not.
    int32_t TakeCoveredTime(uint32_t now);

    class CDisplayListener;
    TWindow* mOverlay = nullptr;
    std::unique_ptr<CDisplayListener> mDisplayListener;
    uint32_t mHelpDelayStamp = 0;
    bool mHeld = false;
    uint32_t mIdleStamp = 0;
    int32_t mLimit = 0;
    uint32_t mStart = 0;
    uint32_t mTextStamp = 0;
    // A pause or hold is in progress since mPauseStart.
    bool mPaused = false;
    uint32_t mPauseStart = 0;
    bool mCountdown = false;
    bool mGameOver = false;
    // The platform's and the modal clock's readings at the last tick.
    bool mTicked = false;
    uint32_t mTickAt = 0;
    int mTickClock = 0;
};
