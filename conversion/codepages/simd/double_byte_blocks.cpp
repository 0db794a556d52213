#include "conversion/codepages/simd/double_byte_blocks.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace hanverto {
namespace {

constexpr uint64_t kEvenBits = 0x5555555555555555ull;
constexpr uint64_t kOddBits = ~kEvenBits;

#if defined(__SSE2__)
// Bits of the 16 bytes at p that lie in [first, last].
inline unsigned inRange(__m128i bytes, uint8_t first, uint8_t last) {
  const __m128i clamped = _mm_min_epu8(_mm_max_epu8(bytes, _mm_set1_epi8(static_cast<char>(first))),
                                       _mm_set1_epi8(static_cast<char>(last)));
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(clamped, bytes)));
}
#endif

}  // namespace

BlockCharacters findBlockCharacters(const unsigned char* block, const LeadByteRanges& leads) {
  uint64_t high = 0;     // bytes 0x80 and above
  uint64_t inLeads = 0;  // bytes in a lead range
#if defined(__SSE2__)
  for (unsigned k = 0; k < 4; ++k) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * k));
    high |= static_cast<uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(bytes))) << (16 * k);
    uint64_t lead = 0;
    for (unsigned r = 0; r < 2; ++r) {
      if (leads.first[r] <= leads.last[r]) lead |= inRange(bytes, leads.first[r], leads.last[r]);
    }
    inLeads |= lead << (16 * k);
  }
#else
  for (unsigned j = 0; j < 64; ++j) {
    const unsigned b = block[j];
    high |= static_cast<uint64_t>(b >= 0x80) << j;
    bool lead = false;
    for (unsigned r = 0; r < 2; ++r) lead = lead || (b >= leads.first[r] && b <= leads.last[r]);
    inLeads |= static_cast<uint64_t>(lead) << j;
  }
#endif
  BlockCharacters result{};
  result.ascii = high == 0;
  result.high = high;
  // Runs of lead-range bytes that start at an odd position: adding each run's first bit carries
  // through the run and clears it, so the bits that survive the AND-NOT are exactly those runs.
  const uint64_t runStarts = inLeads & ~(inLeads << 1);
  const uint64_t oddRuns = inLeads & ~(inLeads + (runStarts & kOddBits));
  const uint64_t leadBytes = (inLeads & ~oddRuns & kEvenBits) | (oddRuns & kOddBits);
  const uint64_t trails = leadBytes << 1;
  result.leadBytes = leadBytes;
  result.length = (leadBytes >> 63) != 0 ? 63 : 64;
  result.starts = ~trails & (result.length == 64 ? ~0ull : ~0ull >> 1);
  return result;
}

uint64_t findBytesBelowTrails(const unsigned char* block) {
  uint64_t found = 0;
#if defined(__SSE2__)
  for (unsigned k = 0; k < 4; ++k) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * k));
    // Signed compares: bytes 80-FF are negative, so "below 0x40" must exclude them.
    const __m128i below = _mm_andnot_si128(_mm_cmplt_epi8(bytes, _mm_setzero_si128()),
                                           _mm_cmplt_epi8(bytes, _mm_set1_epi8(0x40)));
    const __m128i del = _mm_cmpeq_epi8(bytes, _mm_set1_epi8(0x7F));
    found |= static_cast<uint64_t>(
                 static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(below, del))))
             << (16 * k);
  }
#else
  for (unsigned j = 0; j < 64; ++j) {
    found |= static_cast<uint64_t>(block[j] < 0x40 || block[j] == 0x7F) << j;
  }
#endif
  return found;
}

}  // namespace hanverto
