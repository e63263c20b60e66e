// The span table for SSE2, which every x86-64 processor runs.

#include "core/os/display/raster/spantable.h"

#include "core/os/display/raster/simdsse2.h"
#include "core/os/display/raster/spankernel.h"

namespace os {

const TSpanTable& SpanTableSse2()
{
    static constexpr TSpanTable kTable = MakeSpanTable<TSse2>(std::make_index_sequence<kSpanTableSize>());
    return kTable;
}

} // namespace os
