// luaL_Buffer: a fixed block that spills into partial strings on the stack.
// Partials are joined whenever a newer one is at least as long as the one
// below it (or too many pile up), which keeps both the stack use and the
// copying logarithmic in the final length.
#include "auxlib.h"

#include <cstring>

namespace {

// Partials that may pile up before they are joined regardless of length.
constexpr int StackLimit = LUA_MINSTACK / 2;

size_t BuffLen(const luaL_Buffer* B)
{
    return size_t(B->p - B->buffer);
}

size_t BuffFree(const luaL_Buffer* B)
{
    return LUAL_BUFFERSIZE - BuffLen(B);
}

bool EmptyBuffer(luaL_Buffer* B)
{
    size_t l = BuffLen(B);
    if (l == 0)
        return false;
    if (B->wide) {
        // Units are stored unaligned in the byte block.
        unsigned short units[LUAL_BUFFERSIZE / 2];
        std::memcpy(units, B->buffer, l & ~size_t(1));
        lua_pushlwstring(B->L, units, l / 2);
    } else {
        lua_pushlstring(B->L, B->buffer, l);
    }
    B->p = B->buffer;
    B->lvl++;
    return true;
}

void AdjustStack(luaL_Buffer* B)
{
    if (B->lvl <= 1)
        return;
    lua_State* L = B->L;
    int toget = 1;
    size_t toplen = lua_strlen(L, -1);
    do {
        size_t l = lua_strlen(L, -(toget + 1));
        if (B->lvl - toget + 1 >= StackLimit || toplen > l) {
            toplen += l;
            toget++;
        } else {
            break;
        }
    } while (toget < B->lvl);
    lua_concat(L, toget);
    B->lvl = B->lvl - toget + 1;
}

} // namespace

void luaL_buffinit(lua_State* L, luaL_Buffer* B)
{
    B->L = L;
    B->p = B->buffer;
    B->lvl = 0;
    B->wide = 0;
}

void luaL_wbuffinit(lua_State* L, luaL_Buffer* B)
{
    luaL_buffinit(L, B);
    B->wide = 1;
}

char* luaL_prepbuffer(luaL_Buffer* B)
{
    if (EmptyBuffer(B))
        AdjustStack(B);
    return B->buffer;
}

void luaL_addlstring(luaL_Buffer* B, const char* s, size_t l)
{
    // As luaL_putchar byte by byte: the block is emptied only when full and
    // more is to come.
    while (l > 0) {
        size_t room = BuffFree(B);
        if (room == 0) {
            luaL_prepbuffer(B);
            room = BuffFree(B);
        }
        size_t n = l < room ? l : room;
        std::memcpy(B->p, s, n);
        B->p += n;
        s += n;
        l -= n;
    }
}

void luaL_addstring(luaL_Buffer* B, const char* s)
{
    luaL_addlstring(B, s, std::strlen(s));
}

void luaL_addlwstring(luaL_Buffer* B, const unsigned short* s, size_t l)
{
    for (size_t i = 0; i < l; i++) {
        if (BuffFree(B) < 2)
            luaL_prepbuffer(B);
        std::memcpy(B->p, &s[i], 2);
        B->p += 2;
    }
}

void luaL_pushresult(luaL_Buffer* B)
{
    EmptyBuffer(B);
    if (B->lvl == 0 && B->wide) {
        // Joining nothing gives a narrow "", but a wide buffer's result is
        // always a wide string.
        static const unsigned short empty[1] = {0};
        lua_pushlwstring(B->L, empty, 0);
        B->lvl = 1;
        return;
    }
    lua_concat(B->L, B->lvl);
    B->lvl = 1;
}

void luaL_addvalue(luaL_Buffer* B)
{
    lua_State* L = B->L;
    size_t vl = lua_strlen(L, -1);
    const char* s = B->wide ? nullptr : lua_tostring(L, -1);
    if (s && vl <= BuffFree(B)) {
        std::memcpy(B->p, s, vl);
        B->p += vl;
        lua_pop(L, 1);
        return;
    }
    // Too long, or not bytes: becomes a partial of its own; joining it
    // with partials of the other kind fails as concatenation does.
    if (EmptyBuffer(B))
        lua_insert(L, -2);
    B->lvl++;
    AdjustStack(B);
}
