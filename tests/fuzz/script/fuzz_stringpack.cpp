// string.unpack on outside data with any format, and string.pack of what it
// read. The input is: one byte n, n bytes of format, then the data.
#include "tests/fuzz/fuzzsupport.h"
#include "tests/fuzz/script/luastate.h"

namespace {

// string.<name> on the stack.
void PushStringFunction(lua_State* L, const char* name)
{
    lua_pushstring(L, "string");
    lua_gettable(L, LUA_GLOBALSINDEX);
    lua_pushstring(L, name);
    lua_gettable(L, -2);
    lua_remove(L, -2);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > 1 << 16)
        return 0;
    const size_t formatLength = std::min<size_t>(data[0], size - 1);
    const char* format = reinterpret_cast<const char*>(data + 1);
    const char* bytes = format + formatLength;
    const size_t byteCount = size - 1 - formatLength;

    hmfuzz::TLuaState state;
    lua_State* L = state.Get();
    luaopen_base(L);
    luaopen_string(L);
    lua_settop(L, 0);
    PushStringFunction(L, "unpack");
    lua_pushlstring(L, bytes, byteCount);
    lua_pushlstring(L, format, formatLength);
    if (lua_pcall(L, 2, LUA_MULTRET, 0) != 0)
        return 0;
    // The position first, then the values: pack them again.
    const int values = lua_gettop(L) - 1;
    if (values < 0 || values > 200)
        return 0;
    PushStringFunction(L, "pack");
    lua_pushlstring(L, format, formatLength);
    for (int i = 2; i <= values + 1; ++i)
        lua_pushvalue(L, i);
    lua_pcall(L, values + 1, 1, 0);
    return 0;
}
