/*
 * Turns a glyph's contours into its encoded outline in three steps, which the converter runs in
 * this order. SplitCurves halves each quadratic until the drawer's three-chord flattening stays
 * within tolerance. ChooseSecondGroup flattens the contours, samples a grid over them and searches
 * for a split into two even-odd fill groups that paints what the non-zero rule paints. EncodeGlyph
 * rounds every coordinate to int16 and writes the command stream group by group. It takes the box
 * from the rounded points and curve extremes, and one TRounded per encode records whether any
 * value overflowed.
 */
#include "glyphpath.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <map>
#include <utility>

namespace {

// Commands of the outline stream.
enum : uint8_t { kNewGroup = 1, kFill = 2, kMove = 4, kLine = 5, kCurve = 6, kEnd = 8 };

TPoint Mid(const TPoint& a, const TPoint& b)
{
    return {(a.x + b.x) / 2, (a.y + b.y) / 2};
}

// Three chords of a quadratic stray from it by |P0 - 2C + P1| / 36.
double ThreeChordError(const TPoint& p0, const TPoint& c, const TPoint& p1)
{
    // Example: p0 (0,0), c (36,72) and p1 (72,0) give |(0,-144)| / 36 = 4 units.
    return std::hypot(p0.x - 2 * c.x + p1.x, p0.y - 2 * c.y + p1.y) / 36.0;
}

void SplitInto(const TPoint& p0, const TPoint& c, const TPoint& p1, double tolerance, int depth,
               std::vector<TSegment>& out)
{
    // Each halving quarters p0 - 2c + p1, so the error above falls from 4 to 1 in each half. The
    // depth cap of 12 bounds one curve at 4096 pieces even when the error never passes the test.
    if (depth >= 12 || ThreeChordError(p0, c, p1) <= tolerance) {
        out.push_back({true, c, p1});
        return;
    }
    // De Casteljau at t = 0.5: c0 and c1 are the halves' controls, and m, the curve's midpoint,
    // ends one half and starts the other.
    const TPoint c0 = Mid(p0, c);
    const TPoint c1 = Mid(c, p1);
    const TPoint m = Mid(c0, c1);
    SplitInto(p0, c0, m, tolerance, depth + 1, out);
    SplitInto(m, c1, p1, tolerance, depth + 1, out);
}

// Each contour as a closed polyline, curves cut into 16 chords.
std::vector<std::vector<TPoint>> Flatten(const TGlyphPath& path)
{
    std::vector<std::vector<TPoint>> polys;
    for (const TContour& contour : path.contours) {
        // The polyline stays open because Winding joins its last point back to the first. A
        // contour that already returns to its start only adds a zero-height edge, which no
        // crossing test counts.
        std::vector<TPoint> poly{contour.start};
        TPoint at = contour.start;
        for (const TSegment& s : contour.segments) {
            if (s.curve) {
                // t starts at 1 because the segment's start point is already in the polyline;
                // sixteen chords keep the sampled shape close to the curve.
                for (int i = 1; i <= 16; ++i) {
                    const double t = i / 16.0, u = 1 - t;
                    poly.push_back({u * u * at.x + 2 * t * u * s.control.x + t * t * s.to.x,
                                    u * u * at.y + 2 * t * u * s.control.y + t * t * s.to.y});
                }
            } else {
                poly.push_back(s.to);
            }
            at = s.to;
        }
        polys.push_back(std::move(poly));
    }
    return polys;
}

int Winding(const std::vector<TPoint>& poly, const TPoint& p)
{
    int w = 0;
    for (size_t i = 0; i < poly.size(); ++i) {
        const TPoint& a = poly[i];
        const TPoint& b = poly[(i + 1) % poly.size()];
        const double side = (b.x - a.x) * (p.y - a.y) - (p.x - a.x) * (b.y - a.y);
        // Counts +1 for each edge that crosses p's row with y increasing and has p on its positive
        // side, and -1 for the reverse. The half-open test a.y <= p.y < b.y counts a vertex on the
        // row once and never counts horizontal edges.
        if (a.y <= p.y && b.y > p.y && side > 0)
            ++w;
        else if (b.y <= p.y && a.y > p.y && side < 0)
            --w;
    }
    return w;
}

struct TRounded {
    bool ok = true;
    int16_t Round(double v)
    {
        const double r = std::nearbyint(v);
        // ok stays false for the rest of the encode once any value rounds outside int16; a NaN
        // also fails, since it fails both comparisons. The value returned is then 0 and encoding
        // goes on.
        if (!(r >= -32768.0 && r <= 32767.0)) {
            ok = false;
            return 0;
        }
        return int16_t(r);
    }
};

struct TBox {
    // The box starts inverted, so Empty holds until the first Add.
    double left = std::numeric_limits<double>::max();
    double right = std::numeric_limits<double>::lowest();
    double top = std::numeric_limits<double>::max();
    double bottom = std::numeric_limits<double>::lowest();
    void Add(double x, double y)
    {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
    }
    bool Empty() const { return left > right; }
};

// Adds the curve's extreme on one axis when it lies inside the curve.
double CurveExtreme(double p0, double c, double p1, bool& inside)
{
    // The derivative of u²p0 + 2tuc + t²p1 is zero at t = (p0 - c) / (p0 - 2c + p1). A d of zero
    // makes the axis linear with no turning point, and a t outside (0, 1) leaves the extreme at an
    // end, which the caller adds anyway. Example: 0, 10, 0 gives t = 0.5 and an extreme of 5.
    const double d = p0 - 2 * c + p1;
    inside = false;
    if (d == 0)
        return 0;
    const double t = (p0 - c) / d;
    if (t <= 0 || t >= 1)
        return 0;
    inside = true;
    const double u = 1 - t;
    return u * u * p0 + 2 * t * u * c + t * t * p1;
}

void Put16(std::vector<uint8_t>& out, int16_t v)
{
    // Low byte first.
    out.push_back(uint8_t(uint16_t(v) & 0xFF));
    out.push_back(uint8_t(uint16_t(v) >> 8));
}

} // namespace

void SplitCurves(TGlyphPath& path, double tolerance)
{
    for (TContour& contour : path.contours) {
        std::vector<TSegment> out;
        // at tracks the previous segment's end, so each curve is split from where it really
        // starts; lines pass through unchanged.
        TPoint at = contour.start;
        for (const TSegment& s : contour.segments) {
            if (s.curve)
                SplitInto(at, s.control, s.to, tolerance, 0, out);
            else
                out.push_back(s);
            at = s.to;
        }
        contour.segments = std::move(out);
    }
}

std::vector<int> ChooseSecondGroup(const TGlyphPath& path, bool& mended)
{
    // mended starts true, so the early returns (fewer than two contours, an empty box, one group
    // enough) report success.
    mended = true;
    const int n = int(path.contours.size());
    if (n < 2)
        return {};
    const std::vector<std::vector<TPoint>> polys = Flatten(path);
    TBox box;
    for (const auto& poly : polys)
        for (const TPoint& p : poly)
            box.Add(p.x, p.y);
    if (box.Empty())
        return {};
    // A grid of samples, nudged off the grid lines outlines tend to sit on;
    // per sample, which contours it lies inside an odd number of times and
    // whether the non-zero rule fills it. Equal samples count once.
    constexpr int kGrid = 96;
    std::map<std::pair<uint32_t, bool>, int> samples;
    // Beyond 32 contours the mask has no room, so odd stays 0 for every sample.
    const bool fits = n <= 32;
    for (int j = 0; j < kGrid; ++j) {
        for (int i = 0; i < kGrid; ++i) {
            const TPoint p{box.left + (i + 0.5 + 0.1372) * (box.right - box.left) / kGrid,
                           box.top + (j + 0.5 + 0.0713) * (box.bottom - box.top) / kGrid};
            uint32_t odd = 0;
            int total = 0;
            for (int c = 0; c < n; ++c) {
                const int w = Winding(polys[size_t(c)], p);
                total += w;
                if (fits && (w & 1))
                    odd |= 1u << c;
            }
            // Keyed by mask and fill, the 9216 samples collapse to a few distinct keys, so each
            // candidate split scans those keys instead of the grid.
            ++samples[{odd, total != 0}];
        }
    }
    // Shifting a 32-bit value by 32 is undefined, hence the explicit all-ones mask.
    const uint32_t all = n >= 32 ? ~0u : (1u << n) - 1;
    auto mismatches = [&](uint32_t second) {
        int bad = 0;
        for (const auto& [key, count] : samples) {
            // Each group fills even-odd and the groups paint over each other, so a sample is
            // filled when either group holds it an odd number of times. Example: two overlapping
            // contours in the same direction give winding 2 and mask 0b11 in the overlap, which is
            // unfilled with one group but filled with second = 0b10.
            const bool filled =
                (std::popcount(key.first & ~second & all) & 1) || (std::popcount(key.first & second) & 1);
            if (filled != key.second)
                bad += count;
        }
        return bad;
    };
    if (mismatches(0) == 0)
        return {};
    // Contour 0 stays in the first group; the rest are tried in every split.
    if (n <= 16) {
        // Only even masks are tried, which keeps bit 0 clear. The first mask with zero mismatches,
        // in increasing order, wins; 16 contours need at most 2^15 - 1 trials.
        for (uint32_t second = 2; second < (1u << n); second += 2) {
            if (mismatches(second) == 0) {
                std::vector<int> chosen;
                for (int c = 0; c < n; ++c)
                    if (second & (1u << c))
                        chosen.push_back(c);
                return chosen;
            }
        }
    }
    // More than 16 contours, or no split that matches every sample, keeps a single group and
    // reports mended false.
    mended = false;
    return {};
}

bool EncodeGlyph(const TGlyphPath& path, const std::vector<int>& secondGroup, TEncodedGlyph& out)
{
    // Resetting out means the outline is appended from empty and the box stays zero when nothing
    // is inked.
    out = TEncodedGlyph();
    TRounded round;
    TBox box;
    std::vector<uint8_t>& o = out.outline;
    bool firstOfGroup = true;
    auto emitContour = [&](const TContour& contour) {
        // x and y follow the rounded current point, so a segment that rounds onto it is dropped,
        // and later tests compare against what was written.
        const int16_t sx = round.Round(contour.start.x), sy = round.Round(contour.start.y);
        int16_t x = sx, y = sy;
        // The body is built apart so that a contour whose every segment vanishes emits no move
        // either.
        std::vector<uint8_t> body;
        for (const TSegment& s : contour.segments) {
            const int16_t tx = round.Round(s.to.x), ty = round.Round(s.to.y);
            if (s.curve) {
                const int16_t cx = round.Round(s.control.x), cy = round.Round(s.control.y);
                if (tx == x && ty == y && cx == x && cy == y)
                    continue;
                body.push_back(kCurve);
                for (int16_t v : {cx, cy, tx, ty})
                    Put16(body, v);
                bool inside = false;
                // Extremes come from the rounded points, so the box bounds the outline as encoded.
                // Each extreme is paired with the end's other coordinate, which lies inside the
                // box anyway.
                const double ex = CurveExtreme(x, cx, tx, inside);
                if (inside)
                    box.Add(ex, ty);
                const double ey = CurveExtreme(y, cy, ty, inside);
                if (inside)
                    box.Add(tx, ey);
            } else {
                if (tx == x && ty == y)
                    continue;
                body.push_back(kLine);
                Put16(body, tx);
                Put16(body, ty);
            }
            box.Add(tx, ty);
            x = tx;
            y = ty;
        }
        if (body.empty())
            return;
        // Closes the contour explicitly when its rounded end misses its start.
        if (x != sx || y != sy) {
            body.push_back(kLine);
            Put16(body, sx);
            Put16(body, sy);
        }
        box.Add(sx, sy);
        o.push_back(kMove);
        Put16(o, sx);
        Put16(o, sy);
        // Only the first emitted contour of each group carries the fill command with argument 1;
        // firstOfGroup is reset before the second group.
        if (firstOfGroup) {
            o.push_back(kFill);
            o.push_back(1);
            firstOfGroup = false;
        }
        o.insert(o.end(), body.begin(), body.end());
    };
    // First-group contours go out in index order; the second group follows one new-group command,
    // in the order ChooseSecondGroup listed it.
    for (int c = 0; c < int(path.contours.size()); ++c)
        if (std::find(secondGroup.begin(), secondGroup.end(), c) == secondGroup.end())
            emitContour(path.contours[size_t(c)]);
    if (!secondGroup.empty()) {
        o.push_back(kNewGroup);
        firstOfGroup = true;
        for (int c : secondGroup)
            emitContour(path.contours[size_t(c)]);
    }
    o.push_back(kEnd);
    if (!box.Empty()) {
        // The box holds every inked point: outward to whole units.
        out.left = round.Round(std::floor(box.left));
        // Example: extremes from 10.2 to 20.7 become 10 and 21.
        out.right = round.Round(std::ceil(box.right));
        out.top = round.Round(std::floor(box.top));
        out.bottom = round.Round(std::ceil(box.bottom));
    }
    // False when any coordinate, box edges included, fell outside int16; main then leaves the
    // glyph out.
    return round.ok;
}
