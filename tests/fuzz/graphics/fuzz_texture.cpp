// Textures as the game asks for them, made on a software display: an image
// with a mask (its red channel becomes the alpha), given by name or found
// beside a JPEG. The input is:
//   byte 0: bits 0-1 the image kind (PNG, JPEG, JPEG 2000), bit 2 the mask
//   kind (PNG, JPEG), bit 3 a mask found beside the JPEG rather than named;
//   bytes 1-4: the image's length n (little-endian, cut to what is there);
//   then n bytes of image and the mask's bytes.
#include "tests/fuzz/fuzzsupport.h"

#include "core/graphics/textures/texture.h"
#include "core/platform/settings.h"
#include "tests/fuzz/graphics/fuzzdevice.h"

#include <algorithm>

namespace {

constexpr const char* kImageNames[] = {"fuzz.png", "fuzz.jpg", "fuzz.jp2", "fuzz.jpg"};
constexpr const char* kMaskNames[] = {"fuzzmask.png", "fuzzmask.jpg"};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 5)
        return 0;
    static const bool installed = [] {
        hmfuzz::InstallTextureDevice();
        SetSetting(TString("automergemask"), TString("1"));
        return true;
    }();
    (void)installed;
    const int kind = data[0] & 3;
    const bool jpegMask = (data[0] & 4) != 0;
    const bool beside = (data[0] & 8) != 0;
    const size_t imageLength = std::min<size_t>(size - 5, size_t(data[1]) | size_t(data[2]) << 8 |
                                                              size_t(data[3]) << 16 | size_t(data[4]) << 24);
    const uint8_t* image = data + 5;
    const uint8_t* mask = image + imageLength;
    const size_t maskLength = size - 5 - imageLength;

    ClearFileMap();
    hmfuzz::Expose(kImageNames[kind], image, imageLength);
    if (beside) {
        hmfuzz::Expose("fuzz.mask.png", mask, maskLength);
        TTexture::Get(TString(kImageNames[kind]));
    } else {
        hmfuzz::Expose(kMaskNames[jpegMask], mask, maskLength);
        TTexture::GetWithMask(TString(kImageNames[kind]), TString(kMaskNames[jpegMask]));
    }
    return 0;
}
