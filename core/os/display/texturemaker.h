#pragma once
// Texture creation and loading in the manner of the old helper library the
// engine was written against: the request is fitted to what the device can
// hold (size and format may change, the caller reads back what it got) and
// pixels are loaded from 32-bit A8R8G8B8 memory into one level or a whole
// mip chain.

#include "core/os/display/display.h"

namespace os {

struct TTextureRequest {
    uint32_t width = 0;
    uint32_t height = 0;
    // 1: no mip chain; 0: a full chain; n: at most n levels.
    uint32_t mipLevels = 1;
    TPixelFormat format = kFormatA8R8G8B8;
    // kCapsSystemMemory keeps the texture out of video memory.
    uint32_t extraCaps = 0;
};

// Makes a texture for `request` on `display` for the device `caps`. Sides
// grow to powers of two (square ones for square-only devices) and shrink to
// the device's maximum; an unlisted format becomes the closest listed one
// (alpha kept when possible, 16-bit formats preferred for 16-bit requests).
// `request` is updated to what was made. Out of video memory and other
// surface failures are passed on.
TResult CreateFittedTexture(TDisplay& display, const TDeviceCaps& caps, TTextureRequest& request,
                            std::shared_ptr<TSurface>& out);

enum TLoadFilter : uint32_t { kLoadFilterPoint = 1, kLoadFilterLinear = 2 };

// Loads the rectangle `source` of an image of A8R8G8B8 pixels (`pitch`
// pixels a row; the rectangle must lie inside `imageWidth` x `imageHeight`)
// into mip level `level` of `texture`, scaling it to the level's size with
// `filter`. Level -1 loads level 0 and rebuilds every further level from it
// (2 x 2 averages for linear, the top-left texel for point filtering).
TResult LoadTexturePixels(TSurface& texture, int level, const uint32_t* pixels, uint32_t pitch,
                          uint32_t imageWidth, uint32_t imageHeight, const TPixelRect& source,
                          uint32_t filter);

} // namespace os
