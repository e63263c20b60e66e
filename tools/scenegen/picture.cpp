/*
 * Pixel operations on TPicture's RGBA bytes, four per pixel: finding and cropping the opaque area,
 * compositing one picture over another, darkening and hashing.
 */
#include "picture.h"

#include <algorithm>
#include <cstdio>

namespace scenegen {

TBox OpaqueBounds(const TPicture& picture)
{
    // Edges start inverted, so the first opaque pixel sets all four; pixels at (3, 5) and (7, 9)
    // alone give {3, 5, 5, 5}.
    int left = picture.width, top = picture.height, right = -1, bottom = -1;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
            if (picture.At(x, y)[3] != 0) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    // No pixel has any alpha, so the result is {}.
    if (right < 0)
        return {};
    return {left, top, right - left + 1, bottom - top + 1};
}

TPicture Crop(const TPicture& picture, const TBox& box)
{
    // The box must lie inside the picture; only the output is sized to it.
    TPicture out(box.width, box.height);
    for (int y = 0; y < box.height; ++y)
        for (int x = 0; x < box.width; ++x) {
            const uint8_t* from = picture.At(box.left + x, box.top + y);
            std::copy(from, from + 4, out.At(x, y));
        }
    return out;
}

void Over(TPicture& bottom, const TPicture& top, int x, int y)
{
    for (int row = 0; row < top.height; ++row) {
        const int by = y + row;
        if (by < 0 || by >= bottom.height)
            continue;
        for (int col = 0; col < top.width; ++col) {
            const int bx = x + col;
            if (bx < 0 || bx >= bottom.width)
                continue;
            const uint8_t* src = top.At(col, row);
            uint8_t* dst = bottom.At(bx, by);
            const double sa = src[3] / 255.0;
            const double da = dst[3] / 255.0;
            // Source-over with unpremultiplied colours: a source at alpha 128 over an opaque pixel
            // gives alpha 255 and a colour about half of each.
            const double oa = sa + da * (1 - sa);
            // When both pixels are clear, the result is zeroed rather than divided by zero.
            if (oa <= 0) {
                std::fill(dst, dst + 4, uint8_t(0));
                continue;
            }
            for (int c = 0; c < 3; ++c)
                dst[c] = uint8_t((src[c] * sa + dst[c] * da * (1 - sa)) / oa + 0.5);
            dst[3] = uint8_t(oa * 255 + 0.5);
        }
    }
}

void Darken(TPicture& picture, double factor)
{
    // Alpha is untouched; a factor above 1 brightens, capped at 255, and fractions truncate.
    for (size_t i = 0; i < picture.rgba.size(); i += 4)
        for (int c = 0; c < 3; ++c)
            picture.rgba[i + size_t(c)] =
                uint8_t(std::clamp(picture.rgba[i + size_t(c)] * factor, 0.0, 255.0));
}

std::string PixelHash(const TPicture& picture)
{
    // Each byte is xored in and then multiplied through, so the result is a 16-digit lowercase hex
    // string over all pixel bytes in order.
    uint64_t hash = 1469598103934665603ull;
    for (uint8_t byte : picture.rgba) {
        hash ^= byte;
        hash *= 1099511628211ull;
    }
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

} // namespace scenegen
