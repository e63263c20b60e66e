/*
 * Tests MersenneTwister against fixed expected outputs. It checks an array seed against ten known
 * values and single-word seeds against std::mt19937 over 2000 outputs. It also checks the default
 * seeding and reseeding, seeding from rand(), and the 53-bit real built from two outputs.
 */
#include "core/platform/mersennetwister.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

TEST(MersenneTwister, MatchesTheReferenceOutputsForTheArraySeed)
{
    const uint32_t key[] = {0x123, 0x234, 0x345, 0x456};
    const uint32_t expected[] = {1067595299u, 955945823u,  477289528u, 4107218783u, 4228976476u,
                                 3344332714u, 3355579695u, 227628506u, 810200273u,  2591290167u};
    MersenneTwister mt;
    mt.SeedByArray(key, 4);
    for (const uint32_t e : expected)
        EXPECT_EQ(mt.Next(), e);
}

TEST(MersenneTwister, MatchesTheStandardEngineForSingleSeeds)
{
    // Past 624 outputs, so several regenerations of the state are compared.
    for (const uint32_t seed : {0u, 1u, 5489u, 0x80000000u, 0xFFFFFFFFu}) {
        // The seeds include 0, the top bit alone and all ones, the edges of a single 32-bit word.
        SCOPED_TRACE(seed);
        MersenneTwister mt;
        mt.SeedWord(seed);
        std::mt19937 reference(seed);
        for (int i = 0; i < 2000; ++i)
            ASSERT_EQ(mt.Next(), reference()) << i;
    }
}

TEST(MersenneTwister, SeedingIsDeterministicAndReseedable)
{
    const uint32_t defaultKey[] = {0xd4c4cf4b, 0x3e2019a7, 0xe6489797, 0x5746fcb5};
    MersenneTwister fresh;
    MersenneTwister seeded;
    // Drawing once before reseeding shows SeedByArray fully resets the state; 700 equal outputs
    // show defaultKey is the key a default-constructed generator starts from.
    seeded.Next();
    seeded.SeedByArray(defaultKey, 4);
    for (int i = 0; i < 700; ++i)
        ASSERT_EQ(fresh.Next(), seeded.Next());

    const uint32_t zero = 0;
    MersenneTwister empty;
    // A null, zero-length key seeds the same as the single word 0.
    empty.SeedByArray(nullptr, 0);
    MersenneTwister single;
    single.SeedByArray(&zero, 1);
    EXPECT_EQ(empty.Next(), single.Next());

    // Four words from three rand() values each: 8·a·b + (c >> 3).
    std::srand(1234);
    uint32_t words[4];
    for (uint32_t& w : words) {
        const auto a = static_cast<uint32_t>(std::rand());
        const auto b = static_cast<uint32_t>(std::rand());
        const auto c = static_cast<uint32_t>(std::rand());
        // The product wraps modulo 2^32, as unsigned arithmetic does.
        w = 8u * a * b + (c >> 3);
    }
    MersenneTwister expected;
    expected.SeedByArray(words, 4);
    // Reseeding rand() with 1234 makes SeedFromLibraryRand see the same twelve values the loop
    // above used.
    std::srand(1234);
    MersenneTwister fromRand;
    fromRand.SeedFromLibraryRand();
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(fromRand.Next(), expected.Next());
}

TEST(MersenneTwister, NextRealUsesTwoOutputsAndStaysBelowOne)
{
    MersenneTwister real;
    MersenneTwister words;
    for (int i = 0; i < 5000; ++i) {
        const double r = real.NextReal();
        // a keeps the top 27 bits and b the top 26, so a·2^26 + b is a 53-bit integer, divided by
        // 2^53.
        const uint32_t a = words.Next() >> 5;
        const uint32_t b = words.Next() >> 6;
        ASSERT_EQ(r, (a * 67108864.0 + b) / 9007199254740992.0);
        ASSERT_GE(r, 0.0);
        ASSERT_LT(r, 1.0);
    }
    // The largest possible value is still below 1.
    EXPECT_LT(((0xFFFFFFFFu >> 5) * 67108864.0 + (0xFFFFFFFFu >> 6)) / 9007199254740992.0, 1.0);
}
