#pragma once
// The span functions' vector operations on SSE2, the x86-64 baseline: four
// 32-bit pixels a vector. "16" operations work on 16-bit lanes, as the
// channels of two pixels after Lo16 or Hi16.

#include <emmintrin.h>

#include <cstdint>
#include <cstring>

namespace os {

struct TSse2 {
    using U = __m128i;
    static constexpr int kLanes = 4;
    // No variable lane permute below SSSE3.
    static constexpr bool kPermute = false;

    static U Zero() { return _mm_setzero_si128(); }
    static U Ones() { return _mm_set1_epi32(-1); }
    static U Set1(uint32_t v) { return _mm_set1_epi32(int32_t(v)); }
    static U Set16(uint16_t v) { return _mm_set1_epi16(int16_t(v)); }
    static U Load(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }
    static void Store(void* p, U v) { _mm_storeu_si128(static_cast<__m128i*>(p), v); }
    // kLanes 16-bit values, zero-extended into the 32-bit lanes.
    static U Load16(const void* p)
    {
        return _mm_unpacklo_epi16(_mm_loadl_epi64(static_cast<const __m128i*>(p)), Zero());
    }
    // The low 16 bits of each lane.
    static void Store16(void* p, U v)
    {
        v = _mm_srai_epi32(_mm_slli_epi32(v, 16), 16);
        _mm_storel_epi64(static_cast<__m128i*>(p), _mm_packs_epi32(v, v));
    }

    static U And(U a, U b) { return _mm_and_si128(a, b); }
    static U Or(U a, U b) { return _mm_or_si128(a, b); }
    static U Xor(U a, U b) { return _mm_xor_si128(a, b); }
    // b where a is clear.
    static U AndNot(U a, U b) { return _mm_andnot_si128(a, b); }
    // a where mask is set, b elsewhere.
    static U Select(U mask, U a, U b)
    {
        return _mm_or_si128(_mm_and_si128(mask, a), _mm_andnot_si128(mask, b));
    }

    static U Add32(U a, U b) { return _mm_add_epi32(a, b); }
    static U Sub32(U a, U b) { return _mm_sub_epi32(a, b); }
    static U Add16(U a, U b) { return _mm_add_epi16(a, b); }
    static U AddSat16(U a, U b) { return _mm_adds_epu16(a, b); }
    static U SubSat16(U a, U b) { return _mm_subs_epu16(a, b); }
    static U Mul16(U a, U b) { return _mm_mullo_epi16(a, b); }
    static U MulHigh16(U a, U b) { return _mm_mulhi_epu16(a, b); }
    // Low 32 bits of the lane products.
    static U Mul32(U a, U b)
    {
        const __m128i even = _mm_mul_epu32(a, b);
        const __m128i odd = _mm_mul_epu32(_mm_srli_epi64(a, 32), _mm_srli_epi64(b, 32));
        return _mm_unpacklo_epi32(_mm_shuffle_epi32(even, 0x08), _mm_shuffle_epi32(odd, 0x08));
    }
    template <int N> static U Shl16(U a) { return _mm_slli_epi16(a, N); }
    template <int N> static U Shr16(U a) { return _mm_srli_epi16(a, N); }
    template <int N> static U Shl32(U a) { return _mm_slli_epi32(a, N); }
    template <int N> static U Shr32(U a) { return _mm_srli_epi32(a, N); }
    template <int N> static U Sar32(U a) { return _mm_srai_epi32(a, N); }
    static U Shl32(U a, uint32_t n) { return _mm_sll_epi32(a, _mm_cvtsi32_si128(int(n))); }
    static U Shr32(U a, uint32_t n) { return _mm_srl_epi32(a, _mm_cvtsi32_si128(int(n))); }
    static U Eq32(U a, U b) { return _mm_cmpeq_epi32(a, b); }
    static U Gt32(U a, U b) { return _mm_cmpgt_epi32(a, b); }
    static bool All(U m) { return _mm_movemask_epi8(m) == 0xFFFF; }
    static bool None(U m) { return _mm_movemask_epi8(m) == 0; }
    // Whether every bit of `mask` is set in v, and clear in v.
    static bool AllSet(U v, U mask) { return All(Eq32(And(v, mask), mask)); }
    static bool NoneSet(U v, U mask) { return All(Eq32(And(v, mask), Zero())); }

    // Bytes to 16-bit lanes: pixels 0, 1 (Lo16) and 2, 3 (Hi16).
    static U Lo16(U a) { return _mm_unpacklo_epi8(a, _mm_setzero_si128()); }
    static U Hi16(U a) { return _mm_unpackhi_epi8(a, _mm_setzero_si128()); }
    static U Pack16(U lo, U hi) { return _mm_packus_epi16(lo, hi); }
    // A per-pixel value below 65536 in each 32-bit lane, spread over the
    // four channel lanes of its pixel as Lo16 and Hi16 lay them out.
    static U Spread(U perPixel) { return _mm_or_si128(perPixel, _mm_slli_epi32(perPixel, 16)); }
    static U SpreadLo(U spread) { return _mm_unpacklo_epi32(spread, spread); }
    static U SpreadHi(U spread) { return _mm_unpackhi_epi32(spread, spread); }
    // Each pixel's alpha lane copied over its four channel lanes.
    static U AlphaOf16(U a) { return _mm_shufflehi_epi16(_mm_shufflelo_epi16(a, 0xFF), 0xFF); }
    // Each pixel's alpha in both 16-bit lanes of its 32-bit lane.
    static U AlphaPairs(U pixels)
    {
        return _mm_shufflehi_epi16(_mm_shufflelo_epi16(_mm_srli_epi16(pixels, 8), 0xF5), 0xF5);
    }

    // Four per-pixel channel values as 32-bit integers, each clamped to
    // 0..255, packed into A8R8G8B8 pixels.
    static U PackChannels(U r, U g, U b, U a)
    {
        const __m128i x = _mm_packus_epi16(_mm_packs_epi32(b, g), _mm_packs_epi32(r, a));
        const __m128i bg = _mm_unpacklo_epi8(x, _mm_srli_si128(x, 4));
        const __m128i ra = _mm_unpacklo_epi8(_mm_srli_si128(x, 8), _mm_srli_si128(x, 12));
        return _mm_unpacklo_epi16(bg, ra);
    }

    // 32-bit loads at byte offsets from `base`.
    static U Gather32(const uint8_t* base, U offsets)
    {
        alignas(16) int32_t o[kLanes];
        Store(o, offsets);
        uint32_t v[kLanes];
        for (int i = 0; i < kLanes; ++i)
            std::memcpy(&v[i], base + o[i], 4);
        return Load(v);
    }
    // 16-bit loads at byte offsets from `base`, zero-extended.
    static U Gather16(const uint8_t* base, U offsets)
    {
        alignas(16) int32_t o[kLanes];
        Store(o, offsets);
        uint32_t v[kLanes];
        for (int i = 0; i < kLanes; ++i) {
            uint16_t t;
            std::memcpy(&t, base + o[i], 2);
            v[i] = t;
        }
        return Load(v);
    }
};

} // namespace os
