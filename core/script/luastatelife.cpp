#include "core/script/luastatelife.h"

#include "lua.h"

#include <cstring>

namespace {

// Its address is the registry key: no script value can equal it.
char kLifeKey = 0;

using THolder = std::shared_ptr<TLuaStateLife>;

// The holder boxed in the userdata at idx (null once finalized).
THolder* HolderAt(lua_State* L, int idx)
{
    THolder* holder = nullptr;
    std::memcpy(&holder, lua_touserdata(L, idx), sizeof holder);
    return holder;
}

} // namespace

std::shared_ptr<TLuaStateLife> TLuaStateLife::Of(lua_State* L)
{
    lua_pushlightuserdata(L, &kLifeKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_type(L, -1) == LUA_TUSERDATA) {
        THolder* holder = HolderAt(L, -1);
        lua_pop(L, 1);
        if (holder)
            return *holder;
        // Asked again while the state closes: already gone.
        auto closed = std::make_shared<TLuaStateLife>(nullptr);
        closed->mOpen = false;
        return closed;
    }
    lua_pop(L, 1);

    auto life = std::make_shared<TLuaStateLife>(lua_mainthread(L));
    // The userdata exists, empty, before it owns anything, so a failing
    // allocation below leaks nothing.
    lua_pushlightuserdata(L, &kLifeKey);
    void* block = lua_newuserdata(L, sizeof(THolder*));
    std::memset(block, 0, sizeof(THolder*));
    lua_newtable(L);
    lua_pushstring(L, "__gc");
    lua_pushcfunction(L, Close);
    lua_rawset(L, -3);
    lua_setmetatable(L, -2);
    auto* holder = new THolder(life);
    std::memcpy(block, &holder, sizeof holder);
    lua_rawset(L, LUA_REGISTRYINDEX);
    return life;
}

int TLuaStateLife::Close(lua_State* L)
{
    if (lua_type(L, 1) != LUA_TUSERDATA)
        return 0;
    THolder* holder = HolderAt(L, 1);
    if (!holder)
        return 0;
    THolder* none = nullptr;
    std::memcpy(lua_touserdata(L, 1), &none, sizeof none);
    (*holder)->mOpen = false;
    delete holder;
    return 0;
}
