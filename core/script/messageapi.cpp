#include "core/script/messageapi.h"

#include "core/script/luabinding.h"
#include "core/script/message.h"

#include "lua.h"

#include <cstring>
#include <iterator>

namespace {

// The metatable makes every value that carries it a boxed message, so the
// methods read the box directly.
TMessage* BoxedMessage(lua_State* L)
{
    return lua_type(L, 1) == LUA_TUSERDATA ? static_cast<TMessage*>(lua_touserdata(L, 1)) : nullptr;
}

int MessageCollect(lua_State* L)
{
    delete BoxedMessage(L);
    return 0;
}

int MessageIndex(lua_State* L)
{
    TMessage* message = BoxedMessage(L);
    const char* key = lua_type(L, 2) == LUA_TSTRING ? lua_tostring(L, 2) : nullptr;
    if (!message || !key)
        lua_pushnil(L);
    else if (std::strcmp(key, "type") == 0)
        lua_pushnumber(L, message->GetType());
    else if (std::strcmp(key, "name") == 0)
        PushLuaString(L, message->GetText());
    else
        lua_pushnil(L);
    return 1;
}

const TLuaFunctionEntry kMessageMethods[] = {
    {"__gc", PushCFunction<MessageCollect>},
    {"__index", PushCFunction<MessageIndex>},
};

} // namespace

void InstallMessageMetatable(lua_State* L)
{
    lua_pushstring(L, kMessageMetatableKey);
    lua_newtable(L);
    for (const TLuaFunctionEntry& method : kMessageMethods) {
        lua_pushstring(L, method.name);
        method.push(L);
        lua_rawset(L, -3);
    }
    lua_rawset(L, LUA_REGISTRYINDEX);
}
