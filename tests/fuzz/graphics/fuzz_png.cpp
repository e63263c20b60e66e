// PNG images, the format of most textures and every mask.
#include "tests/fuzz/fuzzsupport.h"

#include "core/graphics/images/pngdecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    hmfuzz::Expose("fuzz.png", data, size);
    TDecodedImage image;
    DecodePngFile(TString("fuzz.png"), image);
    return 0;
}
