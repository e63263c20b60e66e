// ZXML containers on their own: header checks and inflation.
#include "tests/fuzz/fuzzsupport.h"

#include "core/platform/zxml.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text;
    if (IsZxml(data, size))
        InflateZxml(data, size, text);
    return 0;
}
