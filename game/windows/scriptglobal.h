#pragma once
// Globals the game's windows lend to the window script while they live:
// bound to a C++ function on creation, set back to nil when the window goes.

#include "core/script/luabinding.h"

#include "lua.h"

#include <algorithm>
#include <vector>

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

// The living windows of one kind that lend the same script globals, oldest
// first: the newest answers them, so none is reached after it is gone, and
// the globals go with the last.
template <class T> class TScriptGlobalLenders {
public:
    void Add(T* window) { mWindows.push_back(window); }
    // True when none is left: the globals are to be unbound.
    bool Remove(T* window)
    {
        mWindows.erase(std::remove(mWindows.begin(), mWindows.end(), window), mWindows.end());
        return mWindows.empty();
    }
    T* Newest() const { return mWindows.empty() ? nullptr : mWindows.back(); }
    const std::vector<T*>& All() const { return mWindows; }

private:
    std::vector<T*> mWindows;
};
