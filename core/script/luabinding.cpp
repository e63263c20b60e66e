#include "core/script/luabinding.h"

#include "core/platform/log.h"
#include "core/script/messageapi.h"
#include "core/script/script.h"

TString LuaToString(lua_State* L, int index)
{
    // lua_tostring answers wide strings too; the engine's text is 8-bit.
    int type = lua_type(L, index);
    if (type != LUA_TSTRING && type != LUA_TNUMBER)
        return TString("");
    const char* text = lua_tostring(L, index);
    return TString(text ? text : "");
}

void PushLuaString(lua_State* L, const TString& text)
{
    lua_pushstring(L, text.CStr());
}

TLuaTable* ToLuaTable(lua_State* L, int index)
{
    lua_pushvalue(L, index);
    auto* table = new TLuaTable(L);
    if (!DeferDeleteWrapper(table)) {
        LogMessage("ERROR: ToLuaTable: no script owns this state; the table argument is dropped");
        delete table;
        return nullptr;
    }
    return table;
}

TMessage* ToLuaMessage(lua_State* L, int index)
{
    if (lua_type(L, index) != LUA_TUSERDATA || !lua_getmetatable(L, index))
        return nullptr;
    lua_pushstring(L, kMessageMetatableKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    bool isMessage = lua_istable(L, -1) && lua_rawequal(L, -1, -2);
    lua_pop(L, 2);
    return isMessage ? static_cast<TMessage*>(lua_touserdata(L, index)) : nullptr;
}

void PushLuaMessage(lua_State* L, TMessage* message)
{
    if (!message) {
        lua_pushnil(L);
        return;
    }
    lua_pushboxedpointer(L, message);
    lua_pushstring(L, kMessageMetatableKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_istable(L, -1))
        lua_setmetatable(L, -2);
    else
        lua_pop(L, 1); // no metatable installed: the message is never collected
}

bool DeferDeleteWrapper(TLuaObjectWrapper* wrapper)
{
    lua_State* L = wrapper->GetState();
    if (!L)
        return false;
    lua_pushstring(L, "_SCRIPT");
    lua_rawget(L, LUA_GLOBALSINDEX);
    auto* script = lua_islightuserdata(L, -1) ? static_cast<TScript*>(lua_touserdata(L, -1)) : nullptr;
    lua_pop(L, 1);
    if (!script)
        return false;
    script->DeferDelete(wrapper);
    return true;
}

void SetLuaGlobal(lua_State* L, const char* name)
{
    lua_pushstring(L, name);
    lua_insert(L, -2);
    lua_settable(L, LUA_GLOBALSINDEX);
}

void RegisterLuaFunctions(lua_State* L, std::span<const TLuaFunctionEntry> entries)
{
    for (const TLuaFunctionEntry& entry : entries) {
        entry.push(L);
        SetLuaGlobal(L, entry.name);
    }
}

namespace luabinding {

void RaiseForeignException(lua_State* L, const char* what)
{
    luaL_error(L, "engine exception: %s", what);
    std::terminate(); // luaL_error does not return
}

} // namespace luabinding
