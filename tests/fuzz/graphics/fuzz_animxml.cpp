// Animation descriptions written as XML (plain or ZXML), as animated
// textures (see animationfuzz.h).
#include "tests/fuzz/graphics/animationfuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    hmfuzz::FuzzAnimation("fuzz.xml", data, size);
    return 0;
}
