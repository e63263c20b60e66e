#pragma once
// The MT19937 generator: 624 words of state, deterministic for a seed.
// Seeding and output follow the generator's published reference, so a
// sequence matches every other MT19937 seeded the same way.

#include <cstdint>

class MersenneTwister {
public:
    // Seeded with a fixed four-word key, so a generator is never unseeded.
    MersenneTwister();

    // Seeds from one word (init_genrand).
    void SeedWord(uint32_t seed);
    // Seeds from `count` words (init_by_array); a null or empty key counts
    // as the single word 0.
    void SeedByArray(const uint32_t* key, int count);
    // Seeds from four words built from the C library's rand(), each
    // 8·a·b + (c >> 3) of three successive values in 32-bit arithmetic.
    void SeedFromLibraryRand();

    // Next 32-bit output (genrand_int32).
    uint32_t Next();
    // Double in [0, 1) with 53-bit resolution, using two outputs (genrand_res53).
    double NextReal();

private:
    static constexpr int kStateSize = 624;

    void Regenerate();

    uint32_t mState[kStateSize];
    int mIndex = kStateSize + 1;
};
