#pragma once
// Plain RGBA pictures: the layers of a scene before they are written.

#include <cstdint>
#include <string>
#include <vector>

namespace scenegen {

struct TPicture {
    int width = 0;
    int height = 0;
    // width × height × 4 bytes: red, green, blue, alpha, not premultiplied.
    std::vector<uint8_t> rgba;

    TPicture() = default;
    TPicture(int w, int h) : width(w), height(h), rgba(size_t(w) * size_t(h) * 4, 0) {}
    uint8_t* At(int x, int y) { return rgba.data() + (size_t(y) * size_t(width) + size_t(x)) * 4; }
    const uint8_t* At(int x, int y) const
    {
        return rgba.data() + (size_t(y) * size_t(width) + size_t(x)) * 4;
    }
};

struct TBox {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

// The smallest box holding every pixel that is not fully clear; empty for
// a clear picture.
TBox OpaqueBounds(const TPicture& picture);

// The part of `picture` inside `box`.
TPicture Crop(const TPicture& picture, const TBox& box);

// Draws `top` over `bottom` (straight alpha) with its top-left corner at
// (x, y); the parts outside `bottom` are dropped.
void Over(TPicture& bottom, const TPicture& top, int x, int y);

// Scales the colour (not the alpha) of every pixel by `factor`.
void Darken(TPicture& picture, double factor);

// FNV-1a, 64 bits, of the pixel bytes, as 16 hexadecimal digits.
std::string PixelHash(const TPicture& picture);

} // namespace scenegen
