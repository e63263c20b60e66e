// The script compiler: source text (8-bit or UTF-16 with its byte-order
// mark) compiled, never run.
#include "tests/fuzz/fuzzsupport.h"
#include "tests/fuzz/script/luastate.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Binary chunks have a target of their own.
    if (size > 0 && data[0] == 0x1B)
        return 0;
    hmfuzz::TLuaState state;
    luaL_loadbuffer(state.Get(), reinterpret_cast<const char*>(data), size, "=fuzz");
    return 0;
}
