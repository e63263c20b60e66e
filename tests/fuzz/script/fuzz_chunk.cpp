// Precompiled chunks as the runtime's loader reads them: header, counts,
// constants, nested functions and the code checker. Loaded, never run.
#include "tests/fuzz/fuzzsupport.h"
#include "tests/fuzz/script/luastate.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Source text has a target of its own.
    if (size == 0 || data[0] != 0x1B)
        return 0;
    hmfuzz::TLuaState state;
    luaL_loadbuffer(state.Get(), reinterpret_cast<const char*>(data), size, "=fuzz");
    return 0;
}
