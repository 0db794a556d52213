#include "conversion/codepage.h"

#include <cstring>

#include "conversion/codepage_data.h"
#include "conversion/utf8_codec.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace hanverto {
namespace {

constexpr char16_t kReplacement = 0xFFFD;

bool isHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool isLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Copies the leading run of ASCII bytes of src[0..n) as UTF-16 units, 16 at a time where it can,
// and returns how many it copied. Every supported code page maps 0x00-0x7F to U+0000-U+007F.
size_t widenAscii(const unsigned char* src, size_t n, char16_t* dst) {
  size_t i = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  for (; i + 16 <= n; i += 16) {
    __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
    if (_mm_movemask_epi8(bytes) != 0) break;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_unpacklo_epi8(bytes, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i + 8), _mm_unpackhi_epi8(bytes, zero));
  }
#endif
  for (; i < n && src[i] < 0x80; ++i) dst[i] = src[i];
  return i;
}

// Copies the leading run of UTF-16 units below 0x80 as bytes; returns how many it copied.
size_t narrowAscii(const char16_t* src, size_t n, unsigned char* dst) {
  size_t i = 0;
#if defined(__SSE2__)
  const __m128i high = _mm_set1_epi16(static_cast<short>(0xFF80));
  for (; i + 16 <= n; i += 16) {
    __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
    __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i + 8));
    __m128i any = _mm_and_si128(_mm_or_si128(a, b), high);
    if (_mm_movemask_epi8(_mm_cmpeq_epi16(any, _mm_setzero_si128())) != 0xFFFF) break;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_packus_epi16(a, b));
  }
#endif
  for (; i < n && src[i] < 0x80; ++i) dst[i] = static_cast<unsigned char>(src[i]);
  return i;
}

CodecResult decodeTable(const CodePageData& t, const unsigned char* src, size_t n, char16_t* dst,
                        bool last) {
  CodecResult r;
  size_t i = 0;
  size_t o = 0;
  while (i < n) {
    if (src[i] < 0x80) {
      size_t k = widenAscii(src + i, n - i, dst + o);
      i += k;
      o += k;
      continue;
    }
    const uint16_t single = t.singleByte[src[i]];
    if (single != kLeadByte) {
      if (single == kInvalidByte) {
        dst[o++] = kReplacement;
        ++r.replaced;
      } else {
        dst[o++] = single;
      }
      ++i;
      continue;
    }
    if (i + 1 == n) {
      if (!last) break;  // the trail byte comes with the next chunk
      dst[o++] = kReplacement;
      ++r.replaced;
      ++i;
      continue;
    }
    const unsigned trail = src[i + 1];
    const unsigned column = trail - kFirstTrail;
    const uint16_t c =
        column < kTrailCount ? t.doubleByte[(src[i] - kFirstLead) * kTrailCount + column] : 0;
    if (c != 0) {
      dst[o++] = c;
      i += 2;
    } else {
      dst[o++] = kReplacement;
      ++r.replaced;
      // A bad pair swallows its second byte unless that byte is ASCII: a quote, backslash or
      // line break after a stray lead byte must survive.
      i += trail < 0x80 ? 1 : 2;
    }
  }
  r.read = i;
  r.written = o;
  return r;
}

CodecResult encodeTable(const CodePageData& t, const char16_t* src, size_t n, unsigned char* dst,
                        bool last) {
  CodecResult r;
  size_t i = 0;
  size_t o = 0;
  while (i < n) {
    const char16_t c = src[i];
    if (c < 0x80) {
      size_t k = narrowAscii(src + i, n - i, dst + o);
      i += k;
      o += k;
      continue;
    }
    const uint16_t v = t.encodePages[t.encodeIndex[c >> 8] * 256u + (c & 0xFF)];
    if (v >= 0x100) {
      dst[o++] = static_cast<unsigned char>(v >> 8);
      dst[o++] = static_cast<unsigned char>(v);
      ++i;
    } else if (v != 0) {
      dst[o++] = static_cast<unsigned char>(v);
      ++i;
    } else {
      if (isHighSurrogate(c)) {
        if (i + 1 == n && !last) break;  // its low half comes with the next chunk
        // No supported code page has characters beyond the BMP: a pair is one missing character.
        if (i + 1 < n && isLowSurrogate(src[i + 1])) ++i;
      }
      dst[o++] = '?';
      ++r.replaced;
      ++i;
    }
  }
  r.read = i;
  r.written = o;
  return r;
}

}  // namespace

const CodePage* CodePage::find(unsigned number) {
  static const CodePage utf8(65001, 4, nullptr);
  static const CodePage pages[] = {
      {874, 1, &kCodePage874},   {932, 2, &kCodePage932},   {936, 2, &kCodePage936},
      {949, 2, &kCodePage949},   {950, 2, &kCodePage950},   {1250, 1, &kCodePage1250},
      {1251, 1, &kCodePage1251}, {1252, 1, &kCodePage1252}, {1253, 1, &kCodePage1253},
      {1254, 1, &kCodePage1254}, {1255, 1, &kCodePage1255}, {1256, 1, &kCodePage1256},
      {1257, 1, &kCodePage1257}, {1258, 1, &kCodePage1258},
  };
  if (number == 65001) return &utf8;
  for (const CodePage& page : pages) {
    if (page.number_ == number) return &page;
  }
  return nullptr;
}

size_t CodePage::maxEncodedBytes(size_t units) const {
  // UTF-8: a BMP unit takes at most 3 bytes (a surrogate pair 4 bytes for 2 units);
  // a double-byte code page at most 2 bytes per unit; a single-byte one 1.
  return data_ == nullptr ? units * 3 : units * maxBytesPerChar_;
}

CodecResult CodePage::decode(const char* src, size_t n, char16_t* dst, bool last) const {
  if (data_ == nullptr) return decodeUtf8Lenient(src, n, dst, last);
  return decodeTable(*data_, reinterpret_cast<const unsigned char*>(src), n, dst, last);
}

CodecResult CodePage::encode(const char16_t* src, size_t n, char* dst, bool last) const {
  if (data_ == nullptr) return encodeUtf8Lenient(src, n, dst, last);
  return encodeTable(*data_, src, n, reinterpret_cast<unsigned char*>(dst), last);
}

int32_t CodePage::encodeChar(char16_t c) const {
  if (c == 0) return 0;
  if (data_ == nullptr) return -1;
  const uint16_t v = data_->encodePages[data_->encodeIndex[c >> 8] * 256u + (c & 0xFF)];
  return v == 0 ? -1 : v;
}

}  // namespace hanverto
