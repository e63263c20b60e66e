#pragma once
// The window script prelude: the script half of the window system, built
// into the program and run once in the window script's state (chunk name
// "gScreenInit") before any game script. It defines the constants that
// descriptions and scripts use, the functions through which descriptions
// become windows ("MakeDialog", "DoWindow"), the style helpers and the
// blocking dialog calls ("DoModal", "DisplayDialog", "WaitForMessage",
// "Pause", "DisplaySplash").

struct lua_State;

// Runs the prelude in `L`; false (logged) when it fails.
bool RunWindowScriptPrelude(lua_State* L);
