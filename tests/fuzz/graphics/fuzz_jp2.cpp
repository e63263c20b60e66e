// JPEG 2000 images, JP2 files and raw codestreams, header checks first.
#include "tests/fuzz/fuzzsupport.h"

#include "core/graphics/images/jp2decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    hmfuzz::Expose("fuzz.jp2", data, size);
    TDecodedImage image;
    DecodeJp2Texture(TString("fuzz.jp2"), image);
    return 0;
}
