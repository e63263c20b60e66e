#pragma once
// Pixel copies between surfaces: colour fills, unscaled copies (overlap
// safe), point-sampled stretches and conversions between colour formats.
// Rectangles are checked by the caller and lie inside their surfaces.

#include "core/os/display/displayresult.h"
#include "core/os/display/pixelformat.h"

namespace os {

class TSurface;

// Writes the raw pixel value `raw` (the destination's format, cut to its bit
// count) into every pixel of `rect`.
void FillPixels(TSurface& dst, const TPixelRect& rect, uint32_t raw);

// Copies `srcRect` of `src` into `dstRect` of `dst`, stretching when the
// sizes differ. Colour formats convert through A8R8G8B8; depth surfaces copy
// only unscaled into the same depth format. kResultUnsupported otherwise.
TResult CopyPixels(TSurface& dst, const TPixelRect& dstRect, const TSurface& src, const TPixelRect& srcRect);

} // namespace os
