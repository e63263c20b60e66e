#pragma once
// One image of a layered PSD file as the reader hands it out: a layer, or
// the merged composite that the image library returns first, which has no
// label.

#include "core/platform/tstring.h"

#include <cstdint>
#include <vector>

struct TPsdLayer {
    // The layer name; empty for the composite.
    TString label;
    // The page rectangle: the layer's place on the canvas. Offsets are
    // signed; a layer reaching past the canvas's left or top edge has a
    // negative one.
    int pageWidth = 0;
    int pageHeight = 0;
    int pageX = 0;
    int pageY = 0;
    // Pixel size of the layer image.
    int columns = 0;
    int rows = 0;
    // columns × rows pixels of 4 bytes, red, green, blue, alpha (8 bits
    // each, not premultiplied), row after row without padding; blue,
    // green, red, alpha when the reader was asked for that order.
    std::vector<uint8_t> rgba;
};
