/*
 * Routes every block of a state through luaM_realloc, which rejects oversized requests, calls the
 * state's allocator and then adjusts the global block count by the size difference. luaM_growaux
 * only chooses the next array size and hands the resize to luaM_realloc. The default allocator
 * maps a request onto free, malloc or realloc.
 */
#include "core/script/lua/src/mem.h"

#include "core/script/lua/src/calls.h"
#include "core/script/lua/src/debug.h"
#include "core/script/lua/src/state.h"

#include <cstdlib>

namespace lua {

namespace {
constexpr int MinSizeArray = 4;
}

void* luaM_defaultrealloc(void*, void* block, size_t, size_t newsize, int, int)
{
    if (newsize == 0) {
        std::free(block);
        return nullptr;
    }
    if (block == nullptr)
        return std::malloc(newsize);
    return std::realloc(block, newsize);
}

void* luaM_growaux(lua_State* L, void* block, int* size, int size_elem, int limit, const char* what)
{
    int newsize;
    // Near the limit the size jumps straight to the limit instead of doubling: with limit 100,
    // size 60 becomes 100, while size 97 (not below 96) raises the error.
    if (*size >= limit / 2) {
        if (*size < limit - MinSizeArray)
            newsize = limit;
        else
            luaG_runerror(L, "%s", what);
    } else {
        newsize = *size * 2;
        if (newsize < MinSizeArray)
            newsize = MinSizeArray;
    }
    void* newblock =
        luaM_realloc(L, block, lu_mem(*size) * lu_mem(size_elem), lu_mem(newsize) * lu_mem(size_elem));
    *size = newsize;
    return newblock;
}

void* luaM_realloc(lua_State* L, void* block, lu_mem oldsize, lu_mem size)
{
    if (size >= MaxBlockSize)
        luaG_runerror(L, "memory allocation error: block too big");
    global_State* g = G(L);
    void* b = g->allocfn(g->allocud, block, oldsize, size, 0, L->inbuffer);
    // A null result for size 0 is a normal free, and the count changes only after the allocator
    // has succeeded.
    if (b == nullptr && size > 0)
        luaD_throw(L, LUA_ERRMEM);
    g->nblocks += size;
    g->nblocks -= oldsize;
    return b;
}

} // namespace lua
