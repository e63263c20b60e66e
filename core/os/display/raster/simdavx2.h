/*
 * Vector operations for the span kernels on 256-bit registers, eight A8R8G8B8 pixels a block.
 * TTexelStage, TColorStage and TWriteStage call these through V in their loops, so each name here
 * must give what TSse2's gives. Most unpacks, packs and byte shuffles work within each 128-bit
 * half, so one half's data never reaches the other, and their byte tables repeat per half. The
 * target region lets these functions use AVX2 intrinsics without the whole program being built for
 * AVX2.
 */
#pragma once
// The span functions' vector operations on AVX2: eight 32-bit pixels a
// vector. Each operation mirrors TSse2's within each 128-bit half, so
// Lo16 holds pixels 0, 1, 4, 5 and Hi16 pixels 2, 3, 6, 7, and Pack16 puts
// them back in order. Compiled for AVX2 only here; callers check the
// processor first.

#include <immintrin.h>

#include <cstdint>

// Clang ignores GCC's target pragma; its attribute region is the same.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif

namespace os {

// Chosen only after the processor is found to support AVX2; otherwise these instructions fault.
struct TAvx2 {
    using U = __m256i;
    // Eight lanes make a kernel's group of 16 pixels two blocks.
    static constexpr int kLanes = 8;
    // Lets TTexelStage read a magnified row's block from one eight-texel load with Permute instead
    // of gathering.
    static constexpr bool kPermute = true;

    static U Zero() { return _mm256_setzero_si256(); }
    static U Ones() { return _mm256_set1_epi32(-1); }
    static U Set1(uint32_t v) { return _mm256_set1_epi32(int32_t(v)); }
    static U Set16(uint16_t v) { return _mm256_set1_epi16(int16_t(v)); }
    static U Load(const void* p) { return _mm256_loadu_si256(static_cast<const __m256i*>(p)); }
    static void Store(void* p, U v) { _mm256_storeu_si256(static_cast<__m256i*>(p), v); }
    static U Load16(const void* p)
    {
        // Zero-extends eight 16-bit values into the eight 32-bit lanes.
        return _mm256_cvtepu16_epi32(_mm_loadu_si128(static_cast<const __m128i*>(p)));
    }
    static void Store16(void* p, U v)
    {
        // The pack works within each half, so lanes 0..3 land in quadword 0 and lanes 4..7 in
        // quadword 2. The permute brings those two quadwords into the low 128 bits in pixel order,
        // and one 16-byte store writes all eight values.
        const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi32(v, v), 0x08);
        _mm_storeu_si128(static_cast<__m128i*>(p), _mm256_castsi256_si128(packed));
    }

    static U And(U a, U b) { return _mm256_and_si256(a, b); }
    static U Or(U a, U b) { return _mm256_or_si256(a, b); }
    static U Xor(U a, U b) { return _mm256_xor_si256(a, b); }
    // b where a is clear.
    static U AndNot(U a, U b) { return _mm256_andnot_si256(a, b); }
    // blendv picks by the top bit of each byte, so the mask must be whole lanes of all ones or
    // zeros, as Eq32 and Gt32 give.
    static U Select(U mask, U a, U b) { return _mm256_blendv_epi8(b, a, mask); }

    static U Add32(U a, U b) { return _mm256_add_epi32(a, b); }
    static U Sub32(U a, U b) { return _mm256_sub_epi32(a, b); }
    static U Add16(U a, U b) { return _mm256_add_epi16(a, b); }
    static U AddSat16(U a, U b) { return _mm256_adds_epu16(a, b); }
    static U SubSat16(U a, U b) { return _mm256_subs_epu16(a, b); }
    static U Mul16(U a, U b) { return _mm256_mullo_epi16(a, b); }
    static U MulHigh16(U a, U b) { return _mm256_mulhi_epu16(a, b); }
    static U Mul32(U a, U b) { return _mm256_mullo_epi32(a, b); }
    template <int N> static U Shl16(U a) { return _mm256_slli_epi16(a, N); }
    template <int N> static U Shr16(U a) { return _mm256_srli_epi16(a, N); }
    template <int N> static U Shl32(U a) { return _mm256_slli_epi32(a, N); }
    template <int N> static U Shr32(U a) { return _mm256_srli_epi32(a, N); }
    template <int N> static U Sar32(U a) { return _mm256_srai_epi32(a, N); }
    static U Shl32(U a, uint32_t n) { return _mm256_sll_epi32(a, _mm_cvtsi32_si128(int(n))); }
    static U Shr32(U a, uint32_t n) { return _mm256_srl_epi32(a, _mm_cvtsi32_si128(int(n))); }
    static U Eq32(U a, U b) { return _mm256_cmpeq_epi32(a, b); }
    static U Gt32(U a, U b) { return _mm256_cmpgt_epi32(a, b); }
    // movemask gives one bit for each of the 32 bytes, so -1 means every byte is set.
    static bool All(U m) { return _mm256_movemask_epi8(m) == -1; }
    static bool None(U m) { return _mm256_testz_si256(m, m) != 0; }
    // Whether every bit of `mask` is set in v, and clear in v: one test each.
    static bool AllSet(U v, U mask) { return _mm256_testc_si256(v, mask) != 0; }
    static bool NoneSet(U v, U mask) { return _mm256_testz_si256(v, mask) != 0; }

    static U Lo16(U a) { return _mm256_unpacklo_epi8(a, _mm256_setzero_si256()); }
    static U Hi16(U a) { return _mm256_unpackhi_epi8(a, _mm256_setzero_si256()); }
    // Packs within each half, so Lo16 and Hi16 results come back in pixel order.
    static U Pack16(U lo, U hi) { return _mm256_packus_epi16(lo, hi); }
    static U Spread(U perPixel) { return _mm256_or_si256(perPixel, _mm256_slli_epi32(perPixel, 16)); }
    static U SpreadLo(U spread) { return _mm256_unpacklo_epi32(spread, spread); }
    static U SpreadHi(U spread) { return _mm256_unpackhi_epi32(spread, spread); }
    static U AlphaOf16(U a)
    {
        const __m256i alpha = _mm256_setr_epi8(6, 7, 6, 7, 6, 7, 6, 7, 14, 15, 14, 15, 14, 15, 14, 15, 6, 7,
                                               6, 7, 6, 7, 6, 7, 14, 15, 14, 15, 14, 15, 14, 15);
        return _mm256_shuffle_epi8(a, alpha);
    }

    static U AlphaPairs(U pixels)
    {
        const __m256i alpha = _mm256_setr_epi8(3, -1, 3, -1, 7, -1, 7, -1, 11, -1, 11, -1, 15, -1, 15, -1, 3, -1,
                                               3, -1, 7, -1, 7, -1, 11, -1, 11, -1, 15, -1, 15, -1);
        return _mm256_shuffle_epi8(pixels, alpha);
    }

    static U PackChannels(U r, U g, U b, U a)
    {
        // Each pack works within its half; the shifts and unpacks then put each pixel's four bytes
        // together, as in TSse2 but for each half.
        const __m256i x = _mm256_packus_epi16(_mm256_packs_epi32(b, g), _mm256_packs_epi32(r, a));
        const __m256i bg = _mm256_unpacklo_epi8(x, _mm256_bsrli_epi128(x, 4));
        const __m256i ra = _mm256_unpacklo_epi8(_mm256_bsrli_epi128(x, 8), _mm256_bsrli_epi128(x, 12));
        return _mm256_unpacklo_epi16(bg, ra);
    }

    // Lane i takes lane index[i] of v.
    static U Permute(U v, U index) { return _mm256_permutevar8x32_epi32(v, index); }

    static U Gather32(const uint8_t* base, U offsets)
    {
        // Scale 1 makes the offsets byte offsets, as the kernels compute them.
        return _mm256_i32gather_epi32(reinterpret_cast<const int*>(base), offsets, 1);
    }
    static U Gather16(const uint8_t* base, U offsets)
    {
        // There is no 16-bit gather, so each lane's offset is stored and read one at a time.
        alignas(32) int32_t o[kLanes];
        Store(o, offsets);
        return _mm256_setr_epi32(Read16(base + o[0]), Read16(base + o[1]), Read16(base + o[2]),
                                 Read16(base + o[3]), Read16(base + o[4]), Read16(base + o[5]),
                                 Read16(base + o[6]), Read16(base + o[7]));
    }

private:
    // Builds the value byte by byte, low byte first, so p need not be aligned.
    static int32_t Read16(const uint8_t* p) { return int32_t(p[0]) | (int32_t(p[1]) << 8); }
};

} // namespace os

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
