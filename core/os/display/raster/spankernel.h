#pragma once
// The vector span functions, written once over an instruction set's
// operations (V: TSse2 or TAvx2) and instantiated for every key of the span
// table, so each combination of texel source, colour, alpha test, blend and
// target format is one fused function without branches on the state
// inside its loops.
//
// A span runs in blocks of V::kLanes pixels, each taken from the texture,
// combined, tested, blended and stored without leaving registers. Texels
// come straight from the texture wherever every tap of the block lies
// inside it: the run of such pixels is found once per span, so addressing
// (clamp, wrap, mirror) is done only for the pixels outside it, one at a
// time through the reference sampler. Inside it, rows stepping one texel
// a pixel are read as plain rows (the usual case: a sprite drawn at texel
// centres); on AVX2 a row magnified along x takes each block's texels out
// of one load of eight with a lane permute; other steps gather. The rows
// of a rectangle can come in one call, set up once. Bilinear filtering
// works on 16-bit lanes with the reference's 8-bit weights, and a filter
// whose weights are all zero along the span (texel centres again) reads as
// point sampling.
// Blocks whose source alpha is all 255 are stored without reading the
// target; blocks all 0 are skipped where that leaves the target's bytes
// as the blend would. Plain rows blended with a flat colour are classed a
// group of 16 pixels at a time first, so the long opaque and clear runs
// of pictures and sprites take one test per group.
//
// Results equal the reference pipeline's byte for byte. A span whose
// values would not fit the 32-bit lanes goes to the reference.
//
// Every definition here lives in an unnamed namespace: each instruction
// set's file compiles its own copy for its own target.

#include "core/os/display/raster/spandraw.h"
#include "core/os/display/raster/spanreference.h"
#include "core/os/display/raster/spantable.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

namespace os {
namespace {

template <class V> using TVec = typename V::U;

template <class V> TVec<V> Decode16(const TPacked16& f, TVec<V> raw)
{
    TVec<V> out = V::Zero();
    for (uint32_t c = 0; c < 4; ++c) {
        const TPacked16::TChannel& ch = f.channel[c];
        if (ch.bits == 0) {
            out = V::Or(out, V::Set1(0xFFu << (8 * c)));
            continue;
        }
        const TVec<V> top =
            V::Shl32(V::And(V::Shr32(raw, ch.shift), V::Set1((1u << ch.bits) - 1)), 8 - ch.bits);
        TVec<V> wide = top;
        for (uint32_t s = ch.bits; s < 8; s += ch.bits)
            wide = V::Or(wide, V::Shr32(top, s));
        out = V::Or(out, V::Shl32(wide, 8 * c));
    }
    return out;
}

template <class V> TVec<V> Encode16(const TPacked16& f, TVec<V> argb)
{
    TVec<V> out = V::Zero();
    for (uint32_t c = 0; c < 4; ++c) {
        const TPacked16::TChannel& ch = f.channel[c];
        if (ch.bits == 0)
            continue;
        const TVec<V> v = V::And(V::Shr32(argb, 8 * c + 8 - ch.bits), V::Set1((1u << ch.bits) - 1));
        out = V::Or(out, V::Shl32(v, ch.shift));
    }
    return out;
}

// t / 255 rounded, t <= 255 * 255, on 16-bit lanes: (t + 128) * 257 >> 16,
// the high half of one 16-bit product (t / 255 never lies halfway, and
// that product lands on floor((t + 127) / 255) for every such t).
template <class V> [[gnu::always_inline]] inline TVec<V> Div255(TVec<V> t)
{
    return V::MulHigh16(V::Add16(t, V::Set16(128)), V::Set16(257));
}

template <class V> [[gnu::always_inline]] inline TVec<V> Mul8(TVec<V> a, TVec<V> b)
{
    return Div255<V>(V::Mul16(a, b));
}

// (a * (256 - w) + b * w) / 256 truncated; `iw` is 256 - w.
template <class V> [[gnu::always_inline]] inline TVec<V> Lerp16(TVec<V> a, TVec<V> b, TVec<V> w, TVec<V> iw)
{
    return V::template Shr16<8>(V::Add16(V::Mul16(a, iw), V::Mul16(b, w)));
}

// Per channel 8-bit products of two pixel vectors.
template <class V> [[gnu::always_inline]] inline TVec<V> Modulate(TVec<V> a, TVec<V> b)
{
    return V::Pack16(Mul8<V>(V::Lo16(a), V::Lo16(b)), Mul8<V>(V::Hi16(a), V::Hi16(b)));
}

// Lane i holds base + i * step (modulo 2^32).
template <class V> TVec<V> LaneSteps(int64_t step)
{
    alignas(32) uint32_t s[V::kLanes];
    for (int i = 0; i < V::kLanes; ++i)
        s[i] = uint32_t(uint64_t(step) * uint64_t(i));
    return V::Load(s);
}

bool FitsInt32(int64_t v)
{
    return v >= INT32_MIN && v <= INT32_MAX;
}

// ---- colour ----

template <class V, uint32_t kColor, bool kTextured> class TColorStage {
public:
    TColorStage(const TSpanDraw& d, const TSpanRow& r)
        : mTexOr(V::Set1(d.texOr)), mTexelsAsTheyAre(kColor == kColorWhite && kTextured && d.texOr == 0)
    {
        const uint32_t k = (r.color & d.diffuseMask) | d.constBits;
        if constexpr (kColor == kColorConstant) {
            mConstant = V::Set1(k);
            mConstantLo = V::Lo16(mConstant);
            mConstantHi = V::Hi16(mConstant);
        }
        if constexpr (kColor == kColorVarying) {
            mDiffuseMask = V::Set1(d.diffuseMask);
            mConstBits = V::Set1(d.constBits);
            for (int c = 0; c < 4; ++c) {
                mAcc[c] = r.colorAcc[c];
                mStep[c] = r.colorStep[c];
                mLaneStep[c] = LaneSteps<V>(r.colorStep[c]);
            }
        }
    }

    // Whether Apply returns the texels unchanged.
    bool TexelsAsTheyAre() const { return mTexelsAsTheyAre; }

    // Whether the accumulators stay within 32 bits over `count` pixels.
    bool Fits(int count) const
    {
        if constexpr (kColor == kColorVarying) {
            for (int k = 0; k < 4; ++k)
                if (!FitsInt32(mAcc[k]) || !FitsInt32(mAcc[k] + int64_t(std::max(count - 1, 0)) * mStep[k]))
                    return false;
        }
        return true;
    }

    // The stage-0 colour of the block at pixel i from its texels.
    [[gnu::always_inline]] TVec<V> Apply(TVec<V> texels, int i) const
    {
        if constexpr (kColor == kColorWhite) {
            return kTextured ? V::Or(texels, mTexOr) : V::Ones();
        } else if constexpr (kColor == kColorConstant) {
            if constexpr (!kTextured)
                return mConstant;
            const TVec<V> t = V::Or(texels, mTexOr);
            return V::Pack16(Mul8<V>(V::Lo16(t), mConstantLo), Mul8<V>(V::Hi16(t), mConstantHi));
        } else {
            TVec<V> c[4];
            for (int k = 0; k < 4; ++k)
                c[k] = V::template Sar32<16>(V::Add32(
                    V::Set1(uint32_t(uint64_t(mAcc[k]) + uint64_t(mStep[k]) * uint64_t(i))), mLaneStep[k]));
            const TVec<V> diffuse = V::PackChannels(c[0], c[1], c[2], c[3]);
            const TVec<V> m = V::Or(V::And(diffuse, mDiffuseMask), mConstBits);
            if constexpr (!kTextured)
                return m;
            return Modulate<V>(V::Or(texels, mTexOr), m);
        }
    }

private:
    TVec<V> mTexOr;
    TVec<V> mConstant{}, mConstantLo{}, mConstantHi{};
    TVec<V> mDiffuseMask{}, mConstBits{};
    int64_t mAcc[4] = {};
    int64_t mStep[4] = {};
    TVec<V> mLaneStep[4]{};
    bool mTexelsAsTheyAre = false;
};

// ---- alpha test, blend and store ----

template <class V, bool kTest, uint32_t kBlend, bool k16> class TWriteStage {
public:
    static constexpr int kBytes = k16 ? 2 : 4;

    explicit TWriteStage(const TSpanDraw& d)
        : mFormat(d.target16), mWriteOr(V::Set1(d.targetWriteOr)),
          mAlphaBias(V::Set1(0x80000000u - (uint32_t(d.alphaLo) << 24))),
          mAlphaLimit(V::Set1(d.alphaHi < d.alphaLo
                                  ? 0x80000000u
                                  : (uint32_t(d.alphaHi - d.alphaLo + 1) << 24) ^ 0x80000000u)),
          mPassXor(V::Set1(d.alphaInvert))
    {
        const bool zeroPasses = !kTest || ((0 >= d.alphaLo && 0 <= d.alphaHi) != (d.alphaInvert != 0));
        mZeroKeeps = !zeroPasses || (!k16 && d.targetWriteOr == 0);
        mOpaquePasses = !kTest || ((255 >= d.alphaLo && 255 <= d.alphaHi) != (d.alphaInvert != 0));
        mOnlyZeroFails =
            d.alphaInvert == 0 ? d.alphaLo == 1 && d.alphaHi >= 255 : d.alphaLo == 0 && d.alphaHi == 0;
        auto factor = [](const TSpanDraw::TFactor& f, TVec<V>* out) {
            out[0] = V::Set16(f.colorSel);
            out[1] = V::Set16(f.alphaSel);
            out[2] = V::Set16(f.one);
            out[3] = V::Set16(f.invert);
        };
        factor(d.srcFactor, mSrc);
        factor(d.destFactor, mDest);
    }

    // Writes the block's colours to the kLanes target pixels at `p`.
    [[gnu::always_inline]] void Block(TVec<V> c, uint8_t* p) const
    {
        TVec<V> pass = V::Ones();
        if constexpr (kTest) {
            pass = Passing(c);
            if (V::None(pass))
                return;
        }
        if constexpr (kBlend == kBlendStore) {
            TVec<V> out = Encode(c);
            if (kTest && !V::All(pass))
                out = V::Select(pass, out, LoadRaw(p));
            StoreRaw(p, out);
            return;
        }
        if constexpr (kBlend == kBlendSrcOver) {
            const TVec<V> alpha = V::And(c, V::Set1(0xFF000000u));
            if (mOpaquePasses && V::All(V::Eq32(alpha, V::Set1(0xFF000000u)))) {
                StoreRaw(p, EncodeOpaque(c));
                return;
            }
            // With a test, blocks failing it whole have gone already.
            if (!kTest && mZeroKeeps && V::All(V::Eq32(alpha, V::Zero())))
                return;
        }
        BlendStore(c, pass, p);
    }

    // Whether every pixel of a group is stored as it comes (opaque, and
    // opaque passes the test), from the AND of the group's colours.
    [[gnu::always_inline]] bool Opaque(TVec<V> all) const { return mOpaquePasses && AllOpaque(all); }
    // Whether every pixel of a group leaves the target as it is (alpha 0),
    // from the OR of the group's colours.
    [[gnu::always_inline]] bool Clear(TVec<V> any) const { return mZeroKeeps && AllClear(any); }
    // The alpha halves of those: where ZeroFailsOnly holds, opaque passes
    // and alpha 0 keeps the target, so they alone decide.
    [[gnu::always_inline]] static bool AllOpaque(TVec<V> all) { return V::AllSet(all, V::Set1(0xFF000000u)); }
    [[gnu::always_inline]] static bool AllClear(TVec<V> any) { return V::NoneSet(any, V::Set1(0xFF000000u)); }
    // Block for a block Opaque said yes to.
    [[gnu::always_inline]] void StoreOpaque(TVec<V> c, uint8_t* p) const { StoreRaw(p, EncodeOpaque(c)); }

    // Whether the test fails exactly the pixels of alpha 0 of a source over
    // blend onto a 32-bit target, the game's sprites: then BlockZeroFails
    // does what Block does.
    bool ZeroFailsOnly() const { return kTest && !k16 && kBlend == kBlendSrcOver && mOnlyZeroFails; }
    // Block where ZeroFailsOnly holds: one mask of the alpha bytes classes
    // the block as clear or opaque and, blended, keeps the alpha byte of the
    // pixels failing the test (the blend gives back their bytes).
    [[gnu::always_inline]] void BlockZeroFails(TVec<V> c, uint8_t* p) const
    {
        if (AllClear(c))
            return;
        if (AllOpaque(c)) {
            StoreRaw(p, c);
            return;
        }
        const TVec<V> zero = V::Eq32(V::And(c, V::Set1(0xFF000000u)), V::Zero());
        StoreRaw(p, V::Or(BlendOver(c, LoadRaw(p)), V::AndNot(zero, mWriteOr)));
    }

    // As Block for the first `count` (< kLanes) pixels at `p`.
    void Partial(TVec<V> c, uint8_t* p, int count) const
    {
        alignas(32) uint8_t tmp[V::kLanes * 4] = {};
        std::memcpy(tmp, p, size_t(count) * kBytes);
        Block(c, tmp);
        std::memcpy(p, tmp, size_t(count) * kBytes);
    }

private:
    // The lanes whose pixel passes the alpha test.
    [[gnu::always_inline]] TVec<V> Passing(TVec<V> c) const
    {
        return V::Xor(V::Gt32(mAlphaLimit, V::Add32(c, mAlphaBias)), mPassXor);
    }

    // The blend with the target; pixels outside `pass` keep their bytes.
    [[gnu::always_inline]] void BlendStore(TVec<V> c, TVec<V> pass, uint8_t* p) const
    {
        const TVec<V> raw = LoadRaw(p);
        // A 32-bit target's alpha byte is read as is: where the reference
        // reads it as 255 (X8R8G8B8) it also writes 255 over what the blend
        // made of it, and no colour channel's factor reads it.
        const TVec<V> d = k16 ? Decode16<V>(mFormat, raw) : raw;
        TVec<V> blended;
        if constexpr (kBlend == kBlendSrcOver)
            blended = BlendOver(c, d);
        else
            blended = V::Pack16(Blend(V::Lo16(c), V::Lo16(d)), Blend(V::Hi16(c), V::Hi16(d)));
        if constexpr (!k16 && kTest && kBlend == kBlendSrcOver) {
            // Blending a pixel of alpha 0 gives the target's bytes back
            // exactly, so where only alpha 0 fails the test, the failing
            // pixels need only keep their alpha byte.
            if (mOnlyZeroFails) {
                StoreRaw(p, V::Or(blended, V::And(pass, mWriteOr)));
                return;
            }
        }
        TVec<V> out = Encode(blended);
        if constexpr (kTest)
            out = V::Select(pass, out, raw);
        StoreRaw(p, out);
    }

    [[gnu::always_inline]] TVec<V> LoadRaw(const uint8_t* p) const
    {
        if constexpr (k16)
            return V::Load16(p);
        else
            return V::Load(p);
    }
    [[gnu::always_inline]] void StoreRaw(uint8_t* p, TVec<V> v) const
    {
        if constexpr (k16)
            V::Store16(p, v);
        else
            V::Store(p, v);
    }
    [[gnu::always_inline]] TVec<V> Encode(TVec<V> c) const
    {
        return k16 ? Encode16<V>(mFormat, c) : V::Or(c, mWriteOr);
    }
    // Encode for colours of alpha 255, which the 32-bit targets' alpha
    // bits change nothing in.
    [[gnu::always_inline]] TVec<V> EncodeOpaque(TVec<V> c) const { return k16 ? Encode16<V>(mFormat, c) : c; }

    // Source over target, s * a + d * (255 - a), for whole pixels: the even
    // bytes (blue, red) and the odd ones (green, alpha) are taken into the
    // 16-bit lanes in place with a mask and a shift, so each pixel's alpha
    // is spread once for both, and the results go back the same way.
    [[gnu::always_inline]] static TVec<V> BlendOver(TVec<V> s, TVec<V> d)
    {
        const TVec<V> even = V::Set1(0x00FF00FFu);
        const TVec<V> a = V::AlphaPairs(s);
        const TVec<V> ia = V::Xor(a, even);
        const TVec<V> lo = Div255<V>(V::Add16(V::Mul16(V::And(s, even), a), V::Mul16(V::And(d, even), ia)));
        const TVec<V> hi = Div255<V>(
            V::Add16(V::Mul16(V::template Shr16<8>(s), a), V::Mul16(V::template Shr16<8>(d), ia)));
        return V::Or(lo, V::template Shl16<8>(hi));
    }

    // One blend of source and destination channels in 16-bit lanes by the
    // state's factors.
    [[gnu::always_inline]] TVec<V> Blend(TVec<V> s, TVec<V> d) const
    {
        const TVec<V> a = V::AlphaOf16(s);
        auto factor = [&](const TVec<V>* f) {
            return V::Xor(V::Or(V::Or(V::And(s, f[0]), V::And(a, f[1])), f[2]), f[3]);
        };
        const TVec<V> sum = V::AddSat16(V::Mul16(s, factor(mSrc)), V::Mul16(d, factor(mDest)));
        // Sums past 255 * 255 give 255, as the reference's clamp does.
        return Div255<V>(V::SubSat16(V::AddSat16(sum, V::Set16(510)), V::Set16(510)));
    }

    TPacked16 mFormat;
    TVec<V> mWriteOr;
    // The alpha test as one signed compare on the pixel: c - (lo << 24),
    // taken unsigned, lies below (hi - lo + 1) << 24 exactly when lo <= alpha
    // <= hi, whatever the colour bits below; adding 0x80000000 turns that
    // into a signed comparison.
    TVec<V> mAlphaBias, mAlphaLimit, mPassXor;
    TVec<V> mSrc[4], mDest[4];
    // Pixels of alpha 0 leave the target's bytes as they are; pixels of
    // alpha 255 pass the test.
    bool mZeroKeeps = false;
    bool mOpaquePasses = true;
    // The test fails exactly the pixels of alpha 0.
    bool mOnlyZeroFails = false;
};

// ---- texels ----

// InsideRun where an end of the span lies outside [lo, hi].
void InsideRunSlow(int64_t c0, int64_t dc, int64_t lo, int64_t hi, int count, int& first, int& last)
{
    if (dc == 0) {
        first = last = 0;
        return;
    }
    auto floorDiv = [](int64_t a, int64_t b) {
        int64_t q = a / b;
        if ((a % b != 0) && ((a < 0) != (b < 0)))
            --q;
        return q;
    };
    auto ceilDiv = [&](int64_t a, int64_t b) { return -floorDiv(-a, b); };
    const int64_t from = dc > 0 ? ceilDiv(lo - c0, dc) : ceilDiv(hi - c0, dc);
    const int64_t to = dc > 0 ? floorDiv(hi - c0, dc) : floorDiv(lo - c0, dc);
    first = int(std::clamp<int64_t>(from, 0, count));
    last = int(std::clamp<int64_t>(to + 1, first, count));
}

// Largest [first, last) within [0, count) where lo <= c0 + i * dc <= hi.
[[gnu::always_inline]] inline void InsideRun(int64_t c0, int64_t dc, int64_t lo, int64_t hi, int count,
                                             int& first, int& last)
{
    const int64_t cEnd = c0 + dc * (count - 1);
    if (c0 >= lo && c0 <= hi && cEnd >= lo && cEnd <= hi) {
        first = 0;
        last = count;
        return;
    }
    InsideRunSlow(c0, dc, lo, hi, count, first, last);
}

// How the texels of the inside run are read: straight from a row (one
// texel a pixel), permuted out of one row load (magnified, AVX2), or
// gathered; each point sampled or bilinear.
enum TFetchMode : uint32_t {
    kFetchRow, // handed to the caller's row function
    kFetchPermute,
    kFetchGather,
    kFetchLinearRow,
    kFetchLinearPermute,
    kFetchLinearGather
};

// Coordinates this far apart a pixel leave at most one pixel inside any
// texture, and would not fit the lanes.
constexpr int64_t kMaxInsideStep = int64_t(1) << 30;

// How far ahead along a row texels and target pixels are asked for: rows of
// a full-screen picture run past the caches, and the blend stalled on their
// loads.
constexpr size_t kAheadBytes = 2048;

template <class V, bool k16, bool kLinear> class TTexelStage {
public:
    static constexpr int kBytes = k16 ? 2 : 4;

    TTexelStage(const TSpanDraw& d, const TSpanRow& r, int count)
        : mLevel(*r.level), mFetch(d.fetch[kLinear ? 1 : 0]), mU(r.u), mDu(r.du), mDv(r.dv), mCount(count)
    {
        mStepsFit = mDu >= -kMaxInsideStep && mDu <= kMaxInsideStep && mDv >= -kMaxInsideStep &&
                    mDv <= kMaxInsideStep;
        // One texel a pixel along a texel row, the whole span inside the
        // texture and, filtered, on texel centres: each row of a rectangle
        // (a sprite drawn 1:1) is then found from its v alone.
        const int64_t u = mU - (kLinear ? 0x8000 : 0);
        mPlainEnd = count / V::kLanes * V::kLanes;
        mPlain = mDu == 65536 && mDv == 0 && mPlainEnd > 0 && (!kLinear || (u & 0xFF00) == 0) && u >= 0 &&
                 u + int64_t(count - 1) * 65536 <= int64_t(mLevel.width) * 65536 - 1;
        mPlainBits = mLevel.bits + (u >> 16) * kBytes;
        mPlainLastV = int64_t(mLevel.height) * 65536 - 1;
    }

    // Calls emit(texels, i, count) for consecutive blocks covering the span
    // whose v at the first pixel is `v0`.
    // Blocks read as a plain row go to emitRow(texelsAt, from, to) instead,
    // texelsAt(i) giving the block at pixel i (texelsAt(i, false) without
    // fetching ahead).
    template <class Emit, class EmitRow>
    [[gnu::always_inline]] void Run(int64_t v0, Emit&& emit, EmitRow&& emitRow) const
    {
        const int count = mCount;
        if (mPlain) {
            // What the general path below finds for such a row, directly.
            const int64_t v = v0 - (kLinear ? 0x8000 : 0);
            if ((!kLinear || (v & 0xFF00) == 0) && v >= 0 && v <= mPlainLastV) {
                const uint8_t* row = mPlainBits + (v >> 16) * mLevel.pitch;
                auto texelsAt = [&](int i, bool ahead = true) __attribute__((always_inline))
                {
                    if (ahead)
                        __builtin_prefetch(row + size_t(i) * kBytes + kAheadBytes);
                    return Load(row + size_t(i) * kBytes);
                };
                emitRow(texelsAt, 0, mPlainEnd);
                for (int i = mPlainEnd; i < count; i += V::kLanes)
                    emit(Edge(v0, i, std::min(V::kLanes, count - i)), i, std::min(V::kLanes, count - i));
                return;
            }
        }
        int64_t u = mU, v = v0;
        int64_t lastU = int64_t(mLevel.width) * 65536 - 1;
        int64_t lastV = int64_t(mLevel.height) * 65536 - 1;
        bool linear = kLinear;
        if constexpr (kLinear) {
            u -= 0x8000;
            v -= 0x8000;
            // Zero weights all along: the first tap is the texel.
            linear = ((u & 0xFF00) | (v & 0xFF00) | (mDu & 0xFFFF) | (mDv & 0xFFFF)) != 0;
            if (linear) {
                lastU -= 65536;
                lastV -= 65536;
            }
        }
        int first = 0, last = 0;
        if (mStepsFit && mDv == 0) {
            // v stays on its row: the run along u is the span's, the same
            // for every row of a rectangle with the same filter.
            TRun& run = mRunU[linear ? 1 : 0];
            if (!run.known) {
                InsideRun(u, mDu, 0, lastU, count, run.first, run.last);
                run.known = true;
            }
            if (v >= 0 && v <= lastV) {
                first = run.first;
                last = run.last;
            }
        } else if (mStepsFit) {
            int firstV = 0, lastVRun = 0;
            InsideRun(u, mDu, 0, lastU, count, first, last);
            InsideRun(v, mDv, 0, lastV, count, firstV, lastVRun);
            first = std::max(first, firstV);
            last = std::min(last, lastVRun);
        }
        const int blocks = last > first ? (last - first) / V::kLanes : 0;
        if (blocks == 0)
            first = count;
        const int insideEnd = first + blocks * V::kLanes;
        int i = 0;
        while (i < first) {
            const int n = std::min(V::kLanes, first - i);
            emit(Edge(v0, i, n), i, n);
            i += n;
        }
        if (blocks > 0) {
            const bool row = mDu == 65536 && mDv == 0;
            const bool permute = V::kPermute && mDv == 0 && mDu > -65536 && mDu < 65536;
            const uint32_t mode = row ? kFetchRow : (permute ? kFetchPermute : kFetchGather);
            Inside(linear ? mode + kFetchLinearRow : mode, u, v, first, insideEnd, emit, emitRow);
            i = insideEnd;
        }
        while (i < count) {
            const int n = std::min(V::kLanes, count - i);
            emit(Edge(v0, i, n), i, n);
            i += n;
        }
    }

private:
    // Blocks [from, to) of the inside run; u and v are the coordinates at
    // pixel 0 of the span, of the first tap.
    template <class Emit, class EmitRow>
    [[gnu::always_inline]] void Inside(uint32_t mode, int64_t u, int64_t v, int from, int to, Emit& emit,
                                       EmitRow& emitRow) const
    {
        switch (mode) {
        case kFetchRow: {
            const uint8_t* row = mLevel.bits + (v >> 16) * mLevel.pitch + ((u >> 16) + from) * kBytes;
            auto texelsAt = [&](int i, bool ahead = true) __attribute__((always_inline))
            {
                // Rows of a full-screen sprite run past the caches, and
                // the blend stalled on its texel loads: ask for them several
                // groups early (a hint; it cannot fault past the row).
                // Callers stepping a cache line at a time ask once a line.
                if (ahead)
                    __builtin_prefetch(row + size_t(i - from) * kBytes + kAheadBytes);
                return Load(row + size_t(i - from) * kBytes);
            };
            emitRow(texelsAt, from, to);
            break;
        }
        case kFetchPermute:
            if constexpr (V::kPermute)
                Loop<kFetchPermute>(u, v, from, to, emit);
            break;
        case kFetchGather:
            Loop<kFetchGather>(u, v, from, to, emit);
            break;
        case kFetchLinearRow:
            if constexpr (kLinear)
                Loop<kFetchLinearRow>(u, v, from, to, emit);
            break;
        case kFetchLinearPermute:
            if constexpr (kLinear && V::kPermute)
                Loop<kFetchLinearPermute>(u, v, from, to, emit);
            break;
        default:
            if constexpr (kLinear)
                Loop<kFetchLinearGather>(u, v, from, to, emit);
            break;
        }
    }

    [[gnu::always_inline]] TVec<V> Load(const uint8_t* p) const
    {
        if constexpr (k16)
            return Decode16<V>(mLevel.packed, V::Load16(p));
        else
            return V::Load(p);
    }
    [[gnu::always_inline]] TVec<V> Gather(TVec<V> offsets) const
    {
        if constexpr (k16)
            return Decode16<V>(mLevel.packed, V::Gather16(mLevel.bits, offsets));
        else
            return V::Gather32(mLevel.bits, offsets);
    }

    [[gnu::always_inline]] static TVec<V> Bilerp(TVec<V> t00, TVec<V> t01, TVec<V> t10, TVec<V> t11,
                                                 const TVec<V>* wx, const TVec<V>* wy)
    {
        // wx, wy: weight and 256 - weight for the Lo16 half, then for Hi16.
        const TVec<V> lo = Lerp16<V>(Lerp16<V>(V::Lo16(t00), V::Lo16(t01), wx[0], wx[1]),
                                     Lerp16<V>(V::Lo16(t10), V::Lo16(t11), wx[0], wx[1]), wy[0], wy[1]);
        const TVec<V> hi = Lerp16<V>(Lerp16<V>(V::Hi16(t00), V::Hi16(t01), wx[2], wx[3]),
                                     Lerp16<V>(V::Hi16(t10), V::Hi16(t11), wx[2], wx[3]), wy[2], wy[3]);
        return V::Pack16(lo, hi);
    }

    // Weights (0..255 a pixel) as Bilerp takes them.
    [[gnu::always_inline]] static void Weights(TVec<V> w, TVec<V>* out)
    {
        const TVec<V> spread = V::Spread(w);
        const TVec<V> iw = V::Spread(V::Add32(V::Xor(w, V::Set1(0xFF)), V::Set1(1)));
        out[0] = V::SpreadLo(spread);
        out[1] = V::SpreadLo(iw);
        out[2] = V::SpreadHi(spread);
        out[3] = V::SpreadHi(iw);
    }

    template <uint32_t kMode, class Emit>
    [[gnu::always_inline]] void Loop(int64_t u0, int64_t v0, int from, int to, Emit& emit) const
    {
        constexpr bool kTexelLinear = kMode >= kFetchLinearRow;
        const int64_t pitch = mLevel.pitch;
        TVec<V> wy[4];
        if constexpr (kTexelLinear)
            Weights(V::Set1(uint32_t((v0 >> 8) & 0xFF)), wy);
        if constexpr (kMode == kFetchLinearRow) {
            const uint8_t* row = mLevel.bits + (v0 >> 16) * pitch + ((u0 >> 16) + from) * kBytes;
            TVec<V> wx[4];
            Weights(V::Set1(uint32_t((u0 >> 8) & 0xFF)), wx);
            for (int i = from; i < to; i += V::kLanes, row += V::kLanes * kBytes)
                emit(Bilerp(Load(row), Load(row + kBytes), Load(row + pitch), Load(row + pitch + kBytes), wx,
                            wy),
                     i, V::kLanes);
        } else {
            const TVec<V> laneDu = LaneSteps<V>(mDu);
            const TVec<V> laneDv = LaneSteps<V>(mDv);
            const TVec<V> pitchLanes = V::Set1(uint32_t(pitch));
            const TVec<V> right = V::Set1(kBytes);
            const uint8_t* row = mLevel.bits + (v0 >> 16) * pitch;
            for (int i = from; i < to; i += V::kLanes) {
                const int64_t ui = u0 + mDu * i;
                const TVec<V> us = V::Add32(V::Set1(uint32_t(ui)), laneDu);
                const TVec<V> x = V::template Sar32<16>(us);
                TVec<V> wx[4];
                if constexpr (kTexelLinear)
                    Weights(V::And(V::template Shr32<8>(us), V::Set1(0xFF)), wx);
                if constexpr (kMode == kFetchPermute || kMode == kFetchLinearPermute) {
                    const int64_t base = std::min(ui >> 16, (ui + mDu * (V::kLanes - 1)) >> 16);
                    if (base + V::kLanes + (kTexelLinear ? 1 : 0) <= mLevel.width) {
                        const uint8_t* p = row + base * kBytes;
                        const TVec<V> index = V::Sub32(x, V::Set1(uint32_t(base)));
                        if constexpr (kMode == kFetchPermute) {
                            emit(V::Permute(Load(p), index), i, V::kLanes);
                        } else {
                            emit(Bilerp(V::Permute(Load(p), index), V::Permute(Load(p + kBytes), index),
                                        V::Permute(Load(p + pitch), index),
                                        V::Permute(Load(p + pitch + kBytes), index), wx, wy),
                                 i, V::kLanes);
                        }
                        continue;
                    }
                }
                TVec<V> offsets;
                if constexpr (kMode == kFetchPermute || kMode == kFetchLinearPermute) {
                    offsets = V::Add32(V::Set1(uint32_t((v0 >> 16) * pitch)),
                                       V::template Shl32 < k16 ? 1 : 2 > (x));
                } else {
                    const TVec<V> vs = V::Add32(V::Set1(uint32_t(v0 + mDv * i)), laneDv);
                    if constexpr (kTexelLinear && !(kMode == kFetchLinearPermute))
                        Weights(V::And(V::template Shr32<8>(vs), V::Set1(0xFF)), wy);
                    offsets = V::Add32(V::Mul32(V::template Sar32<16>(vs), pitchLanes),
                                       V::template Shl32 < k16 ? 1 : 2 > (x));
                }
                if constexpr (!kTexelLinear) {
                    emit(Gather(offsets), i, V::kLanes);
                } else {
                    const TVec<V> below = V::Add32(offsets, pitchLanes);
                    emit(Bilerp(Gather(offsets), Gather(V::Add32(offsets, right)), Gather(below),
                                Gather(V::Add32(below, right)), wx, wy),
                         i, V::kLanes);
                }
            }
        }
    }

    // Up to kLanes texels from the reference sampler, addressed.
    TVec<V> Edge(int64_t v0, int i, int count) const
    {
        alignas(32) uint32_t t[V::kLanes] = {};
        for (int k = 0; k < count; ++k)
            t[k] = mFetch(mLevel, mU + mDu * (i + k), v0 + mDv * (i + k));
        return V::Load(t);
    }

    // A copy: the target's stores could alias the caller's level, which
    // would have its fields read again on every row.
    const TSpanLevel mLevel;
    TTexelFetch mFetch;
    int64_t mU, mDu, mDv;
    int mCount;
    bool mStepsFit = false;
    bool mPlain = false;
    int mPlainEnd = 0;
    const uint8_t* mPlainBits = nullptr;
    int64_t mPlainLastV = 0;
    // The inside run along u, found at the first row that needs it, for
    // point sampling and for bilinear taps.
    struct TRun {
        bool known = false;
        int first = 0, last = 0;
    };
    mutable TRun mRunU[2];
};

template <class V, uint32_t kSource, uint32_t kColor, uint32_t kTest, uint32_t kBlend, uint32_t kTarget>
void VectorSpan(const TSpanDraw& d, const TSpanRow& r)
{
    constexpr bool kTextured = kSource != kSourceUntextured;
    constexpr bool k16 = kTarget == kTarget16;
    constexpr int kBytes = k16 ? 2 : 4;
    const int count = r.count;
    if (count <= 0)
        return;
    const TColorStage<V, kColor, kTextured> color(d, r);
    if (!color.Fits(count)) {
        ReferenceSpan(d, r);
        return;
    }
    const TWriteStage<V, kTest == kTestRange, kBlend, k16> write(d);
    uint8_t* dst = r.dst;
    auto emit = [&](TVec<V> texels, int i, int n) __attribute__((always_inline))
    {
        const TVec<V> c = color.Apply(texels, i);
        if (n == V::kLanes)
            write.Block(c, dst + size_t(i) * kBytes);
        else
            write.Partial(c, dst + size_t(i) * kBytes, n);
    };
    // Texels read straight from a row. Blended with a flat colour (a
    // sprite, the commonest draw), they go a group of blocks at a time:
    // groups wholly opaque are stored and groups wholly clear skipped with
    // one test each, so runs of either cost little more than a copy.
    // Texels used as they are (the usual sprite) spare the stage, and the
    // usual alpha test its general form.
    constexpr bool kZeroFailsForm = kTest == kTestRange && !k16 && kBlend == kBlendSrcOver;
    const bool zeroFails = kZeroFailsForm && color.TexelsAsTheyAre() && write.ZeroFailsOnly();
    // Where the blend's target reads are asked for ahead: along the row, or,
    // for the rows of a rectangle narrower than that (a sprite), two rows
    // below, which the rectangle comes to soon.
    const int64_t targetAhead =
        r.rows > 1 && size_t(count) * kBytes < kAheadBytes ? 2 * r.rowPitch : int64_t(kAheadBytes);
    auto emitRow = [&](auto&& texelsAt, int from, int to) __attribute__((always_inline))
    {
        int i = from;
        if constexpr (kBlend == kBlendSrcOver && kColor != kColorVarying) {
            constexpr int kGroup = 16 / V::kLanes;
            constexpr int kGroupPixels = kGroup * V::kLanes;
            // `known`: the form where alpha alone classes a group.
            auto groups = [&](auto known, auto&& colorOf, auto&& block) __attribute__((always_inline))
            {
                for (; to - i >= kGroupPixels; i += kGroupPixels) {
                    TVec<V> c[kGroup];
#pragma GCC unroll 4
                    for (int g = 0; g < kGroup; ++g)
                        c[g] = colorOf(texelsAt(i + g * V::kLanes, g == 0), i + g * V::kLanes);
                    TVec<V> all = c[0], any = c[0];
#pragma GCC unroll 4
                    for (int g = 1; g < kGroup; ++g) {
                        all = V::And(all, c[g]);
                        any = V::Or(any, c[g]);
                    }
                    uint8_t* p = dst + size_t(i) * kBytes;
                    __builtin_prefetch(p + targetAhead, 1);
                    if (known ? write.AllOpaque(all) : write.Opaque(all)) {
#pragma GCC unroll 4
                        for (int g = 0; g < kGroup; ++g)
                            write.StoreOpaque(c[g], p + g * V::kLanes * kBytes);
                    } else if (!(known ? write.AllClear(any) : write.Clear(any))) {
#pragma GCC unroll 4
                        for (int g = 0; g < kGroup; ++g)
                            block(c[g], p + g * V::kLanes * kBytes);
                    }
                }
            };
            auto block = [&](TVec<V> c, uint8_t* p) __attribute__((always_inline)) { write.Block(c, p); };
            auto asTheyAre = [&](TVec<V> t, int) __attribute__((always_inline)) { return t; };
            auto zeroFailsBlock = [&](TVec<V> c, uint8_t* p)
                                      __attribute__((always_inline)) { write.BlockZeroFails(c, p); };
            if (zeroFails) {
                if constexpr (kZeroFailsForm)
                    groups(std::true_type(), asTheyAre, zeroFailsBlock);
            } else if (color.TexelsAsTheyAre()) {
                groups(std::false_type(), asTheyAre, block);
            } else {
                groups(
                    std::false_type(),
                    [&](TVec<V> t, int k) __attribute__((always_inline)) { return color.Apply(t, k); },
                    block);
            }
        }
        for (; i < to; i += V::kLanes)
            emit(texelsAt(i), i, V::kLanes);
    };
    // The rows as locals: the target's stores could alias `r`, which would
    // be read again on every row.
    const int rows = r.rows;
    const int64_t rowPitch = r.rowPitch;
    if constexpr (!kTextured) {
        for (int k = 0; k < rows; ++k, dst += rowPitch)
            for (int i = 0; i < count; i += V::kLanes)
                emit(V::Ones(), i, std::min(V::kLanes, count - i));
    } else {
        constexpr bool kTexel16 = kSource == kSourcePoint16 || kSource == kSourceLinear16;
        constexpr bool kLinear = kSource == kSourceLinear32 || kSource == kSourceLinear16;
        const TTexelStage<V, kTexel16, kLinear> texels(d, r, count);
        const int64_t* const rowV = r.rowV;
        const int64_t v = r.v;
        for (int k = 0; k < rows; ++k, dst += rowPitch)
            texels.Run(rowV ? rowV[k] : v, emit, emitRow);
    }
}

template <class V, size_t kIndex> constexpr TSpanFn VectorSpanAt()
{
    constexpr TSpanKey k = SpanKeyAt(kIndex);
    return &VectorSpan<V, k.source, k.color, k.test, k.blend, k.target>;
}

template <class V, size_t... kIndex> constexpr TSpanTable MakeSpanTable(std::index_sequence<kIndex...>)
{
    return TSpanTable{VectorSpanAt<V, kIndex>()...};
}

} // namespace
} // namespace os
