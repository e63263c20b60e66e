// The coroutine library over lua_resume and lua_yield. A resume moves the
// arguments to the coroutine's stack and its results (or its error) back.
#include "auxlib.h"
#include "lualib.h"

namespace {

// Answers the number of results moved to L, or -1 with the error on L.
int AuxResume(lua_State* L, lua_State* co, int narg)
{
    // co needs room for narg more slots before the arguments move; the error is raised on L, the
    // caller's state.
    if (!lua_checkstack(co, narg))
        luaL_error(L, "too many arguments to resume");
    lua_xmove(L, co, narg);
    // Status zero is taken as success, and everything left on co's stack counts as results.
    int status = lua_resume(co, narg);
    if (status == 0) {
        int nres = lua_gettop(co);
        if (!lua_checkstack(L, nres))
            luaL_error(L, "too many results to resume");
        lua_xmove(co, L, nres);
        return nres;
    }
    // On failure only the top value, the error object, comes back to L.
    lua_xmove(co, L, 1);
    return -1;
}

int CoResume(lua_State* L)
{
    lua_State* co = lua_tothread(L, 1);
    luaL_argcheck(L, co != nullptr, 1, "coroutine expected");
    // Index 1 holds the thread itself, so only the values above it are arguments.
    int r = AuxResume(L, co, lua_gettop(L) - 1);
    if (r < 0) {
        lua_pushboolean(L, 0);
        lua_insert(L, -2);
        return 2;
    }
    lua_pushboolean(L, 1);
    // With results a, b the stack ends a, b, true; inserting at -3 gives true, a, b.
    lua_insert(L, -(r + 1));
    return r + 1;
}

int AuxWrap(lua_State* L)
{
    lua_State* co = lua_tothread(L, lua_upvalueindex(1));
    int r = AuxResume(L, co, lua_gettop(L));
    if (r < 0) {
        // Only string errors other than LUA_TWSTRING values get the luaL_where location prefixed
        // before being raised again.
        if (lua_isstring(L, -1) && lua_type(L, -1) != LUA_TWSTRING) {
            luaL_where(L, 1);
            lua_insert(L, -2);
            lua_concat(L, 2);
        }
        lua_error(L);
    }
    return r;
}

int CoCreate(lua_State* L)
{
    // The new thread is pushed before the check and stays on top as the value returned.
    lua_State* nl = lua_newthread(L);
    luaL_argcheck(L, lua_isfunction(L, 1) && !lua_iscfunction(L, 1), 1, "Lua function expected");
    lua_pushvalue(L, 1);
    // The function becomes the body that the thread's first resume runs.
    lua_xmove(L, nl, 1);
    return 1;
}

int CoWrap(lua_State* L)
{
    // CoCreate leaves the thread on top, where the closure takes it as its only upvalue.
    CoCreate(L);
    lua_pushcclosure(L, AuxWrap, 1);
    return 1;
}

int CoYield(lua_State* L)
{
    return lua_yield(L, lua_gettop(L));
}

int CoStatus(lua_State* L)
{
    lua_State* co = lua_tothread(L, 1);
    luaL_argcheck(L, co != nullptr, 1, "coroutine expected");
    if (L == co) {
        lua_pushstring(L, "running");
        return 1;
    }
    lua_Debug ar;
    // No active frame and an empty stack means finished; an unstarted coroutine still holds its
    // function, so it reads as suspended.
    if (lua_getstack(co, 0, &ar) == 0 && lua_gettop(co) == 0)
        lua_pushstring(L, "dead");
    else
        lua_pushstring(L, "suspended");
    return 1;
}

const luaL_reg CoFuncs[] = {
    {"create", CoCreate}, {"wrap", CoWrap},     {"resume", CoResume},
    {"yield", CoYield},   {"status", CoStatus}, {nullptr, nullptr},
};

} // namespace

int luaopen_coroutine(lua_State* L)
{
    luaL_openlib(L, LUA_COLIBNAME, CoFuncs, 0);
    // Drops the library table that luaL_openlib leaves, restoring the stack.
    lua_pop(L, 1);
    return 0;
}
