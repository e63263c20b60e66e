/*
 * Holds one process-wide 32-bit state; Seed overwrites it, and Next advances it by one
 * multiply-and-add step and returns bits 16 to 30.
 */
#include "scriptrandom.h"

#include <atomic>
#include <cstdint>

namespace {

std::atomic<uint32_t> gState{1};

} // namespace

void TScriptRandom::Seed(unsigned int seed)
{
    gState.store(seed, std::memory_order_relaxed);
}

int TScriptRandom::Next()
{
    uint32_t next = gState.load(std::memory_order_relaxed) * 1103515245u + 12345u;
    gState.store(next, std::memory_order_relaxed);
    return static_cast<int>((next / 65536u) % 32768u);
}
