#pragma once
// A fresh script state for one fuzz input, closed with it.

#include "auxlib.h"
#include "lua.h"
#include "lualib.h"

namespace hmfuzz {

class TLuaState {
public:
    TLuaState() : mL(lua_open()) {}
    ~TLuaState()
    {
        if (mL)
            lua_close(mL);
    }
    TLuaState(const TLuaState&) = delete;
    TLuaState& operator=(const TLuaState&) = delete;
    lua_State* Get() const { return mL; }

private:
    lua_State* mL;
};

} // namespace hmfuzz
