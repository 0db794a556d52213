#include "conversion/utf8_codec.h"

#include <algorithm>
#include <array>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "conversion/platform/cpu_features.h"
#include "conversion/utf8/utf8_sequence.h"

namespace hanverto {

namespace {

// The rules of UTF-8 themselves (readSequence, write, ...) are in utf8_sequence.h.
using namespace utf8;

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

// The common case, kept out of readSequence: converts a run of ASCII and well-formed 2- and
// 3-byte sequences at s[i..), stopping (without consuming it) at anything else -- a 4-byte
// sequence, an ill-formed byte, or a sequence within the last three bytes -- which the caller
// then reads with readSequence, or once i reaches `stop`, so that the block decoder can take
// over again. Reads four bytes at once, so it needs i + 4 <= n.
inline void decodeCommonRun(const uint8_t* s, size_t n, size_t stop, size_t& i, char16_t* dst,
                            size_t& o) {
  while (i + 4 <= n && i < stop) {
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

// The encoder's common case: runs of ASCII, and of BMP characters above U+07FF two at a time
// (one 6-byte copy of their six bytes). Stops without consuming it at anything else (a unit
// 0080..07FF, a surrogate, or the last two units), which the caller encodes one by one.
// Stops as well once i reaches `stop`, so that the block encoder can take over again.
inline void encodeCommonRun(const char16_t* s, size_t n, size_t stop, size_t& i, uint8_t* dst,
                            size_t& o) {
  while (i + 3 <= n && i < stop) {
    const uint32_t c1 = s[i], c2 = s[i + 1];
    if (isBmpCharacterAbove7FF(c1) && isBmpCharacterAbove7FF(c2)) {
      const uint64_t six =
          littleEndian64(threeByteForm(c1) | (static_cast<uint64_t>(threeByteForm(c2)) << 24));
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

// Input the block code takes in one step, bytes and units; when the block code gives up, the
// scalar code runs for at least this much before the block code is tried again, so that one rare
// sequence does not keep the rest of the text on the slow path.
constexpr size_t kDecodeChunk = 64;
constexpr size_t kEncodeBlock = 8;

// ---- Block code for x86-64: SSE2, and SSSE3 chosen at run time ----------------------------
//
// Chinese text alternates short ASCII runs with short runs of 3-byte characters, so code that
// branches on each character's length mispredicts at every switch. The block code below treats
// 1-, 2- and 3-byte characters alike: lengths become bit masks, and a table indexed by the masks
// gives the byte shuffle (PSHUFB) that moves each character's bytes into place. Anything rarer
// (4-byte sequences, surrogates, ill-formed input) goes back to the scalar code above.

#if defined(__x86_64__)
#define HANVERTO_UTF8_BLOCKS 1

constexpr uint8_t kZeroLane = 0x80;  // a PSHUFB index that yields a zero byte

// Decoding works on groups of eight input bytes and decodes the characters that END in the
// group, so groups do not depend on each other. The key has one bit per byte that ends a
// character, for the group's eight bytes and the two before it (bits 0 and 1), which place the
// start of the first character. The group is loaded from two bytes before it, so byte p of the
// group is byte p + 2 of the load. For each character k, 16-bit lane k of `last` gets its last
// byte (low half) and the byte before it if the character has two or more bytes (high half);
// lane k of `lead` gets the lead byte of a 3-byte character in its high half.
struct DecodeGroup {
  uint8_t last[16];
  uint8_t lead[16];
};

struct DecodeGroupTable {
  DecodeGroup rows[1024]{};
  uint8_t units[1024]{};
  constexpr DecodeGroupTable() {
    for (unsigned key = 0; key < 1024; ++key) {
      DecodeGroup& row = rows[key];
      for (unsigned b = 0; b < 16; ++b) row.last[b] = row.lead[b] = kZeroLane;
      int previousEnd = (key & 2) ? -1 : (key & 1) ? -2 : -3;
      unsigned lane = 0;
      for (int end = 0; end < 8; ++end) {
        if (!(key & (4u << end))) continue;
        const int length = end - previousEnd;
        row.last[2 * lane] = static_cast<uint8_t>(end + 2);
        if (length >= 2) row.last[2 * lane + 1] = static_cast<uint8_t>(end + 1);
        if (length >= 3) row.lead[2 * lane + 1] = static_cast<uint8_t>(end);
        ++lane;
        previousEnd = end;
      }
      units[key] = static_cast<uint8_t>(lane);
    }
  }
};
constexpr DecodeGroupTable kDecodeGroups;

// Encoding works on four units at a time, each first spread to four bytes holding its 1-3
// UTF-8 bytes. The key is four bits "unit < 0x80" and above them four bits "unit < 0x800"; the
// row gathers the bytes that are used and says how many there are.
struct EncodeGroupTable {
  uint8_t shuffles[256][16]{};
  uint8_t bytes[256]{};
  constexpr EncodeGroupTable() {
    for (unsigned key = 0; key < 256; ++key) {
      unsigned out = 0;
      for (unsigned b = 0; b < 16; ++b) shuffles[key][b] = kZeroLane;
      for (unsigned unit = 0; unit < 4; ++unit) {
        const bool ascii = key & (1u << unit), small = key & (16u << unit);
        const unsigned length = ascii ? 1 : small ? 2 : 3;
        for (unsigned k = 0; k < length; ++k)
          shuffles[key][out++] = static_cast<uint8_t>(4 * unit + k);
      }
      bytes[key] = static_cast<uint8_t>(out);
    }
  }
};
constexpr EncodeGroupTable kEncodeGroups;

inline __m128i load16(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }

// Bytes the block decoder must have after i: a 64-byte chunk, the byte after it, the last
// group's load (to i + 70), and enough input left after the chunk (at least 34 bytes, of which
// a non-last chunk may leave 3 unread) that what follows is at least 8 units long. Each group
// stores 8 units, possibly more than it decodes; the later output overwrites the surplus.
constexpr size_t kDecodeRoom = 96;

// The shape of the 64-byte chunk v[0..4) at p (p[64] must be readable too): bit k of the result
// says byte k ends a character. 0 when the chunk holds anything but ASCII and well-formed 2- and
// 3-byte sequences (a well-formed chunk has an end among any three bytes in a row).
inline uint64_t chunkEnds(const uint8_t* p, const __m128i v[4]) {
  const __m128i belowLead = _mm_set1_epi8(-64);  // signed bytes below C0 that are negative
  const __m128i belowE0 = _mm_set1_epi8(-33);    // signed: above it are E0..FF (and ASCII)
  const __m128i evenMask = _mm_set1_epi8(static_cast<char>(0xFE));
  const __m128i c0 = _mm_set1_epi8(static_cast<char>(0xC0));
  const __m128i e0 = _mm_set1_epi8(static_cast<char>(0xE0));
  const __m128i ed = _mm_set1_epi8(static_cast<char>(0xED));
  const __m128i f0 = _mm_set1_epi8(static_cast<char>(0xF0));
  uint64_t high = 0, cont = 0, e0AndUp = 0, special = 0;
  for (unsigned k = 0; k < 4; ++k) {
    const unsigned shift = 16 * k;
    high |= static_cast<uint64_t>(_mm_movemask_epi8(v[k])) << shift;
    cont |= static_cast<uint64_t>(_mm_movemask_epi8(_mm_cmplt_epi8(v[k], belowLead))) << shift;
    e0AndUp |= static_cast<uint64_t>(_mm_movemask_epi8(_mm_cmpgt_epi8(v[k], belowE0))) << shift;
    // Bytes that need a closer look: C0, C1 (overlong), E0, ED (overlong or surrogate with
    // some second bytes), F0..FF (4-byte sequences and bytes that never occur).
    const __m128i odd = _mm_or_si128(
        _mm_or_si128(_mm_cmpeq_epi8(_mm_and_si128(v[k], evenMask), c0), _mm_cmpeq_epi8(v[k], e0)),
        _mm_or_si128(_mm_cmpeq_epi8(v[k], ed), _mm_cmpeq_epi8(_mm_max_epu8(v[k], f0), v[k])));
    special |= static_cast<uint64_t>(_mm_movemask_epi8(odd)) << shift;
  }
  const uint64_t lead = high & ~cont;     // C0..FF
  const uint64_t lead3 = high & e0AndUp;  // E0..FF
  // Each lead announces its continuation bytes; the chunk is well-formed in shape when the
  // continuation bytes are exactly the announced ones. A lead at its very end announces bytes
  // of the next chunk: the character is then left to it, unless it was cut short right there.
  if (((lead << 1) | (lead3 << 2)) != cont) return 0;
  const bool contAfter = isContinuation(p[kDecodeChunk]);
  const bool announcedAfter = ((lead >> 63) | (lead3 >> 62)) & 1;
  if (announcedAfter && !contAfter) return 0;
  while (special != 0) {
    const unsigned k = static_cast<unsigned>(__builtin_ctzll(special));
    special &= special - 1;
    const uint8_t b = p[k], next = p[k + 1];
    if (b == 0xE0 && next >= 0xA0) continue;
    if (b == 0xED && next <= 0x9F) continue;
    return 0;
  }
  return ~((cont >> 1) | (static_cast<uint64_t>(contAfter) << 63));
}

// Skips the well-formed 64-byte chunks at s[i..) made of ASCII and 2- and 3-byte sequences;
// returns at the first chunk that holds anything else, or near the end.
void validateChunks(const uint8_t* s, size_t n, size_t& i) {
  while (n - i > kDecodeChunk) {
    const uint8_t* p = s + i;
    __m128i v[4];
    for (unsigned k = 0; k < 4; ++k) v[k] = load16(p + 16 * k);
    const __m128i any = _mm_or_si128(_mm_or_si128(v[0], v[1]), _mm_or_si128(v[2], v[3]));
    if (_mm_movemask_epi8(any) == 0) {
      i += kDecodeChunk;
      continue;
    }
    const uint64_t ends = chunkEnds(p, v);
    if (ends == 0) return;
    i += kDecodeChunk - static_cast<size_t>(__builtin_clzll(ends));
  }
}

// Decodes 64-byte chunks at s[i..) made of ASCII and well-formed 2- and 3-byte sequences (up to
// the end of the last character that ends in the chunk). Returns at the first chunk that holds
// anything else, or when fewer than kDecodeRoom bytes remain; needs i >= 2, as group loads
// start two bytes early.
__attribute__((target("ssse3"))) void decodeChunks(const uint8_t* s, size_t n, size_t& i,
                                                   char16_t* dst, size_t& o) {
  if (i < 2) return;
  const __m128i low7 = _mm_set1_epi16(0x007F);
  const __m128i middle6 = _mm_set1_epi16(0x3F00);
  const __m128i zero = _mm_setzero_si128();
  while (n - i >= kDecodeRoom) {
    const uint8_t* p = s + i;
    __m128i v[4];
    for (unsigned k = 0; k < 4; ++k) v[k] = load16(p + 16 * k);
    const __m128i any = _mm_or_si128(_mm_or_si128(v[0], v[1]), _mm_or_si128(v[2], v[3]));
    if (_mm_movemask_epi8(any) == 0) {  // all ASCII
      for (unsigned k = 0; k < 4; ++k) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + o + 16 * k),
                         _mm_unpacklo_epi8(v[k], zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + o + 16 * k + 8),
                         _mm_unpackhi_epi8(v[k], zero));
      }
      i += kDecodeChunk;
      o += kDecodeChunk;
      continue;
    }
    const uint64_t ends = chunkEnds(p, v);
    if (ends == 0) return;
    // Group k decodes the characters that end in bytes 8k..8k+7.
    for (unsigned k = 0; k < 8; ++k) {
      const unsigned key = k == 0 ? static_cast<unsigned>(((ends & 0xFF) << 2) | 2)
                                  : static_cast<unsigned>((ends >> (8 * k - 2)) & 0x3FF);
      const DecodeGroup& row = kDecodeGroups.rows[key];
      const __m128i in = load16(p + 8 * k - 2);
      const __m128i last = _mm_shuffle_epi8(in, load16(row.last));
      const __m128i lead3Byte = _mm_shuffle_epi8(in, load16(row.lead));
      // Last byte: 7 bits (ASCII) or 6 (a continuation byte has bit 6 clear); the byte before:
      // 6 bits of a continuation byte or 5 of a 2-byte lead (bit 5 clear); a 3-byte lead: 4 bits,
      // which the shift by 4 moves to the top of the lane.
      const __m128i units = _mm_or_si128(
          _mm_or_si128(_mm_and_si128(last, low7), _mm_srli_epi16(_mm_and_si128(last, middle6), 2)),
          _mm_slli_epi16(lead3Byte, 4));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + o), units);
      o += kDecodeGroups.units[key];
    }
    i += kDecodeChunk - static_cast<size_t>(__builtin_clzll(ends));
  }
}

// Units the block encoder must have after i: the block of 8, and at least 17 more (of which a
// non-last call may leave one unread) so that what follows is at least 16 bytes long. Each
// group of four units stores 16 bytes, up to 12 of them used; the later output overwrites the
// rest. The stores stay within the caller's 3 bytes per unit.
constexpr size_t kEncodeRoom = 25;

// Encodes blocks of 8 units at s[i..) that hold no surrogate. Returns at the first block that
// does, or when fewer than kEncodeRoom units remain.
__attribute__((target("ssse3"))) void encodeBlocks(const char16_t* s, size_t n, size_t& i,
                                                   uint8_t* dst, size_t& o) {
  const __m128i asciiBits = _mm_set1_epi16(static_cast<short>(0xFF80));
  const __m128i top5 = _mm_set1_epi16(static_cast<short>(0xF800));
  const __m128i surrogate = _mm_set1_epi16(static_cast<short>(0xD800));
  const __m128i low6 = _mm_set1_epi16(0x3F);
  const __m128i middle6 = _mm_set1_epi16(0x3F00);
  const __m128i twoByteMarks = _mm_set1_epi16(static_cast<short>(0x80C0));
  const __m128i threeByteMarks = _mm_set1_epi16(static_cast<short>(0x80E0));
  const __m128i continuationMark = _mm_set1_epi16(0x80);
  const __m128i zero = _mm_setzero_si128();
  while (n - i >= kEncodeRoom) {
    const __m128i c = load16(s + i);
    // Sixteen ASCII units in a row are rare enough in Chinese text for this branch to be
    // predicted well there, unlike a test of eight, and save most of the work in English text.
    if (n - i >= kEncodeRoom + kEncodeBlock) {
      const __m128i d = load16(s + i + kEncodeBlock);
      if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(_mm_or_si128(c, d), asciiBits), zero)) ==
          0xFFFF) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + o), _mm_packus_epi16(c, d));
        i += 2 * kEncodeBlock;
        o += 2 * kEncodeBlock;
        continue;
      }
    }
    const __m128i top = _mm_and_si128(c, top5);
    if (_mm_movemask_epi8(_mm_cmpeq_epi16(top, surrogate)) != 0) return;
    const __m128i ascii = _mm_cmpeq_epi16(_mm_and_si128(c, asciiBits), zero);
    const __m128i small = _mm_cmpeq_epi16(top, zero);  // below 0x800
    const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_packs_epi16(ascii, small)));
    // Per unit, the first two bytes (low half, first byte lowest) and the third.
    const __m128i three = _mm_or_si128(_mm_or_si128(threeByteMarks, _mm_srli_epi16(c, 12)),
                                       _mm_and_si128(_mm_slli_epi16(c, 2), middle6));
    const __m128i two = _mm_or_si128(_mm_or_si128(twoByteMarks, _mm_srli_epi16(c, 6)),
                                     _mm_and_si128(_mm_slli_epi16(c, 8), middle6));
    const __m128i oneOrTwo = _mm_or_si128(_mm_and_si128(ascii, c), _mm_andnot_si128(ascii, two));
    const __m128i firstTwo =
        _mm_or_si128(_mm_and_si128(small, oneOrTwo), _mm_andnot_si128(small, three));
    const __m128i third = _mm_or_si128(_mm_and_si128(c, low6), continuationMark);
    const unsigned key0 = (mask & 0x0F) | ((mask >> 4) & 0xF0);
    const unsigned key1 = ((mask >> 4) & 0x0F) | ((mask >> 8) & 0xF0);
    const __m128i group0 = _mm_unpacklo_epi16(firstTwo, third);
    const __m128i group1 = _mm_unpackhi_epi16(firstTwo, third);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + o),
                     _mm_shuffle_epi8(group0, load16(kEncodeGroups.shuffles[key0])));
    o += kEncodeGroups.bytes[key0];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + o),
                     _mm_shuffle_epi8(group1, load16(kEncodeGroups.shuffles[key1])));
    o += kEncodeGroups.bytes[key1];
    i += kEncodeBlock;
  }
}


#else

void validateChunks(const uint8_t*, size_t, size_t&) {}
void decodeChunks(const uint8_t*, size_t, size_t&, char16_t*, size_t&) {}
void encodeBlocks(const char16_t*, size_t, size_t&, uint8_t*, size_t&) {}

#endif  // x86

}  // namespace

const char* utf8ErrorName(Utf8Error error) {
  switch (error) {
    case Utf8Error::None:
      return "well-formed";
    case Utf8Error::HeaderBits:
      return "byte that never occurs in UTF-8";
    case Utf8Error::TooShort:
      return "incomplete sequence";
    case Utf8Error::TooLong:
      return "stray continuation byte";
    case Utf8Error::Overlong:
      return "overlong form";
    case Utf8Error::TooLarge:
      return "value above U+10FFFF";
    case Utf8Error::Surrogate:
      return "encoded surrogate";
  }
  return "unknown error";
}

Utf8Result validateUtf8WithErrors(const char* src, size_t n) {
  const auto* s = reinterpret_cast<const uint8_t*>(src);
  size_t i = 0;
  while (i < n) {
    validateChunks(s, n, i);
    const size_t stop = std::min(n, i + kDecodeChunk);
    while (i < stop) {
      if (s[i] < 0x80) {
        while (i + 8 <= n && eightAscii(s + i)) i += 8;
        while (i < n && s[i] < 0x80) ++i;
        continue;
      }
      const Sequence q = readSequence(s + i, n - i);
      if (q.error != Utf8Error::None) return {q.error, i, 0};
      i += q.length;
    }
  }
  return {Utf8Error::None, n, 0};
}

// Decodes s[i..n) into dst from o, blocks first where the processor can, and every sequence that
// is not well-formed as onError(q, i) says: true to go on past it (having written what stands for
// it), false to stop there. Both advance i and o.
template <typename OnError>
void decodeUtf8(const uint8_t* s, size_t n, size_t& i, char16_t* dst, size_t& o, OnError onError) {
  const bool blocks = cpuHas(CpuFeature::Ssse3);
  while (i < n) {
    size_t stop = n;
    if (blocks) {
      decodeChunks(s, n, i, dst, o);
      stop = std::min(n, i + kDecodeChunk);
    }
    while (i < stop) {
      decodeCommonRun(s, n, stop, i, dst, o);
      if (i >= stop) break;
      if (s[i] < 0x80) {
        dst[o++] = s[i++];
        continue;
      }
      const Sequence q = readSequence(s + i, n - i);
      if (q.error == Utf8Error::None) {
        o += putUtf16(dst + o, q.value);
      } else if (!onError(q, o)) {
        return;
      }
      i += q.length;
    }
  }
}

Utf8Result convertUtf8ToUtf16WithErrors(const char* src, size_t n, char16_t* dst) {
  const auto* s = reinterpret_cast<const uint8_t*>(src);
  size_t i = 0, o = 0;
  Utf8Error error = Utf8Error::None;
  decodeUtf8(s, n, i, dst, o, [&error](const Sequence& q, size_t&) {
    error = q.error;
    return false;
  });
  if (error != Utf8Error::None) return {error, i, 0};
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
  decodeUtf8(s, n, i, dst, o, [&r, dst, last](const Sequence& q, size_t& out) {
    if (q.truncated && !last) return false;  // a cut sequence at the end waits for the next chunk
    dst[out++] = kReplacementCharacter;
    ++r.replaced;
    return true;
  });
  r.read = i;
  r.written = o;
  // The first U+FFFD stands where the first ill-formed sequence starts.
  if (r.replaced != 0) r.firstReplaced = validateUtf8WithErrors(src, i).position;
  return r;
}

CodecResult encodeUtf8Lenient(const char16_t* src, size_t n, char* out, bool last) {
  auto* dst = reinterpret_cast<uint8_t*>(out);
  const bool blocks = cpuHas(CpuFeature::Ssse3);
  CodecResult r;
  size_t i = 0, o = 0;
  bool waiting = false;  // a high surrogate at the end waits for its partner
  while (i < n && !waiting) {
    size_t stop = n;
    if (blocks) {
      encodeBlocks(src, n, i, dst, o);
      stop = std::min(n, i + kEncodeBlock);
    }
    while (i < stop) {
      encodeCommonRun(src, n, stop, i, dst, o);
      if (i >= stop) break;
      char32_t c = src[i];
      if (c < 0x80) {
        dst[o++] = static_cast<uint8_t>(c);
        ++i;
        continue;
      }
      if (isSurrogate(c)) {
        if (isHighSurrogate(c) && i + 1 < n && isLowSurrogate(src[i + 1])) {
          o += write(fromSurrogates(src[i], src[i + 1]), dst + o);
          i += 2;
          continue;
        }
        if (isHighSurrogate(c) && i + 1 == n && !last) {  // its partner may follow
          waiting = true;
          break;
        }
        c = kReplacementCharacter;
        if (r.replaced++ == 0) r.firstReplaced = i;
      }
      o += write(c, dst + o);
      ++i;
    }
  }
  r.read = i;
  r.written = o;
  return r;
}

}  // namespace hanverto
