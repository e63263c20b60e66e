#pragma once
// UTF-8 decoding and UTF-16 surrogate pairs, shared by the input
// translation (typed text becomes character messages), the event pump
// (character messages become code points) and the engine's wide strings.

#include <cstddef>
#include <cstdint>

namespace os {

constexpr uint32_t kReplacementChar = 0xFFFD;

// Decodes the sequence at `p`, reading at most `left` bytes (at least 1).
// Overlong forms, surrogates, values above U+10FFFF and broken or cut
// sequences give U+FFFD and consume one byte, so a bad byte never swallows
// the characters after it. `used` receives the bytes consumed.
uint32_t DecodeUtf8Sequence(const unsigned char* p, size_t left, size_t& used);

// Writes the UTF-8 form of any value up to U+10FFFF (surrogates and
// noncharacters included: callers decide what they accept) into `out`
// and returns its length, 1 to 4.
int EncodeUtf8Sequence(uint32_t codePoint, char* out);

constexpr bool IsHighSurrogate(uint32_t unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

constexpr bool IsLowSurrogate(uint32_t unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// The two UTF-16 units of a code point above U+FFFF.
constexpr char16_t HighSurrogate(uint32_t codePoint)
{
    return static_cast<char16_t>(0xD800 + ((codePoint - 0x10000) >> 10));
}

constexpr char16_t LowSurrogate(uint32_t codePoint)
{
    return static_cast<char16_t>(0xDC00 + ((codePoint - 0x10000) & 0x3FF));
}

// The code point of a high and a low surrogate.
constexpr uint32_t JoinSurrogates(uint32_t high, uint32_t low)
{
    return 0x10000 + ((high - 0xD800) << 10) + (low - 0xDC00);
}

} // namespace os
