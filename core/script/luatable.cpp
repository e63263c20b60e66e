#include "core/script/luatable.h"

#include "core/platform/log.h"
#include "core/script/luabinding.h"
#include "core/script/scriptapi.h"

#include "auxlib.h"
#include "lua.h"

#include <memory>

namespace {

// t[k] for the table and key given as arguments, metamethods and all.
int IndexValue(lua_State* L)
{
    lua_settop(L, 2);
    lua_gettable(L, 1);
    return 1;
}

} // namespace

// The key is on the top of the main thread; replaces it with t[key] and
// answers whether that is not nil (popping the nil). Engine code reads at
// task time, and through the main thread while a coroutine runs, so nothing
// may raise here: a value that is neither a table nor has an "__index"
// reads as having no fields, and a lookup through "__index" runs protected,
// an error in it logged and read as an absent field.
bool TLuaTable::PushLookup()
{
    lua_State* L = GetState();
    int key = lua_gettop(L);
    Push();
    bool viaIndex = luaL_getmetafield(L, -1, "__index") != 0;
    if (viaIndex) {
        lua_pop(L, 1);
        lua_pushcfunction(L, IndexValue);
        lua_insert(L, key);
        lua_insert(L, key + 1);
        if (lua_pcall(L, 2, 1, 0) != 0) {
            LogMessage("ERROR: TLuaTable: reading a field failed: %s", ScriptErrorValueText(L, -1).CStr());
            lua_pop(L, 1);
            return false;
        }
    } else if (lua_istable(L, -1)) {
        lua_insert(L, -2);
        lua_rawget(L, -2);
        lua_remove(L, -2);
    } else {
        lua_settop(L, key - 1);
        return false;
    }
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        return false;
    }
    return true;
}

bool TLuaTable::PushField(const char* key)
{
    if (!GetState())
        return false;
    lua_pushstring(GetState(), key);
    return PushLookup();
}

bool TLuaTable::PushIndex(double n)
{
    if (!GetState())
        return false;
    lua_pushnumber(GetState(), n);
    return PushLookup();
}

namespace {

TString PopString(lua_State* L)
{
    TString text = LuaToString(L, -1);
    lua_pop(L, 1);
    return text;
}

double PopNumber(lua_State* L)
{
    double value = lua_tonumber(L, -1);
    lua_pop(L, 1);
    return value;
}

} // namespace

TString TLuaTable::GetString(const char* key, TString def)
{
    return PushField(key) ? PopString(GetState()) : def;
}

TString TLuaTable::GetStringAt(double n, TString def)
{
    return PushIndex(n) ? PopString(GetState()) : def;
}

double TLuaTable::GetNumber(const char* key, double def)
{
    return PushField(key) ? PopNumber(GetState()) : def;
}

double TLuaTable::GetNumberAt(double n, double def)
{
    return PushIndex(n) ? PopNumber(GetState()) : def;
}

TLuaTable* TLuaTable::GetTableAt(double n)
{
    lua_State* L = GetState();
    if (!PushIndex(n))
        return nullptr;
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return nullptr;
    }
    return new TLuaTable(L);
}

void TLuaTable::GetFloat4At(double n, float values[4])
{
    std::unique_ptr<TLuaTable> entry(GetTableAt(n));
    if (!entry)
        return;
    for (int i = 0; i < 4; ++i)
        values[i] = static_cast<float>(entry->GetNumberAt(i + 1, values[i]));
}
