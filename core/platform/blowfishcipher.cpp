/*
 * Enciphers and deciphers byte buffers with Blowfish in ECB mode. SetKey rebuilds the P-array and
 * S-boxes from the initial tables on every call, and the constructor runs it with no key, so the
 * block methods always have a full schedule. EncryptBuffer and DecryptBuffer read each 8-byte
 * block as two big-endian words, pass them through EncryptBlock or DecryptBlock, and write them
 * back in place. Both store the size of their output in mLastLength.
 */
#include "core/platform/blowfishcipher.h"

#include <cstring>
#include <utility>

namespace {

uint32_t ReadBig(const uint8_t* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

void WriteBig(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}

} // namespace

BlowfishCipher::BlowfishCipher()
{
    SetKey(nullptr, 0);
}

uint32_t BlowfishCipher::Round(uint32_t x) const
{
    // Four S-box lookups, one per byte of x from the high byte down, are combined as add, xor, add
    // in wrapping 32-bit arithmetic.
    return ((mS[0][x >> 24] + mS[1][(x >> 16) & 0xFF]) ^ mS[2][(x >> 8) & 0xFF]) + mS[3][x & 0xFF];
}

void BlowfishCipher::EncryptBlock(uint32_t& left, uint32_t& right) const
{
    uint32_t l = left, r = right;
    for (int i = 0; i < 16; ++i) {
        l ^= mP[i];
        r ^= Round(l);
        std::swap(l, r);
    }
    // This undoes the last loop swap, so the final halves are whitened with P[16] and P[17]
    // without being exchanged.
    std::swap(l, r);
    r ^= mP[16];
    l ^= mP[17];
    left = l;
    right = r;
}

void BlowfishCipher::DecryptBlock(uint32_t& left, uint32_t& right) const
{
    uint32_t l = left, r = right;
    // This is the same loop as EncryptBlock with the P entries taken from 17 down to 2, and P[1]
    // and P[0] then undo the first whitening.
    for (int i = 17; i > 1; --i) {
        l ^= mP[i];
        r ^= Round(l);
        std::swap(l, r);
    }
    std::swap(l, r);
    r ^= mP[1];
    l ^= mP[0];
    left = l;
    right = r;
}

void BlowfishCipher::SetKey(const uint8_t* key, size_t length)
{
    std::memcpy(mP, kInitP, sizeof(mP));
    std::memcpy(mS, kInitS, sizeof(mS));
    // Key bytes cycle over the 72 P bytes. With a 3-byte key k0 k1 k2, P[0] takes k0 k1 k2 k0 and
    // P[1] takes k1 k2 k0 k1.
    if (key && length > 0) {
        size_t k = 0;
        for (uint32_t& p : mP) {
            uint32_t word = 0;
            for (int b = 0; b < 4; ++b) {
                word = (word << 8) | key[k];
                k = (k + 1) % length;
            }
            p ^= word;
        }
    }
    // One running block starting from zero is chained through all encryptions, and each one uses
    // the tables as replaced so far: 9 pairs fill mP, then 4 × 128 pairs fill the S-boxes.
    uint32_t l = 0, r = 0;
    for (int i = 0; i < 18; i += 2) {
        EncryptBlock(l, r);
        mP[i] = l;
        mP[i + 1] = r;
    }
    for (auto& box : mS) {
        for (int i = 0; i < 256; i += 2) {
            EncryptBlock(l, r);
            box[i] = l;
            box[i + 1] = r;
        }
    }
}

std::vector<uint8_t> BlowfishCipher::EncryptBuffer(const uint8_t* bytes, size_t count)
{
    // The pad is always 1 to 8. A count of 13 gives 3, for 16 bytes in all, and a count of 16
    // gives 8, a whole extra block.
    const size_t pad = 8 - count % 8;
    std::vector<uint8_t> out(count + pad, uint8_t(pad));
    if (count > 0)
        std::memcpy(out.data(), bytes, count);
    for (size_t i = 0; i < out.size(); i += 8) {
        uint32_t l = ReadBig(&out[i]), r = ReadBig(&out[i + 4]);
        EncryptBlock(l, r);
        WriteBig(&out[i], l);
        WriteBig(&out[i + 4], r);
    }
    mLastLength = int(out.size());
    return out;
}

bool BlowfishCipher::DecryptBuffer(const uint8_t* bytes, size_t count, std::vector<uint8_t>& out)
{
    out.clear();
    if (count == 0 || count % 8 != 0)
        return false;
    out.assign(bytes, bytes + count);
    for (size_t i = 0; i < count; i += 8) {
        uint32_t l = ReadBig(&out[i]), r = ReadBig(&out[i + 4]);
        DecryptBlock(l, r);
        WriteBig(&out[i], l);
        WriteBig(&out[i + 4], r);
    }
    // The last deciphered byte gives the pad length, and each of the last pad bytes must equal it,
    // otherwise the output is emptied.
    const uint8_t pad = out.back();
    bool ok = pad >= 1 && pad <= 8;
    for (size_t i = 0; ok && i < pad; ++i)
        ok = out[count - 1 - i] == pad;
    if (!ok) {
        out.clear();
        return false;
    }
    out.resize(count - pad);
    mLastLength = int(out.size());
    return true;
}
