/*
 * Turns game-state names into bridge calls through a table: SetState finds the entry by name, runs
 * its reaction with the value and returns the entry's consumed flag. GetState answers "systemmode"
 * and "restartbutton", and the Query methods read the bridge's state. The constructor records the
 * handler in a file-wide pointer so the portal setup can tell one exists. The "cmdline" state sets
 * either Zylom's restart interval or the handler's AOL flag.
 */
#include "core/services/portal/msnzylomhandler.h"

#include "core/platform/gamestate.h"
#include "core/services/portal/portalbridge.h"

#include <cstring>

namespace {

// The handler most recently constructed and not yet destroyed; null when there is none.
const TMsnZylomHandler* gInstalled = nullptr;

// "-com_interval" and the one separator character before its number.
constexpr char kComInterval[] = "-com_interval";
// sizeof counts the NUL, so 13 characters plus 1 give 14: the name and the single separator after
// it.
constexpr int kComIntervalSkip = sizeof kComInterval; // the name and one character

// Reads another state's current value from the bus as an integer, or 0 when there is no bus. This
// lets "level" and "sublevel" each be passed on with the other's current value.
int StateInt(const char* name)
{
    TGameState* state = TGameState::GetInstance();
    return state ? state->GetState(name).ToInt() : 0;
}

int ToInt(const char* value)
{
    return TString(value).ToInt();
}

} // namespace

struct TMsnZylomHandler::TStateEntry {
    const char* name;
    void (*react)(TMsnZylomHandler& handler, const char* value);
    bool consumed;
};

const TMsnZylomHandler::TStateEntry TMsnZylomHandler::kStates[] = {
    {"windowmessage", [](TMsnZylomHandler&, const char* v) { OnHostWindowMessage(ToInt(v)); }, true},
    {"loadbroadcast", [](TMsnZylomHandler&, const char*) { PortalLoadBroadcast(100); }, true},
    {"sessionready", [](TMsnZylomHandler&, const char*) { PortalSessionReady(); }, true},
    {"cmdline", [](TMsnZylomHandler& h, const char* v) { h.OnCommandLine(v); }, false},
    {"level", [](TMsnZylomHandler&, const char* v) { SetPortalLevel(ToInt(v), StateInt("sublevel")); },
     false},
    {"sublevel", [](TMsnZylomHandler&, const char* v) { SetPortalLevel(StateInt("level"), ToInt(v)); },
     false},
    {"pause", [](TMsnZylomHandler&, const char* v) { PortalGamePause(ToInt(v) != 0); }, false},
    {"mute", [](TMsnZylomHandler&, const char* v) { SetHostMute(ToInt(v) != 0); }, true},
    {"breaknow", [](TMsnZylomHandler&, const char*) { PortalGameBreak(); }, false},
    {"score", [](TMsnZylomHandler&, const char* v) { PortalScoreBroadcast(ToInt(v)); }, false},
    {"gamemode", [](TMsnZylomHandler&, const char* v) { PortalGameReady(v); }, false},
    {"gameover",
     [](TMsnZylomHandler&, const char*) {
         PortalScoreSubmit(StateInt("score"));
         PortalGameEnd();
     },
     false},
    {"restartbutton", [](TMsnZylomHandler&, const char*) { PortalRestartIfDue(); }, false},
};

TMsnZylomHandler::TMsnZylomHandler()
{
    gInstalled = this;
}

TMsnZylomHandler::~TMsnZylomHandler()
{
    // The record is cleared only if it still points here, so destroying an older handler does not
    // hide a newer one.
    if (gInstalled == this)
        gInstalled = nullptr;
}

bool TMsnZylomHandler::IsInstalled()
{
    return gInstalled != nullptr;
}

void TMsnZylomHandler::OnCommandLine(const TString& commandLine)
{
    if (IsZylomMode()) {
        const int at = commandLine.Find(kComInterval);
        if (at < 0) {
            SetComInterval(-1);
            return;
        }
        // A "-com_interval" at the very end has no number: 0.
        const int from = at + kComIntervalSkip;
        // Example: in "game.exe -com_interval=30" the name is found at 9 and the number is read
        // from 23, so "30" sets an interval of 30 seconds.
        SetComInterval(from < commandLine.Length() ? commandLine.Mid(static_cast<unsigned>(from)).ToInt()
                                                   : 0);
    } else if (commandLine.Find("-aol") >= 0) {
        mAolMode = true;
    }
}

bool TMsnZylomHandler::SetState(const char* name, const char* value)
{
    for (const TStateEntry& entry : kStates) {
        if (std::strcmp(entry.name, name) == 0) {
            // A null value reaches the reaction as an empty string.
            entry.react(*this, value ? value : "");
            return entry.consumed;
        }
    }
    return false;
}

TString TMsnZylomHandler::GetState(const char* name, const TString& value)
{
    // The mode names are checked in a fixed order, AOL first. With no mode, the value from earlier
    // handlers passes through unchanged.
    if (std::strcmp(name, "systemmode") == 0) {
        if (mAolMode)
            return "aol";
        if (IsMsnMode())
            return "msn";
        if (IsZylomMode())
            return "zylom";
        return value;
    }
    if (std::strcmp(name, "restartbutton") == 0)
        return TString::Format("%d", ComIntervalElapsed() ? 1 : 0);
    return value;
}

bool TMsnZylomHandler::QueryRestartMode()
{
    return QueryPortalRestart();
}

bool TMsnZylomHandler::QueryJumpToMenu()
{
    return QueryPortalJumpToMenu();
}

bool TMsnZylomHandler::QueryMuteGame()
{
    return IsHostMuted();
}

bool TMsnZylomHandler::QueryPause()
{
    return IsHostHoldingGame();
}
