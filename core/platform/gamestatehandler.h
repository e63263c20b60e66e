#pragma once
// An observer of the game-state bus: offered every state change in order,
// able to rewrite every state read, and asked whether to restart, jump to
// the menu, mute or hold the game. Portal handlers and plug-in modules are
// handlers; the bus owns them once added.
//
// Names and values are NUL-terminated UTF-8 texts.

#include "core/platform/tstring.h"

class TGameStateHandler {
public:
    virtual ~TGameStateHandler() = default;
    // True ends the notification: later handlers and the bus's own reaction
    // to the change are skipped.
    virtual bool SetState(const char* name, const char* value) = 0;
    // The value as this handler wants it read; unchanged by default.
    virtual TString GetState(const char* name, const TString& value) { return value; }
    virtual bool QueryRestartMode() { return false; }
    virtual bool QueryJumpToMenu() { return false; }
    virtual bool QueryMuteGame() { return false; }
    // True holds the event pump until it turns false.
    virtual bool QueryPause() { return false; }
};
