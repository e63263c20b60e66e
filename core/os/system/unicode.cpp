/*
 * Converts between code points and UTF-8. DecodeUtf8Sequence checks every rule and, on any fault,
 * answers U+FFFD for one byte. ReadUtf8CodePoint, PrevUtf8CharLength and CountUtf8Chars judge a
 * character by its lead byte alone, through SequenceLength and IsContinuation.
 */
#include "core/os/system/unicode.h"

namespace os {

uint32_t DecodeUtf8Sequence(const unsigned char* p, size_t left, size_t& used)
{
    used = 1;
    const unsigned char lead = p[0];
    if (lead < 0x80)
        return lead;
    size_t n = 0;
    uint32_t cp = 0;
    uint32_t min = 0;
    // C0 and C1 are not accepted as leads: any two-byte value they start is below 0x80, so it
    // would always be overlong.
    if (lead >= 0xC2 && lead <= 0xDF) {
        n = 2;
        cp = lead & 0x1F;
        min = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        n = 3;
        cp = lead & 0x0F;
        min = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        n = 4;
        cp = lead & 0x07;
        min = 0x10000;
    } else {
        return kReplacementChar;
    }
    if (n > left)
        return kReplacementChar;
    // For example, E2 82 AC: lead E2 gives n 3 and cp 2, then (2 << 6) | 0x02 = 0x82, then (0x82
    // << 6) | 0x2C = 0x20AC.
    for (size_t i = 1; i < n; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return kReplacementChar;
        cp = (cp << 6) | (p[i] & 0x3F);
    }
    // For example, E0 80 80 builds 0 below the minimum 0x800, so it answers U+FFFD with `used`
    // left at 1.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return kReplacementChar;
    used = n;
    return cp;
}

int EncodeUtf8Sequence(uint32_t cp, char* out)
{
    if (cp < 0x80) {
        out[0] = static_cast<char>(cp);
        return 1;
    }
    if (cp < 0x800) {
        out[0] = static_cast<char>(0xC0 | (cp >> 6));
        out[1] = static_cast<char>(0x80 | (cp & 0x3F));
        return 2;
    }
    // For example, 0x20AC gives E2, 0x80 | 0x02 = 82, 0x80 | 0x2C = AC.
    if (cp < 0x10000) {
        out[0] = static_cast<char>(0xE0 | (cp >> 12));
        out[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (cp & 0x3F));
        return 3;
    }
    out[0] = static_cast<char>(0xF0 | (cp >> 18));
    out[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out[3] = static_cast<char>(0x80 | (cp & 0x3F));
    return 4;
}

namespace {

bool IsContinuation(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

// The bytes a lead byte announces, as ReadUtf8CodePoint reads them.
size_t SequenceLength(unsigned char lead)
{
    return lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
}

} // namespace

uint32_t ReadUtf8CodePoint(const unsigned char* p, size_t left, size_t& used)
{
    used = 0;
    if (left == 0)
        return 0;
    const unsigned char lead = p[0];
    const size_t n = SequenceLength(lead);
    // The lead byte's own bits: none of the length marker.
    uint32_t cp = n == 1 ? lead : n == 2 ? lead & 0x1Fu : n == 3 ? lead & 0x0Fu : lead & 0x07u;
    // For example, a lone C3 as the last byte reads as 0xC3 with `used` 1.
    if (n > left) {
        used = 1;
        return lead;
    }
    for (size_t i = 1; i < n; ++i)
        cp = (cp << 6) | (p[i] & 0x3F);
    used = n;
    return cp;
}

size_t PrevUtf8CharLength(const unsigned char* text, size_t pos)
{
    if (pos == 0)
        return 0;
    size_t n = 1;
    while (n < 4 && n < pos && IsContinuation(text[pos - n]))
        ++n;
    // Continuation bytes that no lead byte claims stand alone.
    const unsigned char lead = text[pos - n];
    // For example, with bytes C3 A9 and pos 2, the walk stops at C3, whose length 2 covers n = 2.
    // With 'a' A9 A9 and pos 3, it reaches 'a', whose length 1 is below 3, so the answer is 1.
    return IsContinuation(lead) || SequenceLength(lead) < n ? 1 : n;
}

// For example, C3 A9 21 ("é!") counts 2: A9 starts nothing.
size_t CountUtf8Chars(const unsigned char* text, size_t length)
{
    size_t count = 0;
    for (size_t i = 0; i < length; ++i)
        if (!IsContinuation(text[i]))
            ++count;
    return count;
}

} // namespace os
