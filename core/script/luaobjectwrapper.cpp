#include "core/script/luaobjectwrapper.h"

#include "lua.h"

TLuaObjectWrapper::TLuaObjectWrapper(lua_State* state) : mState(state)
{
    lua_pushlightuserdata(mState, this);
    lua_insert(mState, -2);
    lua_settable(mState, LUA_REGISTRYINDEX);
}

TLuaObjectWrapper::~TLuaObjectWrapper()
{
    lua_pushlightuserdata(mState, this);
    lua_pushnil(mState);
    lua_settable(mState, LUA_REGISTRYINDEX);
}

void TLuaObjectWrapper::Push() const
{
    lua_pushlightuserdata(mState, const_cast<TLuaObjectWrapper*>(this));
    lua_gettable(mState, LUA_REGISTRYINDEX);
}
