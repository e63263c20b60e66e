// ".mesh" models: counts and indices checked against the file.
#include "tests/fuzz/fuzzsupport.h"

#include "core/graphics/textures/model.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    hmfuzz::Expose("fuzz.mesh", data, size);
    TModel model;
    model.Init(TString("fuzz.mesh"));
    return 0;
}
