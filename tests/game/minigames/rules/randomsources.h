#pragma once
// Random sources for the rules' tests: a seeded generator, and a fixed
// sequence of draws that repeats.

#include "core/platform/mersennetwister.h"
#include "game/minigames/rules/randomsource.h"

#include <memory>
#include <vector>

inline TRandomSource SeededRandom(uint32_t seed)
{
    auto generator = std::make_shared<MersenneTwister>();
    generator->SeedWord(seed);
    return [generator] { return generator->Next(); };
}

inline TRandomSource FixedRandom(std::vector<uint32_t> draws)
{
    auto state = std::make_shared<std::pair<std::vector<uint32_t>, size_t>>(std::move(draws), 0);
    return [state] {
        const uint32_t value = state->first[state->second % state->first.size()];
        ++state->second;
        return value;
    };
}
