#pragma once
// Globals the game's windows lend to the window script while they live:
// bound to a C++ function on creation, set back to nil when the window goes.

#include "core/script/luabinding.h"

#include "lua.h"

// The window script's state; null without a window manager or script.
lua_State* WindowScriptState();

// Binds `name` to `function`, or to nil when `function` is null; nothing
// happens without a window script.
template <class R, class... A> void BindWindowScriptGlobal(const char* name, R (*function)(A...))
{
    lua_State* L = WindowScriptState();
    if (!L)
        return;
    if (function)
        PushLuaFunction(L, function);
    else
        lua_pushnil(L);
    SetLuaGlobal(L, name);
}
