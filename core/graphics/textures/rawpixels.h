#pragma once
// Packed display pixels as the graphics code reads and writes them by hand:
// 2, 3 or 4 little-endian bytes whose channels sit under the format's masks,
// against the decoders' blue, green, red, alpha byte order. Unlike the
// display's own codec, narrow channels are neither widened nor rounded: a
// channel's top bit lands on bit 7 and the bits below it stay zero.

#include "core/os/display/pixelformat.h"
#include "core/platform/rect.h"

#include <cstdint>

inline int LowestBit(uint32_t mask)
{
    return mask ? __builtin_ctz(mask) : 0;
}

inline uint32_t ReadRaw(const uint8_t* p, uint32_t bytes)
{
    uint32_t v = 0;
    for (uint32_t i = 0; i < bytes; ++i)
        v |= uint32_t(p[i]) << (8 * i);
    return v;
}

inline void WriteRaw(uint8_t* p, uint32_t bytes, uint32_t v)
{
    for (uint32_t i = 0; i < bytes; ++i)
        p[i] = uint8_t(v >> (8 * i));
}

// A channel byte placed into a mask: its top bits, at the mask's place.
inline uint32_t PackChannel(uint8_t value, uint32_t mask)
{
    if (!mask)
        return 0;
    const int bits = __builtin_popcount(mask);
    return ((uint32_t(value) >> (8 - bits)) << LowestBit(mask)) & mask;
}

// The channel under `mask`, moved so that the mask's top bit lands on bit 7.
inline uint8_t UnpackChannel(uint32_t pixel, uint32_t mask)
{
    if (!mask)
        return 0;
    const int shift = LowestBit(mask) + __builtin_popcount(mask) - 8;
    const uint32_t value = pixel & mask;
    return uint8_t(shift >= 0 ? value >> shift : value << -shift);
}

// The bit counts the loops above handle; other formats are left alone.
inline bool IsPackedFormat(const os::TPixelFormat& format)
{
    return format.bitCount == 15 || format.bitCount == 16 || format.bitCount == 24 || format.bitCount == 32;
}

// `width` packed pixels from `from` as blue, green, red, alpha bytes at `to`;
// alpha comes from the format's mask when `alpha`, else it is 255.
inline void UnpackRow(const os::TPixelFormat& format, const uint8_t* from, uint8_t* to, int width, bool alpha)
{
    const uint32_t bytes = format.BytesPerPixel();
    for (int x = 0; x < width; ++x, from += bytes, to += 4) {
        const uint32_t v = ReadRaw(from, bytes);
        to[0] = UnpackChannel(v, format.blueMask);
        to[1] = UnpackChannel(v, format.greenMask);
        to[2] = UnpackChannel(v, format.redMask);
        to[3] = alpha ? UnpackChannel(v, format.alphaMask) : 255;
    }
}

inline os::TPixelRect ToPixels(const TRect& r)
{
    return os::TPixelRect{r.left, r.top, r.right, r.bottom};
}
