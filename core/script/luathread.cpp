/*
 * Creates a coroutine and anchors it against collection for this object's lifetime.
 */
#include "core/script/luathread.h"

#include "core/script/luaobjectwrapper.h"

#include "lua.h"

TLuaThread::TLuaThread(lua_State* state) : mThread(lua_newthread(state))
{
    mAnchor = std::make_unique<TLuaObjectWrapper>(state);
}

TLuaThread::~TLuaThread() = default;
