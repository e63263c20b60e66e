#pragma once
// What the last frame showed around a point, to tell two frames apart by:
// an effect shows where two frames of the same scene, one while it plays
// and one after it, differ.

#include "core/graphics/display/renderer.h"
#include "core/os/display/pngfile.h"
#include "core/platform/rect.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace hmtest {

// The front buffer's pixels in the square of 2 x `radius` + 1 around `at`,
// row by row; a pixel outside the buffer reads as 0.
inline std::vector<uint32_t> FrontBufferAround(TRenderer& renderer, TPoint at, int radius)
{
    const os::TSurface& front = *renderer.GetContext().GetFrontBuffer();
    const int width = int(front.GetDesc().width), height = int(front.GetDesc().height);
    const std::vector<uint32_t> pixels = os::ReadSurfacePixels(front);
    std::vector<uint32_t> square;
    for (int y = at.y - radius; y <= at.y + radius; ++y)
        for (int x = at.x - radius; x <= at.x + radius; ++x) {
            const bool inside = x >= 0 && y >= 0 && x < width && y < height;
            square.push_back(inside ? pixels[size_t(y) * size_t(width) + size_t(x)] : 0);
        }
    return square;
}

// Pixels of two squares of one size of which a colour channel differs by
// more than `tolerance`.
inline int CountChangedPixels(const std::vector<uint32_t>& first, const std::vector<uint32_t>& second,
                              int tolerance)
{
    int changed = 0;
    for (size_t i = 0; i < first.size() && i < second.size(); ++i) {
        bool differs = false;
        for (int shift = 0; shift < 24; shift += 8)
            differs = differs || std::abs(int((first[i] >> shift) & 0xFF) -
                                          int((second[i] >> shift) & 0xFF)) > tolerance;
        changed += differs;
    }
    return changed;
}

} // namespace hmtest
