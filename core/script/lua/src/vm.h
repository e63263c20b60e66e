#pragma once
// The virtual machine: coercions, comparisons, concatenation, table access
// with metamethods, and the instruction loop.

#include "core/script/lua/src/state.h"

namespace lua {

int luaV_lessthan(lua_State* L, const Value* l, const Value* r);
int luaV_equalval(lua_State* L, const Value* t1, const Value* t2);
inline int equalobj(lua_State* L, const Value* a, const Value* b)
{
    return a->tt == b->tt && luaV_equalval(L, a, b);
}
// Number of o or of its text, into n; null when not convertible.
const Value* luaV_tonumber(const Value* obj, Value* n);
// Converts a number in place to a narrow string; false when not a number.
int luaV_tostring(lua_State* L, StkId obj);
// Converts a number in place to a wide string ("%.14g", a unit per byte).
int luaV_towstring(lua_State* L, StkId obj);
const Value* luaV_gettable(lua_State* L, const Value* t, Value* key, int loop);
void luaV_settable(lua_State* L, const Value* t, Value* key, StkId val);
// Runs script functions from L->ci on until the frame at CallInfo index
// entry returns (or a C function yields).
void luaV_execute(lua_State* L, ptrdiff_t entry);
void luaV_concat(lua_State* L, int total, int last);

} // namespace lua
