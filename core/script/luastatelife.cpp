/*
 * Keeps one shared life record per state, held by a heap holder that the state's close notice owns
 * until Close frees it.
 */
#include "core/script/luastatelife.h"

#include "lua.h"

namespace {

using THolder = std::shared_ptr<TLuaStateLife>;

} // namespace

std::shared_ptr<TLuaStateLife> TLuaStateLife::Of(lua_State* L)
{
    void* held = nullptr;
    // The notice is ours only when its callback is Close; only then is its data our holder.
    if (lua_getclosenotice(L, &held) == &TLuaStateLife::Close)
        return *static_cast<THolder*>(held);
    auto life = std::make_shared<TLuaStateLife>(lua_mainthread(L));
    lua_setclosenotice(L, &TLuaStateLife::Close, new THolder(life));
    return life;
}

void TLuaStateLife::Close(void* held)
{
    auto* holder = static_cast<THolder*>(held);
    (*holder)->mOpen = false;
    delete holder;
}
