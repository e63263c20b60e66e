// Layered PSD scenes through the scene reader, in memory, under the image
// library's policy as the program installs it. The fuzzer holds the library
// to tighter limits still, so that one input costs little: a scene's
// 800 x 600 canvas and its layers fit them, an input claiming more is
// refused early, as the program's own limits refuse larger claims.
#include "tests/fuzz/fuzzsupport.h"

#include "core/graphics/psd/magicklibrary.h"
#include "core/graphics/psd/psdreader.h"

#include <Magick++.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = [] {
        if (!TMagickLibrary::Initialize())
            return false;
        Magick::ResourceLimits::width(2048);
        Magick::ResourceLimits::height(2048);
        Magick::ResourceLimits::area(4'000'000);
        Magick::ResourceLimits::memory(64u << 20);
        Magick::ResourceLimits::map(64u << 20);
        Magick::ResourceLimits::listLength(64);
        return true;
    }();
    if (!ready)
        return 0;
    std::vector<TPsdLayer> layers;
    const bool labelledOnly = size > 0 && (data[size - 1] & 1);
    DecodePsdLayers(data, size, layers, labelledOnly, labelledOnly ? TPsdPixelOrder::kBgra : TPsdPixelOrder::kRgba);
    return 0;
}
