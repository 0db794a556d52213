#include "conversion/codepage.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <memory>
#include <type_traits>
#include <vector>

#include "conversion/codepages/codepage_data.h"
#include "conversion/codepages/big5_hkscs_codec.h"
#include "conversion/codepages/flat_tables.h"
#include "conversion/codepages/gb18030_codec.h"
#include "conversion/codepages/hz_codec.h"
#include "conversion/codepages/simd/ascii_widening.h"
#include "conversion/codepages/simd/double_byte_blocks.h"
#include "conversion/codepages/simd/gathered_lookups.h"
#include "conversion/codepages/simd/utf8_block_encoder.h"
#include "conversion/codepages/utf16_codec.h"
#include "conversion/codepages/utf32_codec.h"
#include "conversion/encodings.h"
#include "conversion/platform/cpu_features.h"
#include "conversion/utf8/utf8_sequence.h"
#include "conversion/utf8_codec.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace hanverto {

namespace {

using utf8::isHighSurrogate;
using utf8::isLowSurrogate;
constexpr char16_t kReplacement = utf8::kReplacementCharacter;

// Units a conversion through UTF-16 takes at a time.
constexpr size_t kTranscodeChunk = 1024;

// The input a loop through UTF-16 takes at a time: kTranscodeChunk, or all of it where a side is
// HZ, whose codec stops only where the text is back in ASCII mode (a run of GB text is read whole).
size_t chunkOf(EncodingScheme a, EncodingScheme b, size_t n) {
  const bool whole = a == EncodingScheme::Hz || b == EncodingScheme::Hz;
  return whole ? std::max<size_t>(n, 1) : kTranscodeChunk;
}

// Length of the leading run of bytes below 0x80 in src[0..n), 16 at a time where it can.
size_t asciiRunLength(const unsigned char* src, size_t n) {
  size_t i = 0;
#if defined(__SSE2__)
  for (; i + 16 <= n; i += 16) {
    const int mask = _mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i)));
    if (mask != 0) return i + __builtin_ctz(static_cast<unsigned>(mask));
  }
#endif
  while (i < n && src[i] < 0x80) ++i;
  return i;
}

// Copies the leading ASCII run of src[0..n) as UTF-16 units; returns its length (every supported
// code page maps 0x00-0x7F to U+0000-U+007F). Nothing past the run is written: callers may keep
// text of their own after what a call returns.
size_t widenAscii(const unsigned char* src, size_t n, char16_t* dst) {
  size_t i = n >= 32 && cpuHas(CpuFeature::Avx2) ? widenAscii32(src, n, dst) : 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  for (; i + 16 <= n; i += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
    if (_mm_movemask_epi8(bytes) != 0) break;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_unpacklo_epi8(bytes, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i + 8), _mm_unpackhi_epi8(bytes, zero));
  }
#endif
  for (; i < n && src[i] < 0x80; ++i) dst[i] = src[i];
  return i;
}

// Copies the leading ASCII run of src[0..n) to dst and returns its length.
size_t copyAscii(const unsigned char* src, size_t n, unsigned char* dst) {
  size_t i = 0;
#if defined(__SSE2__)
  for (; i + 16 <= n; i += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
    if (_mm_movemask_epi8(bytes) != 0) break;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), bytes);
  }
#endif
  for (; i < n && src[i] < 0x80; ++i) dst[i] = src[i];
  return i;
}

// Copies the leading run of UTF-16 units below 0x80 as bytes; returns its length.
size_t narrowAscii(const char16_t* src, size_t n, unsigned char* dst) {
  size_t i = 0;
#if defined(__SSE2__)
  const __m128i high = _mm_set1_epi16(static_cast<short>(0xFF80));
  for (; i + 16 <= n; i += 16) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i + 8));
    const __m128i any = _mm_and_si128(_mm_or_si128(a, b), high);
    if (_mm_movemask_epi8(_mm_cmpeq_epi16(any, _mm_setzero_si128())) != 0xFFFF) break;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_packus_epi16(a, b));
  }
#endif
  for (; i < n && src[i] < 0x80; ++i) dst[i] = static_cast<unsigned char>(src[i]);
  return i;
}

// Writes exactly the bytes of one character whose EncodeTables::stored entry is v (an entry of 0,
// U+0000's, gives its zero byte); returns the new end.
inline unsigned char* putStored(unsigned v, unsigned char* out) {
  out[0] = static_cast<unsigned char>(v);
  if (v > 0xFF) {
    out[1] = static_cast<unsigned char>(v >> 8);
    return out + 2;
  }
  return out + 1;
}

// Where decoded characters go: UTF-16 units, bytes of UTF-8 or another code page straight away,
// or only their count. Within a block the sink writes through a Cursor that beginBlock() hands
// out and endBlock() takes back, a local of the block loop that stays in a register. blockChar()
// takes the character at index (next byte << 8 | byte) of DecodeTables::charAt and returns false,
// writing nothing of it, when the exact code must decide it.
struct Utf16Sink {
  char16_t* out;
  const uint16_t* charAt;
  size_t ascii(const unsigned char* src, size_t n) {
    const size_t k = widenAscii(src, n, out);
    out += k;
    return k;
  }
  void put(char16_t c) { *out++ = c; }
  using Cursor = char16_t*;
  Cursor beginBlock(bool) { return out; }
  bool blockChar(unsigned index, Cursor& o) {
    const uint16_t c = charAt[index];
    if (c == 0) return false;
    *o++ = c;
    return true;
  }
  void blockPut(char16_t c, Cursor& o) { *o++ = c; }
  void endBlock(Cursor o) { out = o; }
};

// Writes UTF-16 as Utf16Sink does, but each byte of input that forms no character as its escape
// (CodePage::decodeEscapingBytes) instead of one U+FFFD for the piece.
struct EscapingUtf16Sink : Utf16Sink {};

// Writes the replacement for the piece bytes[0..count) of input that forms no character.
template <typename Sink>
inline void putReplacement(Sink& sink, const unsigned char* bytes, size_t count) {
  if constexpr (std::is_same_v<Sink, EscapingUtf16Sink>) {
    for (size_t k = 0; k < count; ++k) sink.put(static_cast<char16_t>(kFirstByteEscape + bytes[k]));
  } else {
    sink.put(kReplacement);
  }
}

// Counts the units a decode would write, writing nothing: what a measuring call needs.
struct CountSink {
  size_t count = 0;
  size_t ascii(const unsigned char* src, size_t n) {
    const size_t k = asciiRunLength(src, n);
    count += k;
    return k;
  }
  void put(char16_t) { ++count; }
  // The units of a whole block at p. Counting needs no table for most characters: a character is
  // one unit, valid or not, except a bad pair whose second byte is ASCII, which is a U+FFFD and
  // that byte again.
  void block(const BlockCharacters& block, const unsigned char* p, const DecodeTables& tables) {
    count += static_cast<size_t>(__builtin_popcountll(block.starts));
    const uint64_t beforeAscii = block.leadBytes & ~(block.high >> 1) & ~(1ull << 63);
    if (tables.asciiTrailsAreRange) {
      count += static_cast<size_t>(
          __builtin_popcountll(beforeAscii & (findBytesBelowTrails(p) >> 1)));
      return;
    }
    for (uint64_t leads = beforeAscii; leads != 0; leads &= leads - 1) {
      const unsigned j = static_cast<unsigned>(__builtin_ctzll(leads));
      count += tables.charAt[static_cast<unsigned>(p[j + 1]) << 8 | p[j]] == 0;
    }
  }
};

// The output of a sink that writes bytes, whose block stores run up to three bytes past the end
// of what they write. That is harmless where enough input follows to write over them (see
// decodeBlocks); otherwise a block's bytes go into `block` (room for kBlockBytes and the spare
// bytes) and are copied out exactly at its end, so nothing is written past what the call returns.
template <size_t kBlockBytes>
struct ByteOutput {
  explicit ByteOutput(unsigned char* start) : out(start) {}
  unsigned char* out;
  unsigned char block[kBlockBytes + 4];
  bool direct = false;

  size_t ascii(const unsigned char* src, size_t n) {
    const size_t k = copyAscii(src, n, out);
    out += k;
    return k;
  }
  // Where a block's bytes go.
  unsigned char* beginBytes(bool storesAheadCovered) {
    direct = storesAheadCovered;
    return direct ? out : block;
  }
  // The block's bytes end at `end`.
  void endBytes(unsigned char* end) {
    if (direct) {
      out = end;
      return;
    }
    const size_t k = static_cast<size_t>(end - block);
    std::memcpy(out, block, k);
    out += k;
  }
};

// Writes a block's characters four bytes at a time, from a table of their UTF-8 bytes.
struct Utf8Sink : ByteOutput<3 * 64> {
  Utf8Sink(unsigned char* start, const uint32_t* table) : ByteOutput(start), utf8At(table) {}
  const uint32_t* utf8At;

  // Table code pages hold BMP characters only, never surrogates.
  void put(char16_t c) { out += utf8::write(c, out); }
  using Cursor = unsigned char*;
  Cursor beginBlock(bool storesAheadCovered) { return beginBytes(storesAheadCovered); }
  bool blockChar(unsigned index, Cursor& o) {
    const uint32_t bytes = utf8At[index];
    std::memcpy(o, &bytes, 4);
    o += bytes >> 24;
    return bytes != 0;
  }
  void blockPut(char16_t c, Cursor& o) { o += utf8::write(c, o); }
  void endBlock(Cursor o) { endBytes(o); }
};

// Bytes of another table code page straight away: each character's bytes from the target's
// EncodeTables::stored (one or two), '?' where the target lacks the character. In blocks a
// character takes one load from transcodeTable() and one 4-byte store, with no branch on what the
// character is.
struct CodePageSink : ByteOutput<2 * 64> {
  CodePageSink(unsigned char* start, const uint32_t* table, const uint16_t* toStored)
      : ByteOutput(start), bytesAt(table), stored(toStored) {}
  const uint32_t* bytesAt;
  const uint16_t* stored;
  size_t lacking = 0;  // characters the target lacks, other than the U+FFFDs decoding wrote

  void put(char16_t c) {
    const unsigned v = stored[c];
    if (v == 0 && c != 0) {
      *out++ = '?';
      lacking += c != kReplacement;
      return;
    }
    out = putStored(v, out);
  }
  struct Cursor {
    unsigned char* out;
    size_t lacking;
  };
  Cursor beginBlock(bool storesAheadCovered) { return {beginBytes(storesAheadCovered), 0}; }
  bool blockChar(unsigned index, Cursor& o) {
    const uint32_t v = bytesAt[index];
    std::memcpy(o.out, &v, 4);
    o.out += v >> 24;
    o.lacking += (v & kTranscodedLacking) != 0;
    return v != 0;
  }
  // A block whose characters all keep their byte count, as nearly all do between 936 and 950:
  // the block is copied and each non-ASCII character written over where it was, stores at fixed
  // places that wait on no lookup. Writes 64 bytes at `out` (so only where stores ahead are
  // covered) and returns false, moving nothing on, when a character changes its count, is none
  // the table knows or is one the target lacks; the block then goes character by character.
  bool sameLengthBlock(const BlockCharacters& block, const unsigned char* p) {
    std::memcpy(out, p, 64);
    uint32_t changed = 0;
    for (uint64_t leads = block.leadBytes; leads != 0; leads &= leads - 1) {
      const unsigned j = static_cast<unsigned>(__builtin_ctzll(leads));
      uint16_t pair;
      std::memcpy(&pair, p + j, 2);
      const uint32_t v = bytesAt[pair];
      std::memcpy(out + j, &v, 2);
      changed |= (v >> 24) ^ 2;
    }
    for (uint64_t singles = block.starts & block.high & ~block.leadBytes; singles != 0;
         singles &= singles - 1) {
      const unsigned j = static_cast<unsigned>(__builtin_ctzll(singles));
      const uint32_t v = bytesAt[p[j + 1] << 8 | p[j]];
      out[j] = static_cast<unsigned char>(v);
      changed |= ((v >> 24) ^ 1) | (v & kTranscodedLacking);  // a lacking one is counted there
    }
    if (changed != 0) return false;
    out += block.length;
    return true;
  }
  void endBlock(Cursor o) {
    lacking += o.lacking;
    endBytes(o.out);
  }
};

// Bit j set where byte j of the 64 at `block` is a digit, 0x30-0x39: the second and fourth bytes
// of a GB 18030 four-byte code.
uint64_t findDigits(const unsigned char* block) {
  uint64_t found = 0;
#if defined(__SSE2__)
  for (unsigned k = 0; k < 4; ++k) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * k));
    // Signed compares: bytes 80-FF are negative, so below 0x30 as well.
    const __m128i digit = _mm_and_si128(_mm_cmpgt_epi8(bytes, _mm_set1_epi8(0x2F)),
                                        _mm_cmplt_epi8(bytes, _mm_set1_epi8(0x3A)));
    found |= static_cast<uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(digit))) << (16 * k);
  }
#else
  for (unsigned j = 0; j < 64; ++j) found |= static_cast<uint64_t>(block[j] - 0x30u <= 9u) << j;
#endif
  return found;
}

// The bits set in x, in a few instructions: the x86-64 baseline has no popcnt, and the library
// call __builtin_popcountll becomes there costs more than this.
inline unsigned bitCount(uint64_t x) {
  x -= (x >> 1) & 0x5555555555555555u;
  x = (x & 0x3333333333333333u) + ((x >> 2) & 0x3333333333333333u);
  x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0Fu;
  return static_cast<unsigned>((x * 0x0101010101010101u) >> 56);
}

// A GB 18030 block to UTF-16 with no branch on what its characters are, as text with many
// four-byte codes needs: a branch per four-byte code inside the block loop is one mispredicted
// each time. The block sees a four-byte code as two pairs of a lead byte and a digit (no two-byte
// code has a digit for its second byte); taken in order, the first, third, ... of those pairs
// begin codes and the others end them. A code whose first pair ends the block is left to the next
// block, which starts with it. The other characters are written from charAt at once, with a slot
// left for each code, and the codes go into their slots afterwards. Returns the bytes decoded; 0,
// the output not moved on, for a block without codes (whose one branch per character the usual
// way always predicts) and when a character is none charAt or gb18030::fourByteBmp knows or a
// code's pairs are not where they should be: the block then goes character by character, which
// finds where exactly.
size_t decodeGb18030Block(const BlockCharacters& block, const unsigned char* p, Utf16Sink& sink) {
  uint64_t digitPairs = block.leadBytes & (findDigits(p) >> 1);
  if (digitPairs == 0) return 0;
  uint64_t odd = digitPairs;  // bit j: an odd number of digit pairs at or before j
  for (unsigned shift = 1; shift < 64; shift <<= 1) odd ^= odd << shift;
  // The first pair of a code that the block cuts, if any, is the last pair and starts a code.
  const uint64_t lastPair = uint64_t{1} << (block.length - 2);
  const uint64_t cut = digitPairs & lastPair & (0 - (odd >> 63));
  digitPairs &= ~cut;
  const uint64_t codeStarts = digitPairs & odd;
  const uint64_t codeEnds = digitPairs & ~odd;
  // Every code whole in the block: its four bytes end before block.length.
  const uint64_t lastCodeStart = uint64_t{1} << (block.length - 4);
  if (codeEnds != codeStarts << 2 || codeStarts > lastCodeStart) return 0;
  const uint64_t starts = block.starts & ~codeEnds & ~cut;
  char16_t* const out = sink.out;
  char16_t* o = out;
  unsigned missing = 0;  // characters charAt lacks, codes included
  for (uint64_t rest = starts; rest != 0; rest &= rest - 1) {
    const unsigned j = static_cast<unsigned>(__builtin_ctzll(rest));
    uint16_t pair;  // the byte and the next one, the byte lowest
    std::memcpy(&pair, p + j, 2);
    const char16_t c = sink.charAt[pair];
    *o++ = c;
    missing += c == 0;
  }
  bool known = missing == bitCount(codeStarts);
  for (uint64_t rest = codeStarts; rest != 0; rest &= rest - 1) {
    const unsigned j = static_cast<unsigned>(__builtin_ctzll(rest));
    char16_t& slot = out[bitCount(starts & ((uint64_t{1} << j) - 1))];
    const char16_t c = gb18030::fourByteBmp(p + j);
    known &= (slot == 0) & (c != 0);
    slot = c;
  }
  if (!known) return 0;
  sink.out = o;
  return block.length - (cut != 0 ? 2 : 0);
}

// Decodes whole 64-byte blocks of a double-byte code page while every character in them is one
// DecodeTables::charAt knows, at least 65 bytes remain (the last character of a block may read the
// byte after it) and the block does not end inside a character. Returns the bytes read; the
// character it stops at is the exact code's. A sink may store a few bytes past its output while
// at least 129 bytes remain at the start of a block: at least 66 then remain wherever this stops,
// which decode (every two input bytes give at least one character, every four in GB 18030) to far
// more than that.
//
// With kFourBytes (GB 18030) the four-byte codes of BMP characters (gb18030::fourByteBmp) too:
// the blocks see such a code as two pairs that charAt lacks, and where the first pair stops them
// the code is taken whole; the block's characters after it start where it sees them start.
template <typename Sink, bool kFourBytes = false>
size_t decodeBlocks(const DecodeTables& tables, const unsigned char* src, size_t n, Sink& sink) {
  size_t i = 0;
  while (n - i >= 65) {
    const BlockCharacters block = findBlockCharacters(src + i, tables.leads);
    if (block.ascii) {  // the whole ASCII run, however long, in one go
      i += sink.ascii(src + i, n - i);
      continue;
    }
    const unsigned char* p = src + i;
    if constexpr (std::is_same_v<Sink, CountSink>) {
      sink.block(block, p, tables);
    } else {
      const bool storesAheadCovered = n - i >= 129;
      if constexpr (std::is_same_v<Sink, CodePageSink>) {
        if (storesAheadCovered && sink.sameLengthBlock(block, p)) {
          i += block.length;
          continue;
        }
      }
      if constexpr (kFourBytes && std::is_same_v<Sink, Utf16Sink>) {
        if (const size_t decoded = decodeGb18030Block(block, p, sink); decoded != 0) {
          i += decoded;
          continue;
        }
      }
      auto cursor = sink.beginBlock(storesAheadCovered);
      for (uint64_t starts = block.starts; starts != 0; starts &= starts - 1) {
        const unsigned j = static_cast<unsigned>(__builtin_ctzll(starts));
        uint16_t pair;  // the byte and the next one, the byte lowest
        std::memcpy(&pair, p + j, 2);
        if (sink.blockChar(pair, cursor)) continue;
        if constexpr (kFourBytes) {
          const char16_t c = j + 3 < block.length ? gb18030::fourByteBmp(p + j) : 0;
          if (c != 0) {
            sink.blockPut(c, cursor);
            starts &= ~(uint64_t{1} << (j + 2));
            continue;
          }
        }
        sink.endBlock(cursor);
        return i + j;
      }
      sink.endBlock(cursor);
    }
    i += block.length;
  }
  return i;
}

template <typename Sink>
CodecResult decodeTable(const CodePageData& table, const DecodeTables* tables,
                        const unsigned char* src, size_t n, Sink& sink, bool last) {
  const bool doubleByte = tables != nullptr;
  size_t i = 0;
  size_t replaced = 0;
  size_t firstReplaced = kNothingReplaced;
  while (i < n) {
    // Whole blocks first; where they stop, a few characters the way below, then blocks again.
    size_t fastEnd = n;
    if (doubleByte && tables->blocks) {
      i += decodeBlocks(*tables, src + i, n - i, sink);
      fastEnd = std::min(n, i + 8);
    }
    // ASCII and two-byte characters, looked up in one table read. It stops at anything else,
    // which the rest of this loop handles before coming back here.
    while (doubleByte && i + 1 < fastEnd) {
      const unsigned b = src[i];
      const unsigned t = src[i + 1];
      if ((b | t) < 0x80) {
        i += sink.ascii(src + i, n - i);
        continue;
      }
      const bool ascii = b < 0x80;
      const char16_t pair = tables->charAt[ascii ? 0 : (t << 8) | b];
      if (!ascii && (pair == 0 || table.singleByte[b] != kLeadByte)) break;
      sink.put(ascii ? static_cast<char16_t>(b) : pair);
      i += ascii ? 1 : 2;
    }
    if (i == n) break;
    const unsigned b = src[i];
    if (b < 0x80) {
      i += sink.ascii(src + i, n - i);
      continue;
    }
    const uint16_t single = table.singleByte[b];
    if (single != kLeadByte) {
      if (single == kInvalidByte) {
        putReplacement(sink, src + i, 1);
        if (replaced++ == 0) firstReplaced = i;
      } else {
        sink.put(single);
      }
      ++i;
      continue;
    }
    if (i + 1 == n && !last) break;  // the trail byte comes with the next chunk
    const char16_t pair = i + 1 < n ? tables->charAt[src[i + 1] << 8 | b] : 0;
    if (pair != 0) {  // the loop above stopped short of it
      sink.put(pair);
      i += 2;
      continue;
    }
    // A bad pair swallows its second byte unless that byte is ASCII: a quote, backslash or line
    // break after a stray lead byte must survive. A lead byte at the very end is one bad byte.
    const size_t bad = (i + 1 == n || src[i + 1] < 0x80) ? 1 : 2;
    putReplacement(sink, src + i, bad);
    if (replaced++ == 0) firstReplaced = i;
    i += bad;
  }
  CodecResult r;
  r.read = i;
  r.replaced = replaced;
  r.firstReplaced = firstReplaced;
  return r;
}

// Whether src[0..16) are all below 0x80.
inline bool sixteenAscii(const char16_t* src) {
#if defined(__SSE2__)
  const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
  const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 8));
  const __m128i any = _mm_and_si128(_mm_or_si128(a, b), _mm_set1_epi16(static_cast<short>(0xFF80)));
  return _mm_movemask_epi8(_mm_cmpeq_epi16(any, _mm_setzero_si128())) == 0xFFFF;
#else
  unsigned any = 0;
  for (int k = 0; k < 16; ++k) any |= src[k];
  return any < 0x80;
#endif
}

// Encodes src[i..end) while every unit is a character the table has, without a branch on the
// character's byte count: each one stores two bytes and moves on by one or two. The second byte of
// a one-byte character lands where the next character starts, so the caller keeps at least one
// written character after `end`. Stops at the first unit the table lacks; returns where it stopped.
inline size_t encodeKnownUnits(const uint16_t* stored, const char16_t* src, size_t i, size_t end,
                               unsigned char*& out) {
  unsigned char* o = out;
  for (; i < end; ++i) {
    const unsigned c = src[i];
    const unsigned v = stored[c];
    if (v == 0 && c != 0) break;
    const uint16_t pair = static_cast<uint16_t>(v);
    std::memcpy(o, &pair, 2);
    const unsigned two = (v + 0xFF00u) >> 16;  // 1 when the character takes two bytes
    o += 1 + two;
  }
  out = o;
  return i;
}

CodecResult encodeTable(const uint16_t* stored, const char16_t* src, size_t n, unsigned char* dst,
                        bool last) {
  CodecResult r;
  size_t i = 0;
  unsigned char* out = dst;
  while (i < n) {
    // Mixed text switches between ASCII and other characters every few units, so both go through
    // one branch-free loop, 16 units at a time; whole blocks of ASCII are narrowed at once. The
    // last two units are left to the exact code below: it always writes over the loop's spare
    // byte (the first of them is never held back), and nothing is written past the result.
    while (i + 2 < n) {
      if (i + 18 <= n && sixteenAscii(src + i)) {
        const size_t k = narrowAscii(src + i, n - 2 - i, out);
        i += k;
        out += k;
        continue;
      }
      const size_t end = std::min(i + 16, n - 2);
      i = encodeKnownUnits(stored, src, i, end, out);
      if (i < end) break;
    }
    if (i == n) break;
    const char16_t c = src[i];
    const unsigned v = c < 0x80 ? c : stored[c];
    if (v != 0 || c == 0) {
      out = putStored(v, out);
      ++i;
      continue;
    }
    if (isHighSurrogate(c)) {
      if (i + 1 == n && !last) break;  // its low half comes with the next chunk
      // No supported code page has characters beyond the BMP: a pair is one missing character.
      if (r.replaced == 0) r.firstReplaced = i;
      if (i + 1 < n && isLowSurrogate(src[i + 1])) ++i;
    } else if (r.replaced == 0) {
      r.firstReplaced = i;
    }
    *out++ = '?';
    ++r.replaced;
    ++i;
  }
  r.read = i;
  r.written = static_cast<size_t>(out - dst);
  return r;
}

// The BMP character of a well-formed 2- or 3-byte UTF-8 sequence at src[0..n), with its length;
// length 0 for anything else (ASCII, 4-byte sequences, ill-formed or cut sequences).
inline size_t shortUtf8Sequence(const unsigned char* src, size_t n, char16_t& c) {
  const utf8::Sequence q = utf8::readSequence(src, n);
  if (q.error != Utf8Error::None || q.length < 2 || q.length > 3) return 0;
  c = static_cast<char16_t>(q.value);
  return q.length;
}

// Where in UTF-8 s[0..n) the sequence starts that lenient decoding turns into unit `unit`: each
// ASCII byte, well-formed sequence or maximal ill-formed subpart gives one unit, a sequence above
// U+FFFF two.
size_t utf8OffsetOfUnit(const unsigned char* s, size_t n, size_t unit) {
  size_t at = 0;
  for (size_t units = 0; at < n && units < unit;) {
    if (s[at] < 0x80) {
      ++at;
      ++units;
      continue;
    }
    const utf8::Sequence q = utf8::readSequence(s + at, n - at);
    units += q.error == Utf8Error::None && q.value >= 0x10000 ? 2 : 1;
    if (units > unit) break;  // `unit` is the low surrogate of this one
    at += q.length;
  }
  return std::min(at, n);
}

// UTF-8 to a table code page in one pass. ASCII and well-formed 2- and 3-byte sequences are
// handled inline; anything else (4-byte sequences, ill-formed bytes, a sequence cut by the end)
// goes through the lenient decoder a few bytes at a time, which gives the same result as
// decoding the whole input, since it starts and stops only on sequence boundaries.
CodecResult encodeTableFromUtf8(const uint16_t* stored, const unsigned char* src, size_t n,
                                unsigned char* dst, bool last) {
  CodecResult r;
  size_t i = 0;
  unsigned char* out = dst;
  const bool inBlocks = cpuHas(CpuFeature::Ssse3);
  while (i < n) {
    if (inBlocks) {
      // Four characters at a time where the processor can; what the blocks stop at is done
      // below, one sequence, before they take over again.
      i += encodeUtf8InBlocks(stored, src + i, n - i, out);
    }
    // Otherwise the common sequences inline: ASCII (runs copied a block at a time) and
    // well-formed 2- and 3-byte sequences of characters the code page has. It stops at anything
    // else. Every write is exact: nothing past the returned count is touched.
    while (!inBlocks && i + 3 < n) {
      const unsigned b0 = src[i];
      if (b0 < 0x80) {
        if (src[i + 1] < 0x80) {
          const size_t k = copyAscii(src + i, n - i, out);
          i += k;
          out += k;
        } else {
          *out++ = static_cast<unsigned char>(b0);  // ASCII is itself in every code page
          ++i;
        }
        continue;
      }
      unsigned c;
      const size_t length = utf8::readTwoOrThreeBytes(src + i, c);
      if (length == 0) break;
      const unsigned v = stored[c];
      if (v == 0) break;
      out = putStored(v, out);
      i += length;
    }
    if (i == n) break;
    if (src[i] < 0x80) {
      const size_t k = copyAscii(src + i, n - i, out);
      i += k;
      out += k;
      continue;
    }
    char16_t c = 0;
    const size_t length = shortUtf8Sequence(src + i, n - i, c);
    if (length != 0) {
      const unsigned v = stored[c];
      if (v != 0) {
        out = putStored(v, out);
      } else {
        *out++ = '?';
        if (r.replaced++ == 0) r.firstReplaced = i;
      }
      i += length;
      continue;
    }
    // Four bytes hold any one sequence; the decoder leaves one cut by the end of them unread.
    const size_t span = std::min<size_t>(4, n - i);
    const bool spanIsLast = last && i + span == n;
    char16_t units[4];
    const CodecResult d =
        decodeUtf8Lenient(reinterpret_cast<const char*>(src + i), span, units, spanIsLast);
    if (d.read == 0) break;  // an incomplete sequence at the end of a chunk
    const CodecResult e = encodeTable(stored, units, d.written, out, true);
    out += e.written;
    if (r.replaced == 0 && e.replaced != 0) {
      r.firstReplaced = i + utf8OffsetOfUnit(src + i, d.read, e.firstReplaced);
    }
    r.replaced += e.replaced;  // a U+FFFD from the decoder is itself missing from the code page
    i += d.read;
  }
  r.read = i;
  r.written = static_cast<size_t>(out - dst);
  return r;
}

// Where in src[0..n), looking 16 bytes at a time, a run of 64 ASCII bytes starts; n when there is
// none (or it is too near the end to tell). Shorter runs, as in Chinese text, are not worth a
// call of their own.
size_t asciiRunStart(const unsigned char* src, size_t n) {
  size_t i = 0;
#if defined(__SSE2__)
  const auto load = [src](size_t at) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + at));
  };
  for (; i + 64 <= n; i += 16) {
    const __m128i any = _mm_or_si128(_mm_or_si128(load(i), load(i + 16)),
                                     _mm_or_si128(load(i + 32), load(i + 48)));
    if (_mm_movemask_epi8(any) == 0) return i;
  }
#endif
  return n;
}

// UTF-8 straight to UTF-16LE at an even address (which lenient decoding writes, well-formed UTF-16
// being UTF-16LE in memory): runs of ASCII widened in blocks, the text between them through the
// lenient decoder. An ASCII byte is never part of a sequence, so text that ends before one decodes
// alone as it would within the whole.
CodecResult utf8ToUtf16Le(const unsigned char* src, size_t n, char16_t* dst, bool last) {
  CodecResult r;
  size_t i = 0;
  char16_t* out = dst;
  while (i < n) {
    const size_t k = widenAscii(src + i, n - i, out);
    i += k;
    out += k;
    if (i == n) break;
    const size_t end = i + asciiRunStart(src + i, n - i);
    const CodecResult d = decodeUtf8Lenient(reinterpret_cast<const char*>(src + i), end - i, out,
                                            end < n || last);
    if (d.replaced != 0 && r.replaced == 0) r.firstReplaced = i + d.firstReplaced;
    r.replaced += d.replaced;
    out += d.written;
    i += d.read;
    if (i < end) break;  // a sequence cut by the end of the chunk
  }
  r.read = i;
  r.written = 2 * static_cast<size_t>(out - dst);
  return r;
}

// UTF-16LE at an even address straight to UTF-8: the units as they lie in memory, through the
// lenient encoder, which writes a lone surrogate as U+FFFD as decoding UTF-16 does, and holds back
// a high surrogate at the end of a chunk as it does; an odd last byte of the input is one U+FFFD
// more, and is left for the next chunk otherwise.
CodecResult utf16LeToUtf8(const char* src, size_t n, char* dst, bool last) {
  CodecResult r = encodeUtf8Lenient(reinterpret_cast<const char16_t*>(src), n / 2, dst, last);
  r.read *= 2;
  if (r.replaced != 0) r.firstReplaced *= 2;
  if (last && n % 2 != 0) {
    std::memcpy(dst + r.written, "\xEF\xBF\xBD", 3);
    r.written += 3;
    r.read = n;
    if (r.replaced++ == 0) r.firstReplaced = n - 1;
  }
  return r;
}

// Writes units from an exact decoder (whole characters: a surrogate only as part of a pair).
template <typename Sink>
inline void putUnits(Sink& sink, const char16_t* units, size_t count) {
  if constexpr (std::is_same_v<Sink, Utf8Sink>) {
    sink.out += encodeUtf8Lenient(units, count, reinterpret_cast<char*>(sink.out)).written;
  } else {
    for (size_t k = 0; k < count; ++k) sink.put(units[k]);
  }
}

inline bool isLeadByte(const LeadByteRanges& leads, unsigned b) {
  return (b >= leads.first[0] && b <= leads.last[0]) || (b >= leads.first[1] && b <= leads.last[1]);
}

// GB 18030 or Big5-HKSCS: ASCII and the BMP characters of one- and two-byte codes, which `tables`
// holds, in whole blocks and runs as a table code page decodes them; anything else (four-byte
// codes, characters beyond U+FFFF, the codes of two characters, bad bytes) one piece at a time
// through the codec's exact decoder, which alone decides what is an error and what is read again.
template <bool kFourBytes, typename Sink>
CodecResult decodeWithBlocks(const DecodeTables& tables, ExactDecoder exact,
                             const unsigned char* src, size_t n, Sink& sink, bool last) {
  CodecResult r;
  size_t i = 0;
  while (i < n) {
    i += decodeBlocks<Sink, kFourBytes>(tables, src + i, n - i, sink);
    // Where the blocks stop (or are too short to start), a few characters one at a time.
    const size_t fastEnd = std::min(n, i + 16);
    while (i + 1 < fastEnd) {
      const unsigned b = src[i];
      const unsigned t = src[i + 1];
      if (b < 0x80) {
        if (t < 0x80) {
          i += sink.ascii(src + i, n - i);
        } else {
          sink.put(static_cast<char16_t>(b));
          ++i;
        }
        continue;
      }
      const char16_t c = tables.charAt[t << 8 | b];
      if (c == 0) {
        const char16_t four = kFourBytes && i + 3 < n ? gb18030::fourByteBmp(src + i) : 0;
        if (four == 0) break;
        sink.put(four);
        i += 4;
        continue;
      }
      sink.put(c);
      i += isLeadByte(tables.leads, b) ? 2 : 1;
    }
    if (i == n) break;
    // Four bytes hold any one sequence; the exact decoder leaves one cut by the end of them
    // unread unless they end the input.
    const size_t span = std::min<size_t>(4, n - i);
    char16_t units[4];
    const CodecResult d = exact(src + i, span, units, last && i + span == n);
    if (d.read == 0) break;  // the rest comes with the next chunk
    putUnits(sink, units, d.written);
    if (d.replaced != 0 && r.replaced == 0) r.firstReplaced = i + d.firstReplaced;
    r.replaced += d.replaced;
    i += d.read;
  }
  r.read = i;
  return r;
}

// The bytes of a character from a table such as gb18030::bmpCodes(): the count in the top byte,
// except that a top byte from 0x30 on is the last of four bytes.
inline unsigned codeLength(uint32_t v) {
  const unsigned top = v >> 24;
  return top < 4 ? top : 4;
}

// UTF-16 to GB 18030 or Big5-HKSCS: the characters `codes` has (bmpCodes() of the codec) 16 at a
// time with one 4-byte store each, runs of ASCII narrowed at once, anything else (surrogates,
// characters without a code, Ê and ê of Big5-HKSCS) through the codec's exact encoder. The last
// eight units always go through the exact code, which writes over the stores' three spare bytes
// (at least one byte for every two units, a pair the target lacks being one '?', and the last
// unit perhaps held back), so nothing is written past the result.
CodecResult encodeWithBmpCodes(const uint32_t* codes, ExactEncoder exact, const char16_t* src,
                               size_t n, unsigned char* dst, bool last) {
  CodecResult r;
  size_t i = 0;
  unsigned char* out = dst;
  while (i < n) {
    while (i + 8 < n) {
      if (i + 24 <= n && sixteenAscii(src + i)) {
        const size_t k = narrowAscii(src + i, n - 8 - i, out);
        i += k;
        out += k;
        continue;
      }
      const size_t end = std::min(i + 16, n - 8);
      unsigned char* o = out;
      for (; i < end; ++i) {
        const uint32_t v = codes[src[i]];
        if (v == 0) break;
        std::memcpy(o, &v, 4);
        o += codeLength(v);
      }
      out = o;
      if (i < end) break;
    }
    if (i == n) break;
    // Two units hold any one character; a high surrogate (or Ê, ê) ending them waits for what
    // follows unless they end the input.
    const size_t span = std::min<size_t>(2, n - i);
    const CodecResult e = exact(src + i, span, out, last && i + span == n);
    if (e.read == 0) break;  // the rest comes with the next chunk
    if (e.replaced != 0 && r.replaced == 0) r.firstReplaced = i + e.firstReplaced;
    r.replaced += e.replaced;
    out += e.written;
    i += e.read;
  }
  r.read = i;
  r.written = static_cast<size_t>(out - dst);
  return r;
}

// Characters the scalar loop takes where the blocks stop before handing back to them: enough to
// pass a rare character and the few after it, which would stop a block again.
constexpr unsigned kScalarRun = 4;

// UTF-8 to GB 18030 or Big5-HKSCS: four characters at a time through encodeUtf8InBlocks with the
// one- and two-byte codes (shortCodes), where the processor can; otherwise, and where the blocks
// stop, ASCII and well-formed 2- and 3-byte sequences inline with `codes`; anything else (4-byte
// sequences, ill-formed bytes, Ê and ê, characters without a code) a few bytes at a time through
// the lenient UTF-8 decoder and the exact encoder, which start and stop on sequence boundaries,
// so the result is that of decoding the whole input and encoding it. U+FFFD, for ill-formed UTF-8,
// is counted once: by the decoder, or by the encoder where the target lacks it.
CodecResult encodeFromUtf8WithBmpCodes(const uint16_t* shortCodes, const uint32_t* codes,
                                       ExactEncoder exact, const unsigned char* src, size_t n,
                                       unsigned char* dst, bool last) {
  unsigned char replacementBytes[4];
  const bool lacksReplacement = exact(&kReplacement, 1, replacementBytes, true).replaced != 0;
  const bool inBlocks = cpuHas(CpuFeature::Ssse3);
  CodecResult r;
  size_t i = 0;
  unsigned char* out = dst;
  while (i < n) {
    // The blocks' spare byte near the end is written over by what follows, which the last eight
    // bytes always give even when Ê or ê and a cut sequence are held back from them.
    if (inBlocks && n - i > 8) i += encodeUtf8InBlocks(shortCodes, src + i, n - i - 8, out);
    // A 4-byte store per character while enough input follows to write over its spare bytes,
    // exact writes near the end. With the blocks, kScalarRun characters or ASCII runs here (from
    // the one they stopped at), then the blocks again.
    bool handled = false;
    for (unsigned taken = 0; i + 3 < n && !(inBlocks && taken == kScalarRun); ++taken) {
      const unsigned b0 = src[i];
      if (b0 < 0x80) {
        const size_t k = copyAscii(src + i, n - i, out);
        i += k;
        out += k;
        handled = true;
        continue;
      }
      unsigned c;
      const size_t length = utf8::readTwoOrThreeBytes(src + i, c);
      if (length == 0) break;
      const uint32_t v = codes[c];
      if (v == 0) break;
      handled = true;
      if (n - i >= 20) {  // what follows writes over the spare bytes of a 4-byte store
        std::memcpy(out, &v, 4);
        out += codeLength(v);
        i += length;
        continue;
      }
      std::memcpy(out, &v, codeLength(v));
      out += codeLength(v);
      i += length;
    }
    if (i == n) break;
    if (handled) continue;
    // Eight bytes hold one sequence and the start of the next, so Ê or ê is held back only at
    // the end of the input.
    const size_t span = std::min<size_t>(8, n - i);
    const bool spanIsLast = last && i + span == n;
    char16_t units[8];
    const CodecResult d =
        decodeUtf8Lenient(reinterpret_cast<const char*>(src + i), span, units, spanIsLast);
    if (d.read == 0) break;  // an incomplete sequence at the end of a chunk
    const CodecResult e = exact(units, d.written, out, spanIsLast);
    const size_t read = e.read < d.written ? utf8OffsetOfUnit(src + i, d.read, e.read) : d.read;
    if (read == 0) break;
    const size_t counted = e.replaced + (lacksReplacement ? 0 : d.replaced);
    if (r.replaced == 0 && counted != 0) {
      const size_t lacking = e.replaced != 0 ? utf8OffsetOfUnit(src + i, d.read, e.firstReplaced)
                                             : read;
      const size_t invalid = d.replaced != 0 ? d.firstReplaced : read;
      r.firstReplaced = i + std::min(lacking, invalid);
    }
    r.replaced += counted;
    out += e.written;
    i += read;
  }
  r.read = i;
  r.written = static_cast<size_t>(out - dst);
  return r;
}

}  // namespace

const CodePage* CodePage::find(unsigned number) {
  // One CodePage per row of the registry, made on first use (a deque never moves its elements)
  // and kept for the life of the process with the tables each builds: never destroyed, as a
  // static array of them would not be.
  static const std::deque<CodePage>* const pages = [] {
    auto* made = new std::deque<CodePage>;
    for (const Encoding& e : encodings())
      made->emplace_back(e.number, e.maxBytesPerChar, e.table, e.scheme);
    return made;
  }();
  for (const CodePage& page : *pages) {
    if (page.number_ == number) return &page;
  }
  return nullptr;
}

const DecodeTables* CodePage::decodeTables() const {
  // Built once and kept for the life of the process; single-byte code pages need none. GB 18030
  // and Big5-HKSCS have them for their one- and two-byte BMP codes, the block paths' part.
  const CodePageData* table = data_;
  if (scheme_ == EncodingScheme::Gb18030) table = &gb18030::oneAndTwoByteCodes();
  if (scheme_ == EncodingScheme::Big5Hkscs) table = &big5hkscs::bmpCodePage();
  if (table == nullptr || table->doubleByte == nullptr) return nullptr;
  std::call_once(decodeOnce_, [this, table] { decode_ = buildDecodeTables(*table); });
  return decode_;
}

const uint16_t* CodePage::storedBytes() const {
  std::call_once(encodeOnce_, [this] { encode_ = buildEncodeTables(*data_); });
  return encode_->stored;
}

size_t CodePage::maxEncodedBytes(size_t units) const {
  // UTF-8: a BMP unit takes at most 3 bytes (a surrogate pair 4 bytes for 2 units);
  // a double-byte code page at most 2 bytes per unit; a single-byte one 1.
  // GB 18030: 4 bytes for some BMP characters. UTF-16: 2 per unit, which 4 covers.
  return scheme_ == EncodingScheme::Utf8 ? units * 3 : units * maxBytesPerChar_;
}

ExactDecoder CodePage::exactDecoder() const {
  if (scheme_ == EncodingScheme::Gb18030) return gb18030::decode;
  if (scheme_ == EncodingScheme::Big5Hkscs) return big5hkscs::decode;
  return nullptr;
}

ExactEncoder CodePage::exactEncoder() const {
  if (scheme_ == EncodingScheme::Gb18030) return gb18030::encode;
  if (scheme_ == EncodingScheme::Big5Hkscs) return big5hkscs::encode;
  return nullptr;
}

const uint32_t* CodePage::bmpCodes() const {
  return scheme_ == EncodingScheme::Gb18030 ? gb18030::bmpCodes() : big5hkscs::bmpCodes();
}

CodecResult CodePage::decodeStepwise(const char* src, size_t n, char16_t* dst, bool last) const {
  const auto* s = reinterpret_cast<const unsigned char*>(src);
  if (const ExactDecoder exact = exactDecoder()) {
    const DecodeTables* tables = decodeTables();
    Utf16Sink sink{dst, tables->charAt};
    CodecResult r = scheme_ == EncodingScheme::Gb18030
                        ? decodeWithBlocks<true>(*tables, exact, s, n, sink, last)
                        : decodeWithBlocks<false>(*tables, exact, s, n, sink, last);
    r.written = static_cast<size_t>(sink.out - dst);
    return r;
  }
  if (scheme_ == EncodingScheme::Utf32Le || scheme_ == EncodingScheme::Utf32Be)
    return utf32::decode(s, n, dst, last, scheme_ == EncodingScheme::Utf32Be);
  if (scheme_ == EncodingScheme::Hz) return hz::decode(s, n, dst, last);
  return utf16::decode(s, n, dst, last, scheme_ == EncodingScheme::Utf16Be);
}

CodecResult CodePage::encodeStepwise(const char16_t* src, size_t n, char* dst, bool last) const {
  auto* out = reinterpret_cast<unsigned char*>(dst);
  if (const ExactEncoder exact = exactEncoder())
    return encodeWithBmpCodes(bmpCodes(), exact, src, n, out, last);
  if (scheme_ == EncodingScheme::Utf32Le || scheme_ == EncodingScheme::Utf32Be)
    return utf32::encode(src, n, out, last, scheme_ == EncodingScheme::Utf32Be);
  if (scheme_ == EncodingScheme::Hz) return hz::encode(src, n, out, last);
  return utf16::encode(src, n, out, last, scheme_ == EncodingScheme::Utf16Be);
}

CodecResult CodePage::decode(const char* src, size_t n, char16_t* dst, bool last) const {
  if (stepwise()) return decodeStepwise(src, n, dst, last);
  if (data_ == nullptr) return decodeUtf8Lenient(src, n, dst, last);
  const DecodeTables* tables = decodeTables();
  Utf16Sink sink{dst, tables != nullptr ? tables->charAt : nullptr};
  CodecResult r =
      decodeTable(*data_, tables, reinterpret_cast<const unsigned char*>(src), n, sink, last);
  r.written = static_cast<size_t>(sink.out - dst);
  return r;
}

CodecResult CodePage::decodeEscapingBytes(const char* src, size_t n, char16_t* dst,
                                           bool last) const {
  if (scheme_ != EncodingScheme::Table) return decode(src, n, dst, last);
  const DecodeTables* tables = decodeTables();
  EscapingUtf16Sink sink{{dst, tables != nullptr ? tables->charAt : nullptr}};
  CodecResult r =
      decodeTable(*data_, tables, reinterpret_cast<const unsigned char*>(src), n, sink, last);
  r.written = static_cast<size_t>(sink.out - dst);
  return r;
}

size_t CodePage::decodedLength(const char* src, size_t n) const {
  if (data_ == nullptr) {
    size_t total = 0;
    const size_t chunk = chunkOf(scheme_, scheme_, n);
    std::vector<char16_t> units(std::min(n, chunk));
    for (size_t read = 0; read < n;) {
      const size_t take = std::min<size_t>(n - read, chunk);
      const CodecResult d = decode(src + read, take, units.data(), read + take == n);
      total += d.written;
      read += d.read;
    }
    return total;
  }
  const DecodeTables* tables = decodeTables();
  CountSink sink;
  decodeTable(*data_, tables, reinterpret_cast<const unsigned char*>(src), n, sink, true);
  return sink.count;
}

size_t CodePage::encodedLength(const char16_t* src, size_t n) const {
  if (stepwise()) {
    size_t total = 0;
    const size_t chunk = chunkOf(scheme_, scheme_, n);
    std::vector<char> bytes(maxEncodedBytes(std::min(n, chunk)));
    for (size_t read = 0; read < n;) {
      const size_t take = std::min<size_t>(n - read, chunk);
      const CodecResult e = encodeStepwise(src + read, take, bytes.data(), read + take == n);
      total += e.written;
      read += e.read;
    }
    return total;
  }
  if (data_ == nullptr) return utf8LengthFromUtf16(src, n);
  const uint16_t* stored = storedBytes();
  const bool gathered = cpuHas(CpuFeature::Avx2);
  size_t total = 0;
  size_t i = 0;
  while (i < n) {
    if (gathered) i += countStoredBytes(stored, src + i, n - i, total);
    // Sixteen units at a time: a character takes one byte, or two when its entry has a second
    // byte. Arithmetic and no exits, so mixed text costs no mispredicted branches.
    const size_t end = std::min(n, i + 16);
    size_t blockTotal = 0;
    bool missing = false;
    for (size_t j = i; j < end; ++j) {
      const unsigned v = stored[src[j]];
      blockTotal += 1 + ((v + 0xFF00u) >> 16);
      missing |= v == 0;
    }
    if (!missing) {
      total += blockTotal;
      i = end;
      continue;
    }
    // A block with a missing character (or a zero unit): one at a time, where a missing one
    // takes the one byte of its '?' and a surrogate pair is one missing character.
    for (; i < end; ++i) {
      const char16_t c = src[i];
      const unsigned v = stored[c];
      total += 1 + ((v + 0xFF00u) >> 16);
      if (v == 0 && isHighSurrogate(c) && i + 1 < n && isLowSurrogate(src[i + 1])) ++i;
    }
  }
  return total;
}

CodecResult CodePage::encode(const char16_t* src, size_t n, char* dst, bool last) const {
  if (stepwise()) return encodeStepwise(src, n, dst, last);
  if (data_ == nullptr) return encodeUtf8Lenient(src, n, dst, last);
  return encodeTable(storedBytes(), src, n, reinterpret_cast<unsigned char*>(dst), last);
}

CodecResult CodePage::decodeToUtf8(const char* src, size_t n, char* dst, bool last) const {
  if (const ExactDecoder exact = exactDecoder()) {
    const DecodeTables* tables = decodeTables();
    Utf8Sink sink{reinterpret_cast<unsigned char*>(dst), utf8Table(*tables)};
    const auto* s = reinterpret_cast<const unsigned char*>(src);
    CodecResult r = scheme_ == EncodingScheme::Gb18030
                        ? decodeWithBlocks<true>(*tables, exact, s, n, sink, last)
                        : decodeWithBlocks<false>(*tables, exact, s, n, sink, last);
    r.written = static_cast<size_t>(sink.out - reinterpret_cast<unsigned char*>(dst));
    return r;
  }
  if (scheme_ == EncodingScheme::Utf16Le && reinterpret_cast<uintptr_t>(src) % 2 == 0)
    return utf16LeToUtf8(src, n, dst, last);
  if (data_ == nullptr) {
    // Through UTF-16 a chunk at a time. UTF-8 to UTF-8: what is well-formed stays, each
    // ill-formed subpart becomes U+FFFD.
    CodecResult total;
    const size_t chunk = chunkOf(scheme_, scheme_, n);
    std::vector<char16_t> units(std::min(n, chunk));
    while (total.read < n) {
      const size_t take = std::min<size_t>(n - total.read, chunk);
      const bool chunkIsLast = last && total.read + take == n;
      const CodecResult d = decode(src + total.read, take, units.data(), chunkIsLast);
      if (d.read == 0) break;
      total.written +=
          encodeUtf8Lenient(units.data(), d.written, dst + total.written, true).written;
      if (total.replaced == 0 && d.replaced != 0)
        total.firstReplaced = total.read + d.firstReplaced;
      total.read += d.read;
      total.replaced += d.replaced;
    }
    return total;
  }
  auto* out = reinterpret_cast<unsigned char*>(dst);
  const DecodeTables* tables = decodeTables();
  Utf8Sink sink{out, tables != nullptr && tables->blocks ? utf8Table(*tables) : nullptr};
  CodecResult r =
      decodeTable(*data_, tables, reinterpret_cast<const unsigned char*>(src), n, sink, last);
  r.written = static_cast<size_t>(sink.out - out);
  return r;
}

CodecResult CodePage::transcode(const CodePage& to, const char* src, size_t n, char* dst,
                               bool last) const {
  if (to.scheme_ == EncodingScheme::Utf8) return decodeToUtf8(src, n, dst, last);
  if (scheme_ == EncodingScheme::Utf8) return to.encodeFromUtf8(src, n, dst, last);
  if (stepwise() || to.stepwise()) return transcodeThroughUtf16(to, src, n, dst, last, false);
  const DecodeTables* tables = decodeTables();
  auto* out = reinterpret_cast<unsigned char*>(dst);
  if (tables != nullptr && tables->blocks) {
    CodePageSink sink{out, transcodeTable(*tables, to.storedBytes()), to.storedBytes()};
    CodecResult r =
        decodeTable(*data_, tables, reinterpret_cast<const unsigned char*>(src), n, sink, last);
    r.written = static_cast<size_t>(sink.out - out);
    if (sink.lacking != 0) {
      // The blocks count what the target lacks without placing it: place the first loss the
      // way through UTF-16 does, up to it.
      std::unique_ptr<char[]> scratch(new char[to.maxEncodedBytes(kTranscodeChunk)]);
      r.firstReplaced =
          transcodeThroughUtf16(to, src, r.read, scratch.get(), true, true).firstReplaced;
    }
    r.replaced += sink.lacking;
    return r;
  }
  return transcodeThroughUtf16(to, src, n, dst, last, false);
}

CodecResult CodePage::transcodeThroughUtf16(const CodePage& to, const char* src, size_t n,
                                            char* dst, bool last, bool untilFirstLoss) const {
  // Other code pages through UTF-16, a chunk at a time. A U+FFFD of decoding that the target
  // lacks is encoded as '?' and counted by both: once is enough.
  char replacementBytes[4];
  const bool targetLacksReplacement = to.encode(&kReplacement, 1, replacementBytes).replaced != 0;
  CodecResult total;
  const size_t chunk = chunkOf(scheme_, to.scheme_, n);
  std::vector<char16_t> buffer(std::min(n, chunk));
  char16_t* const units = buffer.data();
  while (total.read < n) {
    const size_t take = std::min<size_t>(n - total.read, chunk);
    const bool chunkIsLast = last && total.read + take == n;
    const CodecResult d = decode(src + total.read, take, units, chunkIsLast);
    if (d.read == 0) break;
    // The encoder may hold back the last character to see what follows it (Big5-HKSCS writes Ê
    // and a combining mark as one code): its bytes are then read again with the next chunk.
    const CodecResult e =
        to.encode(units, d.written, untilFirstLoss ? dst : dst + total.written, chunkIsLast);
    const size_t read =
        e.read < d.written ? offsetOfUnit(src + total.read, d.read, e.read) : d.read;
    if (read == 0) break;
    if (total.replaced == 0 && (e.replaced != 0 || (d.replaced != 0 && !targetLacksReplacement))) {
      const size_t lacking =
          e.replaced != 0 ? offsetOfUnit(src + total.read, d.read, e.firstReplaced) : read;
      const size_t invalid = d.replaced != 0 ? d.firstReplaced : read;
      total.firstReplaced = total.read + std::min(lacking, invalid);
    }
    total.read += read;
    total.written += e.written;
    total.replaced += e.replaced + (targetLacksReplacement ? 0 : d.replaced);
    if (untilFirstLoss && total.replaced != 0) break;
  }
  return total;
}

size_t CodePage::offsetOfUnit(const char* src, size_t n, size_t unit) const {
  const auto* s = reinterpret_cast<const unsigned char*>(src);
  if (scheme_ == EncodingScheme::Utf8) return utf8OffsetOfUnit(s, n, unit);
  if (scheme_ == EncodingScheme::Hz) return hz::offsetOfUnit(s, n, unit);
  if (stepwise()) {
    // One character at a time, as decode() reads it.
    size_t at = 0;
    for (size_t units = 0; at < n && units < unit;) {
      const size_t length =
          scheme_ == EncodingScheme::Gb18030 ? gb18030::characterLength(s + at, n - at)
          : scheme_ == EncodingScheme::Big5Hkscs
              ? big5hkscs::characterLength(s + at, n - at)
          : scheme_ == EncodingScheme::Utf32Le || scheme_ == EncodingScheme::Utf32Be
              ? utf32::characterLength(n - at)
              : utf16::characterLength(s + at, n - at, scheme_ == EncodingScheme::Utf16Be);
      char16_t out[2];
      units += decode(src + at, length, out, true).written;
      if (units > unit) break;  // `unit` is the low surrogate of this one
      at += length;
    }
    return std::min(at, n);
  }
  if (data_->doubleByte == nullptr) return std::min(n, unit);
  size_t at = 0;
  for (size_t units = 0; at < n; ++units) {
    if (units == unit) return at;
    // A double-byte code page: one character, as decode() reads it.
    char16_t out[2];
    const size_t length = data_->singleByte[s[at]] == kLeadByte ? std::min<size_t>(2, n - at) : 1;
    // A bad lead byte before an ASCII byte is a U+FFFD of its own, and the byte one unit more.
    at += decode(src + at, length, out, true).written == 2 ? 1 : length;
  }
  return n;
}

CodecResult CodePage::encodeFromUtf8(const char* src, size_t n, char* dst, bool last) const {
  if (const ExactEncoder exact = exactEncoder()) {
    const uint16_t* shortCodes = scheme_ == EncodingScheme::Gb18030 ? gb18030::shortBmpCodes()
                                                                   : big5hkscs::shortBmpCodes();
    return encodeFromUtf8WithBmpCodes(shortCodes, bmpCodes(), exact,
                                      reinterpret_cast<const unsigned char*>(src), n,
                                      reinterpret_cast<unsigned char*>(dst), last);
  }
  if (scheme_ == EncodingScheme::Utf16Le && reinterpret_cast<uintptr_t>(dst) % 2 == 0)
    return utf8ToUtf16Le(reinterpret_cast<const unsigned char*>(src), n,
                         reinterpret_cast<char16_t*>(dst), last);
  if (stepwise()) {
    // Through UTF-16 a chunk at a time. U+FFFD, for ill-formed UTF-8, is a character in GB 18030
    // and UTF-16; Big5-HKSCS lacks it, and then counts it as a table code page does, once.
    char replacementBytes[4];
    const bool lacksReplacement =
        encodeStepwise(&kReplacement, 1, replacementBytes, true).replaced != 0;
    CodecResult total;
    const size_t chunk = chunkOf(scheme_, scheme_, n);
    std::vector<char16_t> buffer(std::min(n, chunk));
    char16_t* const units = buffer.data();
    while (total.read < n) {
      const size_t take = std::min<size_t>(n - total.read, chunk);
      const bool chunkIsLast = last && total.read + take == n;
      const CodecResult d = decodeUtf8Lenient(src + total.read, take, units, chunkIsLast);
      if (d.read == 0) break;
      // The encoder may hold back its last character, as in transcodeThroughUtf16.
      const CodecResult e = encodeStepwise(units, d.written, dst + total.written, chunkIsLast);
      const auto* s = reinterpret_cast<const unsigned char*>(src) + total.read;
      const size_t read = e.read < d.written ? utf8OffsetOfUnit(s, d.read, e.read) : d.read;
      if (read == 0) break;
      if (total.replaced == 0 && e.replaced + (lacksReplacement ? 0 : d.replaced) != 0) {
        const size_t lacking =
            e.replaced != 0 ? utf8OffsetOfUnit(s, d.read, e.firstReplaced) : read;
        const size_t invalid = d.replaced != 0 ? d.firstReplaced : read;
        total.firstReplaced = total.read + std::min(lacking, invalid);
      }
      total.read += read;
      total.written += e.written;
      total.replaced += e.replaced + (lacksReplacement ? 0 : d.replaced);
    }
    return total;
  }
  if (data_ == nullptr) return decodeToUtf8(src, n, dst, last);
  return encodeTableFromUtf8(storedBytes(), reinterpret_cast<const unsigned char*>(src), n,
                             reinterpret_cast<unsigned char*>(dst), last);
}

int32_t CodePage::encodeChar(char16_t c) const {
  if (c == 0) return 0;
  if (data_ == nullptr) return -1;  // not a table code page
  const unsigned stored = storedBytes()[c];
  const unsigned v = stored > 0xFF ? (stored >> 8) | (stored & 0xFF) << 8 : stored;
  return v == 0 ? -1 : v;
}

}  // namespace hanverto
