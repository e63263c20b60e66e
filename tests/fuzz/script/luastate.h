#pragma once
// A fresh script state for one fuzz input, closed with it, and the chunk
// the runtime's own writer makes of a source.

#include "auxlib.h"
#include "lua.h"
#include "lualib.h"

#include <string>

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

// The chunk lua_dump writes for `source`; empty when it does not compile.
inline std::string DumpChunk(const std::string& source)
{
    TLuaState state;
    std::string chunk;
    if (luaL_loadbuffer(state.Get(), source.data(), source.size(), "=dump") != 0)
        return chunk;
    lua_dump(
        state.Get(),
        [](lua_State*, const void* p, size_t size, void* out) {
            static_cast<std::string*>(out)->append(static_cast<const char*>(p), size);
            return 1;
        },
        &chunk);
    return chunk;
}

} // namespace hmfuzz
