/*
 * Converts between a pixel format and A8R8G8B8 values. The constructor derives each channel's
 * mask, lowest bit and width. Unpack widens each channel through a precomputed table, and Pack
 * narrows each channel by dropping low bits. The span and single-pixel calls choose a path from
 * the layout: a plain copy for 32-bit ARGB, a copy that forces alpha for 32-bit XRGB, a 16-bit
 * loop, and otherwise a per-pixel Read or Write.
 */
#include "core/os/display/pixelcodec.h"

#include <bit>
#include <cstring>

namespace os {

TPixelCodec::TChannel TPixelCodec::MakeChannel(uint32_t mask)
{
    TChannel c;
    c.mask = mask;
    // A zero mask keeps shift and bits at 0, which Unpack reads as 255 and Pack skips. For
    // example, 0x07E0 gives shift 5 and 6 bits.
    if (mask) {
        c.shift = std::countr_zero(mask);
        c.bits = std::popcount(mask);
    }
    return c;
}

namespace {

// kWiden[n][v]: the n-bit value v spread over 8 bits by repeating its bits.
struct TWidenTable {
    uint8_t v[9][256];
    constexpr TWidenTable() : v{}
    {
        for (int bits = 1; bits <= 8; ++bits)
            for (uint32_t x = 0; x < (1u << bits); ++x) {
                // Places the value in the top bits, then ORs in copies shifted down until 8 bits
                // are filled. For 5 bits and x = 31: 248 | 7 gives 255. For x = 16: 128 | 4 gives
                // 132. Row 0 stays zero, and for 8 bits the loop leaves the value unchanged.
                uint32_t out = x << (8 - bits);
                for (int filled = bits; filled < 8; filled += bits)
                    out |= (x << (8 - bits)) >> filled;
                v[bits][x] = uint8_t(out & 0xFF);
            }
    }
};
constexpr TWidenTable kWiden;

} // namespace

TPixelCodec::TPixelCodec(const TPixelFormat& f)
{
    // HasAlpha needs both the flag and a mask, so the X byte of an X8R8G8B8 format has no channel
    // and reads as 255.
    mChannels[0] = MakeChannel(f.HasAlpha() ? f.alphaMask : 0);
    mChannels[1] = MakeChannel(f.redMask);
    mChannels[2] = MakeChannel(f.greenMask);
    mChannels[3] = MakeChannel(f.blueMask);
    mBytes = f.BytesPerPixel();
    mIsArgb32 = f == kFormatA8R8G8B8;
    // Any 32-bit format with the standard red, green and blue masks and no alpha takes the XRGB
    // path, whatever its flags.
    mIsXrgb32 = f.bitCount == 32 && f.redMask == 0xFF0000 && f.greenMask == 0xFF00 && f.blueMask == 0xFF &&
                !f.HasAlpha();
}

uint32_t TPixelCodec::Unpack(uint32_t raw) const
{
    uint32_t out = 0;
    for (int i = 0; i < 4; ++i) {
        const TChannel& c = mChannels[i];
        // For R5G6B5 and raw 0xF800, red is (0xF800 & 0xF800) >> 11 = 31, which widens to 255.
        // Green and blue are 0, and alpha has no mask, so it reads 255.
        const uint32_t v = c.mask ? kWiden.v[c.bits][(raw & c.mask) >> c.shift] : 255;
        out |= v << (24 - 8 * i);
    }
    return out;
}

uint32_t TPixelCodec::Pack(uint32_t argb) const
{
    uint32_t raw = 0;
    for (int i = 0; i < 4; ++i) {
        const TChannel& c = mChannels[i];
        if (!c.mask)
            continue;
        uint32_t v = (argb >> (24 - 8 * i)) & 0xFF;
        // Truncates from the top. For a 5-bit channel, 200 >> 3 gives 25; the final & keeps the
        // bits inside the mask.
        raw |= ((v >> (8 - c.bits)) << c.shift) & c.mask;
    }
    return raw;
}

uint32_t TPixelCodec::Read(const uint8_t* p) const
{
    uint32_t raw = 0;
    // Copies mBytes bytes into a zeroed integer, which on a little-endian host gives the packed
    // value; for 3-byte pixels the top byte stays 0.
    std::memcpy(&raw, p, mBytes);
    if (mIsArgb32)
        return raw;
    if (mIsXrgb32)
        return raw | 0xFF000000u;
    return Unpack(raw);
}

void TPixelCodec::Write(uint8_t* p, uint32_t argb) const
{
    // Writes all mBytes bytes of the raw value; for the XRGB layout the X byte is stored as 0xFF.
    const uint32_t raw = mIsArgb32 ? argb : (mIsXrgb32 ? argb | 0xFF000000u : Pack(argb));
    std::memcpy(p, &raw, mBytes);
}

void TPixelCodec::ReadSpan(const uint8_t* p, uint32_t* argb, int count) const
{
    if (mIsArgb32) {
        std::memcpy(argb, p, size_t(count) * 4);
        return;
    }
    if (mIsXrgb32) {
        std::memcpy(argb, p, size_t(count) * 4);
        for (int i = 0; i < count; ++i)
            argb[i] |= 0xFF000000u;
        return;
    }
    // Two-byte pixels are unpacked directly, skipping the per-pixel layout tests that Read would
    // repeat.
    if (mBytes == 2) {
        for (int i = 0; i < count; ++i, p += 2) {
            uint16_t raw;
            std::memcpy(&raw, p, 2);
            argb[i] = Unpack(raw);
        }
        return;
    }
    // What is left, the 3-byte formats, goes pixel by pixel through Read.
    for (int i = 0; i < count; ++i, p += mBytes)
        argb[i] = Read(p);
}

void TPixelCodec::WriteSpan(uint8_t* p, const uint32_t* argb, int count) const
{
    if (mIsArgb32) {
        std::memcpy(p, argb, size_t(count) * 4);
        return;
    }
    if (mIsXrgb32) {
        for (int i = 0; i < count; ++i, p += 4) {
            const uint32_t raw = argb[i] | 0xFF000000u;
            std::memcpy(p, &raw, 4);
        }
        return;
    }
    if (mBytes == 2) {
        for (int i = 0; i < count; ++i, p += 2) {
            // Pack keeps every bit inside a channel mask, so for 16-bit formats whose masks lie in
            // the low 16 bits the cast loses nothing.
            const uint16_t raw = uint16_t(Pack(argb[i]));
            std::memcpy(p, &raw, 2);
        }
        return;
    }
    for (int i = 0; i < count; ++i, p += mBytes)
        Write(p, argb[i]);
}

} // namespace os
