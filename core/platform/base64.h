#pragma once
// Standard base64 (A-Z a-z 0-9 + /, '=' padding, no line breaks).

#include <cstddef>
#include <cstdint>

// Characters needed for `count` bytes: 4 for every started group of 3.
size_t Base64EncodedLength(size_t count);
// Bytes at most produced by `count` characters: 3 for every started group of 4.
size_t Base64DecodedLength(size_t count);

// Writes Base64EncodedLength(count) characters (no terminator); returns that.
size_t Base64Encode(char* dst, const uint8_t* src, size_t count);

// Decodes `count` characters into `dst` (room for Base64DecodedLength(count)).
// A text whose length is not a multiple of 4 is taken as if padded with '='.
// Characters outside the alphabet decode as all bits set; key texts rely on
// that, and enciphered data with such characters fails its padding check.
size_t Base64Decode(uint8_t* dst, const char* text, size_t count);
