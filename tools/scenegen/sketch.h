#pragma once
// A picture drawn in code: shapes with flat or graded fills and outlines,
// strokes and text, drawn by the image library from an MVG script the
// calls build up, then handed out as plain RGBA pixels.

#include "picture.h"

#include <string>
#include <vector>

namespace scenegen {

struct TPoint {
    double x;
    double y;
};

// How a shape is filled and outlined. Colours are "#rrggbb" or "#rrggbbaa";
// an empty fill leaves the inside clear, an empty line draws no outline.
struct TPaint {
    std::string fill;
    // When set, the fill runs from `fill` to `fillTo`, top to bottom across
    // the shape (left to right when `across`).
    std::string fillTo;
    bool across = false;
    std::string line;
    double lineWidth = 0;

    TPaint& To(const std::string& colour, bool leftToRight = false)
    {
        fillTo = colour;
        across = leftToRight;
        return *this;
    }
    TPaint& Line(const std::string& colour, double width)
    {
        line = colour;
        lineWidth = width;
        return *this;
    }
};

inline TPaint Fill(const std::string& colour)
{
    TPaint paint;
    paint.fill = colour;
    return paint;
}
inline TPaint Grade(const std::string& from, const std::string& to, bool across = false)
{
    TPaint paint = Fill(from);
    return paint.To(to, across);
}
inline TPaint Outline(const std::string& colour, double width)
{
    TPaint paint;
    return paint.Line(colour, width);
}

enum class TFont { kSans, kSerif };

class TSketch {
public:
    TSketch(int width, int height);

    int Width() const { return mWidth; }
    int Height() const { return mHeight; }

    void Ellipse(double cx, double cy, double rx, double ry, const TPaint& paint);
    void Circle(double cx, double cy, double r, const TPaint& paint) { Ellipse(cx, cy, r, r, paint); }
    void Rect(double x, double y, double width, double height, const TPaint& paint, double round = 0);
    void Polygon(const std::vector<TPoint>& points, const TPaint& paint);
    // SVG path data; a graded fill spans `top` to `bottom` (or `left` to
    // `right` across).
    void Path(const std::string& data, const TPaint& paint, double from, double to);
    void Path(const std::string& data, const TPaint& paint) { Path(data, paint, 0, mHeight); }
    void Line(double x0, double y0, double x1, double y1, const std::string& colour, double width);
    // An open arc of the ellipse from `start` to `end` degrees, clockwise
    // from three o'clock.
    void Arc(double cx, double cy, double rx, double ry, double start, double end, const std::string& colour,
             double width);
    // Centred on x; y is the baseline.
    void Text(double x, double y, const std::string& text, TFont font, double size,
              const std::string& colour);
    // A soft round light: `steps` ellipses from `outer` at the rim to
    // `inner` at the centre.
    void Glow(double cx, double cy, double rx, double ry, const std::string& inner, const std::string& outer,
              int steps = 12);

    // Draws what was asked and hands out the pixels.
    TPicture Finish();

private:
    void Shape(const TPaint& paint, double x0, double y0, double x1, double y1, const std::string& primitive);

    int mWidth;
    int mHeight;
    int mGradients = 0;
    std::string mScript;
};

// "#rrggbb" of a colour between two, t from 0 to 1 (alpha from `from`).
std::string Mix(const std::string& from, const std::string& to, double t);

} // namespace scenegen
