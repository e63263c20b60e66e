// The rasterizer: triangles, screen-aligned rectangles and lines in
// render-target pixels, cut into spans that the span functions draw.
//
// Coverage follows the usual Direct3D 7 rules. Pixel centres sit on integer
// coordinates. Vertex positions snap to 1/16 pixel and each triangle edge is
// an exact integer edge function, so coverage is decided without rounding
// error: every edge bounds x on a row by a floor division, set up once per
// triangle and stepped from row to row with its remainder, and the three
// bounds and the scissor give one span. Top and left edges own the pixels
// whose centres lie exactly on them (the top-left rule), so triangles that
// share an edge never write a pixel twice nor leave a gap. A fan of two
// triangles forming a screen-aligned rectangle with planar attributes (a
// sprite) covers exactly the pixel centres in [left, right) x [top,
// bottom), drawn as one span a row. Triangles reaching far outside the
// scissor are first clipped to a guard band so the fixed-point products
// stay in 64 bits.
//
// Attributes (colour, specular, texture coordinates, depth) are affine: a
// plane equation per attribute, evaluated at the first pixel of a span. The
// span functions step them in 16.16 fixed point per pixel, from a fresh
// start every kSpanChunk pixels. Flat shading takes the colours of the
// triangle's first vertex, or of the line's first vertex. The mip level is
// chosen once per primitive from its texel-to-pixel ratio.
//
// The span functions come from the span table of the best instruction set
// present, chosen in Begin from what the state asks for; what no vector
// function covers goes through the reference pipeline.

#include "core/os/display/raster/rasterizer.h"

#include "core/os/display/raster/spanreference.h"
#include "core/os/display/raster/spantable.h"
#include "core/os/display/surface.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace os {
namespace {

constexpr float kGuard = 4096.0f;
// Texel steps beyond 2^31 texels a pixel are clamped, so that stepping a
// 16.16 coordinate across a chunk cannot overflow.
constexpr int64_t kMaxTexelStep = int64_t(1) << 47;

int64_t FloorDiv(int64_t a, int64_t b)
{
    int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

int64_t CeilDiv(int64_t a, int64_t b)
{
    return -FloorDiv(-a, b);
}

// lround of a finite `f` within the 64-bit range, without the library
// call: every vertex of every draw is snapped with it. The fraction is
// exact (the truncation differs from `f` by less than one, or `f` is an
// integer already).
int64_t RoundHalfAway(float f)
{
    const int64_t i = int64_t(f);
    const float fraction = f - float(i);
    return i + int64_t(fraction >= 0.5f) - int64_t(fraction <= -0.5f);
}

// Float to integer without undefined behaviour for huge or NaN values.
int64_t SafeFloor(float f)
{
    if (!(f == f))
        return 0;
    f = std::clamp(f, -1.0e9f, 1.0e9f);
    return int64_t(std::floor(f));
}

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

void Attributes(const TRasterVertex& v, float* a)
{
    a[kAttrR] = v.r;
    a[kAttrG] = v.g;
    a[kAttrB] = v.b;
    a[kAttrA] = v.a;
    a[kAttrSR] = v.sr;
    a[kAttrSG] = v.sg;
    a[kAttrSB] = v.sb;
    a[kAttrU] = v.u;
    a[kAttrV] = v.v;
    a[kAttrZ] = v.z;
}

// floor((c0 + k * 16 dx) / d) for rows k = 0, 1, ..., with d > 0, by
// stepping quotient and remainder.
class TEdgeStep {
public:
    void Start(int64_t numerator, int64_t rowStep, int64_t divisor)
    {
        mDivisor = divisor;
        mQuotient = FloorDiv(numerator, divisor);
        mRemainder = numerator - mQuotient * divisor;
        mQuotientStep = FloorDiv(rowStep, divisor);
        mRemainderStep = rowStep - mQuotientStep * divisor;
    }
    int64_t Value() const { return mQuotient; }
    void Next()
    {
        mQuotient += mQuotientStep;
        mRemainder += mRemainderStep;
        if (mRemainder >= mDivisor) {
            mRemainder -= mDivisor;
            ++mQuotient;
        }
    }

private:
    int64_t mDivisor = 1, mQuotient = 0, mRemainder = 0, mQuotientStep = 0, mRemainderStep = 0;
};

// ToFixed(double(startV + dy * (float(y + k) - y0) + zero) * scale) for the
// rows k = 0 .. count - 1: v of each row of a rectangle as StartRow and
// StartChunk make it, their float steps in their order, with what the rows
// share taken out.
void RowCoordinates(float startV, float dy, float y0, float zero, double scale, int y, int count,
                    int64_t* out)
{
    auto at = [&](int k) { return double(startV + dy * (float(y + k) - y0) + zero) * scale; };
    int k = 0;
#if defined(__SSE2__)
    // Every step is monotonic in k, so the first and the last row bound all
    // the others: when both lie well inside the 32-bit range, so do the
    // rest, and four rows at a time take the 32-bit conversions.
    const double ends[2] = {at(0) * 65536.0, at(count - 1) * 65536.0};
    if (std::fabs(ends[0]) < 2.0e9 && std::fabs(ends[1]) < 2.0e9) {
        const __m128 start = _mm_set1_ps(startV), step = _mm_set1_ps(dy), origin = _mm_set1_ps(y0);
        const __m128 shared = _mm_set1_ps(zero);
        const __m128d scaled = _mm_set1_pd(scale), fixed = _mm_set1_pd(65536.0);
        const __m128d half = _mm_set1_pd(0.5), minusHalf = _mm_set1_pd(-0.5);
        auto convert = [&](__m128d v, int64_t* to) {
            const __m128d x = _mm_mul_pd(_mm_mul_pd(v, scaled), fixed);
            const __m128i i = _mm_cvttpd_epi32(x);
            const __m128d fraction = _mm_sub_pd(x, _mm_cvtepi32_pd(i));
            // Sign-extended to 64 bits, then one up or down where the
            // fraction reaches a half (the masks are -1).
            __m128i wide = _mm_unpacklo_epi32(i, _mm_srai_epi32(i, 31));
            wide = _mm_sub_epi64(wide, _mm_castpd_si128(_mm_cmpge_pd(fraction, half)));
            wide = _mm_add_epi64(wide, _mm_castpd_si128(_mm_cmple_pd(fraction, minusHalf)));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to), wide);
        };
        for (; k + 4 <= count; k += 4) {
            const __m128 rows = _mm_cvtepi32_ps(_mm_setr_epi32(y + k, y + k + 1, y + k + 2, y + k + 3));
            const __m128 v =
                _mm_add_ps(_mm_add_ps(start, _mm_mul_ps(step, _mm_sub_ps(rows, origin))), shared);
            convert(_mm_cvtps_pd(v), out + k);
            convert(_mm_cvtps_pd(_mm_movehl_ps(v, v)), out + k + 2);
        }
    }
#endif
    for (; k < count; ++k)
        out[k] = ToFixed(at(k));
}

} // namespace

uint32_t TRasterizer::Mul8(uint32_t a, uint32_t b)
{
    return os::Mul8(a, b);
}

void TRasterizer::Begin(const TRasterState& state)
{
    mState = state;
    mState.scissor = state.scissor.Intersect(state.target->Bounds());
    if (state.zbuffer)
        mState.scissor = mState.scissor.Intersect(state.zbuffer->Bounds());
    if (mState.levels.size() > size_t(TSpanRecipe::kMaxLevels))
        mState.levels.resize(TSpanRecipe::kMaxLevels);
    mRecipe.Build(mState, SpanTableFor(CurrentSpanIsa()));
}

bool TRasterizer::Retexture(const std::vector<const TSurface*>& levels)
{
    if (levels.size() != mState.levels.size() || !mRecipe.Retexture(levels))
        return false;
    mState.levels = levels;
    return true;
}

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

void TRasterizer::Prepare(TPrimitive& p) const
{
    TSpanSetup& setup = p.setup;
    TSpanRow& row = p.row;
    row.setup = &setup;
    row.linear = (setup.magnify ? mState.magFilter : mState.minFilter) == kFilterLinear;
    p.flat = true;
    for (int k = 0; k < 4; ++k) {
        p.colorStep[k] = ToFixed(double(setup.step[k]));
        p.flat = p.flat && p.colorStep[k] == 0;
    }
    row.flat = p.flat;
    std::copy(p.colorStep, p.colorStep + 4, row.colorStep);
    row.level = nullptr;
    if (mRecipe.Draw().sample) {
        row.level = &mRecipe.Level(setup.level);
        p.levelWidth = double(row.level->width);
        p.levelHeight = double(row.level->height);
        row.du =
            std::clamp(ToFixed(double(setup.step[kAttrU]) * p.levelWidth), -kMaxTexelStep, kMaxTexelStep);
        row.dv =
            std::clamp(ToFixed(double(setup.step[kAttrV]) * p.levelHeight), -kMaxTexelStep, kMaxTexelStep);
    }
    p.reference = setup.levelWeight > 0 && setup.level2 != setup.level;
    p.fn = p.flat ? nullptr : SpanFunctionFor(mRecipe.Draw(), row, p.reference);
    // NaN never equals itself, so the first row converts everything.
    std::fill(p.lastColor, p.lastColor + 4, std::nanf(""));
    p.lastU = p.lastV = std::nanf("");
}

void TRasterizer::DrawTriangle(const TRasterVertex& v0, const TRasterVertex& v1, const TRasterVertex& v2)
{
    if (!std::isfinite(v0.x) || !std::isfinite(v0.y) || !std::isfinite(v1.x) || !std::isfinite(v1.y) ||
        !std::isfinite(v2.x) || !std::isfinite(v2.y))
        return;
    const float area = (v1.x - v0.x) * (v2.y - v0.y) - (v2.x - v0.x) * (v1.y - v0.y);
    if (!(area != 0.0f) || !std::isfinite(area))
        return;
    // Positive area is clockwise on screen (y grows downwards).
    if ((mState.cull == kCullCw && area > 0) || (mState.cull == kCullCcw && area < 0))
        return;
    if (mState.scissor.IsEmpty())
        return;

    const float gl = float(mState.scissor.left) - kGuard;
    const float gt = float(mState.scissor.top) - kGuard;
    const float gr = float(mState.scissor.right) + kGuard;
    const float gb = float(mState.scissor.bottom) + kGuard;
    auto inside = [&](const TRasterVertex& v) { return v.x >= gl && v.x <= gr && v.y >= gt && v.y <= gb; };
    TRasterVertex flat = v0;
    if (inside(v0) && inside(v1) && inside(v2)) {
        const TRasterVertex tri[3] = {v0, v1, v2};
        ClippedTriangle(tri);
        return;
    }

    // Sutherland-Hodgman against the guard band; the pieces keep the first
    // vertex's colours for flat shading.
    std::vector<TRasterVertex> poly{v0, v1, v2};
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
    for (size_t i = 2; i < poly.size(); ++i) {
        TRasterVertex tri[3] = {poly[0], poly[i - 1], poly[i]};
        if (!mState.gouraud)
            for (TRasterVertex& v : tri) {
                v.r = flat.r, v.g = flat.g, v.b = flat.b, v.a = flat.a;
                v.sr = flat.sr, v.sg = flat.sg, v.sb = flat.sb;
            }
        ClippedTriangle(tri);
    }
}

void TRasterizer::PlaneFrom(const TRasterVertex* const v[3], const int64_t* X, const int64_t* Y,
                            const TRasterVertex& flatSource, TPrimitive& p) const
{
    float a[3][kAttrCount];
    for (int i = 0; i < 3; ++i)
        Attributes(*v[i], a[i]);
    if (!mState.gouraud) {
        float first[kAttrCount];
        Attributes(flatSource, first);
        for (int i = 0; i < 3; ++i)
            std::copy(first, first + kAttrSB + 1, a[i]);
    }
    p.x0 = float(X[0]) / 16.0f;
    p.y0 = float(Y[0]) / 16.0f;
    const float x1 = float(X[1]) / 16.0f - p.x0, y1 = float(Y[1]) / 16.0f - p.y0;
    const float x2 = float(X[2]) / 16.0f - p.x0, y2 = float(Y[2]) / 16.0f - p.y0;
    const float det = x1 * y2 - x2 * y1;
    for (int k = 0; k < kAttrCount; ++k) {
        const float d1 = a[1][k] - a[0][k];
        const float d2 = a[2][k] - a[0][k];
        p.setup.step[k] = (d1 * y2 - d2 * y1) / det;
        p.dy[k] = (d2 * x1 - d1 * x2) / det;
        p.anchor[k] = a[0][k];
    }
    if (!mState.levels.empty()) {
        const float w = float(mState.levels[0]->GetWidth());
        const float h = float(mState.levels[0]->GetHeight());
        const float rx = std::hypot(p.setup.step[kAttrU] * w, p.setup.step[kAttrV] * h);
        const float ry = std::hypot(p.dy[kAttrU] * w, p.dy[kAttrV] * h);
        ChooseLevels(std::max(rx, ry), p.setup);
    } else {
        ChooseLevels(0.0f, p.setup);
    }
    Prepare(p);
}

void TRasterizer::ClippedTriangle(const TRasterVertex* in)
{
    const TRasterVertex* v[3] = {&in[0], &in[1], &in[2]};
    int64_t X[3];
    int64_t Y[3];
    for (int i = 0; i < 3; ++i) {
        X[i] = RoundHalfAway(v[i]->x * 16.0f);
        Y[i] = RoundHalfAway(v[i]->y * 16.0f);
    }
    int64_t area = (X[1] - X[0]) * (Y[2] - Y[0]) - (X[2] - X[0]) * (Y[1] - Y[0]);
    if (area == 0)
        return;
    if (area < 0) {
        std::swap(v[1], v[2]);
        std::swap(X[1], X[2]);
        std::swap(Y[1], Y[2]);
    }
    TPrimitive p;
    PlaneFrom(v, X, Y, in[0], p);

    const TPixelRect& s = mState.scissor;
    const int64_t ymin = std::min({Y[0], Y[1], Y[2]});
    const int64_t ymax = std::max({Y[0], Y[1], Y[2]});
    const int64_t rowFirst = std::max<int64_t>(CeilDiv(ymin, 16), s.top);
    const int64_t rowLast = std::min<int64_t>(FloorDiv(ymax, 16), s.bottom - 1);
    if (rowFirst > rowLast)
        return;

    // Pixel (px, py) is inside an edge when dx * (16 py - ya) - dy * (16 px
    // - xa) >= bias, which bounds px by floor((c - bias) / (16 |dy|)) with
    // c = dx * (16 py - ya) + dy * xa.
    struct TEdge {
        int64_t dy;
        int64_t numerator; // c - bias on the current row
        int64_t rowStep;   // 16 dx
        TEdgeStep bound;
    } edges[3];
    for (int e = 0; e < 3; ++e) {
        const int n = (e + 1) % 3;
        const int64_t dx = X[n] - X[e];
        const int64_t dy = Y[n] - Y[e];
        const bool topLeft = (dy == 0 && dx > 0) || dy < 0;
        TEdge& edge = edges[e];
        edge.dy = dy;
        edge.numerator = dx * (rowFirst * 16 - Y[e]) + dy * X[e] - (topLeft ? 0 : 1);
        edge.rowStep = 16 * dx;
        if (dy != 0)
            edge.bound.Start(edge.numerator, edge.rowStep, 16 * (dy > 0 ? dy : -dy));
    }

    for (int64_t py = rowFirst; py <= rowLast; ++py) {
        int64_t left = s.left;
        int64_t right = s.right - 1;
        for (TEdge& e : edges) {
            if (e.dy == 0) {
                if (e.numerator < 0)
                    right = left - 1;
                e.numerator += e.rowStep;
            } else {
                if (e.dy > 0)
                    right = std::min(right, e.bound.Value());
                else
                    left = std::max(left, -e.bound.Value());
                e.bound.Next();
            }
        }
        if (left <= right)
            ShadeSpan(int(py), int(left), int(right + 1), p, float(left) - p.x0, float(py) - p.y0);
    }
}

void TRasterizer::DrawQuad(const TRasterVertex& v0, const TRasterVertex& v1, const TRasterVertex& v2,
                           const TRasterVertex& v3)
{
    const TRasterVertex* v[4] = {&v0, &v1, &v2, &v3};
    const TPixelRect& s = mState.scissor;
    bool rectangle = !s.IsEmpty();
    int64_t X[4], Y[4];
    for (int i = 0; i < 4 && rectangle; ++i) {
        const float x = v[i]->x, y = v[i]->y;
        rectangle = x >= float(s.left) - kGuard && x <= float(s.right) + kGuard &&
                    y >= float(s.top) - kGuard && y <= float(s.bottom) + kGuard;
        if (rectangle) {
            X[i] = RoundHalfAway(x * 16.0f);
            Y[i] = RoundHalfAway(y * 16.0f);
        }
    }
    // Corners in order round an axis-aligned box, starting along either
    // axis, with attributes in one plane.
    rectangle = rectangle && X[0] != X[2] && Y[0] != Y[2] &&
                ((X[0] == X[1] && Y[1] == Y[2] && X[2] == X[3] && Y[3] == Y[0]) ||
                 (Y[0] == Y[1] && X[1] == X[2] && Y[2] == Y[3] && X[3] == X[0]));
    if (rectangle) {
        float a[4][kAttrCount];
        for (int i = 0; i < 4; ++i)
            Attributes(*v[i], a[i]);
        const int first = mState.gouraud ? 0 : kAttrSB + 1;
        for (int k = first; k < kAttrCount && rectangle; ++k)
            rectangle = a[0][k] + a[2][k] - a[1][k] == a[3][k];
    }
    if (!rectangle) {
        DrawTriangle(v0, v1, v2);
        DrawTriangle(v0, v2, v3);
        return;
    }
    const float area = (v1.x - v0.x) * (v2.y - v0.y) - (v2.x - v0.x) * (v1.y - v0.y);
    if ((mState.cull == kCullCw && area > 0) || (mState.cull == kCullCcw && area < 0))
        return;

    const TRasterVertex* tri[3] = {&v0, &v1, &v2};
    int64_t TX[3] = {X[0], X[1], X[2]};
    int64_t TY[3] = {Y[0], Y[1], Y[2]};
    if ((X[1] - X[0]) * (Y[2] - Y[0]) - (X[2] - X[0]) * (Y[1] - Y[0]) < 0) {
        std::swap(tri[1], tri[2]);
        std::swap(TX[1], TX[2]);
        std::swap(TY[1], TY[2]);
    }
    TPrimitive p;
    PlaneFrom(tri, TX, TY, v0, p);
    const int64_t left = std::max<int64_t>(CeilDiv(std::min(X[0], X[2]), 16), s.left);
    const int64_t right = std::min<int64_t>(CeilDiv(std::max(X[0], X[2]), 16), s.right);
    const int64_t top = std::max<int64_t>(CeilDiv(std::min(Y[0], Y[2]), 16), s.top);
    const int64_t bottom = std::min<int64_t>(CeilDiv(std::max(Y[0], Y[2]), 16), s.bottom);
    if (left >= right)
        return;
    if (top < bottom)
        ShadeRectangle(int(top), int(bottom), int(left), int(right), p, float(left) - p.x0);
}

void TRasterizer::DrawLine(const TRasterVertex& v0, const TRasterVertex& v1)
{
    const TPixelRect& s = mState.scissor;
    if (s.IsEmpty() || !std::isfinite(v0.x) || !std::isfinite(v0.y) || !std::isfinite(v1.x) ||
        !std::isfinite(v1.y))
        return;
    float first[kAttrCount];
    Attributes(v0, first);
    const float ddx = v1.x - v0.x;
    const float ddy = v1.y - v0.y;
    const bool xMajor = std::fabs(ddx) >= std::fabs(ddy);
    if (!(xMajor ? ddx != 0.0f : ddy != 0.0f))
        return;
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

    // A line's attributes are a plane along its major axis, anchored at its
    // start; spans evaluate it at their own offset from there.
    TPrimitive prim;
    for (int k = 0; k < kAttrCount; ++k) {
        prim.setup.step[k] = (aq[k] - ap[k]) / length;
        prim.anchor[k] = ap[k];
        prim.dy[k] = 0;
    }
    if (!mState.levels.empty()) {
        const float w = float(mState.levels[0]->GetWidth());
        const float h = float(mState.levels[0]->GetHeight());
        ChooseLevels(std::hypot(prim.setup.step[kAttrU] * w, prim.setup.step[kAttrV] * h), prim.setup);
    } else {
        ChooseLevels(0.0f, prim.setup);
    }
    Prepare(prim);

    const int64_t lo = xMajor ? s.left : s.top;
    const int64_t hi = (xMajor ? s.right : s.bottom) - 1;
    const int64_t first0 = std::max<int64_t>(SafeFloor(major0) + (std::floor(major0) < major0 ? 1 : 0), lo);
    const int64_t last0 = std::min<int64_t>(SafeFloor(major1) - (std::floor(major1) == major1 ? 1 : 0), hi);
    if (!xMajor) {
        for (int64_t m = first0; m <= last0; ++m) {
            const float t = float(m) - major0;
            const int64_t col = SafeFloor(minor0 + t * slope + 0.5f);
            if (col < s.left || col >= s.right)
                continue;
            ShadeSpan(int(m), int(col), int(col + 1), prim, t, 0.0f);
        }
        return;
    }
    // Gather pixels on the same row into one span.
    int64_t runStart = 0;
    int64_t runRow = 0;
    bool open = false;
    auto flush = [&](int64_t end) {
        if (!open)
            return;
        open = false;
        if (runRow < s.top || runRow >= s.bottom)
            return;
        ShadeSpan(int(runRow), int(runStart), int(end), prim, float(runStart) - major0, 0.0f);
    };
    for (int64_t m = first0; m <= last0; ++m) {
        const int64_t row = SafeFloor(minor0 + (float(m) - major0) * slope + 0.5f);
        if (open && row != runRow)
            flush(m);
        if (!open) {
            open = true;
            runStart = m;
            runRow = row;
        }
    }
    flush(last0 + 1);
}

void TRasterizer::StartRow(TPrimitive& p, float fx, float fy)
{
    TSpanSetup& setup = p.setup;
    TSpanRow& row = p.row;
    for (int k = kAttrR; k <= kAttrA; ++k)
        setup.start[k] = p.anchor[k] + setup.step[k] * fx + p.dy[k] * fy;
    if (p.flat && !std::equal(setup.start, setup.start + 4, p.lastColor)) {
        static constexpr int kShift[4] = {16, 8, 0, 24}; // r, g, b, a
        row.color = 0;
        for (int k = 0; k < 4; ++k)
            row.color |= ToByte(setup.start[k]) << kShift[k];
        std::copy(setup.start, setup.start + 4, p.lastColor);
        p.fn = SpanFunctionFor(mRecipe.Draw(), row, p.reference);
    }
    // Specular and depth only the reference pipeline reads.
    const int last = p.fn == &ReferenceSpan ? kAttrCount : kAttrV + 1;
    for (int k = kAttrSR; k < last; ++k)
        setup.start[k] = p.anchor[k] + setup.step[k] * fx + p.dy[k] * fy;
}

void TRasterizer::StartChunk(TPrimitive& p, int x, int count, float off)
{
    TSpanSetup& setup = p.setup;
    TSpanRow& row = p.row;
    row.x = x;
    row.count = count;
    row.offset = off;
    if (row.level) {
        const float u = setup.start[kAttrU] + setup.step[kAttrU] * off;
        const float v = setup.start[kAttrV] + setup.step[kAttrV] * off;
        if (!(u == p.lastU)) {
            row.u = ToFixed(double(u) * p.levelWidth);
            p.lastU = u;
        }
        if (!(v == p.lastV)) {
            row.v = ToFixed(double(v) * p.levelHeight);
            p.lastV = v;
        }
    }
    if (!p.flat)
        for (int k = 0; k < 4; ++k)
            row.colorAcc[k] = ToFixed(double(setup.start[k]) + double(setup.step[k]) * off) + 0x8000;
}

void TRasterizer::ShadeSpan(int y, int x0, int x1, TPrimitive& p, float fx, float fy)
{
    StartRow(p, fx, fy);
    const TSpanDraw& draw = mRecipe.Draw();
    TSpanRow& row = p.row;
    row.y = y;
    uint8_t* const line = mState.target->Row(uint32_t(y));
    for (int x = x0; x < x1; x += kSpanChunk) {
        StartChunk(p, x, std::min(kSpanChunk, x1 - x), float(x - x0));
        row.dst = line + size_t(x) * draw.targetBytes;
        p.fn(draw, row);
    }
}

bool TRasterizer::SteppedAcross(const TPrimitive& p, int count) const
{
    // The span functions step colour only where it is flat along the row;
    // the reference pipeline keeps to chunks.
    if (!p.flat || p.fn == &ReferenceSpan)
        return false;
    const TSpanRow& row = p.row;
    if (!row.level)
        return true;
    const TSpanSetup& setup = p.setup;
    if (setup.step[kAttrV] != 0.0f)
        return false;
    for (int off = kSpanChunk; off < count; off += kSpanChunk) {
        const float u = setup.start[kAttrU] + setup.step[kAttrU] * float(off);
        if (ToFixed(double(u) * p.levelWidth) != row.u + row.du * off)
            return false;
    }
    return true;
}

void TRasterizer::ShadeRectangle(int top, int bottom, int x0, int x1, TPrimitive& p, float fx)
{
    StartRow(p, fx, float(top) - p.y0);
    // Rows share everything but v when colour and u do not change down the
    // rectangle; the span functions then take them a batch at a time, each
    // row whole, which keeps memory in order. A row wider than a chunk is
    // one span only where stepping from its first pixel meets every chunk's
    // own start (a picture drawn 1:1); other wide rectangles go row by row.
    bool shared = p.fn != &ReferenceSpan && p.dy[kAttrU] == 0.0f;
    for (int k = kAttrR; k <= kAttrA; ++k)
        shared = shared && p.dy[k] == 0.0f;
    const TSpanDraw& draw = mRecipe.Draw();
    TSpanSetup& setup = p.setup;
    TSpanRow& row = p.row;
    if (shared)
        StartChunk(p, x0, x1 - x0, 0.0f);
    if (shared && x1 - x0 > kSpanChunk)
        shared = SteppedAcross(p, x1 - x0);
    if (!shared) {
        for (int y = top; y < bottom; ++y)
            ShadeSpan(y, x0, x1, p, fx, float(y) - p.y0);
        return;
    }
    constexpr int kBatch = 64;
    int64_t rowV[kBatch];
    row.rowPitch = mState.target->Pitch();
    row.rowV = rowV;
    const float startV = p.anchor[kAttrV] + setup.step[kAttrV] * fx;
    for (int y = top; y < bottom; y += kBatch) {
        row.y = y;
        row.rows = std::min(kBatch, bottom - y);
        row.dst = mState.target->Row(uint32_t(y)) + size_t(x0) * draw.targetBytes;
        if (row.level)
            RowCoordinates(startV, p.dy[kAttrV], p.y0, setup.step[kAttrV] * 0.0f, p.levelHeight, y, row.rows,
                           rowV);
        p.fn(draw, row);
    }
    row.rows = 1;
    row.rowV = nullptr;
}

} // namespace os
