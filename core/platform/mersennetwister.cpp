/*
 * MT19937 state handling. Each seeding call fills the 624-word state and sets the index to the
 * state size. The first Next therefore regenerates the whole state in one pass, then hands out
 * tempered words one by one until the index runs out again. NextReal draws two words for each
 * value.
 */
#include "core/platform/mersennetwister.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr int kShift = 397;
constexpr uint32_t kMatrix = 0x9908B0DFu;
constexpr uint32_t kUpper = 0x80000000u;
constexpr uint32_t kLower = 0x7FFFFFFFu;

uint32_t Twist(uint32_t a, uint32_t b, uint32_t far)
{
    // Joins the top bit of a with the low 31 bits of b. An odd result also XORs the matrix word
    // into the shifted value.
    const uint32_t y = (a & kUpper) | (b & kLower);
    return far ^ (y >> 1) ^ ((y & 1u) ? kMatrix : 0u);
}

} // namespace

MersenneTwister::MersenneTwister()
{
    static constexpr uint32_t kKey[4] = {0xd4c4cf4bu, 0x3e2019a7u, 0xe6489797u, 0x5746fcb5u};
    // Seeding in the constructor means Next never sees the index's default value.
    SeedByArray(kKey, 4);
}

void MersenneTwister::SeedWord(uint32_t seed)
{
    mState[0] = seed;
    for (int i = 1; i < kStateSize; ++i) {
        const uint32_t prev = mState[i - 1];
        mState[i] = 1812433253u * (prev ^ (prev >> 30)) + static_cast<uint32_t>(i);
    }
    // Setting the index to the state size makes the next call to Next regenerate before it reads.
    mIndex = kStateSize;
}

void MersenneTwister::SeedByArray(const uint32_t* key, int count)
{
    static constexpr uint32_t kZero = 0;
    if (!key || count <= 0) {
        key = &kZero;
        count = 1;
    }
    SeedWord(19650218u);
    int i = 1;
    int j = 0;
    // Runs max(624, count) times so that every state word and every key word is mixed in at least
    // once. When i wraps, it goes back to 1 and the last word is copied into word 0, as the
    // reference does.
    for (int k = std::max(kStateSize, count); k > 0; --k) {
        const uint32_t prev = mState[i - 1];
        mState[i] = (mState[i] ^ ((prev ^ (prev >> 30)) * 1664525u)) + key[j] + static_cast<uint32_t>(j);
        if (++i >= kStateSize) {
            mState[0] = mState[kStateSize - 1];
            i = 1;
        }
        if (++j >= count)
            j = 0;
    }
    for (int k = kStateSize - 1; k > 0; --k) {
        const uint32_t prev = mState[i - 1];
        mState[i] = (mState[i] ^ ((prev ^ (prev >> 30)) * 1566083941u)) - static_cast<uint32_t>(i);
        if (++i >= kStateSize) {
            mState[0] = mState[kStateSize - 1];
            i = 1;
        }
    }
    // Guarantees a non-zero state.
    mState[0] = 0x80000000u;
    mIndex = kStateSize;
}

void MersenneTwister::SeedFromLibraryRand()
{
    uint32_t words[4];
    for (uint32_t& w : words) {
        const auto a = static_cast<uint32_t>(std::rand());
        const auto b = static_cast<uint32_t>(std::rand());
        const auto c = static_cast<uint32_t>(std::rand());
        // The result depends on the sequence seeded into rand, and the arithmetic wraps modulo
        // 2^32.
        w = 8u * a * b + (c >> 3);
    }
    SeedByArray(words, 4);
}

void MersenneTwister::Regenerate()
{
    int k = 0;
    for (; k < kStateSize - kShift; ++k)
        mState[k] = Twist(mState[k], mState[k + 1], mState[k + kShift]);
    // Split into three loops so that k + kShift never passes the end of the state. From k = 227
    // the far word wraps to the start, so k = 227 reads word 0. The last word pairs with word 0
    // and word 396.
    for (; k < kStateSize - 1; ++k)
        mState[k] = Twist(mState[k], mState[k + 1], mState[k + kShift - kStateSize]);
    mState[kStateSize - 1] = Twist(mState[kStateSize - 1], mState[0], mState[kShift - 1]);
    mIndex = 0;
}

uint32_t MersenneTwister::Next()
{
    if (mIndex >= kStateSize)
        Regenerate();
    uint32_t y = mState[mIndex++];
    y ^= y >> 11;
    y ^= (y << 7) & 0x9D2C5680u;
    y ^= (y << 15) & 0xEFC60000u;
    y ^= y >> 18;
    return y;
}

double MersenneTwister::NextReal()
{
    // The 27 and 26 high bits make a 53-bit integer a·2^26 + b, which is then scaled by 2^-53. The
    // largest result, 2^53 − 1 over 2^53, stays below 1.
    const uint32_t a = Next() >> 5;
    const uint32_t b = Next() >> 6;
    return (a * 67108864.0 + b) * (1.0 / 9007199254740992.0);
}
