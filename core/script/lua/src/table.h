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

// The hash-part lookups behind the inline getters below.
const Value* luaH_getnumhash(Table* t, int key);
const Value* luaH_getany(Table* t, const Value* key);

inline const Value* luaH_getnum(Table* t, int key)
{
    if (unsigned(key) - 1 < unsigned(t->sizearray))
        return &t->array[key - 1];
    return luaH_getnumhash(t, key);
}
// A narrow or a wide string key.
inline const Value* luaH_getstr(Table* t, TString* key)
{
    Node* n = &t->node[key->hash & uint32_t(sizenode(t) - 1)];
    do {
        if (n->i_key.tt == key->tt && tsvalue(&n->i_key) == key)
            return &n->i_val;
        n = n->next;
    } while (n);
    return &luaO_nilobject;
}
// Strings and keys of the array part inline, the rest through luaH_getany.
inline const Value* luaH_get(Table* t, const Value* key)
{
    if (ttisstring(key))
        return luaH_getstr(t, tsvalue(key));
    if (ttisnumber(key)) {
        double n = nvalue(key);
        if (n >= 1 && n <= double(t->sizearray)) {
            int k = int(n);
            if (double(k) == n)
                return &t->array[k - 1];
        }
    }
    return luaH_getany(t, key);
}
// Inserts key, known to be absent (raises for nil and NaN); answers its
// value slot, nil. Clears the metamethod cache of t, as every store may.
Value* luaH_newkey(lua_State* L, Table* t, const Value* key);
inline Value* luaH_set(lua_State* L, Table* t, const Value* key)
{
    const Value* p = luaH_get(t, key);
    t->flags = 0;
    if (p != &luaO_nilobject)
        return const_cast<Value*>(p);
    return luaH_newkey(L, t, key);
}
Value* luaH_setnum(lua_State* L, Table* t, int key);
// narray array slots, 2^lnhash nodes (lnhash 0 and narray 0: empty parts).
Table* luaH_new(lua_State* L, int narray, int lnhash);
void luaH_free(lua_State* L, Table* t);
// Replaces key (at key) and value (at key + 1) with the next pair; 0 at the end.
int luaH_next(lua_State* L, Table* t, StkId key);
Node* luaH_mainposition(const Table* t, const Value* key);

} // namespace lua
