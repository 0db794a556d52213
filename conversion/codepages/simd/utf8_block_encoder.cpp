#include "conversion/codepages/simd/utf8_block_encoder.h"

#include <cstring>

#include "conversion/utf8/utf8_sequence.h"

#if defined(__x86_64__) || defined(__i386__)
#include <tmmintrin.h>
#define HANVERTO_UTF8_BLOCKS 1
#endif

namespace hanverto {

#if defined(HANVERTO_UTF8_BLOCKS)
namespace {

// How the four characters at the front of a 16-byte block are laid out, for each combination of
// their lengths (1 to 3 bytes each: 81 layouts). The shuffle moves each character's bytes into a
// 32-bit lane, last byte lowest, so that a lane holds b0 << 16 | b1 << 8 | b2 (3 bytes),
// b0 << 8 | b1 (2 bytes) or b0 (1 byte). The other vectors check and decode the lanes.
struct alignas(16) Layout {
  uint8_t shuffle[16];
  uint32_t markMask[4];  // the lead byte's marker bits: 0xxxxxxx, 110xxxxx or 1110xxxx
  uint32_t markValue[4];
  uint32_t keep[4];     // payload bits of the last byte: 7 for ASCII, 6 for a continuation
  uint32_t minimum[4];  // the smallest character of that length; below it is overlong
};

constexpr unsigned kLayouts = 81;
constexpr uint16_t kNoLayout = 0xFFFF;

struct BlockTables {
  // For each 12-bit mask of character ends (bit j: byte j ends a character), the layout of the
  // first four characters and the bytes they take (layout | bytes << 8), or kNoLayout when they
  // are not four characters of 1 to 3 bytes. One load gives both: the next block's position
  // waits on it.
  uint16_t layoutOf[4096];
  Layout layouts[kLayouts];
  // For each mask of which of four 16-bit table entries have two bytes, the shuffle that packs
  // their bytes (first byte lowest in each entry) together in order, and how many bytes that is.
  alignas(16) uint8_t pack[16][16];
  uint8_t packed[16];
};

BlockTables buildTables() {
  BlockTables t{};
  unsigned consumed[kLayouts];
  for (unsigned id = 0; id < kLayouts; ++id) {
    const unsigned lengths[4] = {id / 27 + 1, id / 9 % 3 + 1, id / 3 % 3 + 1, id % 3 + 1};
    Layout& layout = t.layouts[id];
    std::memset(layout.shuffle, 0x80, sizeof layout.shuffle);  // 0x80: a zero byte
    unsigned start = 0;
    for (unsigned lane = 0; lane < 4; ++lane) {
      const unsigned length = lengths[lane];
      for (unsigned k = 0; k < length; ++k) {
        // The character's last byte goes lowest in the lane.
        layout.shuffle[4 * lane + k] = static_cast<uint8_t>(start + length - 1 - k);
      }
      const unsigned leadShift = 8 * (length - 1);
      const utf8::LengthForm& form = utf8::kLengthForms[length];
      layout.markMask[lane] = uint32_t{form.markMask} << leadShift;
      layout.markValue[lane] = uint32_t{form.markValue} << leadShift;
      layout.keep[lane] = length == 1 ? 0x7F : 0x3F;
      layout.minimum[lane] = form.minimum;
      start += length;
    }
    consumed[id] = start;
  }
  for (unsigned mask = 0; mask < 16; ++mask) {
    std::memset(t.pack[mask], 0x80, 16);
    unsigned k = 0;
    for (unsigned entry = 0; entry < 4; ++entry) {
      t.pack[mask][k++] = static_cast<uint8_t>(2 * entry);
      if (mask >> entry & 1) t.pack[mask][k++] = static_cast<uint8_t>(2 * entry + 1);
    }
    t.packed[mask] = static_cast<uint8_t>(k);
  }
  for (unsigned ends = 0; ends < 4096; ++ends) {
    unsigned lengths[4];
    unsigned found = 0;
    unsigned previousEnd = 0;  // one past the last character's end
    for (unsigned j = 0; j < 12 && found < 4; ++j) {
      if ((ends >> j & 1) == 0) continue;
      lengths[found++] = j + 1 - previousEnd;
      previousEnd = j + 1;
    }
    t.layoutOf[ends] = kNoLayout;
    if (found < 4) continue;
    bool fits = true;
    for (unsigned length : lengths) fits = fits && length <= 3;
    if (fits) {
      const unsigned id =
          (lengths[0] - 1) * 27 + (lengths[1] - 1) * 9 + (lengths[2] - 1) * 3 + (lengths[3] - 1);
      t.layoutOf[ends] = static_cast<uint16_t>(id | consumed[id] << 8);
    }
  }
  return t;
}

const BlockTables& tables() {
  static const BlockTables t = buildTables();
  return t;
}

// Stores a character's bytes, given first byte lowest, as two bytes (see the header on the spare
// byte); returns the new end.
inline unsigned char* storeBytes(unsigned bytes, unsigned char* out) {
  const uint16_t pair = static_cast<uint16_t>(bytes);
  std::memcpy(out, &pair, 2);
  return out + 1 + ((bytes + 0xFF00u) >> 16);  // one more when there is a second byte
}

// The four characters at the front of `in`, laid out as `layout` says, in 32-bit lanes; false
// when one of them is ill-formed or overlong.
__attribute__((target("ssse3"))) inline bool decodeBlock(__m128i in, const Layout& layout,
                                                         __m128i& characters) {
  const __m128i v =
      _mm_shuffle_epi8(in, _mm_load_si128(reinterpret_cast<const __m128i*>(layout.shuffle)));
  const __m128i keep = _mm_load_si128(reinterpret_cast<const __m128i*>(layout.keep));
  characters =
      _mm_or_si128(_mm_and_si128(v, keep),
                   _mm_or_si128(_mm_and_si128(_mm_srli_epi32(v, 2), _mm_set1_epi32(0xFC0)),
                                _mm_and_si128(_mm_srli_epi32(v, 4), _mm_set1_epi32(0xF000))));
  const __m128i marked = _mm_cmpeq_epi32(
      _mm_and_si128(v, _mm_load_si128(reinterpret_cast<const __m128i*>(layout.markMask))),
      _mm_load_si128(reinterpret_cast<const __m128i*>(layout.markValue)));
  const __m128i overlong =
      _mm_cmplt_epi32(characters, _mm_load_si128(reinterpret_cast<const __m128i*>(layout.minimum)));
  // Encoded surrogates (ED A0-BF ..) need no check of their own: no code page has U+D800-DFFF,
  // so their table entry is 0 and they stop the blocks.
  return _mm_movemask_epi8(_mm_andnot_si128(overlong, marked)) == 0xFFFF;
}

// Encodes the four characters at the front of `in` unless one of them is ill-formed, overlong or
// missing from the code page (or is U+0000, whose entry is also 0); then it writes nothing and
// returns false. Stores two bytes per character: one spare byte.
__attribute__((target("ssse3"))) inline bool encodeBlock(__m128i in, const Layout& layout,
                                                         const uint16_t* storedBytes,
                                                         unsigned char*& out) {
  __m128i c;
  if (!decodeBlock(in, layout, c)) return false;
  const unsigned v0 = storedBytes[_mm_extract_epi16(c, 0)];
  const unsigned v1 = storedBytes[_mm_extract_epi16(c, 2)];
  const unsigned v2 = storedBytes[_mm_extract_epi16(c, 4)];
  const unsigned v3 = storedBytes[_mm_extract_epi16(c, 6)];
  if (v0 == 0 || v1 == 0 || v2 == 0 || v3 == 0) return false;
  unsigned char* o = out;
  o = storeBytes(v0, o);
  o = storeBytes(v1, o);
  o = storeBytes(v2, o);
  o = storeBytes(v3, o);
  out = o;
  return true;
}

// The same, with the four entries gathered into one vector and their bytes packed together by a
// shuffle: one check, one 8-byte store. Up to 4 spare bytes.
__attribute__((target("ssse3"))) inline bool encodeBlockPacked(__m128i in, const BlockTables& t,
                                                               const Layout& layout,
                                                               const uint16_t* storedBytes,
                                                               unsigned char*& out) {
  __m128i c;
  if (!decodeBlock(in, layout, c)) return false;
  __m128i entries = _mm_cvtsi32_si128(storedBytes[_mm_extract_epi16(c, 0)]);
  entries = _mm_insert_epi16(entries, storedBytes[_mm_extract_epi16(c, 2)], 1);
  entries = _mm_insert_epi16(entries, storedBytes[_mm_extract_epi16(c, 4)], 2);
  entries = _mm_insert_epi16(entries, storedBytes[_mm_extract_epi16(c, 6)], 3);
  const __m128i zero = _mm_setzero_si128();
  if ((_mm_movemask_epi8(_mm_cmpeq_epi16(entries, zero)) & 0xFF) != 0) return false;
  const __m128i one =
      _mm_cmpeq_epi16(_mm_and_si128(entries, _mm_set1_epi16(static_cast<short>(0xFF00))), zero);
  const unsigned two = ~static_cast<unsigned>(_mm_movemask_epi8(_mm_packs_epi16(one, one))) & 0xF;
  const __m128i packed =
      _mm_shuffle_epi8(entries, _mm_load_si128(reinterpret_cast<const __m128i*>(t.pack[two])));
  _mm_storel_epi64(reinterpret_cast<__m128i*>(out), packed);
  out += t.packed[two];
  return true;
}

// Bit j set where byte j of the 64 at p is 0x80 or above (high), or a continuation byte 80-BF.
__attribute__((target("ssse3"))) inline void classify64(const unsigned char* p, uint64_t& high,
                                                        uint64_t& continuation) {
  const __m128i continuationBelow = _mm_set1_epi8(static_cast<char>(0xC0));
  high = 0;
  continuation = 0;
  for (unsigned k = 0; k < 4; ++k) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
    high |= static_cast<uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(bytes))) << (16 * k);
    continuation |= static_cast<uint64_t>(static_cast<unsigned>(
                        _mm_movemask_epi8(_mm_cmplt_epi8(bytes, continuationBelow))))
                    << (16 * k);
  }
}

__attribute__((target("ssse3"))) size_t encodeBlocks(const uint16_t* storedBytes,
                                                     const unsigned char* src, size_t n,
                                                     unsigned char*& out) {
  const BlockTables& t = tables();
  unsigned char* o = out;
  size_t i = 0;
  // Where the characters start is found for 64 bytes at once, so that moving on waits only on a
  // few shifts and one table load. Each step copies the ASCII bytes in front (none, or up to 16)
  // and then takes a block of four characters; doing both every time, rather than choosing,
  // costs no mispredicted branch where ASCII and Chinese alternate every few characters. Steps
  // start at most 48 bytes in, so that the 16 bytes each reads and the 13 whose starts a block
  // looks at lie inside the block, which may read up to 64 bytes past its start.
  //
  // The ASCII copy stores 16 bytes, so up to 16 bytes past `o` may be written. That is safe while
  // at least 144 bytes remain at the start of a block: at least 80 then remain wherever this
  // stops, and UTF-8 gives at least one output byte for every 4 input bytes (a character, or the
  // '?' of a 4-byte character or of an ill-formed part of up to 3 bytes), so the output that
  // follows, even with a cut sequence of 3 bytes held back, covers those bytes.
  while (n - i >= 144) {
    uint64_t high;
    uint64_t continuation;
    classify64(src + i, high, continuation);
    const uint64_t starts = ~continuation;
    unsigned pos = 0;
    for (;;) {
      const unsigned ascii = static_cast<unsigned>(__builtin_ctzll((high >> pos) | 1ull << 16));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(o),
                       _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i + pos)));
      o += ascii;
      pos += ascii;
      if (pos > 48) break;
      // Byte j ends a character when byte j + 1 starts one. (A block that starts on a stray
      // continuation byte fails the lead-byte check of its first character.)
      const unsigned entry = t.layoutOf[(starts >> (pos + 1)) & 0xFFF];
      const __m128i in = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i + pos));
      if (entry == kNoLayout ||
          !encodeBlockPacked(in, t, t.layouts[entry & 0xFF], storedBytes, o)) {
        out = o;
        return i + pos;
      }
      pos += entry >> 8;
      if (pos > 48) break;
    }
    i += pos;
  }
  // The last bytes: one block at a time, each finding its own starts.
  const __m128i continuationBelow = _mm_set1_epi8(static_cast<char>(0xC0));
  while (n - i >= 16) {
    const __m128i in = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
    if (_mm_movemask_epi8(in) == 0) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(o), in);
      o += 16;
      i += 16;
      continue;
    }
    const unsigned continuation =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_cmplt_epi8(in, continuationBelow)));
    const unsigned entry = t.layoutOf[(~continuation >> 1) & 0xFFF];
    if (entry == kNoLayout || !encodeBlock(in, t.layouts[entry & 0xFF], storedBytes, o)) {
      break;
    }
    i += entry >> 8;
  }
  out = o;
  return i;
}

}  // namespace

size_t encodeUtf8InBlocks(const uint16_t* storedBytes, const unsigned char* src, size_t n,
                          unsigned char*& out) {
  return encodeBlocks(storedBytes, src, n, out);
}

#else

size_t encodeUtf8InBlocks(const uint16_t*, const unsigned char*, size_t, unsigned char*&) {
  return 0;
}

#endif

}  // namespace hanverto
