#pragma once
// Blowfish (16 rounds, the published initial tables) in ECB mode with the
// engine's padding: n bytes of value n, 1 <= n <= 8, so every plain length
// gets at least one padding byte. Blocks are two big-endian 32-bit halves.

#include <cstddef>
#include <cstdint>
#include <vector>

class BlowfishCipher {
public:
    // Initial P-array and S-boxes: the hexadecimal digits of pi.
    static const uint32_t kInitP[18];
    static const uint32_t kInitS[4][256];

    BlowfishCipher();

    // Standard key schedule; the key bytes are cycled over the P-array.
    // An empty key leaves the initial tables mixed with a zero key.
    void SetKey(const uint8_t* key, size_t length);

    void EncryptBlock(uint32_t& left, uint32_t& right) const;
    void DecryptBlock(uint32_t& left, uint32_t& right) const;

    // Pads and enciphers `count` bytes; the result is count + n bytes long.
    std::vector<uint8_t> EncryptBuffer(const uint8_t* bytes, size_t count);

    // Deciphers and strips the padding. False when the input is not a whole
    // number of blocks or its padding is not n bytes of value n (1..8): a
    // wrong key or damaged data is reported rather than cut to garbage.
    bool DecryptBuffer(const uint8_t* bytes, size_t count, std::vector<uint8_t>& out);

    // Length of the last buffer produced by EncryptBuffer or DecryptBuffer.
    int GetLastLength() const { return mLastLength; }
    void SetLastLength(int length) { mLastLength = length; }

private:
    uint32_t Round(uint32_t x) const;

    uint32_t mP[18];
    uint32_t mS[4][256];
    int mLastLength = 0;
};
