#pragma once
// A glyph outline on its way into the "MVC4" command stream: contours of
// lines and quadratic curves in output units (1/128 of a font unit, y down),
// the curve splitting that keeps the drawer's three-segment flattening
// smooth, the fill grouping that lets even-odd filling show what the
// source's non-zero rule meant, and the encoder with the glyph's exact
// bounding box.

#include <cstdint>
#include <vector>

struct TPoint {
    double x = 0;
    double y = 0;
};

struct TSegment {
    bool curve = false;
    TPoint control; // curves only
    TPoint to;
};

struct TContour {
    TPoint start;
    std::vector<TSegment> segments;
};

struct TGlyphPath {
    std::vector<TContour> contours;
};

// The encoded outline and its box, in output units. An empty path encodes
// as the single end command with a zero box.
struct TEncodedGlyph {
    std::vector<uint8_t> outline;
    int16_t left = 0, right = 0, top = 0, bottom = 0;
};

// Splits every curve in halves until three chords of it stray at most
// `tolerance` from the curve.
void SplitCurves(TGlyphPath& path, double tolerance);

// Contour indices of the second fill group (empty: one group serves).
// Overlapping contours, which the non-zero rule fills once and even-odd
// would punch out, go into separate groups; a glyph that two groups cannot
// mend reports `mended` false and keeps one group.
std::vector<int> ChooseSecondGroup(const TGlyphPath& path, bool& mended);

// Rounds to int16 and writes the command stream: per contour a move (the
// first also sets the text colour), its segments and a closing line when
// it does not end at its start; `secondGroup` contours follow a new-group
// command. False when a coordinate does not fit 16 bits.
bool EncodeGlyph(const TGlyphPath& path, const std::vector<int>& secondGroup, TEncodedGlyph& out);
