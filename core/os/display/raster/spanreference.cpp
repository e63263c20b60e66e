// The reference pipeline runs a span in stages over arrays of A8R8G8B8
// values: diffuse colour, texels (point or bilinear with 8-bit weights, a
// second mip level blended in when the filter asks for it), the stage-0
// combiner, specular, the alpha and depth tests into a mask, then the blend
// against the destination read through the target's codec. Every product
// is an 8-bit one rounded to nearest, so a given input always yields the
// same pixels.

#include "core/os/display/raster/spanreference.h"

#include "core/os/display/pixelcodec.h"
#include "core/os/display/raster/rasterizer.h"
#include "core/os/display/surface.h"

#include <algorithm>
#include <cstring>

namespace os {
namespace {

// Kinds at or after kTexelPacked16 in the enum decode through the level's codec; the 32-bit kinds
// read four bytes directly. The offset is computed in 64 bits.
uint32_t FetchAt(const TSpanLevel& t, int64_t x, int64_t y)
{
    const uint8_t* p = t.bits + y * t.pitch + x * int64_t(t.bytes);
    if (t.kind >= kTexelPacked16)
        return t.codec->Read(p);
    uint32_t v;
    std::memcpy(&v, p, 4);
    return t.kind == kTexelXrgb32 ? v | 0xFF000000u : v;
}

// Per channel c0 + (c1 - c0) * w / 256, w in 0..255, two channels a lane.
uint32_t Lerp8(uint32_t c0, uint32_t c1, uint32_t w)
{
    // The weights sum to 256, so >> 8 divides; the result truncates, e.g. c0 0, c1 255 in blue, w
    // 128 gives 127.
    const uint32_t iw = 256 - w;
    // Red and blue sit in the low byte of each 16-bit half; each half's sum is at most 255 * 256,
    // so it never carries into the other.
    const uint32_t rb = (((c0 & 0x00FF00FFu) * iw + (c1 & 0x00FF00FFu) * w) >> 8) & 0x00FF00FFu;
    // Alpha and green are shifted down first; after the product their results already sit in the
    // high bytes, so masking replaces a shift back.
    const uint32_t ag = (((c0 >> 8) & 0x00FF00FFu) * iw + ((c1 >> 8) & 0x00FF00FFu) * w) & 0xFF00FF00u;
    return rb | ag;
}

// Wrap and mirror take n above zero. Wrap keeps negatives in range, e.g. t -1, n 4 gives 3. Mirror
// folds a period of 2n: n 4, t 5 gives 2 and t -1 gives 0.
template <uint32_t Mode> int64_t AddressOf(int64_t t, int64_t n)
{
    if constexpr (Mode == kAddressClamp) {
        return t < 0 ? 0 : (t >= n ? n - 1 : t);
    } else if constexpr (Mode == kAddressWrap) {
        return ((t % n) + n) % n;
    } else {
        const int64_t m = ((t % (2 * n)) + 2 * n) % (2 * n);
        return m < n ? m : 2 * n - 1 - m;
    }
}

// u and v are 16.16 texel coordinates. Bilinear moves back half a texel so weights centre on
// texels: u 0x18000 (1.5) gives x0 1, wx 0, texel 1 exactly; u 0x20000 gives x0 1, x1 2, wx 128.
template <uint32_t ModeU, uint32_t ModeV, bool Linear>
uint32_t SampleTexel(const TSpanLevel& t, int64_t u, int64_t v)
{
    if constexpr (!Linear) {
        return FetchAt(t, AddressOf<ModeU>(u >> 16, t.width), AddressOf<ModeV>(v >> 16, t.height));
    } else {
        const int64_t fu = u - 0x8000;
        const int64_t fv = v - 0x8000;
        const uint32_t wx = uint32_t((fu >> 8) & 0xFF);
        const uint32_t wy = uint32_t((fv >> 8) & 0xFF);
        const int64_t x0 = AddressOf<ModeU>(fu >> 16, t.width);
        const int64_t x1 = AddressOf<ModeU>((fu >> 16) + 1, t.width);
        const int64_t y0 = AddressOf<ModeV>(fv >> 16, t.height);
        const int64_t y1 = AddressOf<ModeV>((fv >> 16) + 1, t.height);
        const uint32_t top = Lerp8(FetchAt(t, x0, y0), FetchAt(t, x1, y0), wx);
        const uint32_t bottom = Lerp8(FetchAt(t, x0, y1), FetchAt(t, x1, y1), wx);
        return Lerp8(top, bottom, wy);
    }
}

// Point first, bilinear second, matching the `linear` index used by TSpanDraw::fetch.
template <uint32_t ModeU, uint32_t ModeV>
constexpr TTexelFetch kFetchPair[2] = {&SampleTexel<ModeU, ModeV, false>, &SampleTexel<ModeU, ModeV, true>};

// Indexed by addressing mode - kAddressWrap, U then V.
constexpr const TTexelFetch* kFetches[3][3] = {
    {kFetchPair<kAddressWrap, kAddressWrap>, kFetchPair<kAddressWrap, kAddressMirror>,
     kFetchPair<kAddressWrap, kAddressClamp>},
    {kFetchPair<kAddressMirror, kAddressWrap>, kFetchPair<kAddressMirror, kAddressMirror>,
     kFetchPair<kAddressMirror, kAddressClamp>},
    {kFetchPair<kAddressClamp, kAddressWrap>, kFetchPair<kAddressClamp, kAddressMirror>,
     kFetchPair<kAddressClamp, kAddressClamp>},
};

// Any mode other than wrap and mirror reads as clamp.
uint32_t AddressIndex(uint32_t mode)
{
    return mode == kAddressWrap ? 0 : (mode == kAddressMirror ? 1 : 2);
}

void SampleSpan(const TSpanDraw& d, const TSpanLevel& level, bool linear, int64_t u, int64_t v, int64_t du,
                int64_t dv, uint32_t* out, int count)
{
    // The fetcher is chosen once per span; u and v step by du and dv per pixel.
    const TTexelFetch fetch = d.fetch[linear ? 1 : 0];
    for (int i = 0; i < count; ++i, u += du, v += dv)
        out[i] = fetch(level, u, v);
}

// `diffuseWhite`: every diffuse value is 0xFFFFFFFF. May answer `texel`
// itself instead of filling `out`.
const uint32_t* Combine(const TRasterState& s, const uint32_t* diffuse, bool diffuseWhite,
                        const uint32_t* texel, uint32_t* out, int count)
{
    const uint32_t tf = s.textureFactor;
    // Without texels a texture argument reads as white, leaving the other factor unchanged.
    // Complement applies before alpha replication.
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
    // `mask` limits the result to the group's channels; modulate multiplies only bytes inside it,
    // and any other op passes the diffuse colour through.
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
    // Arguments with no modifier bits, for which the fast path below needs no per-argument
    // handling.
    auto plain = [](uint32_t arg) { return arg == kTaTexture || arg == kTaCurrent || arg == kTaDiffuse; };
    if (s.colorOp == kTopModulate && s.alphaOp == kTopModulate && plain(s.colorArg1) && plain(s.colorArg2) &&
        s.colorArg1 == s.alphaArg1 && s.colorArg2 == s.alphaArg2) {
        // The usual recipe, texture times vertex colour on all four channels.
        const uint32_t* a = s.colorArg1 == kTaTexture ? texel : diffuse;
        const uint32_t* b = s.colorArg2 == kTaTexture ? texel : diffuse;
        // White times x is x, since Mul8(255, x) is exact, so the other array is answered without
        // copying; when that one is a texture with no texels, white times white leaves diffuse.
        if (diffuseWhite && a == diffuse)
            return b ? b : diffuse;
        if (diffuseWhite && b == diffuse)
            return a ? a : diffuse;
        // A texture argument with no texels falls to the general loop below.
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

void BlendSpan(const TSpanDraw& d, uint8_t* dst, const uint32_t* src, const uint8_t* mask, int count)
{
    const TRasterState& s = *d.state;
    const TPixelCodec& codec = *d.targetCodec;
    uint32_t dest[kSpanChunk];
    uint32_t result[kSpanChunk];
    // Every mask byte set lets the span be written in one WriteSpan call.
    bool all = true;
    for (int i = 0; i < count; ++i)
        all = all && mask[i];
    const uint32_t* final = src;
    if (s.blend) {
        // The destination is read only when blending needs it.
        codec.ReadSpan(dst, dest, count);
        const uint32_t sf = s.srcBlend;
        const uint32_t df = s.destBlend;
        // An unknown factor acts as one.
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
                const uint32_t sv = src[i], dv = dest[i];
                const uint32_t a = sv >> 24, ia = 255 - a;
                // Adding 0x00800080 puts 128 into each 16-bit lane for rounding; 565 then does
                // Div255 lane by lane.
                uint32_t rb = (sv & 0x00FF00FFu) * a + (dv & 0x00FF00FFu) * ia + 0x00800080u;
                uint32_t ag = ((sv >> 8) & 0x00FF00FFu) * a + ((dv >> 8) & 0x00FF00FFu) * ia + 0x00800080u;
                rb = ((rb + ((rb >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
                ag = (ag + ((ag >> 8) & 0x00FF00FFu)) & 0xFF00FF00u;
                result[i] = rb | ag;
            }
        } else {
            for (int i = 0; i < count; ++i) {
                if (!mask[i])
                    continue;
                const uint32_t sv = src[i];
                const uint32_t dv = dest[i];
                const uint32_t sa = sv >> 24;
                uint32_t r = 0;
                for (int sh = 0; sh < 32; sh += 8) {
                    const uint32_t sc = (sv >> sh) & 0xFF;
                    const uint32_t dc = (dv >> sh) & 0xFF;
                    // Sums reach 2 * 255 * 255 (e.g. One, One with 200 and 100 gives 300), so the
                    // result is clamped to 255.
                    const uint32_t v = Div255(sc * factor(sf, sc, sa) + dc * factor(df, sc, sa));
                    r |= std::min<uint32_t>(v, 255) << sh;
                }
                // Masked pixels leave their result unset; the writes below skip them.
                result[i] = r;
            }
        }
        final = result;
    }
    if (all) {
        codec.WriteSpan(dst, final, count);
        return;
    }
    // Partial spans write pixel by pixel at i * targetBytes, only where the mask is set.
    for (int i = 0; i < count; ++i)
        if (mask[i])
            codec.Write(dst + size_t(i) * d.targetBytes, final[i]);
}

} // namespace

TTexelFetch TexelFetchFor(uint32_t addressU, uint32_t addressV, bool linear)
{
    // Indices follow kFetches: U mode, then V mode, then filter.
    return kFetches[AddressIndex(addressU)][AddressIndex(addressV)][linear ? 1 : 0];
}

void ReferenceSpan(const TSpanDraw& d, const TSpanRow& rows)
{
    // Several rows are drawn one at a time: each gets its own y, a dst rowPitch further on, and v
    // from rowV when given; rowV is cleared so the call for one row does not split again.
    if (rows.rows > 1) {
        TSpanRow one = rows;
        one.rows = 1;
        one.rowV = nullptr;
        for (int k = 0; k < rows.rows; ++k) {
            one.y = rows.y + k;
            one.dst = rows.dst + k * rows.rowPitch;
            one.v = rows.rowV ? rows.rowV[k] : rows.v;
            ReferenceSpan(d, one);
        }
        return;
    }
    const TSpanRow& r = rows;
    const int n = r.count;
    if (n <= 0)
        return;
    // Stage buffers hold kSpanChunk pixels, so a row's count must not exceed it.
    uint32_t diffuse[kSpanChunk];
    uint32_t texel[kSpanChunk];
    uint32_t texel2[kSpanChunk];
    uint32_t color[kSpanChunk];
    uint8_t mask[kSpanChunk];
    const TRasterState& s = *d.state;
    const TSpanSetup& setup = *r.setup;
    const float off = r.offset;

    if (r.flat) {
        std::fill(diffuse, diffuse + n, r.color);
    } else {
        // Per channel a 16.16 accumulator; its integer part is clamped to 0..255 and packed as
        // A8R8G8B8, then stepped.
        static constexpr int kShift[4] = {16, 8, 0, 24}; // r, g, b, a
        int64_t acc[4];
        std::copy(r.colorAcc, r.colorAcc + 4, acc);
        for (int i = 0; i < n; ++i) {
            uint32_t c = 0;
            for (int k = 0; k < 4; ++k) {
                const int64_t v = acc[k] >> 16;
                c |= uint32_t(v < 0 ? 0 : (v > 255 ? 255 : v)) << kShift[k];
                acc[k] += r.colorStep[k];
            }
            diffuse[i] = c;
        }
    }
    if (d.sample) {
        SampleSpan(d, *r.level, r.linear, r.u, r.v, r.du, r.dv, texel, n);
        // The second level is sampled from setup's attribute u and v at this span's offset, scaled
        // by that level's size into 16.16 texel units.
        if (setup.levelWeight > 0 && setup.level2 != setup.level) {
            const TSpanLevel& level2 = d.levels[setup.level2];
            const double w = double(level2.width), h = double(level2.height);
            const float u = setup.start[kAttrU] + setup.step[kAttrU] * off;
            const float v = setup.start[kAttrV] + setup.step[kAttrV] * off;
            SampleSpan(d, level2, r.linear, ToFixed(double(u) * w), ToFixed(double(v) * h),
                       ToFixed(double(setup.step[kAttrU]) * w), ToFixed(double(setup.step[kAttrV]) * h),
                       texel2, n);
            // Blends w2 / 256 of level 2 with rounding, e.g. w2 64 with texels 0 and 255 gives 64.
            const uint32_t w2 = setup.levelWeight;
            for (int i = 0; i < n; ++i) {
                uint32_t c = 0;
                for (int sh = 0; sh < 32; sh += 8)
                    c |= ((((texel[i] >> sh) & 0xFF) * (256 - w2) + ((texel2[i] >> sh) & 0xFF) * w2 + 128) >>
                          8)
                         << sh;
                texel[i] = c;
            }
        }
    }
    const uint32_t* combined =
        Combine(s, diffuse, r.flat && r.color == 0xFFFFFFFFu, d.sample ? texel : nullptr, color, n);
    // Combine may answer another array; later stages change `color` in place, so it is copied
    // there.
    if (combined != color)
        std::copy(combined, combined + n, color);
    // Specular adds rounded interpolated bytes to red, green and blue, saturating at 255; alpha is
    // kept.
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
        mask[i] = !s.alphaTest || PassesCompare(s.alphaFunc, color[i] >> 24, s.alphaRef);
    if (s.zEnable && s.zbuffer) {
        uint8_t* zrow = s.zbuffer->Row(uint32_t(r.y));
        const uint32_t zb = s.zbuffer->GetFormat().BytesPerPixel();
        const uint32_t zmax = s.zbuffer->GetFormat().depthMask;
        for (int i = 0; i < n; ++i) {
            const float z = setup.start[kAttrZ] + setup.step[kAttrZ] * (off + float(i));
            // Depth is clamped to 0..1, then scaled to depthMask with rounding.
            const double zc = z >= 0.0f ? std::min(double(z), 1.0) : 0.0; // NaN reads as 0
            const uint32_t zv = uint32_t(zc * double(zmax) + 0.5);
            uint8_t* zp = zrow + size_t(r.x + i) * zb;
            uint32_t old = 0;
            if (zb == 2) {
                uint16_t o16;
                std::memcpy(&o16, zp, 2);
                old = o16;
            } else {
                // Bits of a 32-bit depth value outside depthMask do not take part in the compare.
                std::memcpy(&old, zp, 4);
                old &= zmax;
            }
            // A failing depth test clears the pixel even if alpha passed.
            if (!PassesCompare(s.zFunc, zv, old)) {
                mask[i] = 0;
                continue;
            }
            // Depth is written only for pixels that also passed the alpha test, and only with
            // zWrite set.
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
    BlendSpan(d, r.dst, color, mask, n);
}

} // namespace os
