#include "core/windows/windowstyle.h"

#include "core/platform/log.h"
#include "core/script/luabinding.h"
#include "core/script/luafunction.h"
#include "core/script/luatable.h"

#include "auxlib.h"
#include "lua.h"

namespace {

// Replaces the table on the top with table[name], or reads the global when
// the top is not a table.
void GetField(lua_State* L, const char* name)
{
    lua_pushstring(L, name);
    lua_gettable(L, lua_istable(L, -2) ? -2 : LUA_GLOBALSINDEX);
}

} // namespace

bool TWindowStyle::Lookup(const char* key)
{
    if (!mDescription)
        return false;
    lua_State* L = mDescription->GetState();
    const int base = lua_gettop(L);
    mDescription->Push();
    for (int level = 0; level <= kMaxStyleDepth; ++level) {
        GetField(L, key);
        if (!lua_isnil(L, -1)) {
            lua_replace(L, base + 1);
            return true;
        }
        lua_pop(L, 1);
        if (level == 0) {
            lua_pushstring(L, "gCurrentDefaultStyle");
            lua_gettable(L, LUA_GLOBALSINDEX);
        } else {
            GetField(L, "parent");
        }
        if (!lua_istable(L, -1)) {
            lua_settop(L, base);
            return false;
        }
        lua_replace(L, base + 1);
    }
    LogMessage("ERROR: style chain longer than %d tables; '%s' read as absent", kMaxStyleDepth, key);
    lua_settop(L, base);
    return false;
}

double TWindowStyle::GetNumber(const char* key, double def)
{
    if (!Lookup(key))
        return def;
    lua_State* L = mDescription->GetState();
    const double value = lua_tonumber(L, -1);
    lua_pop(L, 1);
    return value;
}

int TWindowStyle::GetInt(const char* key, int def)
{
    return luaL_numbertoint(GetNumber(key, def));
}

TString TWindowStyle::GetString(const char* key, TString def)
{
    if (!Lookup(key))
        return def;
    lua_State* L = mDescription->GetState();
    TString value = LuaToString(L, -1);
    lua_pop(L, 1);
    return value;
}

void TWindowStyle::GetRect(const char* key, float values[4])
{
    if (!Lookup(key))
        return;
    lua_State* L = mDescription->GetState();
    const bool table = lua_istable(L, -1);
    for (int i = 0; i < 4; ++i) {
        values[i] = 0;
        if (!table)
            continue;
        lua_pushnumber(L, i + 1);
        lua_gettable(L, -2);
        values[i] = static_cast<float>(lua_tonumber(L, -1));
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
}

bool TWindowStyle::GetBool(const char* key, bool def)
{
    if (!Lookup(key))
        return def;
    lua_State* L = mDescription->GetState();
    bool value = false;
    switch (lua_type(L, -1)) {
    case LUA_TBOOLEAN:
        value = lua_toboolean(L, -1) != 0;
        break;
    case LUA_TNUMBER:
        value = lua_tonumber(L, -1) != 0;
        break;
    case LUA_TSTRING:
        LogMessage("PopBool used on lua string %s", LuaToString(L, -1).CStr());
        break;
    default:
        LogMessage("PopBool used on a type that isn't a number, a boolean, or nil. (type: %d)",
                   lua_type(L, -1));
        break;
    }
    lua_pop(L, 1);
    return value;
}

TLuaTable* TWindowStyle::GetTable(const char* key)
{
    return Lookup(key) ? new TLuaTable(mDescription->GetState()) : nullptr;
}

TLuaFunction* TWindowStyle::GetFunction(const char* key)
{
    return Lookup(key) ? new TLuaFunction(mDescription->GetState()) : nullptr;
}
