/*
 * Draws anti-aliased shapes: for each pixel of a shape's box, padded by a pixel, it measures the
 * signed distance to the shape's edge and turns that into coverage with Cover. Blend then lays the
 * colour over the pixel with straight alpha and drops pixels outside the picture, so shapes may
 * run past the borders. FillRect paints whole pixels, and Gradient overwrites pixels instead of
 * blending.
 */
#include "painter.h"

#include <algorithm>
#include <cmath>

namespace painter {

namespace {

uint8_t Lerp(uint8_t a, uint8_t b, double t)
{
    // b - a is computed as int, so a falling channel works too: Lerp(120, 18, 0.5) gives 69.
    return uint8_t(std::lround(a + (b - a) * t));
}

// Coverage of a pixel by an edge at signed distance d (inside negative).
double Cover(double d)
{
    // A pixel centre lying on the edge is half covered; half a pixel inside is fully covered, and
    // half a pixel outside is empty.
    return std::clamp(0.5 - d, 0.0, 1.0);
}

} // namespace

void Blend(TImage& image, int x, int y, TRgba colour, double coverage)
{
    if (x < 0 || y < 0 || x >= image.width || y >= image.height || coverage <= 0.0)
        return;
    TRgba& dst = image.At(x, y);
    const double sa = colour.a / 255.0 * std::min(coverage, 1.0);
    const double da = dst.a / 255.0;
    // Source over destination: a half-covered opaque colour over an opaque pixel gives alpha 1 and
    // an even mix, while over a transparent pixel it keeps the colour itself with alpha 128.
    const double oa = sa + da * (1.0 - sa);
    if (oa <= 0.0)
        return;
    auto mix = [&](uint8_t s, uint8_t d) { return uint8_t(std::lround((s * sa + d * da * (1.0 - sa)) / oa)); };
    dst = TRgba{mix(colour.r, dst.r), mix(colour.g, dst.g), mix(colour.b, dst.b), uint8_t(std::lround(oa * 255.0))};
}

void FillRect(TImage& image, int left, int top, int right, int bottom, TRgba colour)
{
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
            Blend(image, x, y, colour, 1.0);
}

void FillDisc(TImage& image, double cx, double cy, double radius, TRgba colour)
{
    for (int y = int(cy - radius - 1); y <= int(cy + radius + 1); ++y)
        for (int x = int(cx - radius - 1); x <= int(cx + radius + 1); ++x)
            Blend(image, x, y, colour, Cover(std::hypot(x - cx, y - cy) - radius));
}

void Ring(TImage& image, double cx, double cy, double radius, double thickness, TRgba colour)
{
    const double outer = radius + thickness * 0.5;
    for (int y = int(cy - outer - 1); y <= int(cy + outer + 1); ++y)
        for (int x = int(cx - outer - 1); x <= int(cx + outer + 1); ++x)
            Blend(image, x, y, colour, Cover(std::fabs(std::hypot(x - cx, y - cy) - radius) - thickness * 0.5));
}

void Arc(TImage& image, double cx, double cy, double radius, double thickness, double fraction, TRgba colour)
{
    const double outer = radius + thickness * 0.5;
    for (int y = int(cy - outer - 1); y <= int(cy + outer + 1); ++y) {
        for (int x = int(cx - outer - 1); x <= int(cx + outer + 1); ++x) {
            // Measures the turn clockwise from straight up, with y growing downwards: a pixel
            // right of centre gives 0.25, one below gives 0.5, and one to the left gives 0.75
            // after the wrap.
            double turn = std::atan2(x - cx, cy - y) / (2.0 * M_PI);
            if (turn < 0)
                turn += 1.0;
            if (turn <= fraction)
                Blend(image, x, y, colour, Cover(std::fabs(std::hypot(x - cx, y - cy) - radius) - thickness * 0.5));
        }
    }
}

void Line(TImage& image, double x0, double y0, double x1, double y1, double thickness, TRgba colour)
{
    const double dx = x1 - x0, dy = y1 - y0;
    // The floor keeps a zero-length line from dividing by zero; such a line then draws a disc.
    const double length2 = std::max(dx * dx + dy * dy, 1e-9);
    const double pad = thickness + 1;
    for (int y = int(std::min(y0, y1) - pad); y <= int(std::max(y0, y1) + pad); ++y) {
        for (int x = int(std::min(x0, x1) - pad); x <= int(std::max(x0, x1) + pad); ++x) {
            // Clamping the projection to the segment makes the distance beyond either end the
            // distance to the end point, which rounds the caps.
            const double t = std::clamp(((x - x0) * dx + (y - y0) * dy) / length2, 0.0, 1.0);
            Blend(image, x, y, colour, Cover(std::hypot(x - (x0 + t * dx), y - (y0 + t * dy)) - thickness * 0.5));
        }
    }
}

void Triangle(TImage& image, double ax, double ay, double bx, double by, double cx, double cy, TRgba colour)
{
    auto edge = [](double px, double py, double x0, double y0, double x1, double y1) {
        const double nx = y1 - y0, ny = x0 - x1;
        // Signed distance from the line through the two points, positive on the side the normal
        // (y1 - y0, x0 - x1) points to.
        return ((px - x0) * nx + (py - y0) * ny) / std::hypot(nx, ny);
    };
    // Flips every edge so that the third corner lies on the negative side, so the triangle draws
    // the same whichever way its corners wind.
    const double sign = edge(cx, cy, ax, ay, bx, by) < 0 ? 1.0 : -1.0;
    for (int y = int(std::min({ay, by, cy}) - 1); y <= int(std::max({ay, by, cy}) + 1); ++y) {
        for (int x = int(std::min({ax, bx, cx}) - 1); x <= int(std::max({ax, bx, cx}) + 1); ++x) {
            // The largest of the three is negative only inside all three edges, and near an edge
            // it is the distance to that edge.
            const double d = std::max({sign * edge(x, y, ax, ay, bx, by), sign * edge(x, y, bx, by, cx, cy),
                                       sign * edge(x, y, cx, cy, ax, ay)});
            Blend(image, x, y, colour, Cover(d));
        }
    }
}

void Gradient(TImage& image, TRgba top, TRgba bottom)
{
    for (int y = 0; y < image.height; ++y) {
        const double t = image.height > 1 ? double(y) / (image.height - 1) : 0.0;
        const TRgba c{Lerp(top.r, bottom.r, t), Lerp(top.g, bottom.g, t), Lerp(top.b, bottom.b, t),
                      Lerp(top.a, bottom.a, t)};
        for (int x = 0; x < image.width; ++x)
            image.At(x, y) = c;
    }
}

} // namespace painter
