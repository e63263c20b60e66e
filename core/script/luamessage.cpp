#include "core/script/luamessage.h"

#include "core/script/luabinding.h"

#include "lua.h"

TMessage* TLuaMessage::GetMessage() const
{
    lua_State* L = GetState();
    if (!L)
        return nullptr; // the state is closed, and its messages deleted
    Push();
    TMessage* message = ToLuaMessage(L, -1);
    lua_pop(L, 1);
    return message;
}
