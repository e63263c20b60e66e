#pragma once
// A script message userdata held by engine code: the boxed message lives as
// long as this wrapper anchors it.

#include "core/script/luaobjectwrapper.h"

class TMessage;

class TLuaMessage : public TLuaObjectWrapper {
public:
    // Pops the value on the top of the stack and anchors it.
    explicit TLuaMessage(lua_State* state) : TLuaObjectWrapper(state) {}

    // The boxed message, or null when the anchored value is not a message
    // or the state is closed. Stack height unchanged.
    TMessage* GetMessage() const;
};
