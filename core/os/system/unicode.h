#pragma once
// UTF-8 decoding and UTF-16 surrogate pairs, shared by the input
// translation (typed text becomes character messages), the event pump
// (character messages become code points), the engine's wide strings and
// the text layout and text edit (which step through text by characters).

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

// Reads the character at `p` by its lead byte alone, without validation, as
// the text layout reads markup text: below 0x80 and stray continuation
// bytes (0x80-0xBF) read as their own value; 0xC0-0xDF starts two bytes,
// 0xE0-0xEF three, 0xF0 and above four, whatever the bytes that follow
// hold. A sequence longer than the `left` bytes there reads its lead byte
// as its own value, so nothing past the text is read. `used` receives the
// bytes consumed (1 to 4; 0 when `left` is 0, which answers 0).
uint32_t ReadUtf8CodePoint(const unsigned char* p, size_t left, size_t& used);

// The length of the character that ends just before byte `pos` of `text`:
// back over at most three continuation bytes to the byte that leads them
// (1 for a stray continuation byte at the text's start or after four of
// them); 0 when `pos` is 0.
size_t PrevUtf8CharLength(const unsigned char* text, size_t pos);

// The characters among the first `length` bytes: every byte that is not a
// continuation byte (0x80-0xBF) starts one.
size_t CountUtf8Chars(const unsigned char* text, size_t length);

// Whether two values lie within `epsilon` of each other.
constexpr bool NearlyEqual(float a, float b, float epsilon = 0.0001f)
{
    return (a > b ? a - b : b - a) <= epsilon;
}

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
