#pragma once
// Tables: an array part for keys 1..sizearray and a hash part of
// power-of-two size with chained scatter (colliding keys move to free nodes
// found by a downward scan). Growth recounts integer keys to pick the array
// size; `next` walks the array part, then the nodes in order.
//
// Getters return luaO_nilobject when the key is absent (never null). luaH_set
// returns the value slot for a key, creating it; it raises "table index is
// nil" / "table index is NaN".

#include "core/script/lua/src/object.h"

namespace lua {

const Value* luaH_getnum(Table* t, int key);
Value* luaH_setnum(lua_State* L, Table* t, int key);
const Value* luaH_getstr(Table* t, TString* key);
const Value* luaH_getwstr(Table* t, TString* key);
const Value* luaH_get(Table* t, const Value* key);
Value* luaH_set(lua_State* L, Table* t, const Value* key);
// narray array slots, 2^lnhash nodes (lnhash 0 and narray 0: empty parts).
Table* luaH_new(lua_State* L, int narray, int lnhash);
void luaH_free(lua_State* L, Table* t);
// Replaces key (at key) and value (at key + 1) with the next pair; 0 at the end.
int luaH_next(lua_State* L, Table* t, StkId key);
Node* luaH_mainposition(const Table* t, const Value* key);

} // namespace lua
