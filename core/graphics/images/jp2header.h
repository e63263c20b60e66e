#pragma once
// The geometry a JPEG 2000 file declares in its image and tile size marker
// (SIZ), read without the codec. The codec's own header read allocates and
// initialises state for every declared tile and component, so a file that
// declares millions of tiles costs seconds there; reading these numbers
// first lets the decoder refuse such files at once.

#include "core/platform/file.h"

#include <cstdint>

struct TJp2Geometry {
    int64_t width = 0; // reference grid width minus its image offset
    int64_t height = 0;
    int64_t tiles = 0; // tiles across times tiles down
    int components = 0;
};

// Reads the geometry from the file's start: a raw codestream when `jp2` is
// false, else a JP2 file whose top-level boxes are walked to the first
// contiguous codestream box. Leaves the file position where it was. False
// when the structure or the marker is malformed (offsets past the sizes,
// zero tile sizes, tile offsets past the image offsets).
bool ReadJp2Geometry(TFile& file, bool jp2, TJp2Geometry& geometry);
