/*
 * Adds up encoded lengths by gathering table entries for sixteen UTF-16 units per step, and stops
 * before the first step with a zero entry.
 */
#include "conversion/codepages/simd/gathered_lookups.h"

#if defined(__x86_64__)
#include <immintrin.h>
#define HANVERTO_GATHERED_LOOKUPS 1
#endif

namespace hanverto {

#if defined(HANVERTO_GATHERED_LOOKUPS)

__attribute__((target("avx2,popcnt"))) size_t countStoredBytes(const uint16_t* stored,
                                                               const char16_t* src, size_t n,
                                                               size_t& total) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i low16 = _mm256_set1_epi32(0xFFFF);
  const __m256i oneByte = _mm256_set1_epi32(0xFF);
  const int* table = reinterpret_cast<const int*>(stored);
  size_t count = 0;
  size_t i = 0;
  for (; i + 16 <= n; i += 16) {
    const __m256i units = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i));
    // The units widened to 32 bits (in an order of their own, which a count does not mind); each
    // gather reads 4 bytes at its entry, of which the low 2 are the entry.
    const __m256i first = _mm256_unpacklo_epi16(units, zero);
    const __m256i second = _mm256_unpackhi_epi16(units, zero);
    // Scale 2 makes the unit an index of 16-bit entries: unit 0xFFFF reads bytes 131070 to 131073,
    // hence the two readable bytes past the table. The mask drops the neighbouring entry.
    const __m256i a = _mm256_and_si256(_mm256_i32gather_epi32(table, first, 2), low16);
    const __m256i b = _mm256_and_si256(_mm256_i32gather_epi32(table, second, 2), low16);
    const __m256i missing = _mm256_or_si256(_mm256_cmpeq_epi32(a, zero), _mm256_cmpeq_epi32(b, zero));
    // One zero entry leaves all sixteen units uncounted, so i and count still agree.
    if (!_mm256_testz_si256(missing, missing)) break;
    // An entry above 0xFF takes two bytes. The compare is signed, but masked entries are never
    // negative.
    const unsigned twoA = static_cast<unsigned>(_mm256_movemask_ps(
        _mm256_castsi256_ps(_mm256_cmpgt_epi32(a, oneByte))));
    const unsigned twoB = static_cast<unsigned>(_mm256_movemask_ps(
        _mm256_castsi256_ps(_mm256_cmpgt_epi32(b, oneByte))));
    // One byte per unit plus one per two-byte entry: five of those make 21.
    count += 16 + static_cast<size_t>(__builtin_popcount(twoA) + __builtin_popcount(twoB));
  }
  total += count;
  return i;
}

#else

size_t countStoredBytes(const uint16_t*, const char16_t*, size_t, size_t&) { return 0; }


#endif

}  // namespace hanverto
