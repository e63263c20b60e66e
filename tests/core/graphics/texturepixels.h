#pragma once
// Reading and filling a texture's pixels through its lock, for tests that
// draw into textures.

#include "core/graphics/textures/texture.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>

namespace hmtest {

// Blue, green, red, alpha.
using TBgra = std::array<int, 4>;

// A new width x height texture with alpha, every pixel `fill`.
inline std::shared_ptr<TTexture> FilledTexture(int width, int height, const TBgra& fill)
{
    auto texture = TTexture::Create(width, height, true);
    EXPECT_TRUE(texture);
    uint8_t* pixels = nullptr;
    int pitch = 0;
    if (!texture || !texture->Lock(pixels, pitch)) {
        ADD_FAILURE() << "the texture does not lock";
        return texture;
    }
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (size_t i = 0; i < 4; ++i)
                pixels[(size_t(y) * size_t(pitch) + size_t(x)) * 4 + i] = uint8_t(fill[i]);
    texture->Unlock();
    return texture;
}

inline TBgra TexturePixel(const std::shared_ptr<TTexture>& texture, int x, int y)
{
    uint8_t* pixels = nullptr;
    int pitch = 0;
    if (!texture->Lock(pixels, pitch)) {
        ADD_FAILURE() << "the texture does not lock";
        return {};
    }
    const uint8_t* p = pixels + (size_t(y) * size_t(pitch) + size_t(x)) * 4;
    const TBgra out{p[0], p[1], p[2], p[3]};
    texture->Unlock();
    return out;
}

} // namespace hmtest
