/*
 * Saves a global's value in the Lua registry at construction and writes it back at destruction,
 * only into the same script state it came from.
 */
#include "game/scorescreens/scriptglobalkeeper.h"

#include "game/windows/scriptglobal.h"

#include "auxlib.h"
#include "lua.h"

TScriptGlobalKeeper::TScriptGlobalKeeper(const char* name) : mName(name)
{
    mState = WindowScriptState();
    if (!mState)
        return;
    lua_pushstring(mState, mName);
    // A raw read, so an absent global is stored as nil and restored as nil.
    lua_rawget(mState, LUA_GLOBALSINDEX);
    mRef = luaL_ref(mState, LUA_REGISTRYINDEX);
}

TScriptGlobalKeeper::~TScriptGlobalKeeper()
{
    // A script made after ours holds none of our references.
    if (!mState || WindowScriptState() != mState)
        return;
    if (mRef == LUA_REFNIL || mRef == LUA_NOREF) {
        lua_pushnil(mState);
    } else {
        lua_rawgeti(mState, LUA_REGISTRYINDEX, mRef);
        luaL_unref(mState, LUA_REGISTRYINDEX, mRef);
    }
    SetLuaGlobal(mState, mName);
}
