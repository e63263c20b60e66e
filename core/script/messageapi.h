#pragma once
// The metatable of script messages, stored in the registry under
// "qzMessageMetatable": "__gc" deletes the boxed message and "__index"
// answers "type" (a number) and "name" (the text), nil for any other key.
// Scripts cannot reach it (LockLuaMetatable).
// The window script installs it before any message reaches a script.

struct lua_State;

inline constexpr const char* kMessageMetatableKey = "qzMessageMetatable";

// Creates the table and stores it in the registry (replacing an earlier one).
void InstallMessageMetatable(lua_State* state);
