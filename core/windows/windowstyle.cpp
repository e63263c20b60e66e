#include "core/windows/windowstyle.h"

#include "core/platform/log.h"
#include "core/script/luabinding.h"
#include "core/script/luafunction.h"
#include "core/script/luatable.h"
#include "core/script/scriptapi.h"

#include "auxlib.h"
#include "lua.h"

#include <cmath>

namespace {

// The lookup itself, run protected: a style's metamethods may raise, and
// engine code reads styles outside any script call. Arguments: the
// description and the key. Answers the value found (nil when absent) and
// whether the chain ran past kMaxStyleDepth tables.
int FindStyleValue(lua_State* L)
{
    lua_settop(L, 2);
    lua_pushvalue(L, 1); // the table looked in, at 3
    for (int level = 0; level <= TWindowStyle::kMaxStyleDepth; ++level) {
        lua_pushvalue(L, 2);
        lua_gettable(L, lua_istable(L, 3) ? 3 : LUA_GLOBALSINDEX);
        if (!lua_isnil(L, -1)) {
            lua_pushboolean(L, 0);
            return 2;
        }
        lua_pop(L, 1);
        lua_pushstring(L, level == 0 ? "gCurrentDefaultStyle" : "parent");
        lua_gettable(L, level == 0 ? LUA_GLOBALSINDEX : 3);
        if (!lua_istable(L, -1)) {
            lua_pushnil(L);
            lua_pushboolean(L, 0);
            return 2;
        }
        lua_replace(L, 3);
    }
    lua_pushnil(L);
    lua_pushboolean(L, 1);
    return 2;
}

} // namespace

bool TWindowStyle::Lookup(const char* key)
{
    lua_State* L = mDescription ? mDescription->GetState() : nullptr;
    if (!L)
        return false;
    lua_pushcfunction(L, FindStyleValue);
    mDescription->Push();
    lua_pushstring(L, key);
    if (lua_pcall(L, 2, 2, 0) != 0) {
        LogMessage("ERROR: TWindowStyle: reading '%s' failed: %s", key, ScriptErrorValueText(L, -1).CStr());
        lua_pop(L, 1);
        return false;
    }
    if (lua_toboolean(L, -1))
        LogMessage("ERROR: style chain longer than %d tables; '%s' read as absent", kMaxStyleDepth, key);
    lua_pop(L, 1);
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        return false;
    }
    return true;
}

double TWindowStyle::GetNumber(const char* key, double def)
{
    if (!Lookup(key))
        return def;
    lua_State* L = mDescription->GetState();
    const double value = lua_tonumber(L, -1);
    lua_pop(L, 1);
    // NaN (0/0 in a description) says nothing: the default stands.
    return std::isnan(value) ? def : value;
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
    // Read through an anchor, whose reads are protected; a value that is
    // not a table has no entries.
    TLuaTable found(mDescription->GetState());
    for (int i = 0; i < 4; ++i)
        values[i] = static_cast<float>(found.GetNumberAt(i + 1, 0));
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
        LogMessage("PopBool used on lua string %s",
                   LoggedText(lua_tostring(L, -1), lua_strlen(L, -1)).CStr());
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
