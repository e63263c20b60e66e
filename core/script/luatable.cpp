#include "core/script/luatable.h"

#include "core/script/luabinding.h"

#include "auxlib.h"
#include "lua.h"

#include <memory>

// The key is on the top; replaces it with t[key] and answers whether that
// is not nil (popping the nil). Indexing a value that is neither a table
// nor has an "__index" would raise, outside any protected call when engine
// code reads at task time, so such a value reads as having no fields.
bool TLuaTable::PushLookup()
{
    lua_State* L = GetState();
    Push();
    if (!lua_istable(L, -1)) {
        if (!luaL_getmetafield(L, -1, "__index")) {
            lua_pop(L, 2);
            return false;
        }
        lua_pop(L, 1);
    }
    lua_insert(L, -2);
    lua_gettable(L, -2);
    lua_remove(L, -2);
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        return false;
    }
    return true;
}

bool TLuaTable::PushField(const char* key)
{
    lua_pushstring(GetState(), key);
    return PushLookup();
}

bool TLuaTable::PushIndex(double n)
{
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
