/*
 * Counts line feeds by comparing the input with the LF pattern of its encoding. With SSE2, the
 * byte and UTF-16 counters take sixteen bytes at a time and leave the rest to a plain loop, which
 * does all the work elsewhere. No state is kept between calls.
 */
#include "files/line_count.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace hanverto::files {

size_t countUtf16LineFeeds(const char* src, size_t n, bool bigEndian) {
  const char* const lineFeed = bigEndian ? "\0\n" : "\n\0";
  size_t count = 0;
  size_t i = 0;
#if defined(__SSE2__)
  // Eight units at a time: a matching unit sets two bits of the byte mask.
  const __m128i unit = _mm_set1_epi16(static_cast<short>(bigEndian ? 0x0A00 : 0x000A));
  for (; i + 16 <= n; i += 16) {
    const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
    const auto matches = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(units, unit)));
    count += static_cast<size_t>(__builtin_popcount(matches)) / 2;
  }
#endif
  // Needs both bytes of a unit, so a last odd byte is not counted: with n = 5 the loop ends after
  // i = 2.
  for (; i + 1 < n; i += 2) count += src[i] == lineFeed[0] && src[i + 1] == lineFeed[1];
  return count;
}

size_t countUtf32LineFeeds(const char* src, size_t n, bool bigEndian) {
  const char* const lineFeed = bigEndian ? "\0\0\0\n" : "\n\0\0\0";
  size_t count = 0;
  for (size_t i = 0; i + 3 < n; i += 4) count += std::memcmp(src + i, lineFeed, 4) == 0;
  return count;
}

size_t countLineFeeds(const char* src, size_t n) {
  size_t total = 0;
  size_t i = 0;
#if defined(__SSE2__)
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i zero = _mm_setzero_si128();
  while (n - i >= 16) {
    // Each byte lane counts up to 255 matches before the lanes are summed.
    const size_t blocks = (n - i) / 16 < 255 ? (n - i) / 16 : 255;
    __m128i counts = zero;
    for (size_t b = 0; b < blocks; ++b, i += 16) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
      // A matching lane compares as 0xFF, which is -1, so subtracting it adds one.
      counts = _mm_sub_epi8(counts, _mm_cmpeq_epi8(bytes, lf));
    }
    // Sums each half of the lanes separately, at most 8 * 255 = 2040, so the low 16 bits of each
    // half hold its whole sum.
    const __m128i sums = _mm_sad_epu8(counts, zero);
    total += static_cast<size_t>(_mm_cvtsi128_si32(sums)) +
             static_cast<size_t>(_mm_extract_epi16(sums, 4));
  }
#endif
  for (; i < n; ++i) total += src[i] == '\n';
  return total;
}

}  // namespace hanverto::files
