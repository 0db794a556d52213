#include "conversion/codepages/utf16_codec.h"

#include "conversion/utf8/utf8_sequence.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace hanverto::utf16 {
namespace {

using utf8::isHighSurrogate;
using utf8::isLowSurrogate;
constexpr char16_t kReplacement = utf8::kReplacementCharacter;

char16_t unitAt(const unsigned char* s, bool bigEndian) {
  return static_cast<char16_t>(bigEndian ? s[0] << 8 | s[1] : s[1] << 8 | s[0]);
}

void putUnit(char16_t u, unsigned char* out, bool bigEndian) {
  out[bigEndian ? 0 : 1] = static_cast<unsigned char>(u >> 8);
  out[bigEndian ? 1 : 0] = static_cast<unsigned char>(u);
}

// The bytes of the character at src[0..n) (n > 0), 0 when more input could complete it; `ok`
// tells whether it is a character or a lone surrogate / odd byte.
size_t step(const unsigned char* s, size_t n, bool last, bool bigEndian, bool& ok) {
  ok = false;
  if (n < 2) return last ? 1 : 0;
  const char16_t u = unitAt(s, bigEndian);
  if (!utf8::isSurrogate(u)) {
    ok = true;
    return 2;
  }
  if (isLowSurrogate(u)) return 2;
  if (n < 4) return last ? 2 : 0;  // its low half may come next
  ok = isLowSurrogate(unitAt(s + 2, bigEndian));
  return ok ? 4 : 2;
}

// Copies whole blocks of 8 units from src to dst, swapping the bytes of each when bigEndian, while
// none of them is a surrogate; returns the units copied. Pairs and lone halves are the caller's.
// The units are native in src (encoding) or in dst (decoding), as `nativeSource` says.
size_t copyUnitsWithoutSurrogates(const unsigned char* src, size_t units, unsigned char* dst,
                                  bool bigEndian, bool nativeSource) {
  size_t k = 0;
#if defined(__SSE2__)
  const __m128i mask = _mm_set1_epi16(static_cast<short>(0xF800));
  const __m128i surrogates = _mm_set1_epi16(static_cast<short>(0xD800));
  for (; k + 8 <= units; k += 8) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 2 * k));
    const __m128i w = bigEndian ? _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8)) : v;
    const __m128i native = nativeSource ? v : w;
    if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(native, mask), surrogates)) != 0) break;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 2 * k), w);
  }
#else
  (void)src, (void)units, (void)dst, (void)bigEndian, (void)nativeSource;
#endif
  return k;
}

}  // namespace

CodecResult decode(const unsigned char* src, size_t n, char16_t* dst, bool last, bool bigEndian) {
  CodecResult r;
  char16_t* out = dst;
  size_t i = 0;
  while (i < n) {
    const size_t k =
        copyUnitsWithoutSurrogates(src + i, (n - i) / 2, reinterpret_cast<unsigned char*>(out),
                                   bigEndian, false);
    i += 2 * k;
    out += k;
    if (i == n) break;
    if (n - i >= 2) {
      const char16_t u = unitAt(src + i, bigEndian);
      if (!utf8::isSurrogate(u)) {
        *out++ = u;
        i += 2;
        continue;
      }
    }
    bool ok = false;
    const size_t length = step(src + i, n - i, last, bigEndian, ok);
    if (length == 0) break;  // the rest comes with the next chunk
    if (ok) {
      *out++ = unitAt(src + i, bigEndian);
      *out++ = unitAt(src + i + 2, bigEndian);
    } else {
      *out++ = kReplacement;
      if (r.replaced++ == 0) r.firstReplaced = i;
    }
    i += length;
  }
  r.read = i;
  r.written = static_cast<size_t>(out - dst);
  return r;
}

size_t characterLength(const unsigned char* src, size_t n, bool bigEndian) {
  bool ok = false;
  return step(src, n, true, bigEndian, ok);
}

CodecResult encode(const char16_t* src, size_t n, unsigned char* dst, bool last, bool bigEndian) {
  CodecResult r;
  unsigned char* out = dst;
  size_t i = 0;
  for (; i < n; ++i) {
    const size_t k = copyUnitsWithoutSurrogates(reinterpret_cast<const unsigned char*>(src + i),
                                                n - i, out, bigEndian, true);
    i += k;
    out += 2 * k;
    if (i == n) break;
    const char16_t c = src[i];
    if (!utf8::isSurrogate(c)) {
      putUnit(c, out, bigEndian);
      out += 2;
      continue;
    }
    if (isHighSurrogate(c) && i + 1 == n && !last) break;  // its low half comes next
    if (isHighSurrogate(c) && i + 1 < n && isLowSurrogate(src[i + 1])) {
      putUnit(c, out, bigEndian);
      putUnit(src[i + 1], out + 2, bigEndian);
      out += 4;
      ++i;
      continue;
    }
    putUnit(kReplacement, out, bigEndian);
    out += 2;
    if (r.replaced++ == 0) r.firstReplaced = i;
  }
  r.read = i;
  r.written = static_cast<size_t>(out - dst);
  return r;
}

}  // namespace hanverto::utf16
