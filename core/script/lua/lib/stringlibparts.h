#pragma once
// Functions of the string library kept in files of their own.

#include "lua.h"

namespace lualib {

int StrFormat(lua_State* L); // string.format
int StrLuaLex(lua_State* L); // string.lualex
int StrPack(lua_State* L);   // string.pack
int StrUnpack(lua_State* L); // string.unpack

// Truncation toward zero into 64 bits; NaN, infinities and values out of
// range give 0. The low bits of the result are what byte fields store.
long long TruncateToInt64(lua_Number n);

} // namespace lualib
