#pragma once
// The structure a screen capture should have, line by line, as capturecheck
// reads it from a layout file ('#' starts a comment line):
//
//   size W H
//   region NAME X Y W H RRGGBB TOLERANCE   (largest channel difference)
//   contrast NAME X Y W H RATIO            (text on a ground of its own)
//   clear NAME X Y W H RRGGBB TOLERANCE    (a text nothing overlaps)
//   middle NAME X Y W H RRGGBB TOLERANCE   (a clear text halfway down)
//
// A region's mean colour must lie within the tolerance of RRGGBB.
//
// A contrast region holds text on a plain ground: the ground, its most
// common colour, must cover at least half of it (a busy scene behind the
// text does not), and the pixel farthest from it in luminance must stand
// out by at least RATIO, as contrast ratios of text are measured:
// (lighter + 0.05) / (darker + 0.05) of the relative luminances.
//
// A clear region holds one text of the colour RRGGBB, whole, on the ground
// behind it, and nothing else. The ground of each row is its most common
// colour (a picture's ground may darken from row to row); every pixel must
// be that ground, the text's colour or a blend of the two (the letters'
// soft edges), each channel within TOLERANCE. Anything else in the region,
// drawn over the text or lying under it, is neither. The text must be
// there, and lie inside the region: no letter reaches its outermost rows
// and columns, so a text cut by the region's edge, or moved partly out of
// it, fails too.
//
// A middle region is a clear region whose text stands halfway down it: the
// rows above its letters and the rows below them differ in number by one
// at most (a text on a plate, with the plate's edges in the region).

#include <cstdint>
#include <string>
#include <vector>

namespace harness {

struct TCapture {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint32_t> argb; // rows top to bottom
};

// True when the line holds for the capture; otherwise false with `why`
// (the line's name and what was found, or what is wrong with the line).
bool CheckLayoutLine(const TCapture& capture, const std::string& line, std::string& why);

} // namespace harness
