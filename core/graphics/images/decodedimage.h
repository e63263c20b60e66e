#pragma once
// The common output of the image decoders: a square buffer whose side is a
// power of two, 4 bytes a pixel in the order blue, green, red, alpha (the
// TColor32 layout read as a little-endian word), rows of side × 4 bytes,
// with the image in its top-left corner.

#include <cstdint>
#include <cstdlib>
#include <memory>

struct TPixelFree {
    void operator()(uint8_t* pixels) const { std::free(pixels); }
};
// Decoders allocate with the C heap so that the library error paths, which
// unwind with longjmp, can free what they made without destructors.
using TPixelBuffer = std::unique_ptr<uint8_t, TPixelFree>;

// Largest image width or height any decoder accepts. Files claiming more
// are rejected from their header, before anything is allocated.
constexpr int kMaxImageSide = 8192;

struct TDecodedImage {
    TPixelBuffer pixels;
    int width = 0;
    int height = 0;
    // Smallest power of two, from 1, that is >= max(width, height).
    int side = 0;
    // PNG and JPEG 2000 only: the image carries an alpha channel.
    bool hasAlpha = false;

    uint8_t* Pixel(int x, int y) const { return pixels.get() + (size_t(y) * size_t(side) + size_t(x)) * 4; }
    void Reset() { *this = TDecodedImage(); }
};

// What the PNG and JPEG decoders fill in while the library may still jump
// out of them: plain fields, the pixels on the C heap.
struct TDecodeOutput {
    uint8_t* buffer = nullptr;
    int width = 0;
    int height = 0;
    int side = 0;
    bool hasAlpha = false;
};

// Hands the output's buffer and size to `image` when `ok`, else frees the
// buffer. Returns `ok`.
bool TakeDecodeOutput(TDecodeOutput& output, bool ok, TDecodedImage& image);

// The buffer side for an image of width × height, or 0 when either is not
// within 1..kMaxImageSide.
int ImageSide(long long width, long long height);

// side × side × 4 zero bytes from the C heap, the size computed with
// overflow checks; null when side is out of range or memory is short.
uint8_t* AllocateImageBuffer(int side);
