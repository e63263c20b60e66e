// The span table for AVX2. Everything the kernels include is included
// before the target region, so only the kernels themselves (private to
// this file) are compiled for AVX2; the table is read only where the
// processor has it.

#include "core/os/display/raster/spantable.h"

#include "core/os/display/raster/spandraw.h"
#include "core/os/display/raster/spanreference.h"

#include <immintrin.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

// Clang ignores GCC's target pragma; its attribute region is the same.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif

#include "core/os/display/raster/simdavx2.h"
#include "core/os/display/raster/spankernel.h"

namespace os {
namespace {

constexpr TSpanTable kAvx2Table = MakeSpanTable<TAvx2>(std::make_index_sequence<kSpanTableSize>());

} // namespace

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

const TSpanTable& SpanTableAvx2()
{
    return kAvx2Table;
}

} // namespace os
