#pragma once
// Run-time errors with positions ("chunk:line: message") and the variable
// names of type errors, found from the running function's code.

#include "core/script/lua/src/state.h"

namespace lua {

[[noreturn]] void luaG_typeerror(lua_State* L, const Value* o, const char* opname);
[[noreturn]] void luaG_concaterror(lua_State* L, StkId p1, StkId p2);
[[noreturn]] void luaG_aritherror(lua_State* L, const Value* p1, const Value* p2);
[[noreturn]] void luaG_ordererror(lua_State* L, const Value* p1, const Value* p2);
[[noreturn]] void luaG_runerror(lua_State* L, const char* fmt, ...);
[[noreturn]] void luaG_errormsg(lua_State* L);
// The code checker run on every loaded function (codecheck.cpp): operands
// inside the frame, the constants and the code, jumps and skips inside the
// code, open call results taken by the next instruction. 1 when pt is sound.
int luaG_checkcode(const Proto* pt);
int currentline(lua_State* L, CallInfo* ci);
int currentpc(lua_State* L, CallInfo* ci);

} // namespace lua
