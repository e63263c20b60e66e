// The test harness's script reader: every step it accepts, and the key
// names it knows.
#include "tests/fuzz/fuzzsupport.h"

#include "tools/harness/harnessscript.h"

#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 18)
        return 0;
    const std::string source(reinterpret_cast<const char*>(data), size);
    std::vector<harness::TStep> steps;
    std::string error;
    if (harness::ParseScript(source, steps, error)) {
        for (const harness::TStep& step : steps)
            if (step.kind == harness::TStepKind::kKey && step.x == 0)
                __builtin_trap();
    }
    harness::KeyCodeOf(source);
    return 0;
}
