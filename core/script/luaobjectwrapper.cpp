#include "core/script/luaobjectwrapper.h"

#include "core/script/luastatelife.h"

#include "lua.h"

TLuaObjectWrapper::TLuaObjectWrapper(lua_State* state) : mLife(TLuaStateLife::Of(state))
{
    // A nil needs no entry: an absent key reads as nil too.
    if (lua_isnil(state, -1)) {
        lua_pop(state, 1);
        return;
    }
    lua_pushlightuserdata(state, this);
    lua_insert(state, -2);
    lua_rawset(state, LUA_REGISTRYINDEX);
}

TLuaObjectWrapper::~TLuaObjectWrapper()
{
    lua_State* L = GetState();
    if (!L)
        return;
    // Only an existing entry is cleared: setting an absent key, even to
    // nil, could allocate, and a destructor must not raise.
    lua_pushlightuserdata(L, this);
    lua_rawget(L, LUA_REGISTRYINDEX);
    bool anchored = !lua_isnil(L, -1);
    lua_pop(L, 1);
    if (!anchored)
        return;
    lua_pushlightuserdata(L, this);
    lua_pushnil(L);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

void TLuaObjectWrapper::Push() const
{
    Push(GetState());
}

void TLuaObjectWrapper::Push(lua_State* thread) const
{
    lua_pushlightuserdata(thread, const_cast<TLuaObjectWrapper*>(this));
    lua_rawget(thread, LUA_REGISTRYINDEX);
}

lua_State* TLuaObjectWrapper::GetState() const
{
    return mLife->GetMainThread();
}
