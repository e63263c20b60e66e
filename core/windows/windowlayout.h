#pragma once
// The encoded coordinates of window descriptions. A position or size is a
// plain number of pixels, or is read against two reference points of the
// parent: kLayoutCenter (80000) +- offset centres, kLayoutMax (160000) -
// margin measures from the far edge.
//   position: up to 40000 plain (negative: back from the far edge unless an
//             "align" is given); 40001 to 106666 centred; 106667 and more
//             anchored to the far edge.
//   size: up to 80000 plain; above it stretches to the far edge (less the
//         margin); negative: the position names the window's far edge.
// "align" moves a plain or far-anchored position back by the whole or half
// the size. The two axes resolve alike, x with w against the parent's width
// and y with h against its height.

#include <cstdint>

constexpr int kLayoutCenter = 80000;
constexpr int kLayoutMax = 160000;

// "align" bits: centre or far edge, horizontal then vertical.
constexpr int kAlignHCenter = 1;
constexpr int kAlignHFar = 2;
constexpr int kAlignVCenter = 4;
constexpr int kAlignVFar = 8;

struct TLayoutAxis {
    int pos = 0;
    int size = 0;
};

// One axis's "align" bits; none when the description has no "align".
struct TLayoutAlign {
    bool present = false;
    bool centre = false;
    bool far = false;
};

// Resolves one axis against the parent's extent on it (alignment, then the
// reference points). Without a parent only the alignment applies.
TLayoutAxis ResolveLayoutAxis(TLayoutAxis axis, const TLayoutAlign& align, bool hasParent, int parentExtent);

// A window description's rectangle: "x", "y", "w", "h" and "align" (-1 when
// absent).
struct TLayoutValues {
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
};

// Resolves both axes. False when the description must wait (its values
// depend on a parent extent of 0, or a size of 0 comes with a position that
// is not plain): the window then stays as it is.
bool ResolveLayout(TLayoutValues& values, int align, bool hasParent, int parentWidth, int parentHeight);
