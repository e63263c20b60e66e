/*
 * Converts text between UTF-8 and UTF-16. Utf8ToUtf16 decodes one code point at a time and splits
 * points above U+FFFF into surrogate pairs. Utf16ToUtf8 joins valid pairs back into one code point
 * and re-encodes each point as one to four bytes. A malformed UTF-8 byte or a lone surrogate
 * becomes U+FFFD, so conversion never fails.
 */
#include "utf16text.h"

namespace {

// U+FFFD, produced for every malformed sequence.
constexpr char32_t Replacement = 0xFFFD;

// Decodes one code point at text[i], advancing i; malformed input gives
// U+FFFD for its first byte only.
char32_t DecodeUtf8(std::string_view text, size_t& i)
{
    // Reads bytes as unsigned so that values of 0x80 and above compare as intended.
    auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    unsigned char b0 = byte(i);
    if (b0 < 0x80) {
        i++;
        return b0;
    }
    int extra;
    char32_t cp;
    char32_t minimum;
    // The lead byte's high bits give the sequence length, and its low bits start the code point.
    // Example: 0xE2 matches 1110xxxx, so two continuation bytes follow and cp starts at 0x02.
    if ((b0 & 0xE0) == 0xC0) {
        extra = 1;
        cp = b0 & 0x1F;
        minimum = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        extra = 2;
        cp = b0 & 0x0F;
        minimum = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        extra = 3;
        cp = b0 & 0x07;
        minimum = 0x10000;
    } else {
        i++;
        return Replacement;
    }
    // A sequence that runs past the end gives U+FFFD, and only one byte is consumed, so the
    // following bytes are decoded again on their own.
    if (i + size_t(extra) >= text.size()) {
        i++;
        return Replacement;
    }
    for (int k = 1; k <= extra; k++) {
        unsigned char b = byte(i + size_t(k));
        // Each continuation byte must be 10xxxxxx; each one adds six bits to the code point.
        if ((b & 0xC0) != 0x80) {
            i++;
            return Replacement;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    // Rejects overlong forms, values beyond U+10FFFF and surrogates. Example: C0 80 decodes to 0,
    // which is below the two-byte minimum 0x80.
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        i++;
        return Replacement;
    }
    i += size_t(extra) + 1;
    return cp;
}

void AppendUtf8(std::string& out, char32_t cp)
{
    // The encoded length follows the code point's range. Example: U+00E9 is below 0x800 and
    // becomes C3 A9.
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

} // namespace

std::u16string Utf8ToUtf16(std::string_view text)
{
    std::u16string out;
    // A code point never takes more UTF-16 units than it had UTF-8 bytes, and a replaced byte
    // yields one unit, so text.size() bounds the result.
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        char32_t cp = DecodeUtf8(text, i);
        // Example: U+1F600 minus 0x10000 is 0xF600, which gives the high unit 0xD800 + 0x3D =
        // 0xD83D and the low unit 0xDC00 + 0x200 = 0xDE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out += char16_t(0xD800 + (cp >> 10));
            out += char16_t(0xDC00 + (cp & 0x3FF));
        } else {
            out += char16_t(cp);
        }
    }
    return out;
}

std::string Utf16ToUtf8(std::u16string_view units)
{
    std::string out;
    out.reserve(units.size());
    for (size_t i = 0; i < units.size(); i++) {
        char32_t u = units[i];
        // A high surrogate followed by a low one forms one code point, and the low unit is
        // consumed by the extra i++.
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
            units[i + 1] <= 0xDFFF) {
            AppendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (char32_t(units[i + 1]) - 0xDC00));
            i++;
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            AppendUtf8(out, Replacement);
        } else {
            AppendUtf8(out, u);
        }
    }
    return out;
}
