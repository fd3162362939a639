#pragma once

#include "modules/atlas/AtlasTables.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

// atlasSine for eight phases at once, for AVX2 code the caller has checked the processor runs.
// Internal to the engine; any thread, no state.

namespace tulvex::atlas
{

#if defined(__x86_64__)
// Entries i and i + 1 of the sine table come in one 32-bit read at entry i; the interpolation
// is atlasSine's, and its product fits 32 bits (a step of the table is under 1024, the
// fraction under 2^16), so the results are the same to the bit.
__attribute__ ((target ("avx2"))) inline __m256i wideSine (__m256i phase) noexcept
{
    const auto* table = reinterpret_cast<const int*> (atlasSineTable.data());
    const __m256i pair = _mm256_i32gather_epi32 (table, _mm256_srli_epi32 (phase, 24), 2);
    const __m256i a = _mm256_srai_epi32 (_mm256_slli_epi32 (pair, 16), 16);
    const __m256i b = _mm256_srai_epi32 (pair, 16);
    const __m256i fraction = _mm256_and_si256 (_mm256_srli_epi32 (phase, 8), _mm256_set1_epi32 (0xFFFF));
    return _mm256_add_epi32 (a, _mm256_srai_epi32 (_mm256_mullo_epi32 (_mm256_sub_epi32 (b, a), fraction), 16));
}
#endif

} // namespace tulvex::atlas
