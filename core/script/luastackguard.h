#pragma once
// Scope guard for engine code that pushes temporaries onto a script stack:
// the stack top goes back to its height at construction when the scope ends.

#include "lua.h"

class TLuaStackGuard {
public:
    explicit TLuaStackGuard(lua_State* state) : mState(state), mTop(lua_gettop(state)) {}
    ~TLuaStackGuard() { lua_settop(mState, mTop); }
    TLuaStackGuard(const TLuaStackGuard&) = delete;
    TLuaStackGuard& operator=(const TLuaStackGuard&) = delete;

private:
    lua_State* mState;
    int mTop;
};
