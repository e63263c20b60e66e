#pragma once
// math.random's generator: the classic C library linear congruential
// generator with 15-bit results (0 to Max), one sequence per process as the
// C library's was; the engine seeds it at start-up, scripts through
// math.randomseed.

class TScriptRandom {
public:
    static constexpr int Max = 32767;

    static void Seed(unsigned int seed);
    // Next value, 0 to Max.
    static int Next();
};
