/*
 * Builds a TCursor by validating the image, repacking its rows tightly, wrapping them in an SDL
 * surface and asking SDL for a colour cursor with the clamped hot spot; the destructor frees that
 * cursor.
 */
#include "core/os/window/cursor.h"

#include "core/os/system/oslog.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <vector>

namespace os {

std::unique_ptr<TCursor> TCursor::FromPixels(const uint8_t* pixels, int width, int height, int stride,
                                             int hotX, int hotY)
{
    // The stride must hold at least one row of four-byte pixels, e.g. width 32 needs stride 128 or
    // more.
    if (!pixels || width < 1 || height < 1 || width > kMaxSize || height > kMaxSize || stride < width * 4) {
        ReportFailure("Cursor: bad image %dx%d, stride %d", width, height, stride);
        return nullptr;
    }
    // Blue, green, red, alpha bytes are one little-endian ARGB word; copy
    // into a packed buffer so the caller's stride never reaches SDL.
    std::vector<uint8_t> packed(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    // Row r starts at r*stride in the source and r*width*4 in the packed buffer.
    for (int row = 0; row < height; ++row)
        std::copy_n(pixels + static_cast<size_t>(row) * static_cast<size_t>(stride),
                    static_cast<size_t>(width) * 4,
                    packed.begin() + static_cast<std::ptrdiff_t>(row) * width * 4);
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(packed.data(), width, height, 32, width * 4,
                                                              SDL_PIXELFORMAT_BGRA32);
    if (!surface) {
        ReportFailure("Cursor: no surface: %s", SDL_GetError());
        return nullptr;
    }
    std::unique_ptr<TCursor> cursor(new TCursor);
    cursor->mWidth = width;
    cursor->mHeight = height;
    // A hot spot of (-3, 40) on a 32x32 image becomes (0, 31).
    cursor->mHotX = std::clamp(hotX, 0, width - 1);
    cursor->mHotY = std::clamp(hotY, 0, height - 1);
    cursor->mCursor =
        reinterpret_cast<TNativeCursor*>(SDL_CreateColorCursor(surface, cursor->mHotX, cursor->mHotY));
    SDL_FreeSurface(surface);
    if (!cursor->mCursor) {
        ReportFailure("Cursor: the system cannot make it: %s", SDL_GetError());
        // Returning null destroys the half-made cursor, whose destructor skips the null handle.
        return nullptr;
    }
    return cursor;
}

TCursor::~TCursor()
{
    if (mCursor)
        SDL_FreeCursor(reinterpret_cast<SDL_Cursor*>(mCursor));
}

} // namespace os
