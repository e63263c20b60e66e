#pragma once
// "ZXML" containers: "ZXML", uint32 compressed length, uint32 inflated
// length (both little-endian), then a zlib stream of the XML text. Both
// lengths are checked against the real data before anything is allocated.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr size_t kZxmlHeaderSize = 12;
// Largest inflated text accepted.
constexpr uint32_t kZxmlMaxInflated = 64u << 20;

bool IsZxml(const void* data, size_t size);

// The inflated text, or false (and `out` empty) when the header does not fit
// the data, the stated length is implausible or above `maxInflated`, or the
// stream does not inflate to exactly the stated length.
bool InflateZxml(const void* data, size_t size, std::string& out, size_t maxInflated = kZxmlMaxInflated);

// A container for `text` (tools and tests write these).
std::vector<uint8_t> MakeZxml(const std::string& text);
