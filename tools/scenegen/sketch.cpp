/*
 * Turns drawing calls into one MVG script and has the image library render it. Each shape call
 * goes through Shape, which appends a self-contained graphic-context block and, for a graded fill,
 * a gradient definition with a fresh id from mGradients; Text writes its own block. Blocks are
 * drawn in the order they were added, so later calls paint over earlier ones. Finish draws the
 * whole script onto a clear canvas of the sketch's size and reads it back as straight RGBA bytes.
 */
#include "sketch.h"

#include <Magick++.h>

#include <cmath>
#include <cstdio>
#include <cstring>

namespace scenegen {

namespace {

// Two decimals, so 0.5 becomes "0.50"; every coordinate and size in the script goes through this.
std::string Num(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

// Wraps the text in single quotes and puts a backslash before each quote or backslash, so it's
// becomes 'it\'s'.
std::string Quote(const std::string& text)
{
    std::string out = "'";
    for (char c : text) {
        if (c == '\'' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "'";
}

// Reads the two hex digits at `at`; strtol gives 0 when there are none, so a short or malformed
// colour reads as 0 there.
int Hex(const std::string& colour, size_t at)
{
    return int(std::strtol(colour.substr(at, 2).c_str(), nullptr, 16));
}

const char* FontFile(TFont font)
{
    return font == TFont::kSerif ? "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf"
                                 : "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
}

} // namespace

TSketch::TSketch(int width, int height) : mWidth(width), mHeight(height)
{
}

void TSketch::Shape(const TPaint& paint, double x0, double y0, double x1, double y1,
                    const std::string& primitive)
{
    std::string fill = "none";
    // A gradient needs both colours; fillTo with an empty fill falls through to leave the inside
    // 'none'.
    if (!paint.fill.empty() && !paint.fillTo.empty()) {
        const std::string id = "g" + std::to_string(mGradients++);
        // The gradient line crosses the box through its middle: down the centre column from y0 to
        // y1, or along the centre row from x0 to x1 when `across`. For Rect(0, 0, 800, 420) it
        // runs from 400,0 to 400,420.
        const double ax = paint.across ? x0 : (x0 + x1) / 2, ay = paint.across ? (y0 + y1) / 2 : y0;
        const double bx = paint.across ? x1 : (x0 + x1) / 2, by = paint.across ? (y0 + y1) / 2 : y1;
        mScript += "push defs\npush gradient " + Quote(id) + " linear " + Num(ax) + "," + Num(ay) + " " +
                   Num(bx) + "," + Num(by) + "\nstop-color " + Quote(paint.fill) + " 0\nstop-color " +
                   Quote(paint.fillTo) + " 1\npop gradient\npop defs\n";
        // The shape's fill refers to the gradient by the id just defined; the ids g0, g1, … never
        // repeat within one sketch.
        fill = "url(#" + id + ")";
    } else if (!paint.fill.empty()) {
        fill = paint.fill;
    }
    mScript += "push graphic-context\nfill " + Quote(fill) + "\n";
    // An outline needs a colour and a positive width; otherwise the block sets stroke to 'none'.
    if (!paint.line.empty() && paint.lineWidth > 0)
        mScript += "stroke " + Quote(paint.line) + "\nstroke-width " + Num(paint.lineWidth) + "\n";
    else
        mScript += "stroke 'none'\n";
    mScript += primitive + "\npop graphic-context\n";
}

void TSketch::Ellipse(double cx, double cy, double rx, double ry, const TPaint& paint)
{
    // The bounding box only matters for a graded fill; "0,360" sweeps the whole ellipse.
    Shape(paint, cx - rx, cy - ry, cx + rx, cy + ry,
          "ellipse " + Num(cx) + "," + Num(cy) + " " + Num(rx) + "," + Num(ry) + " 0,360");
}

void TSketch::Rect(double x, double y, double width, double height, const TPaint& paint, double round)
{
    const std::string corners = Num(x) + "," + Num(y) + " " + Num(x + width) + "," + Num(y + height);
    // A positive `round` gives both corner radii that value.
    Shape(paint, x, y, x + width, y + height,
          round > 0 ? "roundrectangle " + corners + " " + Num(round) + "," + Num(round)
                    : "rectangle " + corners);
}

void TSketch::Polygon(const std::vector<TPoint>& points, const TPaint& paint)
{
    if (points.empty())
        return;
    // The box starts at the first point and grows to cover all of them, so a graded fill spans the
    // polygon's extent; an empty list draws nothing.
    double x0 = points[0].x, y0 = points[0].y, x1 = x0, y1 = y0;
    std::string primitive = "polygon";
    for (const TPoint& p : points) {
        x0 = std::min(x0, p.x);
        x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y);
        y1 = std::max(y1, p.y);
        primitive += " " + Num(p.x) + "," + Num(p.y);
    }
    Shape(paint, x0, y0, x1, y1, primitive);
}

void TSketch::Path(const std::string& data, const TPaint& paint, double from, double to)
{
    // A path has no box of its own: the graded axis runs from `from` to `to`, and the other axis
    // spans the whole sketch, whose middle fixes where the gradient line passes.
    Shape(paint, paint.across ? from : 0, paint.across ? 0 : from, paint.across ? to : mWidth,
          paint.across ? mHeight : to, "path " + Quote(data));
}

void TSketch::Line(double x0, double y0, double x1, double y1, const std::string& colour, double width)
{
    // Outline leaves the fill empty, so a line is stroke only.
    Shape(Outline(colour, width), x0, y0, x1, y1,
          "line " + Num(x0) + "," + Num(y0) + " " + Num(x1) + "," + Num(y1));
}

void TSketch::Arc(double cx, double cy, double rx, double ry, double start, double end,
                  const std::string& colour, double width)
{
    Shape(Outline(colour, width), cx - rx, cy - ry, cx + rx, cy + ry,
          "ellipse " + Num(cx) + "," + Num(cy) + " " + Num(rx) + "," + Num(ry) + " " + Num(start) + "," +
              Num(end));
}

void TSketch::Text(double x, double y, const std::string& text, TFont font, double size,
                   const std::string& colour)
{
    // text-anchor middle centres the string on x.
    mScript += "push graphic-context\nfont " + Quote(FontFile(font)) + "\nfont-size " + Num(size) +
               "\ntext-anchor middle\nfill " + Quote(colour) + "\nstroke 'none'\ntext " + Num(x) + "," +
               Num(y) + " " + Quote(text) + "\npop graphic-context\n";
}

void TSketch::Glow(double cx, double cy, double rx, double ry, const std::string& inner,
                   const std::string& outer, int steps)
{
    // As t runs from 0 to 1, k shrinks from 1 to 0.1. The first ellipse is the full-size rim in
    // `outer`; the last, drawn on top, is a tenth the size in `inner`. With steps = 1 only that
    // inner ellipse is drawn; zero or fewer steps draw nothing.
    for (int i = 0; i < steps; ++i) {
        const double t = steps > 1 ? double(i) / (steps - 1) : 1.0;
        const double k = 1.0 - t * 0.9;
        Ellipse(cx, cy, rx * k, ry * k, Fill(Mix(outer, inner, t)));
    }
}

TPicture TSketch::Finish()
{
    // The colour "none" makes the canvas fully clear, so undrawn pixels come out with alpha 0; the
    // matte type keeps the alpha channel.
    Magick::Image image(Magick::Geometry(size_t(mWidth), size_t(mHeight)), Magick::Color("none"));
    image.type(Magick::TrueColorMatteType);
    MagickCore::DrawInfo* info = MagickCore::CloneDrawInfo(nullptr, nullptr);
    MagickCore::CloneString(&info->primitive, mScript.c_str());
    // Makes the image's pixels its own before MagickCore draws into them directly through image().
    image.modifyImage();
    MagickCore::Image* target = image.image();
    // A failed draw is only reported; the pixels drawn so far are still read back.
    if (MagickCore::DrawImage(target, info) == MagickCore::MagickFalse)
        std::fprintf(stderr, "scenegen: drawing: %s\n",
                     target->exception.reason ? target->exception.reason : "failed");
    MagickCore::DestroyDrawInfo(info);

    TPicture picture(mWidth, mHeight);
    // Exports 8-bit RGBA rows in the same layout as TPicture::rgba, whose constructor sizes the
    // buffer to width × height × 4.
    image.write(0, 0, size_t(mWidth), size_t(mHeight), "RGBA", Magick::CharPixel, picture.rgba.data());
    return picture;
}

std::string Mix(const std::string& from, const std::string& to, double t)
{
    char text[8];
    int rgb[3];
    for (int c = 0; c < 3; ++c) {
        const int a = Hex(from, 1 + size_t(c) * 2), b = Hex(to, 1 + size_t(c) * 2);
        // Each channel moves linearly and is rounded: from "#000000" to "#ffffff" at t = 0.5 gives
        // 127.5, rounded to 128, so "#808080".
        rgb[c] = int(std::lround(a + (b - a) * t));
    }
    std::snprintf(text, sizeof text, "#%02x%02x%02x", rgb[0], rgb[1], rgb[2]);
    std::string out = text;
    // A nine-character `from` keeps its alpha pair; any alpha in `to` is ignored.
    if (from.size() == 9)
        out += from.substr(7, 2);
    return out;
}

} // namespace scenegen
