#include "core/script/messageapi.h"

#include "core/script/luabinding.h"
#include "core/script/message.h"

#include "lua.h"

#include <cstring>

namespace {

// Argument 1 as a message; null for anything else, and for a message
// already collected.
TMessage* BoxedMessage(lua_State* L)
{
    return ToLuaMessage(L, 1);
}

// The box is emptied before the message goes, so a second call (by whoever
// got hold of this function) finds nothing to delete.
int MessageCollect(lua_State* L)
{
    TMessage* message = BoxedMessage(L);
    if (message && lua_setboxedpointer(L, 1, nullptr))
        delete message;
    return 0;
}

struct TMessageField {
    const char* key;
    void (*push)(lua_State* L, const TMessage& message);
};

const TMessageField kMessageFields[] = {
    {"type", [](lua_State* L, const TMessage& m) { lua_pushnumber(L, m.GetType()); }},
    {"name", [](lua_State* L, const TMessage& m) { PushLuaString(L, m.GetText()); }},
};

int MessageIndex(lua_State* L)
{
    TMessage* message = BoxedMessage(L);
    const char* key = lua_type(L, 2) == LUA_TSTRING ? lua_tostring(L, 2) : nullptr;
    if (message && key) {
        for (const TMessageField& field : kMessageFields) {
            if (std::strcmp(key, field.key) == 0) {
                field.push(L, *message);
                return 1;
            }
        }
    }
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
    LockLuaMetatable(L, -1);
    lua_rawset(L, LUA_REGISTRYINDEX);
}
