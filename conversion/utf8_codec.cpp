#include "conversion/utf8_codec.h"

#include <array>
#include <cstring>

namespace hanverto {

namespace {

// The well-formed byte sequences (Unicode Standard, table 3-7), indexed by first byte:
//
//   U+0000..U+007F     00..7F
//   U+0080..U+07FF     C2..DF  80..BF
//   U+0800..U+0FFF     E0      A0..BF  80..BF
//   U+1000..U+CFFF     E1..EC  80..BF  80..BF
//   U+D000..U+D7FF     ED      80..9F  80..BF
//   U+E000..U+FFFF     EE..EF  80..BF  80..BF
//   U+10000..U+3FFFF   F0      90..BF  80..BF  80..BF
//   U+40000..U+FFFFF   F1..F3  80..BF  80..BF  80..BF
//   U+100000..U+10FFFF F4      80..8F  80..BF  80..BF
//
// Only the second byte has a range other than 80..BF; a continuation byte outside it tells why the
// sequence is ill-formed (`narrowed`). A byte that starts no sequence has length 0 and its own
// error in `narrowed`.
struct Lead {
  uint8_t length;
  uint8_t secondLow;
  uint8_t secondHigh;
  Utf8Error narrowed;
};

constexpr Lead leadFor(unsigned b) {
  using E = Utf8Error;
  if (b <= 0x7F) return {1, 0, 0, E::None};
  if (b <= 0xBF) return {0, 0, 0, E::TooLong};
  if (b <= 0xC1) return {0, 0, 0, E::Overlong};
  if (b <= 0xDF) return {2, 0x80, 0xBF, E::None};
  if (b == 0xE0) return {3, 0xA0, 0xBF, E::Overlong};
  if (b <= 0xEC) return {3, 0x80, 0xBF, E::None};
  if (b == 0xED) return {3, 0x80, 0x9F, E::Surrogate};
  if (b <= 0xEF) return {3, 0x80, 0xBF, E::None};
  if (b == 0xF0) return {4, 0x90, 0xBF, E::Overlong};
  if (b <= 0xF3) return {4, 0x80, 0xBF, E::None};
  if (b == 0xF4) return {4, 0x80, 0x8F, E::TooLarge};
  if (b <= 0xF7) return {0, 0, 0, E::TooLarge};
  return {0, 0, 0, E::HeaderBits};
}

struct LeadTable {
  std::array<Lead, 256> rows{};
  constexpr LeadTable() {
    for (unsigned b = 0; b < 256; ++b) rows[b] = leadFor(b);
  }
};
constexpr LeadTable kLeads;

bool isContinuation(uint8_t b) { return (b & 0xC0) == 0x80; }

// What starts at s[0] (a byte 80..FF, with `avail` >= 1 bytes readable): either a well-formed
// sequence of `length` bytes encoding `value`, or an ill-formed one whose maximal subpart (the
// longest prefix that could still begin a well-formed sequence, at least one byte) is `length`
// bytes long. `truncated` says the subpart was cut only by the end of the input.
struct Sequence {
  unsigned length;
  char32_t value;
  Utf8Error error;
  bool truncated;
};

inline Sequence readSequence(const uint8_t* s, size_t avail) {
  const Lead& lead = kLeads.rows[s[0]];
  if (lead.length == 0) return {1, 0, lead.narrowed, false};
  if (avail < 2) return {1, 0, Utf8Error::TooShort, true};
  const uint8_t second = s[1];
  if (second < lead.secondLow || second > lead.secondHigh)
    return {1, 0, isContinuation(second) ? lead.narrowed : Utf8Error::TooShort, false};
  // The lead byte keeps 7 - length value bits: 5 for two bytes, 4 for three, 3 for four.
  char32_t value = (static_cast<char32_t>(s[0] & (0x7F >> lead.length)) << 6) | (second & 0x3F);
  for (unsigned k = 2; k < lead.length; ++k) {
    if (avail <= k) return {k, 0, Utf8Error::TooShort, true};
    if (!isContinuation(s[k])) return {k, 0, Utf8Error::TooShort, false};
    value = (value << 6) | (s[k] & 0x3F);
  }
  return {lead.length, value, Utf8Error::None, false};
}

inline size_t putUtf16(char16_t* dst, char32_t value) {
  if (value < 0x10000) {
    dst[0] = static_cast<char16_t>(value);
    return 1;
  }
  value -= 0x10000;
  dst[0] = static_cast<char16_t>(0xD800 + (value >> 10));
  dst[1] = static_cast<char16_t>(0xDC00 + (value & 0x3FF));
  return 2;
}

constexpr uint64_t kHighBitOfEachByte = 0x8080808080808080ULL;
constexpr uint64_t kNonAsciiBitsOfFourUnits = 0xFF80FF80FF80FF80ULL;

inline bool eightAscii(const uint8_t* s) {
  uint64_t word;
  std::memcpy(&word, s, 8);
  return (word & kHighBitOfEachByte) == 0;
}

inline bool fourAsciiUnits(const char16_t* s) {
  uint64_t word;
  std::memcpy(&word, s, 8);
  return (word & kNonAsciiBitsOfFourUnits) == 0;
}

// Multi-byte loads and stores put the first byte lowest.
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
inline uint32_t littleEndian(uint32_t w) { return __builtin_bswap32(w); }
inline uint64_t littleEndian64(uint64_t w) { return __builtin_bswap64(w); }
#else
inline uint32_t littleEndian(uint32_t w) { return w; }
inline uint64_t littleEndian64(uint64_t w) { return w; }
#endif

// Copies the ASCII run at s[i..) to dst[o..), eight bytes at a time while it lasts.
inline void copyAsciiRun(const uint8_t* s, size_t n, size_t& i, char16_t* dst, size_t& o) {
  while (i + 8 <= n && eightAscii(s + i)) {
    for (unsigned k = 0; k < 8; ++k) dst[o + k] = s[i + k];
    i += 8;
    o += 8;
  }
  while (i < n && s[i] < 0x80) dst[o++] = s[i++];
}

inline void copyAsciiUnits(const char16_t* s, size_t n, size_t& i, uint8_t* dst, size_t& o) {
  while (i + 4 <= n && fourAsciiUnits(s + i)) {
    for (unsigned k = 0; k < 4; ++k) dst[o + k] = static_cast<uint8_t>(s[i + k]);
    i += 4;
    o += 4;
  }
  while (i < n && s[i] < 0x80) dst[o++] = static_cast<uint8_t>(s[i++]);
}

// The value of the 3-byte form in the low three bytes of w (first byte lowest).
inline uint32_t threeByteValue(uint32_t w) {
  return ((w & 0x0F) << 12) | ((w & 0x3F00) >> 2) | ((w >> 16) & 0x3F);
}

// A 3-byte form is well-formed when its value is at least U+0800 (else it is overlong, E0 80..9F)
// and not a surrogate D800..DFFF (ED A0..BF).
inline bool isBmpCharacterAbove7FF(uint32_t v) { return v >= 0x800 && (v & 0xF800) != 0xD800; }

// The common case, kept out of readSequence: converts a run of ASCII and well-formed 2- and
// 3-byte sequences at s[i..), stopping (without consuming it) at anything else -- a 4-byte
// sequence, an ill-formed byte, or a sequence within the last three bytes -- which the caller
// then reads with readSequence. Reads four bytes at once, so it needs i + 4 <= n.
inline void decodeCommonRun(const uint8_t* s, size_t n, size_t& i, char16_t* dst, size_t& o) {
  while (i + 4 <= n) {
    if (s[i] < 0x80) {
      copyAsciiRun(s, n, i, dst, o);
      continue;
    }
    if (i + 8 <= n) {
      // Two 3-byte sequences in a row, the usual shape of Chinese text, in one step.
      uint64_t d;
      std::memcpy(&d, s + i, 8);
      d = littleEndian64(d);
      if ((d & 0xC0C0F0C0C0F0ULL) == 0x8080E08080E0ULL) {
        const uint32_t v1 = threeByteValue(static_cast<uint32_t>(d));
        const uint32_t v2 = threeByteValue(static_cast<uint32_t>(d >> 24));
        if (isBmpCharacterAbove7FF(v1) && isBmpCharacterAbove7FF(v2)) {
          dst[o] = static_cast<char16_t>(v1);
          dst[o + 1] = static_cast<char16_t>(v2);
          o += 2;
          i += 6;
          continue;
        }
      }
    }
    uint32_t w;
    std::memcpy(&w, s + i, 4);
    w = littleEndian(w);
    if ((w & 0xC0C0F0) == 0x8080E0) {  // 1110xxxx 10xxxxxx 10xxxxxx
      const uint32_t v = threeByteValue(w);
      if (!isBmpCharacterAbove7FF(v)) return;
      dst[o++] = static_cast<char16_t>(v);
      i += 3;
    } else if ((w & 0xC0E0) == 0x80C0) {  // 110xxxxx 10xxxxxx
      const uint32_t v = ((w & 0x1F) << 6) | ((w >> 8) & 0x3F);
      if (v < 0x80) return;  // C0, C1: overlong
      dst[o++] = static_cast<char16_t>(v);
      i += 2;
    } else {
      return;
    }
  }
}

// The 3-byte form of a unit 0800..FFFF, first byte lowest.
inline uint32_t threeByteForm(uint32_t c) {
  return (0xE0 | (c >> 12)) | ((0x80 | ((c >> 6) & 0x3F)) << 8) | ((0x80 | (c & 0x3F)) << 16);
}

// The encoder's common case: runs of ASCII, and of BMP characters above U+07FF two at a time
// (one 6-byte copy of their six bytes). Stops without consuming it at anything else (a unit
// 0080..07FF, a surrogate, or the last two units), which the caller encodes one by one.
// Room: dst holds 3 bytes per unit and o <= 3i, so the store at o ends within it while
// i + 3 <= n (3i + 8 <= 3n).
inline void encodeCommonRun(const char16_t* s, size_t n, size_t& i, uint8_t* dst, size_t& o) {
  while (i + 3 <= n) {
    const uint32_t c1 = s[i], c2 = s[i + 1];
    if (isBmpCharacterAbove7FF(c1) && isBmpCharacterAbove7FF(c2)) {
      const uint64_t six = littleEndian64(threeByteForm(c1) |
                                          (static_cast<uint64_t>(threeByteForm(c2)) << 24));
      std::memcpy(dst + o, &six, 6);  // exactly six: nothing past the count may be written
      o += 6;
      i += 2;
    } else if (c1 < 0x80) {
      copyAsciiUnits(s, n, i, dst, o);
    } else {
      return;
    }
  }
}

bool isHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool isLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

}  // namespace

const char* utf8ErrorName(Utf8Error error) {
  switch (error) {
    case Utf8Error::None: return "well-formed";
    case Utf8Error::HeaderBits: return "byte that never occurs in UTF-8";
    case Utf8Error::TooShort: return "incomplete sequence";
    case Utf8Error::TooLong: return "stray continuation byte";
    case Utf8Error::Overlong: return "overlong form";
    case Utf8Error::TooLarge: return "value above U+10FFFF";
    case Utf8Error::Surrogate: return "encoded surrogate";
  }
  return "unknown error";
}

Utf8Result validateUtf8WithErrors(const char* src, size_t n) {
  const auto* s = reinterpret_cast<const uint8_t*>(src);
  size_t i = 0;
  while (i < n) {
    if (s[i] < 0x80) {
      while (i + 8 <= n && eightAscii(s + i)) i += 8;
      while (i < n && s[i] < 0x80) ++i;
      continue;
    }
    const Sequence q = readSequence(s + i, n - i);
    if (q.error != Utf8Error::None) return {q.error, i, 0};
    i += q.length;
  }
  return {Utf8Error::None, n, 0};
}

Utf8Result convertUtf8ToUtf16WithErrors(const char* src, size_t n, char16_t* dst) {
  const auto* s = reinterpret_cast<const uint8_t*>(src);
  size_t i = 0, o = 0;
  while (i < n) {
    decodeCommonRun(s, n, i, dst, o);
    if (i == n) break;
    if (s[i] < 0x80) {
      dst[o++] = s[i++];
      continue;
    }
    const Sequence q = readSequence(s + i, n - i);
    if (q.error != Utf8Error::None) return {q.error, i, 0};
    o += putUtf16(dst + o, q.value);
    i += q.length;
  }
  return {Utf8Error::None, n, o};
}

size_t utf16LengthFromValidUtf8(const char* src, size_t n) {
  const auto* s = reinterpret_cast<const uint8_t*>(src);
  size_t units = 0;
  for (size_t i = 0; i < n; ++i) units += !isContinuation(s[i]) + (s[i] >= 0xF0);
  return units;
}

size_t utf8LengthFromUtf16(const char16_t* src, size_t n) {
  size_t bytes = 0;
  for (size_t i = 0; i < n; ++i) {
    const char16_t c = src[i];
    if (c < 0x80) {
      bytes += 1;
    } else if (c < 0x800) {
      bytes += 2;
    } else if (isHighSurrogate(c) && i + 1 < n && isLowSurrogate(src[i + 1])) {
      bytes += 4;
      ++i;
    } else {
      bytes += 3;  // a BMP character, or a lone surrogate written as U+FFFD
    }
  }
  return bytes;
}

CodecResult decodeUtf8Lenient(const char* src, size_t n, char16_t* dst, bool last) {
  const auto* s = reinterpret_cast<const uint8_t*>(src);
  CodecResult r;
  size_t i = 0, o = 0;
  while (i < n) {
    decodeCommonRun(s, n, i, dst, o);
    if (i == n) break;
    if (s[i] < 0x80) {
      dst[o++] = s[i++];
      continue;
    }
    const Sequence q = readSequence(s + i, n - i);
    if (q.error == Utf8Error::None) {
      o += putUtf16(dst + o, q.value);
    } else if (q.truncated && !last) {
      break;  // the next chunk may complete it
    } else {
      dst[o++] = 0xFFFD;
      ++r.replaced;
    }
    i += q.length;
  }
  r.read = i;
  r.written = o;
  return r;
}

CodecResult encodeUtf8Lenient(const char16_t* src, size_t n, char* out, bool last) {
  auto* dst = reinterpret_cast<uint8_t*>(out);
  CodecResult r;
  size_t i = 0, o = 0;
  while (i < n) {
    encodeCommonRun(src, n, i, dst, o);
    if (i == n) break;
    char32_t c = src[i];
    if (c < 0x80) {
      dst[o++] = static_cast<uint8_t>(c);
      ++i;
      continue;
    }
    if (c < 0x800) {
      dst[o] = static_cast<uint8_t>(0xC0 | (c >> 6));
      dst[o + 1] = static_cast<uint8_t>(0x80 | (c & 0x3F));
      o += 2;
      ++i;
      continue;
    }
    if (c >= 0xD800 && c <= 0xDFFF) {
      if (isHighSurrogate(src[i]) && i + 1 < n && isLowSurrogate(src[i + 1])) {
        c = 0x10000 + ((c - 0xD800) << 10) + (src[i + 1] - 0xDC00);
        dst[o] = static_cast<uint8_t>(0xF0 | (c >> 18));
        dst[o + 1] = static_cast<uint8_t>(0x80 | ((c >> 12) & 0x3F));
        dst[o + 2] = static_cast<uint8_t>(0x80 | ((c >> 6) & 0x3F));
        dst[o + 3] = static_cast<uint8_t>(0x80 | (c & 0x3F));
        o += 4;
        i += 2;
        continue;
      }
      if (isHighSurrogate(src[i]) && i + 1 == n && !last) break;  // its partner may follow
      c = 0xFFFD;
      ++r.replaced;
    }
    const uint32_t bytes = threeByteForm(c);
    dst[o] = static_cast<uint8_t>(bytes);
    dst[o + 1] = static_cast<uint8_t>(bytes >> 8);
    dst[o + 2] = static_cast<uint8_t>(bytes >> 16);
    o += 3;
    ++i;
  }
  r.read = i;
  r.written = o;
  return r;
}

}  // namespace hanverto
