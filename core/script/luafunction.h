#pragma once
// A script function held by engine code.

#include "core/script/luaobjectwrapper.h"

class TLuaFunction : public TLuaObjectWrapper {
public:
    // Pops the value on the top of the stack and anchors it.
    explicit TLuaFunction(lua_State* state) : TLuaObjectWrapper(state) {}

    // Calls the function with no arguments and one result, an error
    // reported as CallWithAlert does. Answers the status (0: success) and
    // leaves the result, or nil once the error is reported, on the top.
    // Runs on the state's main thread. When the anchored value is not a
    // function, or the state is closed, nothing is called, nothing stays on
    // the stack and the answer is -1.
    int Call();
};
