#pragma once
// Memory of a state. Every block goes through luaM_realloc, which calls the
// state's allocator and keeps the global block count exact; a failed
// allocation raises the memory error (status LUA_ERRMEM), a request of
// MaxBlockSize or more raises "memory allocation error: block too big".
// Arrays are sized in elements; freeing needs the size the block had.

#include "core/script/lua/src/object.h"

namespace lua {

// Allocator: (ud, block, oldsize, newsize, 0, inbuffer) -> new block or null.
// newsize 0 frees block (which may be null) and returns null.
using lua_Alloc = void* (*)(void* ud, void* block, size_t oldsize, size_t newsize, int reserved,
                            int inbuffer);

inline constexpr lu_mem MaxBlockSize = 4294967293u;
inline constexpr int MaxInt = 2147483647 - 2;

void* luaM_defaultrealloc(void* ud, void* block, size_t oldsize, size_t newsize, int reserved, int inbuffer);
void* luaM_realloc(lua_State* L, void* block, lu_mem oldsize, lu_mem size);
// Doubles *size (at least 4, at most limit); "what" is the overflow message.
void* luaM_growaux(lua_State* L, void* block, int* size, int size_elem, int limit, const char* what);

inline void luaM_free(lua_State* L, void* block, lu_mem size)
{
    luaM_realloc(L, block, size, 0);
}
template <class T> T* luaM_newvector(lua_State* L, int n)
{
    return static_cast<T*>(luaM_realloc(L, nullptr, 0, lu_mem(n) * sizeof(T)));
}
template <class T> void luaM_freearray(lua_State* L, T* b, int n)
{
    luaM_realloc(L, b, lu_mem(n) * sizeof(T), 0);
}
template <class T> void luaM_reallocvector(lua_State* L, T*& v, int oldn, int n)
{
    v = static_cast<T*>(luaM_realloc(L, v, lu_mem(oldn) * sizeof(T), lu_mem(n) * sizeof(T)));
}
// Makes room for element nelems (0-based) of v, growing size.
template <class T>
void luaM_growvector(lua_State* L, T*& v, int nelems, int& size, int limit, const char* what)
{
    if (nelems + 1 > size)
        v = static_cast<T*>(luaM_growaux(L, v, &size, int(sizeof(T)), limit, what));
}

} // namespace lua
