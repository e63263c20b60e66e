/*
 * Calls the anchored script function through CallWithAlert, only when the state is open and the
 * value is callable.
 */
#include "core/script/luafunction.h"

#include "core/script/scriptapi.h"

#include "lua.h"

int TLuaFunction::Call()
{
    lua_State* L = GetState();
    if (!L)
        return -1; // the state is closed
    Push();
    if (!lua_isfunction(L, -1)) {
        lua_pop(L, 1);
        return -1;
    }
    return CallWithAlert(L, "TLuaFunction::Call", 0, 1);
}
