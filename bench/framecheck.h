#pragma once
// Whether the display device and pixman made the same frame, checked once
// before a benchmark times them: a speed ratio means something only when
// both sides did the same job.

#include "core/os/display/surface.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace benchsupport {

struct TFrameCheck {
    // "" when no channel of any pixel differs by more than the tolerance,
    // else how many pixels do, the largest difference and the first such
    // pixel.
    std::string failure;
    // The largest difference of a channel, in levels, over the frame.
    int largest = 0;
};

// The device's X8R8G8B8 target against pixman's picture of the same size
// (rows of the target's width), channel by channel with the X byte left
// out, each channel allowed `tolerance` levels apart.
inline TFrameCheck CompareFrames(const os::TSurface& device, const uint32_t* pixman, int tolerance)
{
    const int width = int(device.GetWidth()), height = int(device.GetHeight());
    TFrameCheck check;
    int differing = 0;
    std::string first;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint32_t ours;
            std::memcpy(&ours, device.Row(uint32_t(y)) + size_t(x) * 4, 4);
            ours &= 0xFFFFFF;
            const uint32_t theirs = pixman[size_t(y) * size_t(width) + size_t(x)] & 0xFFFFFF;
            int difference = 0;
            for (const int shift : {0, 8, 16})
                difference = std::max(difference,
                                      std::abs(int((ours >> shift) & 0xFF) - int((theirs >> shift) & 0xFF)));
            check.largest = std::max(check.largest, difference);
            if (difference <= tolerance)
                continue;
            if (differing++ == 0) {
                char text[96];
                std::snprintf(text, sizeof text, "at (%d, %d) device %06x, pixman %06x", x, y, ours, theirs);
                first = text;
            }
        }
    if (differing > 0)
        check.failure = std::to_string(differing) + " pixels differ from pixman's by more than " +
                        std::to_string(tolerance) + " (up to " + std::to_string(check.largest) + "), first " +
                        first;
    return check;
}

} // namespace benchsupport
