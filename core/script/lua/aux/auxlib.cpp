/*
 * Auxiliary helpers for the Lua C API: argument checks with messages built from debug info,
 * library registration, metatables kept by name in the registry, and reference tables with a free
 * list. Table sizes live in a field n or in a weak registry table. Chunks load from a buffer or
 * file, and a failed load or run is reported to _ALERT or stderr.
 */
#include "auxlib.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>

namespace {

// First free reference slot of a reference table; slot 0 holds the free list.
constexpr int FreeListRef = 0;
constexpr int ReservedRefs = 1;

int AbsIndex(lua_State* L, int i)
{
    // Turns a stack-relative index into an absolute one, so later pushes do not shift it; positive
    // indices and pseudo-indices pass through. With the top at 5, -1 becomes 5.
    return (i > 0 || i <= LUA_REGISTRYINDEX) ? i : lua_gettop(L) + i + 1;
}

void TagError(lua_State* L, int narg, int tag)
{
    luaL_typerror(L, narg, lua_typename(L, tag));
}

// A number on the top used as a size, else -1; pops `topop` values.
int CheckInt(lua_State* L, int topop)
{
    // A numeric string counts: the field is read with the number rules.
    int n = lua_isnumber(L, -1) ? luaL_numbertoint(lua_tonumber(L, -1)) : -1;
    // Pops the field and, when topop is 2, the sizes table pushed under it.
    lua_pop(L, topop);
    return n;
}

// Pushes the weak table of sizes set with luaL_setn.
void GetSizes(lua_State* L)
{
    lua_pushstring(L, "LUA_SIZES");
    lua_rawget(L, LUA_REGISTRYINDEX);
    // The sizes table is created on first use and kept in the registry under LUA_SIZES; its keys
    // are weak, so recording a size does not keep a table alive.
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        luaL_newweaktable(L, "k");
        lua_pushstring(L, "LUA_SIZES");
        lua_pushvalue(L, -2);
        lua_rawset(L, LUA_REGISTRYINDEX);
    }
}

struct SBufferSource {
    const char* data;
    size_t size;
};

const char* ReadBuffer(lua_State*, void* ud, size_t* size)
{
    auto* src = static_cast<SBufferSource*>(ud);
    // The whole buffer goes to lua_load in one piece; zeroing size makes the next call return
    // null, which ends the chunk. An empty buffer ends at once.
    if (src->size == 0)
        return nullptr;
    *size = src->size;
    src->size = 0;
    return src->data;
}

void CallAlert(lua_State* L, int status)
{
    if (status == 0)
        return;
    lua_pushstring(L, "_ALERT");
    lua_gettable(L, LUA_GLOBALSINDEX);
    // The error message sits under _ALERT; moving _ALERT below it makes the message the single
    // argument. Otherwise the message is printed, and both it and the fetched value are popped.
    if (lua_isfunction(L, -1)) {
        lua_insert(L, -2);
        lua_call(L, 1, 0);
    } else {
        const char* msg = lua_tostring(L, -2);
        std::fprintf(stderr, "%s\n", msg ? msg : "(error object is not a string)");
        lua_pop(L, 2);
    }
}

int AuxDo(lua_State* L, int status)
{
    // A load failure skips the call, and in both cases a non-zero status is reported and returned.
    if (status == 0)
        status = lua_pcall(L, 0, LUA_MULTRET, 0);
    CallAlert(L, status);
    return status;
}

template <class T> T Saturate(lua_Number n)
{
    // NaN gives 0; other values truncate toward zero and clamp to T's range, so 3.9 gives 3, -3.9
    // gives -3 and 1e20 as int gives the int maximum.
    if (std::isnan(n))
        return 0;
    lua_Number t = std::trunc(n);
    if (t <= lua_Number(std::numeric_limits<T>::min()))
        return std::numeric_limits<T>::min();
    if (t >= lua_Number(std::numeric_limits<T>::max()))
        return std::numeric_limits<T>::max();
    return static_cast<T>(t);
}

} // namespace

int luaL_numbertoint(lua_Number n)
{
    return Saturate<int>(n);
}

long luaL_numbertolong(lua_Number n)
{
    return Saturate<long>(n);
}

void luaL_openlib(lua_State* L, const char* libname, const luaL_reg* l, int nup)
{
    if (libname) {
        lua_pushstring(L, libname);
        lua_gettable(L, LUA_GLOBALSINDEX);
        if (lua_isnil(L, -1)) {
            lua_pop(L, 1);
            lua_newtable(L);
            lua_pushstring(L, libname);
            lua_pushvalue(L, -2);
            lua_settable(L, LUA_GLOBALSINDEX);
        }
        // Moves the library table below the nup upvalues; with nup 2 the stack becomes table, u1,
        // u2.
        lua_insert(L, -(nup + 1));
    }
    for (; l->name; l++) {
        lua_pushstring(L, l->name);
        for (int i = 0; i < nup; i++)
            lua_pushvalue(L, -(nup + 1));
        lua_pushcclosure(L, l->func, nup);
        // -(nup+3) reaches the library table below the upvalues, the name and the closure; with a
        // null libname the caller must have placed the table there.
        lua_settable(L, -(nup + 3));
    }
    lua_pop(L, nup);
}

int luaL_getmetafield(lua_State* L, int obj, const char* event)
{
    if (!lua_getmetatable(L, obj))
        return 0;
    lua_pushstring(L, event);
    lua_rawget(L, -2);
    if (lua_isnil(L, -1)) {
        lua_pop(L, 2);
        return 0;
    }
    lua_remove(L, -2);
    return 1;
}

int luaL_callmeta(lua_State* L, int obj, const char* event)
{
    // Made absolute because the metafield lookup pushes values before obj is pushed again.
    obj = AbsIndex(L, obj);
    if (!luaL_getmetafield(L, obj, event))
        return 0;
    lua_pushvalue(L, obj);
    lua_call(L, 1, 1);
    return 1;
}

int luaL_argerror(lua_State* L, int narg, const char* extramsg)
{
    lua_Debug ar;
    if (!lua_getstack(L, 0, &ar))
        return luaL_error(L, "bad argument #%d (%s)", narg, extramsg);
    lua_getinfo(L, "n", &ar);
    // In a method call argument 1 is self, so numbering skips it, and a bad self gets its own
    // message.
    if (ar.namewhat && std::strcmp(ar.namewhat, "method") == 0) {
        narg--;
        if (narg == 0)
            return luaL_error(L, "calling `%s' on bad self (%s)", ar.name ? ar.name : "?", extramsg);
    }
    return luaL_error(L, "bad argument #%d to `%s' (%s)", narg, ar.name ? ar.name : "?", extramsg);
}

int luaL_typerror(lua_State* L, int narg, const char* tname)
{
    const char* msg = lua_pushfstring(L, "%s expected, got %s", tname, lua_typename(L, lua_type(L, narg)));
    return luaL_argerror(L, narg, msg);
}

void luaL_where(lua_State* L, int level)
{
    lua_Debug ar;
    if (lua_getstack(L, level, &ar)) {
        lua_getinfo(L, "Sl", &ar);
        if (ar.currentline > 0) {
            lua_pushfstring(L, "%s:%d: ", ar.short_src, ar.currentline);
            return;
        }
    }
    lua_pushstring(L, "");
}

int luaL_error(lua_State* L, const char* fmt, ...)
{
    va_list argp;
    va_start(argp, fmt);
    // Level 1 is the function that called luaL_error.
    luaL_where(L, 1);
    lua_pushvfstring(L, fmt, argp);
    va_end(argp);
    lua_concat(L, 2);
    return lua_error(L);
}

int luaL_findstring(const char* name, const char* const list[])
{
    for (int i = 0; list[i]; i++)
        if (std::strcmp(list[i], name) == 0)
            return i;
    return -1;
}

void luaL_checkstack(lua_State* L, int space, const char* mes)
{
    if (!lua_checkstack(L, space))
        luaL_error(L, "stack overflow (%s)", mes);
}

void luaL_checktype(lua_State* L, int narg, int t)
{
    if (lua_type(L, narg) != t)
        TagError(L, narg, t);
}

void luaL_checkany(lua_State* L, int narg)
{
    if (lua_type(L, narg) == LUA_TNONE)
        luaL_argerror(L, narg, "value expected");
}

const char* luaL_checklstring(lua_State* L, int narg, size_t* len)
{
    const char* s = lua_tostring(L, narg);
    if (!s)
        TagError(L, narg, LUA_TSTRING);
    if (len)
        *len = lua_strlen(L, narg);
    return s;
}

const char* luaL_optlstring(lua_State* L, int narg, const char* def, size_t* len)
{
    if (lua_isnoneornil(L, narg)) {
        if (len)
            *len = def ? std::strlen(def) : 0;
        return def;
    }
    return luaL_checklstring(L, narg, len);
}

lua_Number luaL_checknumber(lua_State* L, int narg)
{
    lua_Number d = lua_tonumber(L, narg);
    // lua_tonumber gives 0 for a non-number, so only a zero result needs the lua_isnumber check.
    if (d == 0 && !lua_isnumber(L, narg))
        TagError(L, narg, LUA_TNUMBER);
    return d;
}

lua_Number luaL_optnumber(lua_State* L, int narg, lua_Number def)
{
    if (lua_isnoneornil(L, narg))
        return def;
    return luaL_checknumber(L, narg);
}

const unsigned short* luaL_checkwstring(lua_State* L, int narg, size_t* len)
{
    const unsigned short* s = lua_towstring(L, narg);
    if (!s)
        luaL_typerror(L, narg, "wstring");
    if (len)
        *len = lua_strlen(L, narg);
    return s;
}

int luaL_newmetatable(lua_State* L, const char* tname)
{
    lua_pushstring(L, tname);
    lua_rawget(L, LUA_REGISTRYINDEX);
    // An existing metatable is left on the stack and 0 is returned.
    if (!lua_isnil(L, -1))
        return 0;
    lua_pop(L, 1);
    lua_newtable(L);
    lua_pushstring(L, tname);
    lua_pushvalue(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);
    // The metatable is also stored as a key mapping back to its name.
    lua_pushvalue(L, -1);
    lua_pushstring(L, tname);
    lua_rawset(L, LUA_REGISTRYINDEX);
    return 1;
}

void luaL_getmetatable(lua_State* L, const char* tname)
{
    lua_pushstring(L, tname);
    lua_rawget(L, LUA_REGISTRYINDEX);
}

void* luaL_checkudata(lua_State* L, int ud, const char* tname)
{
    // On a mismatch this returns null instead of raising an error.
    if (!lua_getmetatable(L, ud))
        return nullptr;
    lua_pushstring(L, tname);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (!lua_rawequal(L, -1, -2)) {
        lua_pop(L, 2);
        return nullptr;
    }
    lua_pop(L, 2);
    return lua_touserdata(L, ud);
}

void luaL_newweaktable(lua_State* L, const char* mode)
{
    lua_newtable(L);
    lua_pushvalue(L, -1);
    // The table is its own metatable, so the __mode field set next makes it weak.
    lua_setmetatable(L, -2);
    lua_pushstring(L, "__mode");
    lua_pushstring(L, mode);
    lua_rawset(L, -3);
}

int luaL_ref(lua_State* L, int t)
{
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        return LUA_REFNIL;
    }
    t = AbsIndex(L, t);
    lua_rawgeti(L, t, FreeListRef);
    int ref = luaL_numbertoint(lua_tonumber(L, -1));
    lua_pop(L, 1);
    // A non-zero head is a freed slot; the head moves on to the value stored in that slot, which
    // is the next free one.
    if (ref != 0) {
        lua_rawgeti(L, t, ref);
        lua_rawseti(L, t, FreeListRef);
    } else {
        // On an empty table getn gives 0, which is raised to 1 and then incremented, so the first
        // new reference is 2.
        ref = luaL_getn(L, t);
        if (ref < ReservedRefs)
            ref = ReservedRefs;
        if (ref == std::numeric_limits<int>::max())
            luaL_error(L, "table overflow");
        ref++;
        luaL_setn(L, t, ref);
    }
    lua_rawseti(L, t, ref);
    return ref;
}

void luaL_unref(lua_State* L, int t, int ref)
{
    if (ref < 0)
        return;
    t = AbsIndex(L, t);
    lua_rawgeti(L, t, FreeListRef);
    // The freed slot takes the old head and becomes the new head, so the slot freed last is reused
    // first.
    lua_rawseti(L, t, ref);
    lua_pushnumber(L, ref);
    lua_rawseti(L, t, FreeListRef);
}

int luaL_getn(lua_State* L, int t)
{
    t = AbsIndex(L, t);
    lua_pushstring(L, "n");
    lua_rawget(L, t);
    // Sizes are looked up in order: a numeric field n, then the sizes table, then a count.
    int n = CheckInt(L, 1);
    if (n >= 0)
        return n;
    GetSizes(L);
    lua_pushvalue(L, t);
    lua_rawget(L, -2);
    n = CheckInt(L, 2);
    if (n >= 0)
        return n;
    // Counts keys from 1 up to the first nil, so {1, 2, nil, 4} gives 2.
    for (n = 1;; n++) {
        lua_rawgeti(L, t, n);
        if (lua_isnil(L, -1))
            break;
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    return n - 1;
}

void luaL_setn(lua_State* L, int t, int n)
{
    t = AbsIndex(L, t);
    lua_pushstring(L, "n");
    lua_rawget(L, t);
    // Writes the size where getn looks first: the field n if it holds a number, else the sizes
    // table.
    if (CheckInt(L, 1) >= 0) {
        lua_pushstring(L, "n");
        lua_pushnumber(L, n);
        lua_rawset(L, t);
    } else {
        GetSizes(L);
        lua_pushvalue(L, t);
        lua_pushnumber(L, n);
        lua_rawset(L, -3);
        lua_pop(L, 1);
    }
}

int luaL_loadbuffer(lua_State* L, const char* buff, size_t size, const char* name)
{
    SBufferSource src{buff, size};
    return lua_load(L, ReadBuffer, &src, name);
}

int lua_dofile(lua_State* L, const char* filename)
{
    return AuxDo(L, luaL_loadfile(L, filename));
}

int lua_dobuffer(lua_State* L, const char* buff, size_t size, const char* name)
{
    return AuxDo(L, luaL_loadbuffer(L, buff, size, name));
}

int lua_dostring(lua_State* L, const char* str)
{
    // The string itself serves as the chunk name.
    return lua_dobuffer(L, str, std::strlen(str), str);
}
