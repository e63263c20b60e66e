/*
 * Decides which colour and depth formats surfaces may use, names the predefined formats for logs
 * and does rectangle arithmetic that saturates instead of overflowing. Colour formats are checked
 * mask by mask for shape, size, range and overlap. Depth formats are checked for size and for a
 * mask that starts at bit 0.
 */
#include "core/os/display/pixelformat.h"

#include <algorithm>
#include <bit>
#include <climits>

namespace os {
namespace {

bool IsContiguous(uint32_t mask)
{
    if (mask == 0)
        return true;
    // A contiguous mask shifted down to bit 0 is 2^k - 1, which has no bits in common with itself
    // plus one. 0x07E0 gives 0x3F, and 0x3F & 0x40 = 0, so it passes. 0x0500 gives 5, and 5 & 6 =
    // 4, so it fails. For 0xFFFFFFFF, plus one wraps to 0, so it passes.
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
    // The formats nearly every texture has, asked about at every bind.
    if (f == kFormatA8R8G8B8 || f == kFormatX8R8G8B8)
        return true;
    if (!f.IsRgb() || (f.bitCount != 16 && f.bitCount != 24 && f.bitCount != 32))
        return false;
    // 32 bits is handled apart because shifting 1u by 32 is undefined. 16 bits gives 0xFFFF.
    const uint32_t limit = f.bitCount == 32 ? 0xFFFFFFFFu : (1u << f.bitCount) - 1;
    uint32_t seen = 0;
    // Alpha takes part only when HasAlpha holds; otherwise the 0 entry passes every test.
    for (uint32_t m : {f.redMask, f.greenMask, f.blueMask, f.HasAlpha() ? f.alphaMask : 0u}) {
        // Each mask must be one run of at most 8 bits, lie inside the pixel and not overlap an
        // earlier channel.
        if (!IsContiguous(m) || std::popcount(m) > 8 || (m & ~limit) != 0 || (m & seen) != 0)
            return false;
        seen |= m;
    }
    // Red, green and blue are required; alpha is optional.
    return f.redMask && f.greenMask && f.blueMask;
}

bool IsSupportedDepthFormat(const TPixelFormat& f)
{
    // The mask must start at bit 0, so Z24X8 (0xFFFFFF in 32 bits) passes.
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

int32_t TPixelRect::Span(int32_t from, int32_t to)
{
    // The difference is taken in 64 bits and clamped, since INT32_MAX - INT32_MIN would overflow
    // int32_t.
    return int32_t(std::clamp<int64_t>(int64_t(to) - from, INT32_MIN, INT32_MAX));
}

TPixelRect TPixelRect::Offset(int32_t dx, int32_t dy) const
{
    auto add = [](int32_t v, int32_t d) {
        return int32_t(std::clamp<int64_t>(int64_t(v) + d, INT32_MIN, INT32_MAX));
    };
    return TPixelRect{add(left, dx), add(top, dy), add(right, dx), add(bottom, dy)};
}

TPixelRect TPixelRect::Intersect(const TPixelRect& o) const
{
    TPixelRect r{std::max(left, o.left), std::max(top, o.top), std::min(right, o.right),
                 std::min(bottom, o.bottom)};
    // Disjoint rectangles become the all-zero rectangle, so every empty result compares equal.
    if (r.IsEmpty())
        r = TPixelRect{};
    return r;
}

} // namespace os
