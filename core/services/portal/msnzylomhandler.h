#pragma once
// The portal state handler: joins the game-state bus when a portal mode is
// switched on, turns the states that matter to the portal host ("score",
// "gameover", "pause", the host's "windowmessage", ...) into the bridge's
// commands, answers the bus's questions (restart, menu, mute, hold) from
// the bridge's state and answers the states "systemmode" and
// "restartbutton". Main thread only.

#include "core/platform/gamestatehandler.h"

class TMsnZylomHandler : public TGameStateHandler {
public:
    TMsnZylomHandler();
    ~TMsnZylomHandler() override;
    TMsnZylomHandler(const TMsnZylomHandler&) = delete;
    TMsnZylomHandler& operator=(const TMsnZylomHandler&) = delete;

    // Whether a handler exists (the bus holds at most one).
    static bool IsInstalled();

    // True for the states the host alone is meant to hear ("windowmessage",
    // "loadbroadcast", "sessionready", "mute"): later handlers and the
    // bus's own mute do not see them.
    bool SetState(const char* name, const char* value) override;
    TString GetState(const char* name, const TString& value) override;
    bool QueryRestartMode() override;
    bool QueryJumpToMenu() override;
    bool QueryMuteGame() override;
    // True while the host holds the game: the event pump only waits.
    bool QueryPause() override;

private:
    void OnCommandLine(const TString& commandLine);

    // Set by a "cmdline" with "-aol" outside Zylom mode.
    bool mAolMode = false;

    struct TStateEntry;
    static const TStateEntry kStates[];
};
