#pragma once
// Pixel formats as the display describes them: a bit count plus channel
// masks, like the engine reads them from a locked surface. Colour formats are
// packed little-endian integers of 2, 3 or 4 bytes; a format without an
// alpha mask reads as opaque (the X byte of X8R8G8B8 reads as 0xFF). Depth
// formats carry their mask in `depthMask`.

#include <cstdint>
#include <string>

namespace os {

enum TPixelFormatFlags : uint32_t {
    kFormatAlphaPixels = 0x1,
    kFormatRgb = 0x40,
    kFormatZBuffer = 0x400,
};

struct TPixelFormat {
    uint32_t flags = 0;
    uint32_t bitCount = 0;
    uint32_t redMask = 0;
    uint32_t greenMask = 0;
    uint32_t blueMask = 0;
    uint32_t alphaMask = 0;
    uint32_t depthMask = 0;

    bool operator==(const TPixelFormat&) const = default;
    bool IsRgb() const { return (flags & kFormatRgb) != 0; }
    bool IsDepth() const { return (flags & kFormatZBuffer) != 0; }
    bool HasAlpha() const { return (flags & kFormatAlphaPixels) != 0 && alphaMask != 0; }
    uint32_t BytesPerPixel() const { return (bitCount + 7) / 8; }
};

constexpr TPixelFormat kFormatX8R8G8B8{kFormatRgb, 32, 0xFF0000, 0xFF00, 0xFF, 0, 0};
constexpr TPixelFormat kFormatA8R8G8B8{
    kFormatRgb | kFormatAlphaPixels, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000, 0};
constexpr TPixelFormat kFormatR5G6B5{kFormatRgb, 16, 0xF800, 0x07E0, 0x001F, 0, 0};
constexpr TPixelFormat kFormatX1R5G5B5{kFormatRgb, 16, 0x7C00, 0x03E0, 0x001F, 0, 0};
constexpr TPixelFormat kFormatA4R4G4B4{
    kFormatRgb | kFormatAlphaPixels, 16, 0x0F00, 0x00F0, 0x000F, 0xF000, 0};
constexpr TPixelFormat kFormatR8G8B8{kFormatRgb, 24, 0xFF0000, 0xFF00, 0xFF, 0, 0};
constexpr TPixelFormat kFormatZ16{kFormatZBuffer, 16, 0, 0, 0, 0, 0xFFFF};
constexpr TPixelFormat kFormatZ24X8{kFormatZBuffer, 32, 0, 0, 0, 0, 0xFFFFFF};
constexpr TPixelFormat kFormatZ32{kFormatZBuffer, 32, 0, 0, 0, 0, 0xFFFFFFFF};

// Colour formats the device can hold in surfaces: contiguous masks of at
// most 8 bits a channel, 16, 24 or 32 bits a pixel.
bool IsSupportedColorFormat(const TPixelFormat& format);
bool IsSupportedDepthFormat(const TPixelFormat& format);
// "A8R8G8B8" and kin for the named formats, else "custom".
std::string FormatName(const TPixelFormat& format);

// A rectangle in pixels, right and bottom exclusive.
struct TPixelRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;

    bool operator==(const TPixelRect&) const = default;
    // Saturated to the int32_t range, so wild rectangles cannot overflow.
    int32_t Width() const { return Span(left, right); }
    int32_t Height() const { return Span(top, bottom); }
    bool IsEmpty() const { return right <= left || bottom <= top; }
    TPixelRect Intersect(const TPixelRect& o) const;
    // The rectangle moved by (dx, dy), saturated.
    TPixelRect Offset(int32_t dx, int32_t dy) const;

private:
    static int32_t Span(int32_t from, int32_t to);
};

} // namespace os
