#pragma once
// The standard libraries. Each opener registers its functions into the
// state's globals and leaves the stack as it found it.

#include "lua.h"

#define LUA_COLIBNAME "coroutine"
#define LUA_STRLIBNAME "string"
#define LUA_TABLIBNAME "table"
#define LUA_MATHLIBNAME "math"

// Base functions, the coroutine library, _LOADED and the per-type
// metatables in the registry under "_boolean" ... "_wstring".
int luaopen_base(lua_State* L);
// Also makes the string table the metatable of the string type.
int luaopen_string(lua_State* L);
int luaopen_table(lua_State* L);
int luaopen_math(lua_State* L);
