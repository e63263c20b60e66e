#pragma once
// Where the mini-games draw their random numbers. The games use the
// engine's generator; tests hand in a seeded one to get a known start state.

#include <cstdint>
#include <functional>

using TRandomSource = std::function<uint32_t()>;

// TPlatform::Rand of the running platform; 0 while there is none.
TRandomSource PlatformRandom();
