#pragma once
// Prototypes, closures and upvalues. Open upvalues of a thread are kept in
// its openupval list sorted by stack level (highest first) so closures made
// over the same variable share one UpVal; luaF_close moves the values of
// every upvalue at or above a level into the upvalues themselves.

#include "core/script/lua/src/object.h"

namespace lua {

Proto* luaF_newproto(lua_State* L);
void luaF_freeproto(lua_State* L, Proto* f);
Closure* luaF_newCclosure(lua_State* L, int nelems);
Closure* luaF_newLclosure(lua_State* L, int nelems, const Value* e);
void luaF_freeclosure(lua_State* L, Closure* c);
UpVal* luaF_findupval(lua_State* L, StkId level);
void luaF_close(lua_State* L, StkId level);
// Name of the local_number-th (1-based) local active at pc, or null.
const char* luaF_getlocalname(const Proto* f, int local_number, int pc);

} // namespace lua
