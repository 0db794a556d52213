#include "conversion/codepage_services.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "conversion/codepage.h"
#include "conversion/script_mapping.h"

namespace hanverto {
namespace {

size_t lengthWithTerminator(const char* s) { return std::strlen(s) + 1; }

#if defined(__SANITIZE_ADDRESS__)
#define HANVERTO_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define HANVERTO_ADDRESS_SANITIZER 1
#endif
#endif

size_t lengthWithTerminator(const char16_t* s) {
#if defined(__SSE2__) && !defined(HANVERTO_ADDRESS_SANITIZER)
  // Eight units at a time, as strlen does: aligned 16-byte loads never cross into another page,
  // so reading a little before the text or past its terminator is harmless (though an address
  // sanitizer would report it, hence the plain loop there). Units before s are masked off.
  const uintptr_t start = reinterpret_cast<uintptr_t>(s);
  const auto* block = reinterpret_cast<const __m128i*>(start & ~uintptr_t{15});
  unsigned mask = static_cast<unsigned>(
      _mm_movemask_epi8(_mm_cmpeq_epi16(_mm_load_si128(block), _mm_setzero_si128())));
  mask &= ~0u << (start & 15);
  while (mask == 0) {
    ++block;
    mask = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_cmpeq_epi16(_mm_load_si128(block), _mm_setzero_si128())));
  }
  const uintptr_t zero = reinterpret_cast<uintptr_t>(block) + __builtin_ctz(mask);
  return (zero - start) / 2 + 1;
#else
  size_t n = 0;
  while (s[n] != 0) ++n;
  return n + 1;
#endif
}

// Converts src[0..n) with convert (a CodePage::decode or ::encode) into dst. Input whose worst-case
// output fits the room left goes straight into dst, in rounds (the room is usually the measured
// size, less than the worst case of the whole input); the last little that may not fit goes
// through a small stack buffer chunk by chunk, so a bounded write needs no heap. Returns the
// output count, or -1 when the output does not fit capacity or an int.
template <typename In, typename Out, typename Convert>
long long convertAll(const In* src, size_t n, Out* dst, size_t capacity, size_t worstPerInput,
                     Convert convert, bool* replacedAny) {
  constexpr size_t kBufferUnits = 4096;
  // Input per buffered round such that its worst-case output fits the buffer; an incomplete
  // character held back at the end of a round (at most 3 units) never stalls the loop.
  const size_t step = kBufferUnits / worstPerInput;
  size_t total = 0;
  size_t replaced = 0;
  while (n > 0) {
    const size_t direct = (capacity - total) / worstPerInput;
    CodecResult r;
    if (direct >= n || direct >= step) {
      const size_t take = std::min(n, direct);
      r = convert(src, take, dst + total, take == n);
    } else {
      Out buffer[kBufferUnits];
      const size_t take = std::min(n, step);
      r = convert(src, take, buffer, take == n);
      if (total + r.written > capacity) return -1;
      std::copy(buffer, buffer + r.written, dst + total);
    }
    total += r.written;
    replaced += r.replaced;
    src += r.read;
    n -= r.read;
    if (total > INT_MAX) return -1;
  }
  if (replacedAny) *replacedAny = replaced != 0;
  return static_cast<long long>(total);
}

}  // namespace

int MultiByteToWideChar(unsigned codePage, unsigned long flags, const char* src, int srcLength,
                        char16_t* dst, int dstCapacity) {
  const CodePage* page = CodePage::find(codePage);
  if (page == nullptr || !isByteString(page->scheme()) || flags != 0 || src == nullptr ||
      srcLength == 0 || srcLength < -1 ||
      dstCapacity < 0 || (dstCapacity > 0 && dst == nullptr)) {
    return 0;
  }
  const size_t n = srcLength == -1 ? lengthWithTerminator(src) : static_cast<size_t>(srcLength);
  if (dstCapacity == 0) {
    const size_t needed = page->decodedLength(src, n);
    return needed > INT_MAX ? 0 : static_cast<int>(needed);
  }
  auto decode = [page](const char* s, size_t k, char16_t* d, bool last) {
    return page->decode(s, k, d, last);
  };
  const long long count = convertAll(src, n, dst, static_cast<size_t>(dstCapacity),
                                     CodePage::maxDecodedUnits(1), decode, nullptr);
  return count < 0 ? 0 : static_cast<int>(count);
}

int WideCharToMultiByte(unsigned codePage, unsigned long flags, const char16_t* src, int srcLength,
                        char* dst, int dstCapacity, const char* defaultChar,
                        bool* usedDefaultChar) {
  const CodePage* page = CodePage::find(codePage);
  if (page == nullptr || !isByteString(page->scheme()) || flags != 0 || defaultChar != nullptr ||
      src == nullptr || srcLength == 0 ||
      srcLength < -1 || dstCapacity < 0 || (dstCapacity > 0 && dst == nullptr)) {
    return 0;
  }
  const size_t n = srcLength == -1 ? lengthWithTerminator(src) : static_cast<size_t>(srcLength);
  if (dstCapacity == 0) {
    // Measuring: usedDefaultChar is left as it is, as no text is converted.
    const size_t needed = page->encodedLength(src, n);
    return needed > INT_MAX ? 0 : static_cast<int>(needed);
  }
  auto encode = [page](const char16_t* s, size_t k, char* d, bool last) {
    return page->encode(s, k, d, last);
  };
  bool replaced = false;
  const long long count = convertAll(src, n, dst, static_cast<size_t>(dstCapacity),
                                     page->maxEncodedBytes(1), encode, &replaced);
  if (count < 0) return 0;
  if (usedDefaultChar) *usedDefaultChar = replaced;
  return static_cast<int>(count);
}

int LCMapStringA(unsigned locale, unsigned long flags, const char* src, int srcLength, char* dst,
                 int dstCapacity) {
  if (locale != kLocaleChinesePrc || src == nullptr || srcLength == 0 || srcLength < -1 ||
      dstCapacity < 0 || (dstCapacity > 0 && dst == nullptr)) {
    return 0;
  }
  ScriptTarget target;
  if (flags == LCMAP_SIMPLIFIED_CHINESE) {
    target = ScriptTarget::Simplified;
  } else if (flags == LCMAP_TRADITIONAL_CHINESE) {
    target = ScriptTarget::Traditional;
  } else {
    return 0;
  }
  const size_t n = srcLength == -1 ? lengthWithTerminator(src) : static_cast<size_t>(srcLength);
  if (n > INT_MAX) return 0;
  // Every mapped character has the same two-byte length as the one it replaces.
  if (dstCapacity == 0) return static_cast<int>(n);
  if (static_cast<size_t>(dstCapacity) < n) return 0;
  mapScriptGb(target, src, n, dst);
  return static_cast<int>(n);
}

}  // namespace hanverto
