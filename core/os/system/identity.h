#pragma once
// Machine identity: random bytes for unique identifiers and the hardware
// address of the first network adapter. Both can be replaced for tests.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

namespace os {

// Fills `out` with `size` random bytes from the kernel (getrandom).
// Returns false when no randomness could be had.
bool RandomBytes(void* out, size_t size);

// 16 fresh random bytes, the stand-in for a COM GUID. Falls back to a
// clock-and-counter mix only when the kernel refuses, so it never fails.
std::array<uint8_t, 16> NewGuidBytes();

// The first eight bytes of the hardware-address field of the first network
// adapter with a hardware address that is not the loopback, taking adapters
// in name order. A six-byte MAC is followed by two zero bytes. Empty when
// there is no such adapter.
std::optional<std::array<uint8_t, 8>> FirstAdapterAddress();

// Test hooks: replace the sources; an empty function restores the real one.
void SetRandomSource(std::function<bool(void*, size_t)> source);
void SetAdapterSource(std::function<std::optional<std::array<uint8_t, 8>>()> source);

} // namespace os
