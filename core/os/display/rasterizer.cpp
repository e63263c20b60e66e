// The rasterizer: triangles and lines in render-target pixels, written into a
// surface through a span-based pixel pipeline.
//
// Coverage follows the usual Direct3D 7 rules. Pixel centres sit on integer
// coordinates. Vertex positions snap to 1/16 pixel and each triangle edge is
// an exact integer edge function, so coverage is decided without rounding
// error: per row every edge yields a bound on x by one integer division, and
// the three bounds and the scissor give one span. Top and left edges own the
// pixels whose centres lie exactly on them (the top-left rule), so triangles
// that share an edge never write a pixel twice nor leave a gap. Triangles
// reaching far outside the scissor are first clipped to a guard band so the
// fixed-point products stay in 64 bits.
//
// Attributes (colour, specular, texture coordinates, depth) are affine: a
// plane equation per attribute, evaluated at the first pixel of a span and
// stepped across it. Flat shading takes the colours of the triangle's first
// vertex, or of the line's first vertex.
//
// The pixel pipeline runs on spans of up to kChunk pixels in stages: colour
// and texture fetch into A8R8G8B8 arrays, the stage-0 combiner, alpha and
// depth tests into a mask, then the blend against the destination read
// through the target's pixel codec. All colour arithmetic is 8-bit integer
// with rounded products, so a given input always yields the same pixels.
// Textures sample point or bilinear (8-bit weights) with wrap, mirror or
// clamp addressing; the mip level is chosen once per primitive from its
// texel-to-pixel ratio, and linear mip filtering blends two levels.

#include "core/os/display/rasterizer.h"

#include "core/os/display/surface.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace os {
namespace {

// Guard band margin in pixels around the scissor. Triangles with every vertex inside the widened
// rectangle skip clipping.
constexpr float kGuard = 4096.0f;

// C++ division truncates toward zero. One is subtracted when there is a remainder and the operands
// differ in sign. Example: FloorDiv(-7, 2) gives -3 with remainder -1, so the result is -4. b must
// not be zero.
int64_t FloorDiv(int64_t a, int64_t b)
{
    int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

// ceil(a / b) is -floor(-a / b). Example: CeilDiv(7, 2) = -FloorDiv(-7, 2) = -(-4) = 4.
int64_t CeilDiv(int64_t a, int64_t b)
{
    return -FloorDiv(-a, b);
}

// Float to integer without undefined behaviour for huge or NaN values.
int64_t SafeFloor(float f)
{
    // NaN is the only value unequal to itself, so NaN maps to 0. The clamp keeps the
    // float-to-integer conversion within range.
    if (!(f == f))
        return 0;
    f = std::clamp(f, -1.0e9f, 1.0e9f);
    return int64_t(std::floor(f));
}

// Rounds to the nearest byte and saturates; for example 127.6 gives 128. The negated test also
// sends NaN to 0.
uint32_t ToByte(float f)
{
    if (!(f >= 0.0f))
        return 0;
    if (f >= 255.0f)
        return 255;
    return uint32_t(f + 0.5f);
}

// value is the incoming quantity and ref the stored or reference one. Any function code not listed
// passes every pixel.
bool Compare(uint32_t func, uint32_t value, uint32_t ref)
{
    switch (func) {
    case kCmpNever:
        return false;
    case kCmpLess:
        return value < ref;
    case kCmpEqual:
        return value == ref;
    case kCmpLessEqual:
        return value <= ref;
    case kCmpGreater:
        return value > ref;
    case kCmpNotEqual:
        return value != ref;
    case kCmpGreaterEqual:
        return value >= ref;
    default:
        return true;
    }
}

// n must be positive. Wrap adds n after % so negative coordinates land in 0..n-1: t = -1, n = 4
// gives 3. Mirror repeats with period 2n and reflects the second half: t = 5, n = 4 gives m = 5
// and 8 - 1 - 5 = 2. Any other mode clamps to the edge texels.
int64_t Address(int64_t t, int64_t n, uint32_t mode)
{
    switch (mode) {
    case kAddressWrap:
        return ((t % n) + n) % n;
    case kAddressMirror: {
        const int64_t m = ((t % (2 * n)) + 2 * n) % (2 * n);
        return m < n ? m : 2 * n - 1 - m;
    }
    default:
        return std::clamp<int64_t>(t, 0, n - 1);
    }
}

// Interpolates position as well as every attribute. This makes clip intersections carry colour,
// specular, texture coordinates and depth consistently.
TRasterVertex Lerp(const TRasterVertex& a, const TRasterVertex& b, float t)
{
    auto l = [t](float x, float y) { return x + (y - x) * t; };
    TRasterVertex r;
    r.x = l(a.x, b.x);
    r.y = l(a.y, b.y);
    r.z = l(a.z, b.z);
    r.r = l(a.r, b.r);
    r.g = l(a.g, b.g);
    r.b = l(a.b, b.b);
    r.a = l(a.a, b.a);
    r.sr = l(a.sr, b.sr);
    r.sg = l(a.sg, b.sg);
    r.sb = l(a.sb, b.sb);
    r.u = l(a.u, b.u);
    r.v = l(a.v, b.v);
    return r;
}

// The slot order must agree with the kAttr indices used elsewhere. Flat shading copies slots up to
// kAttrSB, which relies on the seven colour and specular values coming first.
void Attributes(const TRasterVertex& v, float* a)
{
    a[0] = v.r;
    a[1] = v.g;
    a[2] = v.b;
    a[3] = v.a;
    a[4] = v.sr;
    a[5] = v.sg;
    a[6] = v.sb;
    a[7] = v.u;
    a[8] = v.v;
    a[9] = v.z;
}

} // namespace

// Must run before any draw call. Intersecting the scissor with the target bounds, and with the
// depth buffer bounds when there is one, keeps every span inside both surfaces, which is why
// ShadeSpan and BlendSpan index rows and pixels without further checks. mLevelCodecs is built in
// the same order as state.levels, so SampleSpan can use one index for both. mZMax stays 0 without
// a depth buffer.
void TRasterizer::Begin(const TRasterState& state)
{
    mState = state;
    mTargetCodec = TPixelCodec(state.target->GetFormat());
    mTargetBytes = state.target->GetFormat().BytesPerPixel();
    mLevelCodecs.clear();
    for (const TSurface* level : state.levels)
        mLevelCodecs.emplace_back(level->GetFormat());
    mZMax = state.zbuffer ? state.zbuffer->GetFormat().depthMask : 0;
    mState.scissor = state.scissor.Intersect(state.target->Bounds());
    if (state.zbuffer)
        mState.scissor = mState.scissor.Intersect(state.zbuffer->Bounds());
}

// Starts from level 0 in magnification. It returns early when there is no texture, or when the
// ratio is at most 1 or NaN. Example with a ratio of 3: lod is about 1.585. Point mip filtering
// picks floor(2.085) = 2. Linear picks levels 1 and 2 with weight uint32_t(0.585 * 256) = 149.
// With any other mip filter the level stays 0, but magnify is false, so the minification filter is
// used.
void TRasterizer::ChooseLevels(float texelsPerPixel, TSpanSetup& setup) const
{
    setup.level = setup.level2 = 0;
    setup.levelWeight = 0;
    setup.magnify = true;
    if (mState.levels.empty() || !(texelsPerPixel > 1.0f))
        return;
    setup.magnify = false;
    const float lod = std::log2(texelsPerPixel);
    const int last = int(mState.levels.size()) - 1;
    if (mState.mipFilter == kMipPoint) {
        setup.level = setup.level2 = std::clamp(int(std::floor(lod + 0.5f)), 0, last);
    } else if (mState.mipFilter == kMipLinear) {
        const int base = int(std::floor(lod));
        setup.level = std::clamp(base, 0, last);
        setup.level2 = std::clamp(base + 1, 0, last);
        setup.levelWeight = std::clamp<uint32_t>(uint32_t((lod - float(base)) * 256.0f), 0, 256);
    }
}

// Rejects non-finite positions, zero or non-finite area, culled windings and an empty scissor
// before any clipping.
void TRasterizer::DrawTriangle(const TRasterVertex& v0, const TRasterVertex& v1, const TRasterVertex& v2)
{
    if (!std::isfinite(v0.x) || !std::isfinite(v0.y) || !std::isfinite(v1.x) || !std::isfinite(v1.y) ||
        !std::isfinite(v2.x) || !std::isfinite(v2.y))
        return;
    // Twice the signed area in pixels squared.
    const float area = (v1.x - v0.x) * (v2.y - v0.y) - (v2.x - v0.x) * (v1.y - v0.y);
    if (!(area != 0.0f) || !std::isfinite(area))
        return;
    // Positive area is clockwise on screen (y grows downwards).
    if ((mState.cull == kCullCw && area > 0) || (mState.cull == kCullCcw && area < 0))
        return;
    if (mState.scissor.IsEmpty())
        return;

    // Edges of the guard band rectangle.
    const float gl = float(mState.scissor.left) - kGuard;
    const float gt = float(mState.scissor.top) - kGuard;
    const float gr = float(mState.scissor.right) + kGuard;
    const float gb = float(mState.scissor.bottom) + kGuard;
    auto inside = [&](const TRasterVertex& v) { return v.x >= gl && v.x <= gr && v.y >= gt && v.y <= gb; };
    // Copied before clipping, because after clipping the polygon's first vertex can be an
    // interpolated point whose colours differ from v0.
    TRasterVertex flat = v0;
    if (inside(v0) && inside(v1) && inside(v2)) {
        const TRasterVertex tri[3] = {v0, v1, v2};
        ClippedTriangle(tri);
        return;
    }

    // Sutherland-Hodgman against the guard band; the pieces keep the first
    // vertex's colours for flat shading.
    std::vector<TRasterVertex> poly{v0, v1, v2};
    // dist is non-negative inside one guard plane. A vertex inside is kept, and where an edge
    // crosses the plane the crossing point is added. t = da / (da - db) is where dist reaches
    // zero; for example da = 2 and db = -6 give t = 0.25. Each plane adds at most one vertex. A
    // polygon entirely outside ends up empty, and the fan loop then draws nothing.
    auto clip = [&](auto dist) {
        std::vector<TRasterVertex> out;
        for (size_t i = 0; i < poly.size(); ++i) {
            const TRasterVertex& a = poly[i];
            const TRasterVertex& b = poly[(i + 1) % poly.size()];
            const float da = dist(a);
            const float db = dist(b);
            if (da >= 0)
                out.push_back(a);
            if ((da >= 0) != (db >= 0))
                out.push_back(Lerp(a, b, da / (da - db)));
        }
        poly.swap(out);
    };
    clip([&](const TRasterVertex& v) { return v.x - gl; });
    clip([&](const TRasterVertex& v) { return gr - v.x; });
    clip([&](const TRasterVertex& v) { return v.y - gt; });
    clip([&](const TRasterVertex& v) { return gb - v.y; });
    // The clipped polygon is convex, so a fan from its first vertex covers it without overlap.
    for (size_t i = 2; i < poly.size(); ++i) {
        TRasterVertex tri[3] = {poly[0], poly[i - 1], poly[i]};
        // Clipping interpolated the colours, so they are reset to the first input vertex to keep
        // flat shading.
        if (!mState.gouraud)
            for (TRasterVertex& v : tri) {
                v.r = flat.r, v.g = flat.g, v.b = flat.b, v.a = flat.a;
                v.sr = flat.sr, v.sg = flat.sg, v.sb = flat.sb;
            }
        ClippedTriangle(tri);
    }
}

// in must point to three vertices. Positions are snapped to 1/16 pixel here, so coverage and the
// attribute planes both use the snapped geometry.
void TRasterizer::ClippedTriangle(const TRasterVertex* in)
{
    const TRasterVertex* v[3] = {&in[0], &in[1], &in[2]};
    int64_t X[3];
    int64_t Y[3];
    for (int i = 0; i < 3; ++i) {
        // Example: x = 2.53 gives 40.48, which rounds to 40, so the pixel position becomes 2.5.
        X[i] = int64_t(std::lround(v[i]->x * 16.0f));
        Y[i] = int64_t(std::lround(v[i]->y * 16.0f));
    }
    // Twice the area in 1/256 pixel squared units. A triangle that is tiny or thin can snap to
    // zero area and is dropped even though its float area was not zero.
    int64_t area = (X[1] - X[0]) * (Y[2] - Y[0]) - (X[2] - X[0]) * (Y[1] - Y[0]);
    if (area == 0)
        return;
    // Swapping vertices 1 and 2 gives every triangle positive area, so the edge tests below need
    // handle only one winding. Vertex 0 stays in place, so flat colours still come from it.
    if (area < 0) {
        std::swap(v[1], v[2]);
        std::swap(X[1], X[2]);
        std::swap(Y[1], Y[2]);
        area = -area;
    }

    // Attribute planes on the snapped positions.
    float a[3][kAttrCount];
    for (int i = 0; i < 3; ++i)
        Attributes(*v[i], a[i]);
    // Flat shading overwrites the colour and specular slots of all three vertices with the first
    // vertex's values, which makes their gradients zero.
    if (!mState.gouraud) {
        float first[kAttrCount];
        Attributes(in[0], first);
        for (int i = 0; i < 3; ++i)
            std::copy(first, first + kAttrSB + 1, a[i]);
    }
    // Solves a(x, y) = a0 + dx * (x - x0) + dy * (y - y0) by Cramer's rule with offsets from
    // vertex 0. det is twice the snapped area in pixels and is positive after the swap.
    // Substituting vertex 1 gives dx * x1 + dy * y1 = d1 * (x1 * y2 - x2 * y1) / det = d1, as
    // required.
    const float x0 = float(X[0]) / 16.0f, y0 = float(Y[0]) / 16.0f;
    const float x1 = float(X[1]) / 16.0f - x0, y1 = float(Y[1]) / 16.0f - y0;
    const float x2 = float(X[2]) / 16.0f - x0, y2 = float(Y[2]) / 16.0f - y0;
    const float det = x1 * y2 - x2 * y1;
    float dx[kAttrCount];
    float dy[kAttrCount];
    for (int k = 0; k < kAttrCount; ++k) {
        const float d1 = a[1][k] - a[0][k];
        const float d2 = a[2][k] - a[0][k];
        dx[k] = (d1 * y2 - d2 * y1) / det;
        dy[k] = (d2 * x1 - d1 * x2) / det;
    }

    // u and v are normalised, so scaling the gradients by the level 0 size gives texels per pixel
    // along x and along y. The larger of the two chooses the mip level.
    TSpanSetup setup;
    if (!mState.levels.empty()) {
        const float w = float(mState.levels[0]->GetWidth());
        const float h = float(mState.levels[0]->GetHeight());
        const float rx = std::hypot(dx[kAttrU] * w, dx[kAttrV] * h);
        const float ry = std::hypot(dy[kAttrU] * w, dy[kAttrV] * h);
        ChooseLevels(std::max(rx, ry), setup);
    }
    // Spans run along x, so dx is the per-pixel step for every attribute.
    std::copy(dx, dx + kAttrCount, setup.step);

    const TPixelRect& s = mState.scissor;
    // A row is covered only if its centre, 16 * py, lies between the snapped extremes. Example: Y
    // from 40 to 100 (2.5 to 6.25 pixels) gives rows 3 through 6, then clipped to the scissor.
    const int64_t ymin = std::min({Y[0], Y[1], Y[2]});
    const int64_t ymax = std::max({Y[0], Y[1], Y[2]});
    const int64_t rowFirst = std::max<int64_t>(CeilDiv(ymin, 16), s.top);
    const int64_t rowLast = std::min<int64_t>(FloorDiv(ymax, 16), s.bottom - 1);

    // Each edge runs from vertex e to the next vertex, in 1/16 pixel units.
    struct TEdge {
        int64_t xa, ya, dx, dy, bias;
    } edges[3];
    for (int e = 0; e < 3; ++e) {
        const int n = (e + 1) % 3;
        edges[e].xa = X[e];
        edges[e].ya = Y[e];
        edges[e].dx = X[n] - X[e];
        edges[e].dy = Y[n] - Y[e];
        // Horizontal edges with dx > 0 and edges with dy < 0 get bias 0, so a pixel centre exactly
        // on them counts as inside. All other edges need a strictly positive edge function, which
        // is at least 1 in integers.
        const bool topLeft = (edges[e].dy == 0 && edges[e].dx > 0) || edges[e].dy < 0;
        edges[e].bias = topLeft ? 0 : 1;
    }

    // left and right start at the scissor columns and are inclusive. Each edge can only narrow
    // them.
    for (int64_t py = rowFirst; py <= rowLast; ++py) {
        int64_t left = s.left;
        int64_t right = s.right - 1;
        for (const TEdge& e : edges) {
            // Inside when dx * (Py - ya) - dy * (Px - xa) >= bias.
            const int64_t c = e.dx * (py * 16 - e.ya) + e.dy * e.xa;
            // A horizontal edge does not depend on px, so it either keeps the whole row or empties
            // it.
            if (e.dy == 0) {
                if (c < e.bias)
                    right = left - 1;
            } else if (e.dy > 0) {
                right = std::min(right, FloorDiv(c - e.bias, 16 * e.dy));
            } else {
                left = std::max(left, CeilDiv(e.bias - c, -16 * e.dy));
            }
        }
        if (left > right)
            continue;
        // Evaluates each plane at the centre of the span's first pixel. ShadeSpan then steps
        // across from there.
        const float fx = float(left) - x0;
        const float fy = float(py) - y0;
        for (int k = 0; k < kAttrCount; ++k)
            setup.start[k] = a[0][k] + dx[k] * fx + dy[k] * fy;
        // The span end passed on is exclusive.
        ShadeSpan(int(py), int(left), int(right + 1), setup);
    }
}

// Walks the major axis one pixel at a time. It covers major coordinates in [major0, major1) and
// rounds the minor coordinate to the nearest pixel.
void TRasterizer::DrawLine(const TRasterVertex& v0, const TRasterVertex& v1)
{
    const TPixelRect& s = mState.scissor;
    if (s.IsEmpty() || !std::isfinite(v0.x) || !std::isfinite(v0.y) || !std::isfinite(v1.x) ||
        !std::isfinite(v1.y))
        return;
    // Taken from v0 before the endpoints may be swapped, so flat lines always use the first
    // vertex's colours.
    float first[kAttrCount];
    Attributes(v0, first);
    const float ddx = v1.x - v0.x;
    const float ddy = v1.y - v0.y;
    const bool xMajor = std::fabs(ddx) >= std::fabs(ddy);
    if (!(xMajor ? ddx != 0.0f : ddy != 0.0f))
        return;
    // Endpoints are ordered so the walk always moves toward increasing major coordinate.
    const bool swap = xMajor ? ddx < 0 : ddy < 0;
    const TRasterVertex& p = swap ? v1 : v0;
    const TRasterVertex& q = swap ? v0 : v1;
    float ap[kAttrCount];
    float aq[kAttrCount];
    Attributes(p, ap);
    Attributes(q, aq);
    if (!mState.gouraud)
        for (int k = 0; k <= kAttrSB; ++k)
            ap[k] = aq[k] = first[k];

    const float major0 = xMajor ? p.x : p.y;
    const float major1 = xMajor ? q.x : q.y;
    const float minor0 = xMajor ? p.y : p.x;
    const float length = major1 - major0;
    const float slope = ((xMajor ? q.y : q.x) - minor0) / length;

    TSpanSetup setup;
    for (int k = 0; k < kAttrCount; ++k)
        setup.step[k] = (aq[k] - ap[k]) / length;
    if (!mState.levels.empty()) {
        const float w = float(mState.levels[0]->GetWidth());
        const float h = float(mState.levels[0]->GetHeight());
        ChooseLevels(std::hypot(setup.step[kAttrU] * w, setup.step[kAttrV] * h), setup);
    }

    const int64_t lo = xMajor ? s.left : s.top;
    const int64_t hi = (xMajor ? s.right : s.bottom) - 1;
    // first0 is ceil(major0) and last0 is the largest integer strictly below major1, both clipped
    // to the scissor. Example: major0 = 1.5 and major1 = 4.0 give pixels 2 and 3.
    const int64_t first0 = std::max<int64_t>(SafeFloor(major0) + (std::floor(major0) < major0 ? 1 : 0), lo);
    const int64_t last0 = std::min<int64_t>(SafeFloor(major1) - (std::floor(major1) == major1 ? 1 : 0), hi);
    // A y-major line has one pixel per row, so each pixel is its own span. Columns outside the
    // scissor are skipped.
    if (!xMajor) {
        for (int64_t m = first0; m <= last0; ++m) {
            const float t = float(m) - major0;
            const int64_t col = SafeFloor(minor0 + t * slope + 0.5f);
            if (col < s.left || col >= s.right)
                continue;
            for (int k = 0; k < kAttrCount; ++k)
                setup.start[k] = ap[k] + setup.step[k] * t;
            ShadeSpan(int(m), int(col), int(col + 1), setup);
        }
        return;
    }
    // Gather pixels on the same row into one span.
    int64_t runStart = 0;
    int64_t runRow = 0;
    bool open = false;
    // end is exclusive. Columns are already clipped by first0 and last0, but a run on a row
    // outside the scissor is dropped here.
    auto flush = [&](int64_t end) {
        if (!open)
            return;
        open = false;
        if (runRow < s.top || runRow >= s.bottom)
            return;
        const float t = float(runStart) - major0;
        for (int k = 0; k < kAttrCount; ++k)
            setup.start[k] = ap[k] + setup.step[k] * t;
        ShadeSpan(int(runRow), int(runStart), int(end), setup);
    };
    for (int64_t m = first0; m <= last0; ++m) {
        const int64_t row = SafeFloor(minor0 + (float(m) - major0) * slope + 0.5f);
        // A change of row closes the current run at m, and a new run then opens on the new row.
        if (open && row != runRow)
            flush(m);
        if (!open) {
            open = true;
            runStart = m;
            runRow = row;
        }
    }
    // Flushes the run still open after the loop.
    flush(last0 + 1);
}

namespace {

// kind is chosen in SampleSpan. Kinds 0 and 1 read four bytes directly in native order, and kind 1
// forces alpha to 255. Other formats decode through the level's codec.
struct TTexelSource {
    const uint8_t* bits;
    int64_t pitch;
    int64_t w, h;
    uint32_t bytes;
    int kind; // 0 A8R8G8B8, 1 X8R8G8B8, 2 through the codec
    const TPixelCodec* codec;

    uint32_t Fetch(int64_t x, int64_t y) const
    {
        const uint8_t* p = bits + y * pitch + x * int64_t(bytes);
        if (kind == 2)
            return codec->Read(p);
        uint32_t v;
        std::memcpy(&v, p, 4);
        return kind == 1 ? v | 0xFF000000u : v;
    }
};

// Per channel c0 + (c1 - c0) * w / 256, w in 0..255, two channels a lane.
inline uint32_t Lerp8(uint32_t c0, uint32_t c1, uint32_t w)
{
    // Each 16-bit lane holds at most 255 * 256 = 65280, so no carry crosses into the next channel.
    // The ag half keeps each lane's high byte, which shifts it back into place without a separate
    // shift. Example: c0 = 0, c1 = 255, w = 128 gives (255 * 128) >> 8 = 127.
    const uint32_t iw = 256 - w;
    const uint32_t rb = (((c0 & 0x00FF00FFu) * iw + (c1 & 0x00FF00FFu) * w) >> 8) & 0x00FF00FFu;
    const uint32_t ag = (((c0 >> 8) & 0x00FF00FFu) * iw + ((c1 >> 8) & 0x00FF00FFu) * w) & 0xFF00FF00u;
    return rb | ag;
}

// The mode is resolved at compile time, so the per-texel loop has no switch. Wrap repeats
// Address's formula inline, and mirror defers to Address.
template <uint32_t Mode> int64_t AddressOf(int64_t t, int64_t n)
{
    if constexpr (Mode == kAddressClamp)
        return t < 0 ? 0 : (t >= n ? n - 1 : t);
    else if constexpr (Mode == kAddressWrap)
        return ((t % n) + n) % n;
    else
        return Address(t, n, kAddressMirror);
}

// u and v are 16.16 fixed-point texel coordinates of the level, stepped per
// pixel.
template <uint32_t ModeU, uint32_t ModeV, bool Linear>
void SampleLoop(const TTexelSource& t, int64_t u, int64_t v, int64_t du, int64_t dv, uint32_t* out, int count)
{
    // Point sampling takes the integer part of each 16.16 coordinate.
    for (int i = 0; i < count; ++i, u += du, v += dv) {
        if constexpr (!Linear) {
            out[i] = t.Fetch(AddressOf<ModeU>(u >> 16, t.w), AddressOf<ModeV>(v >> 16, t.h));
        } else {
            // Subtracting half a texel puts texel centres at whole numbers before splitting into
            // an index and an 8-bit weight. Example: u = 0x20000 (2.0) gives fu = 0x18000, so x0 =
            // 1, x1 = 2 and wx = 128, halfway between the two texels.
            const int64_t fu = u - 0x8000;
            const int64_t fv = v - 0x8000;
            const uint32_t wx = uint32_t((fu >> 8) & 0xFF);
            const uint32_t wy = uint32_t((fv >> 8) & 0xFF);
            const int64_t x0 = AddressOf<ModeU>(fu >> 16, t.w), x1 = AddressOf<ModeU>((fu >> 16) + 1, t.w);
            const int64_t y0 = AddressOf<ModeV>(fv >> 16, t.h), y1 = AddressOf<ModeV>((fv >> 16) + 1, t.h);
            const uint32_t top = Lerp8(t.Fetch(x0, y0), t.Fetch(x1, y0), wx);
            const uint32_t bottom = Lerp8(t.Fetch(x0, y1), t.Fetch(x1, y1), wx);
            const uint32_t result = Lerp8(top, bottom, wy);
            out[i] = result;
        }
    }
}

// Turns the runtime V mode into a template argument. Any mode other than wrap or mirror clamps.
template <uint32_t ModeU, bool Linear>
void SampleV(uint32_t modeV, const TTexelSource& t, int64_t u, int64_t v, int64_t du, int64_t dv,
             uint32_t* out, int count)
{
    switch (modeV) {
    case kAddressWrap:
        SampleLoop<ModeU, kAddressWrap, Linear>(t, u, v, du, dv, out, count);
        break;
    case kAddressMirror:
        SampleLoop<ModeU, kAddressMirror, Linear>(t, u, v, du, dv, out, count);
        break;
    default:
        SampleLoop<ModeU, kAddressClamp, Linear>(t, u, v, du, dv, out, count);
        break;
    }
}

// Does the same for the U mode. Together the two dispatchers select one of eighteen loop
// instantiations per span.
template <bool Linear>
void SampleUV(uint32_t modeU, uint32_t modeV, const TTexelSource& t, int64_t u, int64_t v, int64_t du,
              int64_t dv, uint32_t* out, int count)
{
    switch (modeU) {
    case kAddressWrap:
        SampleV<kAddressWrap, Linear>(modeV, t, u, v, du, dv, out, count);
        break;
    case kAddressMirror:
        SampleV<kAddressMirror, Linear>(modeV, t, u, v, du, dv, out, count);
        break;
    default:
        SampleV<kAddressClamp, Linear>(modeV, t, u, v, du, dv, out, count);
        break;
    }
}

// Converts to 16.16 fixed point. NaN gives 0, and the clamp at 1e12 keeps the scaled value, about
// 6.6e16, within int64_t.
int64_t ToFixed(double v)
{
    if (!(v == v))
        return 0;
    return int64_t(std::llround(std::clamp(v, -1.0e12, 1.0e12) * 65536.0));
}

} // namespace

// u, v and their per-pixel steps are normalised. Multiplying by the level's own size gives texel
// units, so one coordinate maps to the same relative position on every level. levelIndex must be
// valid for both levels and mLevelCodecs.
void TRasterizer::SampleSpan(int levelIndex, bool linear, float u, float v, float du, float dv, uint32_t* out,
                             int count) const
{
    const TSurface& level = *mState.levels[size_t(levelIndex)];
    const TPixelFormat& f = level.GetFormat();
    TTexelSource t{level.Bits(),
                   level.Pitch(),
                   level.GetWidth(),
                   level.GetHeight(),
                   f.BytesPerPixel(),
                   f == kFormatA8R8G8B8 ? 0 : (f == kFormatX8R8G8B8 ? 1 : 2),
                   &mLevelCodecs[size_t(levelIndex)]};
    const double w = double(t.w), h = double(t.h);
    const int64_t fu = ToFixed(double(u) * w), fv = ToFixed(double(v) * h);
    const int64_t fdu = ToFixed(double(du) * w), fdv = ToFixed(double(dv) * h);
    if (linear)
        SampleUV<true>(mState.addressU, mState.addressV, t, fu, fv, fdu, fdv, out, count);
    else
        SampleUV<false>(mState.addressU, mState.addressV, t, fu, fv, fdu, fdv, out, count);
}

// The result may be diffuse, texel or out. The caller copies it when it is not out. A texture
// argument reads as opaque white when texel is null.
const uint32_t* TRasterizer::Combine(const uint32_t* diffuse, bool diffuseWhite, const uint32_t* texel,
                                     uint32_t* out, int count) const
{
    const uint32_t tf = mState.textureFactor;
    // Selects the source, then applies complement, then alpha replication, in that order.
    auto fetch = [&](uint32_t arg, int i) {
        uint32_t c;
        switch (arg & kTaSelectMask) {
        case kTaTexture:
            c = texel ? texel[i] : 0xFFFFFFFFu;
            break;
        case kTaTFactor:
            c = tf;
            break;
        default:
            c = diffuse[i];
            break;
        }
        if (arg & kTaComplement)
            c = ~c;
        if (arg & kTaAlphaReplicate) {
            const uint32_t a = c >> 24;
            c = (a << 24) | (a << 16) | (a << 8) | a;
        }
        return c;
    };
    // mask limits the colour op to RGB and the alpha op to the top byte. Modulate multiplies only
    // the bytes in the mask. Any other op, including disable, passes the diffuse value through.
    auto apply = [](uint32_t op, uint32_t a1, uint32_t a2, uint32_t current, uint32_t mask) -> uint32_t {
        switch (op) {
        case kTopSelectArg1:
            return a1 & mask;
        case kTopSelectArg2:
            return a2 & mask;
        case kTopModulate: {
            uint32_t r = 0;
            for (int sh = 0; sh < 32; sh += 8)
                if ((mask >> sh) & 0xFF)
                    r |= Mul8((a1 >> sh) & 0xFF, (a2 >> sh) & 0xFF) << sh;
            return r;
        }
        default:
            return current & mask;
        }
    };
    const TRasterState& s = mState;
    // plain compares the whole argument, so an argument with complement or replicate flags falls
    // back to the general loop.
    auto plain = [](uint32_t arg) { return arg == kTaTexture || arg == kTaCurrent || arg == kTaDiffuse; };
    if (s.colorOp == kTopModulate && s.alphaOp == kTopModulate && plain(s.colorArg1) && plain(s.colorArg2) &&
        s.colorArg1 == s.alphaArg1 && s.colorArg2 == s.alphaArg2) {
        // The usual recipe, texture times vertex colour on all four channels.
        const uint32_t* a = s.colorArg1 == kTaTexture ? texel : diffuse;
        const uint32_t* b = s.colorArg2 == kTaTexture ? texel : diffuse;
        // With a known all-white diffuse, the multiply is skipped and the other operand is
        // returned with no copy. A null texel falls back to diffuse.
        if (diffuseWhite && a == diffuse)
            return b ? b : diffuse;
        if (diffuseWhite && b == diffuse)
            return a ? a : diffuse;
        if (a && b) {
            for (int i = 0; i < count; ++i) {
                const uint32_t x = a[i], y = b[i];
                out[i] = (Mul8(x >> 24, y >> 24) << 24) | (Mul8((x >> 16) & 0xFF, (y >> 16) & 0xFF) << 16) |
                         (Mul8((x >> 8) & 0xFF, (y >> 8) & 0xFF) << 8) | Mul8(x & 0xFF, y & 0xFF);
            }
            return out;
        }
    }
    for (int i = 0; i < count; ++i) {
        const uint32_t c =
            apply(s.colorOp, fetch(s.colorArg1, i), fetch(s.colorArg2, i), diffuse[i], 0x00FFFFFF);
        const uint32_t a =
            apply(s.alphaOp, fetch(s.alphaArg1, i), fetch(s.alphaArg2, i), diffuse[i], 0xFF000000);
        out[i] = c | a;
    }
    return out;
}

// dst points at the first pixel of the span in the target row. mask holds a non-zero value for
// pixels that passed the alpha and depth tests.
void TRasterizer::BlendSpan(uint8_t* dst, const uint32_t* src, const uint8_t* mask, int count)
{
    uint32_t dest[kChunk];
    uint32_t result[kChunk];
    bool all = true;
    for (int i = 0; i < count; ++i)
        all = all && mask[i];
    const uint32_t* final = src;
    // The destination is read only when blending, because without blending the source is written
    // as it is.
    if (mState.blend) {
        mTargetCodec.ReadSpan(dst, dest, count);
        const uint32_t sf = mState.srcBlend;
        const uint32_t df = mState.destBlend;
        auto factor = [](uint32_t f, uint32_t sc, uint32_t sa) -> uint32_t {
            switch (f) {
            case kBlendZero:
                return 0;
            case kBlendOne:
                return 255;
            case kBlendSrcColor:
                return sc;
            case kBlendInvSrcColor:
                return 255 - sc;
            case kBlendSrcAlpha:
                return sa;
            case kBlendInvSrcAlpha:
                return 255 - sa;
            default:
                return 255;
            }
        };
        if (sf == kBlendSrcAlpha && df == kBlendInvSrcAlpha) {
            // Every pixel is blended (masked ones are not written), so the
            // loop has no branch. Two channels a lane pair at a time: each
            // 16-bit lane holds s * a + d * (255 - a) + 128 <= 65153, then
            // / 255 rounded.
            for (int i = 0; i < count; ++i) {
                const uint32_t s = src[i], d = dest[i];
                const uint32_t a = s >> 24, ia = 255 - a;
                // Adding 128 and then applying (x + (x >> 8)) >> 8 divides by 255 with rounding.
                // Example: s = 255, d = 0, a = 128 gives 32768 + 128 = 32896, and 32896 >> 8 =
                // 128. Alpha is blended the same way.
                uint32_t rb = (s & 0x00FF00FFu) * a + (d & 0x00FF00FFu) * ia + 0x00800080u;
                uint32_t ag = ((s >> 8) & 0x00FF00FFu) * a + ((d >> 8) & 0x00FF00FFu) * ia + 0x00800080u;
                rb = ((rb + ((rb >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
                ag = (ag + ((ag >> 8) & 0x00FF00FFu)) & 0xFF00FF00u;
                result[i] = rb | ag;
            }
        } else {
            // A colour-dependent factor uses the same channel's source value, and for the alpha
            // channel that is alpha itself. Unknown factors act as one. The sum can exceed 255, as
            // with One/One where 200 + 100 = 300, so the result saturates.
            for (int i = 0; i < count; ++i) {
                if (!mask[i])
                    continue;
                const uint32_t s = src[i];
                const uint32_t d = dest[i];
                const uint32_t sa = s >> 24;
                uint32_t r = 0;
                for (int sh = 0; sh < 32; sh += 8) {
                    const uint32_t sc = (s >> sh) & 0xFF;
                    const uint32_t dc = (d >> sh) & 0xFF;
                    const uint32_t v = Div255(sc * factor(sf, sc, sa) + dc * factor(df, sc, sa));
                    r |= std::min<uint32_t>(v, 255) << sh;
                }
                result[i] = r;
            }
        }
        final = result;
    }
    // When every pixel passed, one bulk codec write replaces the per-pixel writes.
    if (all) {
        mTargetCodec.WriteSpan(dst, final, count);
        return;
    }
    for (int i = 0; i < count; ++i)
        if (mask[i])
            mTargetCodec.Write(dst + size_t(i) * mTargetBytes, final[i]);
}

// Shades row y from x0 inclusive to x1 exclusive, in chunks of at most kChunk pixels held in stack
// arrays.
void TRasterizer::ShadeSpan(int y, int x0, int x1, const TSpanSetup& setup)
{
    uint32_t diffuse[kChunk];
    uint32_t texel[kChunk];
    uint32_t texel2[kChunk];
    uint32_t color[kChunk];
    uint8_t mask[kChunk];
    const TRasterState& s = mState;
    auto uses = [](uint32_t arg) { return (arg & kTaSelectMask) == kTaTexture; };
    // The texture counts only if an operation actually reads an argument that selects it.
    // SelectArg2 ignores arg 1, SelectArg1 ignores arg 2, and disable ignores both. Otherwise
    // sampling is skipped and Combine gets a null texel.
    const bool colorTex = s.colorOp != kTopDisable && ((s.colorOp != kTopSelectArg2 && uses(s.colorArg1)) ||
                                                       (s.colorOp != kTopSelectArg1 && uses(s.colorArg2)));
    const bool alphaTex = s.alphaOp != kTopDisable && ((s.alphaOp != kTopSelectArg2 && uses(s.alphaArg1)) ||
                                                       (s.alphaOp != kTopSelectArg1 && uses(s.alphaArg2)));
    const bool sample = !s.levels.empty() && (colorTex || alphaTex);
    const bool linear = (setup.magnify ? s.magFilter : s.minFilter) == kFilterLinear;
    // Maps attribute slots 0 to 3 (r, g, b, a) to their byte positions in A8R8G8B8.
    static constexpr int kShift[4] = {16, 8, 0, 24}; // r, g, b, a
    int64_t colorStep[4];
    bool flatColor = true;
    for (int k = 0; k < 4; ++k) {
        // If every colour step rounds to zero in 16.16, the colour is constant across the span, so
        // one packed value fills each chunk instead of a per-pixel loop.
        colorStep[k] = ToFixed(double(setup.step[k]));
        flatColor = flatColor && colorStep[k] == 0;
    }
    uint32_t flatValue = 0;
    if (flatColor)
        for (int k = 0; k < 4; ++k)
            flatValue |= ToByte(setup.start[k]) << kShift[k];

    for (int x = x0; x < x1; x += kChunk) {
        const int n = std::min(kChunk, x1 - x);
        const float off = float(x - x0);
        if (flatColor) {
            std::fill(diffuse, diffuse + n, flatValue);
        } else {
            int64_t acc[4];
            for (int k = 0; k < 4; ++k)
                acc[k] = ToFixed(double(setup.start[k]) + double(setup.step[k]) * off) + 0x8000;
            for (int i = 0; i < n; ++i) {
                uint32_t c = 0;
                for (int k = 0; k < 4; ++k) {
                    const int64_t v = acc[k] >> 16;
                    c |= uint32_t(v < 0 ? 0 : (v > 255 ? 255 : v)) << kShift[k];
                    acc[k] += colorStep[k];
                }
                diffuse[i] = c;
            }
        }
        if (sample) {
            const float u = setup.start[kAttrU] + setup.step[kAttrU] * off;
            const float v = setup.start[kAttrV] + setup.step[kAttrV] * off;
            SampleSpan(setup.level, linear, u, v, setup.step[kAttrU], setup.step[kAttrV], texel, n);
            // The second fetch is skipped when the weight is zero or both levels clamp to the same
            // one. Example with w2 = 64: texels 200 and 100 give (200 * 192 + 100 * 64 + 128) >> 8
            // = 175.
            if (setup.levelWeight > 0 && setup.level2 != setup.level) {
                SampleSpan(setup.level2, linear, u, v, setup.step[kAttrU], setup.step[kAttrV], texel2, n);
                const uint32_t w2 = setup.levelWeight;
                for (int i = 0; i < n; ++i) {
                    uint32_t r = 0;
                    for (int sh = 0; sh < 32; sh += 8)
                        r |= ((((texel[i] >> sh) & 0xFF) * (256 - w2) + ((texel2[i] >> sh) & 0xFF) * w2 +
                               128) >>
                              8)
                             << sh;
                    texel[i] = r;
                }
            }
        }
        // Diffuse is reported as white only when it is flat and every byte is 255, which lets
        // Combine skip the multiply.
        const uint32_t* combined =
            Combine(diffuse, flatColor && flatValue == 0xFFFFFFFFu, sample ? texel : nullptr, color, n);
        // Later stages modify color in place, so a result returned from diffuse or texel is copied
        // first.
        if (combined != color)
            std::copy(combined, combined + n, color);
        // Specular adds to RGB with saturation at 255 and leaves alpha unchanged.
        if (s.specular) {
            for (int i = 0; i < n; ++i) {
                const float t = off + float(i);
                const uint32_t add[3] = {ToByte(setup.start[kAttrSR] + setup.step[kAttrSR] * t),
                                         ToByte(setup.start[kAttrSG] + setup.step[kAttrSG] * t),
                                         ToByte(setup.start[kAttrSB] + setup.step[kAttrSB] * t)};
                uint32_t c = color[i] & 0xFF000000u;
                for (int k = 0; k < 3; ++k) {
                    const int sh = 16 - 8 * k;
                    c |= std::min<uint32_t>(((color[i] >> sh) & 0xFF) + add[k], 255) << sh;
                }
                color[i] = c;
            }
        }
        for (int i = 0; i < n; ++i)
            mask[i] = !s.alphaTest || Compare(s.alphaFunc, color[i] >> 24, s.alphaRef);
        // Depth is clamped to [0, 1], scaled by the format's depth mask and rounded. Four-byte
        // entries are masked with mZMax before comparing. A pixel that already failed the alpha
        // test is still depth-tested, but only a pixel that passes both tests writes depth.
        if (s.zEnable && s.zbuffer) {
            uint8_t* zrow = s.zbuffer->Row(uint32_t(y));
            const uint32_t zb = s.zbuffer->GetFormat().BytesPerPixel();
            for (int i = 0; i < n; ++i) {
                const float z = setup.start[kAttrZ] + setup.step[kAttrZ] * (off + float(i));
                const double zc = z >= 0.0f ? std::min(double(z), 1.0) : 0.0; // NaN reads as 0
                const uint32_t zv = uint32_t(zc * double(mZMax) + 0.5);
                uint8_t* zp = zrow + size_t(x + i) * zb;
                uint32_t old = 0;
                if (zb == 2) {
                    uint16_t o16;
                    std::memcpy(&o16, zp, 2);
                    old = o16;
                } else {
                    std::memcpy(&old, zp, 4);
                    old &= mZMax;
                }
                if (!Compare(s.zFunc, zv, old)) {
                    mask[i] = 0;
                    continue;
                }
                if (mask[i] && s.zWrite) {
                    if (zb == 2) {
                        const uint16_t z16 = uint16_t(zv);
                        std::memcpy(zp, &z16, 2);
                    } else {
                        std::memcpy(zp, &zv, 4);
                    }
                }
            }
        }
        // The target row pointer is offset to the chunk's first pixel, and the chunk's mask
        // decides which pixels are written.
        BlendSpan(s.target->Row(uint32_t(y)) + size_t(x) * mTargetBytes, color, mask, n);
    }
}

} // namespace os
