#pragma once
// The window script prelude: the script half of the window system, built
// into the program and run once in the window script's state (chunk name
// "gScreenInit") before any game script. It defines the constants that
// descriptions and scripts use, the functions through which descriptions
// become windows ("MakeDialog", "DoWindow"), the style helpers and the
// blocking dialog calls ("DoModal", "DisplayDialog", "WaitForMessage",
// "Pause", "DisplaySplash"). What it relies on it takes as it loads, so no
// script that runs later changes what it does.

#include <memory>

struct lua_State;
class TLuaFunction;
class TWindowScriptApi;

// Runs the prelude in `L` and hands it the engine's half of its waits
// (TWindowScriptApi::PushPreludeSide), which no script sees. Answers the
// function through which the engine queues what comes while the script
// runs (arguments: a message value or nil, a command or nil); null (logged)
// when the prelude fails.
std::unique_ptr<TLuaFunction> RunWindowScriptPrelude(lua_State* L, TWindowScriptApi& api);
