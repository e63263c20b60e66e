/*
 * Names the type tags and resolves metamethods. luaT_init interns and fixes the event names in
 * G(L)->tmname, and every lookup below indexes that array, so it has to run first. luaT_gettm
 * records a missing event as a bit in the metatable's flags, which fasttm tests before any lookup.
 * Stores reset flags to 0 (luaH_set, luaH_newkey), so a cached absence lasts only until the table
 * changes. luaT_gettmbyobj and luaT_getmetatable choose the metatable from the value's tag.
 */
#include "core/script/lua/src/tagmethods.h"

#include "core/script/lua/src/state.h"
#include "core/script/lua/src/stringtable.h"
#include "core/script/lua/src/table.h"

namespace lua {

const char* const luaT_typenames[NumTags + 1] = {
    "nil", "boolean", "userdata", "number", "string", "table", "function", "userdata", "thread", "wstring",
};

void luaT_init(lua_State* L)
{
    static const char* const eventnames[TM_N] = {
        "__index", "__newindex", "__gc",  "__mode", "__eq", "__add",    "__sub",  "__mul",
        "__div",   "__pow",      "__unm", "__lt",   "__le", "__concat", "__call",
    };
    for (int i = 0; i < TM_N; i++) {
        G(L)->tmname[i] = luaS_new(L, eventnames[i]);
        luaS_fix(G(L)->tmname[i]);
    }
}

const Value* luaT_gettm(Table* events, TMS event, TString* ename)
{
    const Value* tm = luaH_getstr(events, ename);
    if (ttisnil(tm)) {
        events->flags |= lu_byte(1u << event);
        return nullptr;
    }
    return tm;
}

const Value* fasttm(lua_State* L, Table* et, TMS e)
{
    if (et == nullptr || (et->flags & (1u << e)))
        return nullptr;
    return luaT_gettm(et, e, G(L)->tmname[e]);
}

const Value* luaT_gettmbyobj(lua_State* L, const Value* o, TMS event)
{
    Table* mt;
    switch (ttype(o)) {
    case LUA_TTABLE:
        mt = hvalue(o)->metatable;
        break;
    case LUA_TUSERDATA:
        mt = uvalue(o)->metatable;
        break;
    default:
        // Every other value answers its per-type table itself.
        return &G(L)->typemeta[ttype(o)];
    }
    // With no metatable the answer is luaO_nilobject, not null, so callers test it with ttisnil.
    return mt ? luaH_getstr(mt, G(L)->tmname[event]) : &luaO_nilobject;
}

Table* luaT_getmetatable(lua_State* L, const Value* o)
{
    switch (ttype(o)) {
    case LUA_TTABLE:
        return hvalue(o)->metatable;
    case LUA_TUSERDATA:
        return uvalue(o)->metatable;
    default: {
        const Value* mt = &G(L)->typemeta[ttype(o)];
        return ttistable(mt) ? hvalue(mt) : nullptr;
    }
    }
}

} // namespace lua
