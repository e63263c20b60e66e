#pragma once
// Script functions bound when the window manager binds its window script:
// the manager's own ("SetTopModalOnly") and those of the game-state bus
// ("GetState", "_SetState", "QueryMuteGame", "QueryRestartMode",
// "QueryJumpToMenu"), which the bus itself, built below the script layer,
// cannot bind.

struct lua_State;
class TWindowManager;

// `manager` must outlive every script of the state.
void BindWindowManagerFunctions(lua_State* L, TWindowManager* manager);
