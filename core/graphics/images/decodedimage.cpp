/*
 * Holds the helpers the image decoders share: the power-of-two side for an image's size, the
 * zero-filled square buffer allocated from the C heap, and the handover of a decoder's raw output
 * into a TDecodedImage. On failure the handover frees the buffer instead.
 */
#include "core/graphics/images/decodedimage.h"

int ImageSide(long long width, long long height)
{
    if (width < 1 || height < 1 || width > kMaxImageSide || height > kMaxImageSide)
        return 0;
    const long long extent = width > height ? width : height;
    int side = 1;
    // Doubles until it reaches the larger dimension. Example: 600 × 300 goes 1, 2, …, 512, 1024
    // and gives 1024; the 8192 cap keeps side within int.
    while (side < extent)
        side *= 2;
    return side;
}

bool TakeDecodeOutput(TDecodeOutput& output, bool ok, TDecodedImage& image)
{
    if (!ok) {
        std::free(output.buffer);
        output.buffer = nullptr;
        return false;
    }
    image.pixels.reset(output.buffer);
    output.buffer = nullptr;
    image.width = output.width;
    image.height = output.height;
    image.side = output.side;
    image.hasAlpha = output.hasAlpha;
    return true;
}

uint8_t* AllocateImageBuffer(int side)
{
    if (side < 1 || side > kMaxImageSide)
        return nullptr;
    size_t pixels = 0;
    size_t bytes = 0;
    // At the largest side this is 8192 × 8192 × 4 = 256 MiB; the checks catch overflow where
    // size_t is narrow.
    if (__builtin_mul_overflow(size_t(side), size_t(side), &pixels) ||
        __builtin_mul_overflow(pixels, size_t(4), &bytes))
        return nullptr;
    return static_cast<uint8_t*>(std::calloc(bytes, 1));
}
