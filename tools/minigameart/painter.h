#pragma once
// Small anti-aliased shapes over a TImage, straight alpha.

#include "imagewriter.h"

namespace painter {

// Blends `colour` (its alpha scaled by `coverage`, 0 to 1) over the pixel.
void Blend(TImage& image, int x, int y, TRgba colour, double coverage);
void FillRect(TImage& image, int left, int top, int right, int bottom, TRgba colour);
void FillDisc(TImage& image, double cx, double cy, double radius, TRgba colour);
void Ring(TImage& image, double cx, double cy, double radius, double thickness, TRgba colour);
// The part of a ring from the top, clockwise, over `fraction` of the turn.
void Arc(TImage& image, double cx, double cy, double radius, double thickness, double fraction, TRgba colour);
// A stroke of round ends from (x0, y0) to (x1, y1).
void Line(TImage& image, double x0, double y0, double x1, double y1, double thickness, TRgba colour);
// An upright triangle-ish pine or a peaked roof: the filled triangle.
void Triangle(TImage& image, double ax, double ay, double bx, double by, double cx, double cy, TRgba colour);
// Vertical gradient from `top` to `bottom` over the whole picture.
void Gradient(TImage& image, TRgba top, TRgba bottom);

} // namespace painter
