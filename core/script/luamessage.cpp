#include "core/script/luamessage.h"

#include "core/script/luabinding.h"

#include "lua.h"

TMessage* TLuaMessage::GetMessage() const
{
    Push();
    TMessage* message = ToLuaMessage(GetState(), -1);
    lua_pop(GetState(), 1);
    return message;
}
