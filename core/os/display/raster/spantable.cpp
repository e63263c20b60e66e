// Chooses the span table: AVX2 where the processor has it, else SSE2.

#include "core/os/display/raster/spantable.h"

#include <algorithm>
#include <atomic>

namespace os {
namespace {

TSpanIsa DetectIsa()
{
    // CPU feature data must be initialised before __builtin_cpu_supports is asked.
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") ? TSpanIsa::Avx2 : TSpanIsa::Sse2;
}

// Starts at the highest set, so there is no cap until LimitSpanIsa is called.
std::atomic<uint32_t> gLimit{uint32_t(TSpanIsa::Avx2)};

} // namespace

TSpanIsa CurrentSpanIsa()
{
    // Detection runs once; the cap is read on every call.
    static const TSpanIsa kDetected = DetectIsa();
    return TSpanIsa(std::min(uint32_t(kDetected), gLimit.load(std::memory_order_relaxed)));
}

void LimitSpanIsa(TSpanIsa highest)
{
    gLimit.store(uint32_t(highest), std::memory_order_relaxed);
}

// Scalar and unknown values give null, so Plan keeps the reference pipeline.
const TSpanTable* SpanTableFor(TSpanIsa isa)
{
    switch (isa) {
    case TSpanIsa::Avx2:
        return &SpanTableAvx2();
    case TSpanIsa::Sse2:
        return &SpanTableSse2();
    default:
        return nullptr;
    }
}

} // namespace os
