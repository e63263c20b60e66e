#pragma once
// Metamethod events and lookup. Tables and full userdata look events up in
// their own metatable; every other value gets its per-type table itself
// (a table, so never callable), and nil gets nothing.

#include "core/script/lua/src/object.h"

namespace lua {

enum TMS {
    TM_INDEX,
    TM_NEWINDEX,
    TM_GC,
    TM_MODE,
    TM_EQ, // last event cached in Table::flags
    TM_ADD,
    TM_SUB,
    TM_MUL,
    TM_DIV,
    TM_POW,
    TM_UNM,
    TM_LT,
    TM_LE,
    TM_CONCAT,
    TM_CALL,
    TM_N
};

extern const char* const luaT_typenames[NumTags + 1];

inline const char* luaT_typename(int tt)
{
    return tt >= 0 && tt <= NumTags ? luaT_typenames[tt] : "no value";
}

void luaT_init(lua_State* L);
// Event of a metatable, caching absence in its flags; null when absent.
const Value* luaT_gettm(Table* events, TMS event, TString* ename);
const Value* luaT_gettmbyobj(lua_State* L, const Value* o, TMS event);
// Metatable of any value (per-type table for non-tables), null for nil.
Table* luaT_getmetatable(lua_State* L, const Value* o);
// Fast lookup for events up to TM_EQ: null when the metatable lacks it.
const Value* fasttm(lua_State* L, Table* et, TMS e);

} // namespace lua
