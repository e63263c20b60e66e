#pragma once
// Reading and writing pixels of a colour format as A8R8G8B8 values.

#include "core/os/display/pixelformat.h"

#include <cstdint>

namespace os {

// Converts between a colour format and 32-bit A8R8G8B8 values. Channels of
// fewer than 8 bits are widened by repeating their top bits (31 -> 255) and
// narrowed by truncation; a missing alpha channel reads as 255.
class TPixelCodec {
public:
    TPixelCodec() = default;
    explicit TPixelCodec(const TPixelFormat& format);

    uint32_t BytesPerPixel() const { return mBytes; }
    uint32_t Read(const uint8_t* pixel) const;
    void Write(uint8_t* pixel, uint32_t argb) const;
    // Whole spans; `argb` holds `count` values.
    void ReadSpan(const uint8_t* pixels, uint32_t* argb, int count) const;
    void WriteSpan(uint8_t* pixels, const uint32_t* argb, int count) const;
    // Packs an A8R8G8B8 colour into the raw pixel value.
    uint32_t Pack(uint32_t argb) const;
    uint32_t Unpack(uint32_t raw) const;

private:
    struct TChannel {
        uint32_t mask = 0;
        int shift = 0; // lowest set bit
        int bits = 0;
    };
    static TChannel MakeChannel(uint32_t mask);

    TChannel mChannels[4]; // alpha, red, green, blue
    uint32_t mBytes = 4;
    bool mIsArgb32 = false;
    bool mIsXrgb32 = false;
};

} // namespace os
