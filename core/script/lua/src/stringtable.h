#pragma once
// The interning table shared by narrow and wide strings: chains of TString
// linked through `next`, a power-of-two size, doubled when the count passes
// the size. Lookups compare the tag, so a narrow and a wide string of equal
// bytes never meet. Strings are collected unless fixed.

#include "core/script/lua/src/object.h"

namespace lua {

struct stringtable {
    GCObject** hash = nullptr;
    uint32_t nuse = 0; // number of elements
    int size = 0;
};

void luaS_resize(lua_State* L, int newsize);
TString* luaS_newlstr(lua_State* L, const char* str, size_t l);
TString* luaS_new(lua_State* L, const char* str);
// Interned wide string of len units copied from units (need not be terminated).
TString* luaS_newlwstr(lua_State* L, const wchar16* units, size_t len);
// New full userdata of s bytes (rounded up to even), linked for collection.
Udata* luaS_newudata(lua_State* L, size_t s);
void luaS_freeall(lua_State* L);
// Exempts a string from collection (reserved words, event names).
void luaS_fix(TString* s);

uint32_t luaS_hash(const char* str, size_t l);
uint32_t luaS_whash(const wchar16* units, size_t len);

} // namespace lua
