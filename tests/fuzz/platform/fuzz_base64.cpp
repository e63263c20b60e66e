// Base64 text as keys and enciphered values carry it.
#include "tests/fuzz/fuzzsupport.h"

#include "core/platform/base64.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The decoder gets one byte beyond the bound it promised, and a reported count above that
    // bound traps.
    std::vector<uint8_t> out(Base64DecodedLength(size) + 1);
    const size_t written = Base64Decode(out.data(), reinterpret_cast<const char*>(data), size);
    if (written > Base64DecodedLength(size))
        __builtin_trap();
    // Re-encodes only the bytes actually written, with one spare byte.
    std::vector<char> again(Base64EncodedLength(written) + 1);
    Base64Encode(again.data(), out.data(), written);
    return 0;
}
