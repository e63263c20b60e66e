/*
 * Checks the platform ciphers against independent references: the Blowfish start tables against pi
 * computed here in fixed point, Blowfish blocks against published vectors, Base64 against its
 * standard vectors, and TStringCipher's sizing, padding, key handling and rejection of damaged
 * input. The pi helpers work on vectors of 32-bit words with word 0 the integer part, carrying
 * from the last word back toward the first. The padding tests build their own blocks with a
 * BlowfishCipher keyed to match the TStringCipher, so that the cipher sees chosen plain bytes.
 */
#include "core/platform/base64.h"
#include "core/platform/blowfishcipher.h"
#include "core/platform/stringcipher.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// Fixed-point pi (Machin's formula) in 32-bit words, integer part first.
using TFixed = std::vector<uint32_t>;

// Divides in place by long division from the most significant word, passing the remainder down;
// the final remainder is dropped, so the result truncates. For example {1, 0} divided by 4 becomes
// {0, 0x40000000}.
void DivSmall(TFixed& a, uint32_t d)
{
    uint64_t r = 0;
    for (uint32_t& w : a) {
        const uint64_t cur = (r << 32) | w;
        w = uint32_t(cur / d);
        r = cur % d;
    }
}

// Works from the last word, so both vectors must be the same length. A negative sum borrows -1 and
// its word wraps modulo 2^32: 0 - 1 leaves 0xFFFFFFFF and borrows from the word before.
void AddOrSub(TFixed& a, const TFixed& b, bool subtract)
{
    int64_t carry = 0;
    for (size_t i = a.size(); i-- > 0;) {
        int64_t s = int64_t(a[i]) + (subtract ? -int64_t(b[i]) : int64_t(b[i])) + carry;
        carry = s < 0 ? -1 : (s >> 32);
        a[i] = uint32_t(s);
    }
}

// The high 32 bits of each product carry into the word before; a carry out of word 0 is lost,
// which is harmless while the integer part stays small.
void MulSmall(TFixed& a, uint32_t m)
{
    uint64_t c = 0;
    for (size_t i = a.size(); i-- > 0;) {
        const uint64_t p = uint64_t(a[i]) * m + c;
        a[i] = uint32_t(p);
        c = p >> 32;
    }
}

// Sums 1/x - 1/(3x^3) + 1/(5x^5) - ...; power holds 1/x^(2k+1), and the loop ends once it has
// shrunk to all zero words.
TFixed ArcTanInverse(uint32_t x, size_t words)
{
    TFixed sum(words, 0), power(words, 0);
    power[0] = 1;
    DivSmall(power, x);
    for (uint32_t k = 0;; ++k) {
        bool zero = true;
        for (uint32_t w : power)
            zero = zero && w == 0;
        if (zero)
            break;
        TFixed term = power;
        DivSmall(term, 2 * k + 1);
        // Odd k subtracts, giving the series its alternating signs.
        AddOrSub(sum, term, k % 2 != 0);
        DivSmall(power, x);
        DivSmall(power, x);
    }
    return sum;
}

TEST(Blowfish, InitialTablesAreTheDigitsOfPi)
{
    // The 18 P entries and four boxes of 256 words, 1042 words in all.
    const size_t tableWords = 18 + 4 * 256;
    // Five extra words absorb the truncation error the divisions pile up in the last words, so the
    // compared words stay exact.
    TFixed pi = ArcTanInverse(5, tableWords + 5);
    TFixed tail = ArcTanInverse(239, tableWords + 5);
    // 16 arctan(1/5) - 4 arctan(1/239); word 0 must then be 3, and the fraction holds the P
    // entries first and then the four boxes in order.
    MulSmall(pi, 16);
    MulSmall(tail, 4);
    AddOrSub(pi, tail, true);
    ASSERT_EQ(pi[0], 3u);
    for (size_t i = 0; i < 18; ++i)
        ASSERT_EQ(BlowfishCipher::kInitP[i], pi[1 + i]) << "P " << i;
    for (size_t box = 0; box < 4; ++box)
        for (size_t i = 0; i < 256; ++i)
            ASSERT_EQ(BlowfishCipher::kInitS[box][i], pi[1 + 18 + 256 * box + i]) << "S" << box << " " << i;
}

uint64_t Hex64(const char* hex)
{
    // Sixteen hex digits fill a uint64_t exactly.
    return std::stoull(hex, nullptr, 16);
}

TEST(Blowfish, MatchesPublishedVectors)
{
    struct TCase {
        const char *key, *plain, *cipher;
    };
    const TCase cases[] = {
        {"0000000000000000", "0000000000000000", "4EF997456198DD78"},
        {"FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "51866FD5B85ECB8A"},
        {"0123456789ABCDEF", "1111111111111111", "61F9C3802281B096"},
    };
    for (const TCase& c : cases) {
        const uint64_t key = Hex64(c.key);
        uint8_t keyBytes[8];
        // Key bytes are laid out most significant first, the way the vectors write them.
        for (int i = 0; i < 8; ++i)
            keyBytes[i] = uint8_t(key >> (56 - 8 * i));
        BlowfishCipher cipher;
        cipher.SetKey(keyBytes, 8);
        const uint64_t plain = Hex64(c.plain);
        // The high half goes in l and the low half in r; decrypting the result must give the plain
        // block back.
        uint32_t l = uint32_t(plain >> 32), r = uint32_t(plain);
        cipher.EncryptBlock(l, r);
        EXPECT_EQ((uint64_t(l) << 32) | r, Hex64(c.cipher)) << c.key;
        cipher.DecryptBlock(l, r);
        EXPECT_EQ((uint64_t(l) << 32) | r, plain) << c.key;
    }
}

TEST(Base64, EncodesAndDecodesTheStandardVectors)
{
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {"\xFF\xFE", "//4="},
    };
    for (const auto& [plain, text] : cases) {
        // The buffer is sized only by Base64EncodedLength, so the comparison below also checks
        // that this length equals the padded text length.
        std::string encoded(Base64EncodedLength(plain.size()), '?');
        EXPECT_EQ(Base64Encode(encoded.data(), reinterpret_cast<const uint8_t*>(plain.data()), plain.size()),
                  text.size());
        EXPECT_EQ(encoded, text);
        // Base64DecodedLength is an upper bound; the vector is cut to the count Base64Decode
        // returns, e.g. 2 for "Zm8=".
        std::vector<uint8_t> decoded(Base64DecodedLength(text.size()));
        decoded.resize(Base64Decode(decoded.data(), text.data(), text.size()));
        EXPECT_EQ(std::string(decoded.begin(), decoded.end()), plain) << text;
    }
    uint8_t out[3];
    EXPECT_EQ(Base64Decode(out, "Zm9", 3), 2u); // a short text counts as '='-padded
    EXPECT_EQ(out[0], 'f');
}

const TString kKey("Q2FzZUZpbGVz");

TEST(StringCipher, PadsToWholeBlocksAndReportsNeededSizes)
{
    TStringCipher cipher(kKey);
    struct TCase {
        int plain, binary, text;
    };
    // binary is the plain length rounded up to the next multiple of 8 with at least one padding
    // byte, so 8 plain bytes need 16; text is the Base64 length of that plus a NUL, e.g. 16 bytes
    // give 24 characters, 25 in all.
    const TCase cases[] = {{0, 8, 13}, {1, 8, 13}, {7, 8, 13}, {8, 16, 25}, {15, 16, 25}, {16, 24, 33}};
    const std::string plain(16, 'p');
    for (const TCase& c : cases) {
        EXPECT_EQ(cipher.Encrypt(plain.data(), c.plain, nullptr, 0, false), c.binary) << c.plain;
        EXPECT_EQ(cipher.Encrypt(plain.data(), c.plain, nullptr, 0, true), c.text) << c.plain;
        std::vector<char> out(size_t(c.text));
        // With no buffer, or one a byte short, Encrypt returns the size it needs; it returns 0
        // only on success.
        EXPECT_EQ(cipher.Encrypt(plain.data(), c.plain, out.data(), c.binary - 1, false), c.binary);
        ASSERT_EQ(cipher.Encrypt(plain.data(), c.plain, out.data(), c.binary, false), 0);
        EXPECT_EQ(cipher.GetLastLength(), c.binary);
        std::vector<char> back(size_t(c.binary));
        // On success the unpadded length is left in GetLastLength.
        ASSERT_EQ(cipher.Decrypt(out.data(), c.binary, back.data(), int(back.size()), false), 0);
        EXPECT_EQ(cipher.GetLastLength(), c.plain);
        EXPECT_EQ(std::string(back.data(), size_t(c.plain)), plain.substr(0, size_t(c.plain)));

        ASSERT_EQ(cipher.Encrypt(plain.data(), c.plain, out.data(), c.text, true), 0);
        EXPECT_EQ(cipher.GetLastLength(), c.text); // the NUL counts
        EXPECT_EQ(out[size_t(c.text) - 1], '\0');
        // The length passed leaves out the NUL; with no buffer Decrypt returns the plain length.
        EXPECT_EQ(cipher.Decrypt(out.data(), c.text - 1, nullptr, 0, true), c.plain);
    }
}

TEST(StringCipher, RoundTripsTextsAndUsesOnlyNineKeyCharacters)
{
    TStringCipher cipher(kKey);
    for (const char* text : {"", "x", "exactly8", "caf\xC3\xA9 au lait, 16+ bytes long"}) {
        const TString enciphered = cipher.EncryptString(TString(text));
        EXPECT_GT(enciphered.Length(), 0);
        EXPECT_STREQ(cipher.DecryptString(enciphered).CStr(), text);
    }
    // The same key and text give the same output, so outputs can be compared: keys agreeing in
    // their first nine characters match the sample whatever follows, while a change in the first
    // character does not.
    const TString sample = TStringCipher(TString("Q2FzZUZpbXYZ")).EncryptString(TString("same"));
    EXPECT_STREQ(TStringCipher(kKey).EncryptString(TString("same")).CStr(), sample.CStr());
    EXPECT_STREQ(TStringCipher(TString("Q2FzZUZpb")).EncryptString(TString("same")).CStr(), sample.CStr());
    EXPECT_STREQ(TStringCipher(TString("Q2FzZUZpbAAA-too-long")).EncryptString(TString("same")).CStr(),
                 sample.CStr());
    EXPECT_STRNE(TStringCipher(TString("R2FzZUZpbGVz")).EncryptString(TString("same")).CStr(), sample.CStr());
    TStringCipher empty{TString("")};
    EXPECT_STREQ(empty.DecryptString(empty.EncryptString(TString("k"))).CStr(), "k");
}

TEST(StringCipher, RejectsBadPaddingAndDamagedInput)
{
    TStringCipher cipher(kKey);
    BlowfishCipher raw;
    // The good case below decrypts under cipher, so these bytes must key raw the way cipher is
    // keyed.
    const uint8_t key9[9] = {'C', 'a', 's', 'e', 'F', 'i', 'l', 0, 0}; // "Q2FzZUZpbAAA" decoded
    raw.SetKey(key9, 9);

    // Blocks whose plain text ends in a byte that is not valid padding.
    auto encipherRaw = [&raw](std::vector<uint8_t> plain) {
        // Each 8-byte block is read and written back most significant byte first; the input length
        // must be a multiple of 8.
        for (size_t i = 0; i < plain.size(); i += 8) {
            uint32_t l = (uint32_t(plain[i]) << 24) | (uint32_t(plain[i + 1]) << 16) |
                         (uint32_t(plain[i + 2]) << 8) | plain[i + 3];
            uint32_t r = (uint32_t(plain[i + 4]) << 24) | (uint32_t(plain[i + 5]) << 16) |
                         (uint32_t(plain[i + 6]) << 8) | plain[i + 7];
            raw.EncryptBlock(l, r);
            for (int k = 0; k < 4; ++k) {
                plain[i + size_t(k)] = uint8_t(l >> (24 - 8 * k));
                plain[i + 4 + size_t(k)] = uint8_t(r >> (24 - 8 * k));
            }
        }
        return plain;
    };
    // As these cases show, valid padding ends in n from 1 to 8 with the last n bytes all equal to
    // n; each block here breaks that rule.
    const std::vector<std::vector<uint8_t>> badPlain = {
        {'a', 'b', 'c', 'd', 'e', 'f', 'g', 0x20},  // padding byte above 8
        {'a', 'b', 'c', 'd', 'e', 'f', 'g', 0x00},  // zero padding
        {'a', 'b', 'c', 'd', 'e', 'f', 0x01, 0x02}, // padding bytes disagree
        {'a', 'b', 'c', 'd', 'e', 'f', 'g', 0x80},  // "negative" padding
    };
    for (const auto& plain : badPlain) {
        const std::vector<uint8_t> blocks = encipherRaw(plain);
        EXPECT_EQ(cipher.Decrypt(blocks.data(), int(blocks.size()), nullptr, 0, false), -1);
    }
    const std::vector<uint8_t> good = encipherRaw({'a', 'b', 'c', 'd', 'e', 'f', 2, 2});
    // Two padding bytes of 2 leave 6 plain bytes.
    EXPECT_EQ(cipher.Decrypt(good.data(), 8, nullptr, 0, false), 6);
    EXPECT_EQ(cipher.Decrypt(good.data(), 7, nullptr, 0, false), -1); // not whole blocks
    EXPECT_EQ(cipher.Decrypt(good.data(), 0, nullptr, 0, false), -1);

    const TString enciphered = cipher.EncryptString(TString("secret"));
    // Each failure (a wrong key, text that is not Base64, an empty string) comes back as an empty
    // string.
    EXPECT_STREQ(TStringCipher(TString("WrongKeyAAAA")).DecryptString(enciphered).CStr(), "");
    EXPECT_STREQ(cipher.DecryptString(TString("not base64 at all!")).CStr(), "");
    EXPECT_STREQ(cipher.DecryptString(TString("")).CStr(), "");
}

} // namespace
