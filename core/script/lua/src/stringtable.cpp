/*
 * Interns byte strings and 16-bit-unit strings in the global chained hash table, and allocates
 * full userdata. A lookup hashes the text, walks the bucket chosen by hash & (size - 1) and
 * compares hash, type, length and content, so a byte string never matches a wide one; a miss goes
 * to newstring, which links the string at its bucket head and doubles the table once it holds more
 * strings than buckets.
 */
#include "core/script/lua/src/stringtable.h"

#include "core/script/lua/src/gc.h"
#include "core/script/lua/src/mem.h"
#include "core/script/lua/src/state.h"

#include <cstring>
#include <new>

namespace lua {

uint32_t luaS_hash(const char* str, size_t l)
{
    uint32_t h = uint32_t(l);
    // Long strings are sampled with step = l / 32 + 1, from the end: for l = 100 the step is 4 and
    // the characters at 99, 95, ..., 3 are mixed in, 25 in all; an empty string hashes to 0.
    size_t step = (l >> 5) + 1;
    for (size_t l1 = l; l1 >= step; l1 -= step)
        h = h ^ ((h << 5) + (h >> 2) + static_cast<unsigned char>(str[l1 - 1]));
    return h;
}

uint32_t luaS_whash(const wchar16* units, size_t len)
{
    uint32_t h = uint32_t(len);
    // Same sampling over 16-bit units, mixing in each unit's full value.
    size_t step = (len >> 5) + 1;
    for (size_t l1 = len; l1 >= step; l1 -= step)
        h = h ^ ((h << 5) + (h >> 2) + units[l1 - 1]);
    return h;
}

void luaS_resize(lua_State* L, int newsize)
{
    GCObject** newhash = luaM_newvector<GCObject*>(L, newsize);
    stringtable* tb = &G(L)->strt;
    for (int i = 0; i < newsize; i++)
        newhash[i] = nullptr;
    for (int i = 0; i < tb->size; i++) {
        GCObject* p = tb->hash[i];
        while (p) {
            GCObject* next = p->next;
            uint32_t h = static_cast<TString*>(p)->hash;
            // Stored hashes are reused, so no text is rehashed; the mask spreads strings over
            // every bucket only when newsize is a power of two.
            int h1 = int(h & uint32_t(newsize - 1));
            p->next = newhash[h1];
            newhash[h1] = p;
            p = next;
        }
    }
    luaM_freearray(L, tb->hash, tb->size);
    tb->size = newsize;
    tb->hash = newhash;
}

// Allocates a string of `bytes` payload bytes (terminator included) and
// links it at the head of its chain.
static TString* newstring(lua_State* L, int tt, size_t len, size_t bytes, uint32_t h)
{
    // Oversized payloads are refused before sizeof(TString) + bytes is computed, so that sum
    // cannot wrap.
    if (bytes >= MaxBlockSize - sizeof(TString))
        luaM_realloc(L, nullptr, 0, MaxBlockSize); // raises "block too big"
    void* block = luaM_realloc(L, nullptr, 0, sizeof(TString) + bytes);
    TString* ts = new (block) TString;
    ts->tt = lu_byte(tt);
    ts->marked = 0;
    ts->reserved = 0;
    ts->hash = h;
    ts->len = uint32_t(len);
    stringtable* tb = &G(L)->strt;
    int h1 = int(h & uint32_t(tb->size - 1));
    ts->next = tb->hash[h1];
    tb->hash[h1] = ts;
    tb->nuse++;
    // Growth stops once size exceeds MaxInt / 2, where doubling would overflow an int; past that,
    // chains just lengthen.
    if (tb->nuse > uint32_t(tb->size) && tb->size <= MaxInt / 2)
        luaS_resize(L, tb->size * 2);
    return ts;
}

TString* luaS_newlstr(lua_State* L, const char* str, size_t l)
{
    uint32_t h = luaS_hash(str, l);
    stringtable* tb = &G(L)->strt;
    for (GCObject* o = tb->hash[h & uint32_t(tb->size - 1)]; o; o = o->next) {
        TString* ts = static_cast<TString*>(o);
        if (ts->hash == h && ts->tt == LUA_TSTRING && ts->len == l && std::memcmp(str, getstr(ts), l) == 0)
            return ts;
    }
    // bytes is l + 1 to hold the terminator written below.
    TString* ts = newstring(L, LUA_TSTRING, l, l + 1, h);
    std::memcpy(getstr(ts), str, l);
    getstr(ts)[l] = '\0';
    return ts;
}

TString* luaS_new(lua_State* L, const char* str)
{
    return luaS_newlstr(L, str, std::strlen(str));
}

TString* luaS_newlwstr(lua_State* L, const wchar16* units, size_t len)
{
    uint32_t h = luaS_whash(units, len);
    stringtable* tb = &G(L)->strt;
    for (GCObject* o = tb->hash[h & uint32_t(tb->size - 1)]; o; o = o->next) {
        TString* ts = static_cast<TString*>(o);
        if (ts->hash == h && ts->tt == LUA_TWSTRING && ts->len == len &&
            std::memcmp(units, getwstr(ts), len * 2) == 0)
            return ts;
    }
    // Checked here as well because 2 * (len + 1) could itself wrap before newstring sees it.
    if (len >= (MaxBlockSize - sizeof(TString)) / 2)
        luaM_realloc(L, nullptr, 0, MaxBlockSize);
    TString* ts = newstring(L, LUA_TWSTRING, len, 2 * (len + 1), h);
    if (len > 0)
        std::memcpy(getwstr(ts), units, len * 2);
    getwstr(ts)[len] = 0;
    return ts;
}

Udata* luaS_newudata(lua_State* L, size_t s)
{
    // Even sizes only: the lowest bit of the size word is left to the API.
    if (s & 1)
        s++;
    if (s >= MaxBlockSize - sizeof(Udata))
        luaM_realloc(L, nullptr, 0, MaxBlockSize);
    void* block = luaM_realloc(L, nullptr, 0, sizeof(Udata) + s);
    Udata* u = new (block) Udata;
    u->tt = LUA_TUSERDATA;
    u->marked = 0;
    u->len = s;
    const Value* mt = &G(L)->typemeta[LUA_TUSERDATA];
    // A new userdata takes the metatable set for its type, or none if that slot holds no table.
    u->metatable = ttistable(mt) ? hvalue(mt) : nullptr;
    // Userdata go on their own collector list, not into the string table.
    u->next = G(L)->rootudata;
    G(L)->rootudata = u;
    return u;
}

void luaS_freeall(lua_State* L)
{
    // Frees only the bucket array, not the strings linked from it.
    luaM_freearray(L, G(L)->strt.hash, G(L)->strt.size);
    G(L)->strt.hash = nullptr;
    G(L)->strt.size = 0;
}

void luaS_fix(TString* s)
{
    // Sets the bit that exempts the string from collection; nothing here ever clears it.
    s->marked |= FixedBit;
}

} // namespace lua
