// JPEG images, decoded through the engine's source manager.
#include "tests/fuzz/fuzzsupport.h"

#include "core/graphics/images/jpegdecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    hmfuzz::Expose("fuzz.jpg", data, size);
    TDecodedImage image;
    DecodeJpegTexture(TString("fuzz.jpg"), image);
    return 0;
}
