/*
 * Encodes and decodes standard base64 with "=" padding, turning each group of three bytes into
 * four alphabet characters and back. The length helpers size the caller's buffers, and neither
 * coder writes a terminator.
 */
#include "core/platform/base64.h"

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

uint32_t DigitValue(char c)
{
    if (c >= 'A' && c <= 'Z')
        return uint32_t(c - 'A');
    if (c >= 'a' && c <= 'z')
        return uint32_t(c - 'a' + 26);
    if (c >= '0' && c <= '9')
        return uint32_t(c - '0' + 52);
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    if (c == '=')
        return 0;
    return 63;
}

} // namespace

size_t Base64EncodedLength(size_t count)
{
    // For example, 4 bytes need (4 + 2) / 3 * 4 = 8 characters, with the last group padded.
    return (count + 2) / 3 * 4;
}

size_t Base64DecodedLength(size_t count)
{
    // This is an upper bound: 8 characters give 6, though padding may leave fewer real bytes.
    return (count + 3) / 4 * 3;
}

size_t Base64Encode(char* dst, const uint8_t* src, size_t count)
{
    size_t o = 0;
    for (size_t i = 0; i < count; i += 3) {
        const size_t n = count - i < 3 ? count - i : 3;
        uint32_t v = uint32_t(src[i]) << 16;
        if (n > 1)
            v |= uint32_t(src[i + 1]) << 8;
        if (n > 2)
            v |= src[i + 2];
        dst[o++] = kAlphabet[(v >> 18) & 63];
        dst[o++] = kAlphabet[(v >> 12) & 63];
        // With one or two bytes left, the missing positions are written as "="; one byte gives two
        // characters followed by "==".
        dst[o++] = n > 1 ? kAlphabet[(v >> 6) & 63] : '=';
        dst[o++] = n > 2 ? kAlphabet[v & 63] : '=';
    }
    return o;
}

size_t Base64Decode(uint8_t* dst, const char* text, size_t count)
{
    size_t o = 0;
    for (size_t i = 0; i < count; i += 4) {
        // A trailing short group is filled with "=", which DigitValue reads as zero bits.
        char group[4] = {'=', '=', '=', '='};
        for (size_t k = 0; k < 4 && i + k < count; ++k)
            group[k] = text[i + k];
        uint32_t v = 0;
        for (char c : group)
            v = (v << 6) | DigitValue(c);
        size_t n = 3;
        // Padding reduces the bytes written: "==" at the end yields 1 byte, and a single "="
        // yields 2.
        if (group[3] == '=') {
            --n;
            if (group[2] == '=')
                --n;
        }
        const uint8_t bytes[3] = {uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
        for (size_t k = 0; k < n; ++k)
            dst[o++] = bytes[k];
    }
    return o;
}
