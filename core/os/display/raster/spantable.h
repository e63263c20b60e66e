#pragma once
// The vector span functions, one per combination of what the pipeline can
// be asked to do, in one table per instruction set. A draw looks its
// functions up once when its state changes.

#include "core/os/display/raster/spandraw.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace os {

// Where texels come from: none, or a 32-bit (A8R8G8B8, X8R8G8B8) or 16-bit
// level, point or bilinear filtered.
enum TSpanSource : uint32_t {
    kSourceUntextured,
    kSourcePoint32,
    kSourceLinear32,
    kSourcePoint16,
    kSourceLinear16,
    kSourceKinds
};
enum TSpanTest : uint32_t { kTestNone, kTestRange, kTestKinds };
// Store: no blending (or One, Zero). SrcOver: SrcAlpha, InvSrcAlpha.
// Factors: any other pair, its factors applied as masks.
enum TSpanBlend : uint32_t { kBlendStore, kBlendSrcOver, kBlendFactors, kBlendKinds };
// A8R8G8B8 or X8R8G8B8 targets, or 16-bit ones.
enum TSpanTarget : uint32_t { kTarget32, kTarget16, kTargetKinds };

struct TSpanKey {
    uint32_t source = kSourceUntextured;
    uint32_t color = kColorWhite;
    uint32_t test = kTestNone;
    uint32_t blend = kBlendStore;
    uint32_t target = kTarget32;
};

constexpr size_t kSpanTableSize =
    size_t(kSourceKinds) * kColorKinds * kTestKinds * kBlendKinds * kTargetKinds;
using TSpanTable = std::array<TSpanFn, kSpanTableSize>;

constexpr size_t SpanIndex(const TSpanKey& k)
{
    return (((size_t(k.source) * kColorKinds + k.color) * kTestKinds + k.test) * kBlendKinds + k.blend) *
               kTargetKinds +
           k.target;
}

constexpr TSpanKey SpanKeyAt(size_t index)
{
    TSpanKey k;
    k.target = uint32_t(index % kTargetKinds);
    index /= kTargetKinds;
    k.blend = uint32_t(index % kBlendKinds);
    index /= kBlendKinds;
    k.test = uint32_t(index % kTestKinds);
    index /= kTestKinds;
    k.color = uint32_t(index % kColorKinds);
    k.source = uint32_t(index / kColorKinds);
    return k;
}

// The instruction sets with a table. Sse2 is the x86-64 baseline.
enum class TSpanIsa : uint32_t { Scalar, Sse2, Avx2 };

const TSpanTable& SpanTableSse2();
const TSpanTable& SpanTableAvx2();

// The best instruction set this processor runs, capped by LimitSpanIsa;
// Scalar leaves every span to the reference pipeline.
TSpanIsa CurrentSpanIsa();
// Caps the instruction set for draws whose state is set from now on
// (tests and benchmarks compare the paths). Thread-safe.
void LimitSpanIsa(TSpanIsa highest);
// The table for `isa`, null for Scalar.
const TSpanTable* SpanTableFor(TSpanIsa isa);

} // namespace os
