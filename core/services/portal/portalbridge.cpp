/*
 * Keeps the whole bridge in one file-wide record. The host's numbered messages and the game's
 * reports update it, and commands go out packed into WM_USER messages through the platform. The
 * same record drives the portal clock, the pointer and the mute. Hand-over and take-back pair up
 * through hostHolding and the hold's start tick. Most changes to the game, pause, hold, wait or
 * mute flags end in UpdatePortalMute, which saves the master volume and later restores it.
 */
#include "core/services/portal/portalbridge.h"

#include "core/os/system/clock.h"
#include "core/os/window/mainwindow.h"
#include "core/os/window/messagequeue.h"
#include "core/os/window/messages.h"
#include "core/platform/clock.h"
#include "core/platform/log.h"
#include "core/platform/platform.h"
#include "core/platform/platformimpl.h"
#include "core/services/portal/hostcommand.h"
#include "core/sound/soundmanager.h"

#include <algorithm>
#include <atomic>

namespace {

// The host's numbered messages.
enum : int {
    // The numbers the host sends in "windowmessage"; four different numbers all mean resume.
    kHostMenu = 1,
    kHostWait = 2,
    kHostWaitEnd = 3,
    kHostTakeControl = 4,
    kHostResume = 5,
    kHostResume2 = 6,
    kHostStartPlay = 7,
    kHostRestart = 8,
    kHostResume3 = 9,
    kHostResume4 = 10,
};

// Its defaults are the state at the start of a run: at the menu, no game, no hold and no restart
// interval.
struct TBridgeState {
    bool readyCommandSent = false;
    bool menuJumpRequested = false;
    bool restartRequested = false;
    bool hostWaiting = false;
    bool hostMuteRequested = false;
    bool portalMuted = false;
    float savedVolume = 0.0f;
    bool hostHolding = false;
    bool gameInProgress = false;
    bool gamePaused = false;
    bool scoreSubmitted = false;
    int breakpointCount = 0;
    uint32_t holdStartTick = 0;
    // No broadcast yet since play started: the next one goes out at once.
    bool broadcastSent = false;
    uint32_t lastBroadcastTick = 0;
    int portalLevel = 0;
    int portalSublevel = 0;
    // Game time of the current game; paused at 0 until the host starts play.
    TClock portalClock;
    bool atMenu = true;
    // -1 means no interval, so ComIntervalElapsed stays false.
    int comInterval = -1;
};

TBridgeState gBridge;
// The engine's clock asks for the time the host held the game from any
// thread (the sound thread reads the clock), so the modes and the held
// total are atomic; the rest of the bridge lives on the main thread.
std::atomic<bool> gMsnMode{false};
std::atomic<bool> gZylomMode{false};
std::atomic<uint32_t> gHeldTotal{0};

bool IsPortalMode()
{
    return gMsnMode || gZylomMode;
}

// The bridge's intervals are unsigned differences of these ticks, which stay right when the
// counter wraps around.
uint32_t GetTickCount()
{
    return os::TimeGetTime();
}

// Whole seconds, truncated: 61999 ms of play give 61.
int PortalSeconds()
{
    return gBridge.portalClock.GetTime() / 1000;
}

TPlatformImpl* GetImpl()
{
    TPlatform* platform = TPlatform::GetInstance();
    return platform ? platform->GetImpl() : nullptr;
}

void PostParts(const TString& text)
{
    // Without a platform nothing is posted and no error is reported.
    TPlatformImpl* impl = GetImpl();
    if (!impl)
        return;
    // What the host does with a message is its own affair; a host that has
    // gone is noticed by the event pump.
    for (const THostCommandPart& part : PackHostCommand(text))
        impl->SendHostMessage(os::kWmUser, part.first, part.second);
}

// The portal clock runs only while a game runs, the game has not paused it
// and the host does not hold the game.
void ResumePortalClock()
{
    // A game the host has not started, or one that has already ended, keeps the clock stopped.
    if (gBridge.gameInProgress)
        gBridge.portalClock.Start();
}

// Resets to 0, then starts at once unless the game is paused or the host holds it; in that case
// the later resume starts it.
void RestartPortalClock()
{
    gBridge.portalClock.Reset(0);
    if (!gBridge.gamePaused && !gBridge.hostHolding)
        gBridge.portalClock.Start();
}

TString GameRecord(int score)
{
    return TString::Format("<game><score>%d</score><time>%d</time></game>", score, PortalSeconds());
}

} // namespace

void PostHostCommand(const TString& text, bool handToHost)
{
    if (!IsPortalMode())
        return;
    // That host reads no commands and sends no start of play: a command
    // means a game runs, and the sound follows.
    if (HasPqOption()) {
        gBridge.gameInProgress = true;
        UpdatePortalMute();
        return;
    }
    // This is checked before anything is posted, so a refused command also skips the hand-over and
    // the mute update.
    if (text.Length() > kMaxHostCommandLength) {
        LogMessage("ERROR: PostHostCommand: a command of %d characters is longer than %d, not posted",
                   text.Length(), kMaxHostCommandLength);
        return;
    }
    if (gZylomMode)
        handToHost = false;
    PostParts(text);
    if (handToHost)
        HandControlToHost();
    UpdatePortalMute();
}

void SetPortalMsnMode()
{
    gMsnMode = true;
}

void SetPortalZylomMode()
{
    gZylomMode = true;
}

bool IsMsnMode()
{
    return gMsnMode;
}

bool IsZylomMode()
{
    return gZylomMode;
}

void PortalScoreSubmit(int score)
{
    // Zylom's record adds the level and sublevel, and marks the score as submitted, which
    // PortalRestartIfDue waits for. MSN's record has only the score and the time.
    if (gZylomMode) {
        gBridge.scoreSubmitted = true;
        PostHostCommand(
            FormatHostCommand("ScoreSubmit",
                              TString::Format("<game><score>%d</score><time>%d</time><level>%d</level>"
                                              "<sublevel>%d</sublevel></game>",
                                              score, PortalSeconds(), gBridge.portalLevel,
                                              gBridge.portalSublevel)),
            false);
    } else if (gMsnMode) {
        PostHostCommand(FormatHostCommand("ScoreSubmit", GameRecord(score)), false);
    }
}

void PortalGameEnd()
{
    if (!IsPortalMode())
        return;
    gBridge.gameInProgress = false;
    // Zylom never hands over, so nothing else would stop the game's time.
    gBridge.portalClock.Pause();
    PostHostCommand(FormatHostCommand("GameEnd", "<gamedata></gamedata>"), true);
}

void PortalScoreBroadcast(int score)
{
    if (!IsPortalMode() || !gBridge.gameInProgress)
        return;
    const uint32_t now = GetTickCount();
    // The first broadcast after play starts always goes out; after that, one per 5000 ms at most.
    // Example: last sent at 10000 and now 14000 gives 4000, so this one is skipped.
    if (gBridge.broadcastSent && now - gBridge.lastBroadcastTick < kScoreBroadcastIntervalMs)
        return;
    gBridge.broadcastSent = true;
    gBridge.lastBroadcastTick = now;
    PostHostCommand(FormatHostCommand("ScoreBroadcast", GameRecord(score)), false);
}

void SetPortalLevel(int level, int sublevel)
{
    gBridge.portalLevel = level;
    gBridge.portalSublevel = sublevel;
}

void PortalGameBreak()
{
    if (!IsPortalMode())
        return;
    // Breakpoints count from 1 in each game, because the host's start of play resets the count to
    // 0.
    ++gBridge.breakpointCount;
    PostHostCommand(FormatHostCommand("GameBreak", TString::Format("<data><breakpoint>%d</breakpoint></data>",
                                                                   gBridge.breakpointCount)),
                    true);
}

void PortalGameReady(const TString& mode)
{
    TString argument("<data><mode>");
    argument += EscapeHostText(mode);
    argument += "</mode></data>";
    PostHostCommand(FormatHostCommand("GameReady", argument), true);
}

void PortalLoadBroadcast(int percent)
{
    // Progress reports stop once SessionReady has been sent.
    if (!gMsnMode || gBridge.readyCommandSent)
        return;
    // Example: 150 is posted as 100, and -5 as 0.
    percent = std::clamp(percent, 0, 100);
    PostHostCommand(
        FormatHostCommand("LoadBroadcast",
                          TString::Format("<data><percentcomplete>%d</percentcomplete></data>", percent)),
        true);
}

void PortalSessionReady()
{
    if (!IsPortalMode() || gBridge.readyCommandSent)
        return;
    gBridge.readyCommandSent = true;
    PostHostCommand(FormatHostCommand("SessionReady", "<data></data>"), true);
}

void PortalGamePause(bool pause)
{
    // A repeated pause or resume changes nothing.
    if (!IsPortalMode() || pause == gBridge.gamePaused)
        return;
    gBridge.gamePaused = pause;
    // While the host holds the game its clock is already paused, so only the flag changes.
    // TakeControlFromHost reads that flag to decide whether to resume the clock.
    if (!gBridge.hostHolding) {
        if (pause)
            gBridge.portalClock.Pause();
        else
            ResumePortalClock();
        if (gZylomMode)
            PostHostCommand(
                FormatHostCommand("GamePause", pause ? "<data>true</data>" : "<data>false</data>"), false);
    }
    UpdatePortalMute();
}

void PortalRestartIfDue()
{
    // "Restart" is posted bare, without the name("argument") form. Example: an interval of 30, 31
    // seconds of play and an earlier Zylom ScoreSubmit.
    if (gZylomMode && ComIntervalElapsed() && gBridge.scoreSubmitted)
        PostHostCommand("Restart", false);
}

void OnHostWindowMessage(int number)
{
    if (!IsPortalMode())
        return;
    switch (number) {
    case kHostMenu:
        gBridge.menuJumpRequested = true;
        break;
    case kHostWait:
        gBridge.hostWaiting = true;
        break;
    case kHostWaitEnd:
        gBridge.hostWaiting = false;
        break;
    case kHostTakeControl:
        // With "-pq=" the game lets go of any mouse capture it holds before handing over.
        if (HasPqOption()) {
            TPlatformImpl* impl = GetImpl();
            if (impl && impl->GetMessageQueue() && impl->GetMessageQueue()->HasCapture())
                impl->GetMessageQueue()->ReleaseCapture();
        }
        HandControlToHost();
        break;
    case kHostResume:
    case kHostResume2:
    case kHostResume3:
    case kHostResume4:
        TakeControlFromHost();
        break;
    case kHostStartPlay:
        // Resets the per-game state: the next broadcast goes out at once. The pause flag is
        // cleared before the take-back so that the take-back restores the clock and the pointer.
        gBridge.gameInProgress = true;
        gBridge.broadcastSent = false;
        gBridge.lastBroadcastTick = 0;
        gBridge.gamePaused = false;
        TakeControlFromHost();
        RestartPortalClock();
        gBridge.breakpointCount = 0;
        // The first start of play only leaves the menu. Any later start, with the game not at the
        // menu, also asks for a restart, which the game picks up through QueryPortalRestart.
        if (gBridge.atMenu)
            gBridge.atMenu = false;
        else
            gBridge.restartRequested = true;
        break;
    case kHostRestart:
        gBridge.restartRequested = true;
        break;
    default:
        break;
    }
    // In a portal mode every message, known or not, ends with the mute check, since waits, holds
    // and game starts change what keeps the game quiet.
    UpdatePortalMute();
}

void HandControlToHost()
{
    // A second hand-over during a hold keeps the first start tick, so the held time counts from
    // the first.
    if (gBridge.hostHolding)
        return;
    gBridge.hostHolding = true;
    gBridge.holdStartTick = GetTickCount();
    // With the game paused, the clock is already stopped and the pointer is left as it is; the
    // hold still counts its time.
    if (gBridge.gamePaused)
        return;
    gBridge.portalClock.Pause();
    TPlatform* platform = TPlatform::GetInstance();
    if (!platform)
        return;
    // The host's own pointer while it has control: the game's is hidden
    // and the system arrow shows over the window.
    platform->ShowSystemCursor(false);
    if (os::TMainWindow* window = platform->GetImpl()->GetMainWindow()) {
        window->SetCursor(nullptr);
        window->ShowCursor(true);
    }
}

void TakeControlFromHost()
{
    if (!gBridge.hostHolding)
        return;
    gBridge.hostHolding = false;
    // The difference is unsigned: a hold from tick 0xFFFFFF00 to 0x100 adds 0x200, which is 512
    // ms, across the wrap.
    gHeldTotal += GetTickCount() - gBridge.holdStartTick;
    gBridge.holdStartTick = 0;
    // A paused game's clock stays stopped; PortalGamePause resumes it when the pause ends.
    if (gBridge.gamePaused)
        return;
    ResumePortalClock();
    TPlatform* platform = TPlatform::GetInstance();
    if (!platform)
        return;
    platform->ShowSystemCursor(true);
    // The game's pointer image and hot spot, and with them the system
    // pointer's visibility, as they were.
    platform->GetImpl()->ApplyCursor();
}

void UpdatePortalMute()
{
    // Outside Zylom, the menu and the time between games are quiet too, while Zylom leaves them
    // audible.
    const bool quiet = gBridge.hostWaiting || gBridge.gamePaused || gBridge.hostHolding ||
                       gBridge.hostMuteRequested || (!gZylomMode && !gBridge.gameInProgress);
    TSoundManager* sound = GetSoundManager();
    // The game is muted only on the change to quiet, keeping the volume of group -1 (1.0 without a
    // sound manager) to restore on the change back. Repeated calls in the same state do nothing.
    if (quiet && !gBridge.portalMuted) {
        gBridge.portalMuted = true;
        gBridge.savedVolume = sound ? sound->GetGroupVolume(-1) : 1.0f;
        if (sound)
            sound->SetMasterVolume(0.0f);
    } else if (!quiet && gBridge.portalMuted) {
        gBridge.portalMuted = false;
        if (sound)
            sound->SetMasterVolume(gBridge.savedVolume);
        gBridge.savedVolume = 0.0f;
    }
}

void SetHostMute(bool mute)
{
    if (!IsPortalMode())
        return;
    gBridge.hostMuteRequested = mute;
    UpdatePortalMute();
}

bool IsHostMuted()
{
    return gBridge.portalMuted;
}

bool KeepPortalVolume(float volume)
{
    if (!gBridge.portalMuted)
        return false;
    gBridge.savedVolume = volume;
    return true;
}

bool QueryPortalJumpToMenu()
{
    // Read once: the jump also marks the game as at the menu and not running, so the next start of
    // play is not taken for a restart.
    if (!IsPortalMode() || !gBridge.menuJumpRequested)
        return false;
    gBridge.menuJumpRequested = false;
    gBridge.atMenu = true;
    gBridge.gameInProgress = false;
    UpdatePortalMute();
    return true;
}

bool QueryPortalRestart()
{
    if (!IsPortalMode() || !gBridge.restartRequested)
        return false;
    gBridge.restartRequested = false;
    gBridge.gameInProgress = true;
    // A new game counts its own time (the last one's end stopped the clock).
    RestartPortalClock();
    UpdatePortalMute();
    return true;
}

bool IsHostHoldingGame()
{
    return IsPortalMode() && gBridge.hostHolding;
}

uint32_t GetPortalPausedTime()
{
    return IsPortalMode() ? gHeldTotal.load() : 0u;
}

void SetComInterval(int seconds)
{
    gBridge.comInterval = seconds;
}

bool ComIntervalElapsed()
{
    // The check is strictly greater: with an interval of 30, 30 seconds of play are not enough and
    // 31 are.
    return gBridge.comInterval >= 0 && PortalSeconds() > gBridge.comInterval;
}

void ResetPortalBridge()
{
    // Puts every field back to its default, so atMenu is true and comInterval is -1 again.
    gBridge = TBridgeState();
    gMsnMode = false;
    gZylomMode = false;
    gHeldTotal = 0;
}
