/*
 * Widens ASCII bytes to UTF-16 units with AVX2, stopping before the first 32-byte step that holds
 * a byte of 0x80 or above.
 */
#include "conversion/codepages/simd/ascii_widening.h"

#if defined(__x86_64__)
#include <immintrin.h>
#define HANVERTO_ASCII_WIDENING 1
#endif

namespace hanverto {

#if defined(HANVERTO_ASCII_WIDENING)

__attribute__((target("avx2"))) size_t widenAscii32(const unsigned char* src, size_t n,
                                                    char16_t* dst) {
  size_t i = 0;
  // With n = 70, all ASCII, steps run at 0 and 32 and 64 is returned.
  for (; i + 32 <= n; i += 32) {
    const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i));
    // Tested before the stores, so a failing step leaves dst untouched.
    if (_mm256_movemask_epi8(bytes) != 0) break;
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i),
                        _mm256_cvtepu8_epi16(_mm256_castsi256_si128(bytes)));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i + 16),
                        _mm256_cvtepu8_epi16(_mm256_extracti128_si256(bytes, 1)));
  }
  return i;
}

#else

size_t widenAscii32(const unsigned char*, size_t, char16_t*) { return 0; }

#endif

}  // namespace hanverto
