#include "core/os/display/pixelformat.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace os {
namespace {

bool IsContiguous(uint32_t mask)
{
    if (mask == 0)
        return true;
    uint32_t shifted = mask >> std::countr_zero(mask);
    return (shifted & (shifted + 1)) == 0;
}

struct TNamedFormat {
    const TPixelFormat* format;
    const char* name;
};

constexpr TNamedFormat kNamed[] = {
    {&kFormatX8R8G8B8, "X8R8G8B8"}, {&kFormatA8R8G8B8, "A8R8G8B8"}, {&kFormatR5G6B5, "R5G6B5"},
    {&kFormatX1R5G5B5, "X1R5G5B5"}, {&kFormatA4R4G4B4, "A4R4G4B4"}, {&kFormatR8G8B8, "R8G8B8"},
    {&kFormatZ16, "Z16"},           {&kFormatZ24X8, "Z24X8"},       {&kFormatZ32, "Z32"},
};

} // namespace

bool IsSupportedColorFormat(const TPixelFormat& f)
{
    if (!f.IsRgb() || (f.bitCount != 16 && f.bitCount != 24 && f.bitCount != 32))
        return false;
    const uint32_t limit = f.bitCount == 32 ? 0xFFFFFFFFu : (1u << f.bitCount) - 1;
    uint32_t seen = 0;
    for (uint32_t m : {f.redMask, f.greenMask, f.blueMask, f.HasAlpha() ? f.alphaMask : 0u}) {
        if (!IsContiguous(m) || std::popcount(m) > 8 || (m & ~limit) != 0 || (m & seen) != 0)
            return false;
        seen |= m;
    }
    return f.redMask && f.greenMask && f.blueMask;
}

bool IsSupportedDepthFormat(const TPixelFormat& f)
{
    return f.IsDepth() && (f.bitCount == 16 || f.bitCount == 32) && f.depthMask != 0 &&
           IsContiguous(f.depthMask) && (f.depthMask & 1);
}

std::string FormatName(const TPixelFormat& format)
{
    for (const TNamedFormat& n : kNamed)
        if (*n.format == format)
            return n.name;
    return "custom";
}

TPixelRect TPixelRect::Intersect(const TPixelRect& o) const
{
    TPixelRect r{std::max(left, o.left), std::max(top, o.top), std::min(right, o.right),
                 std::min(bottom, o.bottom)};
    if (r.IsEmpty())
        r = TPixelRect{};
    return r;
}

TPixelCodec::TChannel TPixelCodec::MakeChannel(uint32_t mask)
{
    TChannel c;
    c.mask = mask;
    if (mask) {
        c.shift = std::countr_zero(mask);
        c.bits = std::popcount(mask);
    }
    return c;
}

uint32_t TPixelCodec::Widen(uint32_t v, int bits)
{
    if (bits >= 8)
        return v >> (bits - 8);
    uint32_t out = v << (8 - bits);
    for (int filled = bits; filled < 8; filled += bits)
        out |= v << (8 - bits) >> filled;
    return out & 0xFF;
}

TPixelCodec::TPixelCodec(const TPixelFormat& f)
{
    mChannels[0] = MakeChannel(f.HasAlpha() ? f.alphaMask : 0);
    mChannels[1] = MakeChannel(f.redMask);
    mChannels[2] = MakeChannel(f.greenMask);
    mChannels[3] = MakeChannel(f.blueMask);
    mBytes = f.BytesPerPixel();
    mIsArgb32 = f == kFormatA8R8G8B8;
    mIsXrgb32 = f.bitCount == 32 && f.redMask == 0xFF0000 && f.greenMask == 0xFF00 && f.blueMask == 0xFF &&
                !f.HasAlpha();
}

uint32_t TPixelCodec::Unpack(uint32_t raw) const
{
    uint32_t out = 0;
    for (int i = 0; i < 4; ++i) {
        const TChannel& c = mChannels[i];
        uint32_t v = c.mask ? Widen((raw & c.mask) >> c.shift, c.bits) : 255;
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
        raw |= ((v >> (8 - c.bits)) << c.shift) & c.mask;
    }
    return raw;
}

uint32_t TPixelCodec::Read(const uint8_t* p) const
{
    uint32_t raw = 0;
    std::memcpy(&raw, p, mBytes);
    if (mIsArgb32)
        return raw;
    if (mIsXrgb32)
        return raw | 0xFF000000u;
    return Unpack(raw);
}

void TPixelCodec::Write(uint8_t* p, uint32_t argb) const
{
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
    for (int i = 0; i < count; ++i, p += mBytes)
        Write(p, argb[i]);
}

} // namespace os
