/*
 * Converts Big5-HKSCS bytes to UTF-16 and back one character at a time, and builds flat tables for
 * faster callers. Decoding looks each byte pair up in a grid of cells. Encoding reads a BMP table
 * derived once from the sorted encode arrays, and searches those arrays directly for characters
 * beyond the BMP. Both directions stop before an unfinished character when more input is to come,
 * so the caller must pass the bytes or units from `read` on again with the next chunk.
 */
#include "conversion/codepages/big5_hkscs_codec.h"

#include <algorithm>
#include <cstdint>

#include "conversion/generated/big5_hkscs_tables.h"
#include "conversion/utf8/utf8_sequence.h"

namespace hanverto::big5hkscs {
namespace {

using utf8::isHighSurrogate;
using utf8::isLowSurrogate;
constexpr char16_t kReplacement = utf8::kReplacementCharacter;
constexpr unsigned kFirstLead = 0x81;
constexpr unsigned kFirstTrail = 0x40;
constexpr unsigned kTrailCount = 0xFF - kFirstTrail;

// The cell of a pair (kBig5HkscsCells), 0 when the pair is no character.
uint32_t cellOf(unsigned lead, unsigned trail) {
  if (trail < kFirstTrail || trail == 0xFF) return 0;
  // The grid has one row of 191 trails (40 to FE) per lead, so 88 62 is cell 7 * 191 + 34 = 1371.
  // The lead must be 81 to FE: callers rule out other bytes first, as nothing here checks it.
  return kBig5HkscsCells[(lead - kFirstLead) * kTrailCount + trail - kFirstTrail];
}

// The codes of the BMP characters (lead byte high, 0 for none) in one flat table, and whether a
// character starts one of the codes of two: built on first use, as the table code pages' are.
struct BmpCodes {
  uint16_t code[0x10000] = {};
  bool startsPair[0x10000] = {};
};

const BmpCodes& bmpCodeTable() {
  static const BmpCodes* const codes = [] {
    auto* t = new BmpCodes;
    // Stopping at the first scalar beyond the BMP relies on the scalars being in ascending order,
    // as does the binary search in codeOf.
    for (size_t i = 0; i < kBig5HkscsEncodeCount && kBig5HkscsEncodeScalars[i] < 0x10000; ++i) {
      t->code[kBig5HkscsEncodeScalars[i]] = kBig5HkscsEncodeCodes[i];
    }
    for (const Big5HkscsPair& p : kBig5HkscsPairs) t->startsPair[p.first] = true;
    return t;
  }();
  return *codes;
}

// The code of a scalar value (lead byte high), or 0.
unsigned codeOf(char32_t c) {
  if (c < 0x10000) return bmpCodeTable().code[c];
  const uint32_t* end = kBig5HkscsEncodeScalars + kBig5HkscsEncodeCount;
  const uint32_t* at = std::lower_bound(kBig5HkscsEncodeScalars, end, static_cast<uint32_t>(c));
  return at != end && *at == c ? kBig5HkscsEncodeCodes[at - kBig5HkscsEncodeScalars] : 0;
}

// The code of Ê or ê (first) followed by a combining mark (second), or 0.
unsigned pairCode(char16_t first, char16_t second) {
  for (const Big5HkscsPair& p : kBig5HkscsPairs) {
    if (p.first == first && p.second == second) return p.code;
  }
  return 0;
}

unsigned char* putCode(unsigned code, unsigned char* out) {
  out[0] = static_cast<unsigned char>(code >> 8);
  out[1] = static_cast<unsigned char>(code);
  return out + 2;
}

}  // namespace

const CodePageData& bmpCodePage() {
  static const CodePageData* const page = [] {
    auto* single = new uint16_t[256];
    for (unsigned b = 0; b < 256; ++b) {
      single[b] = b <= 0x80 ? static_cast<uint16_t>(b) : b == 0xFF ? kInvalidByte : kLeadByte;
    }
    auto* pairs = new uint16_t[(0xFF - kFirstLead) * kTrailCount];
    for (size_t k = 0; k < (0xFF - kFirstLead) * kTrailCount; ++k) {
      // Characters beyond the BMP and pair marks do not fit 16 bits, so they become 0 and fall to
      // the exact decoder.
      pairs[k] = kBig5HkscsCells[k] < 0x10000 ? static_cast<uint16_t>(kBig5HkscsCells[k]) : 0;
    }
    return new CodePageData{single, pairs, nullptr, nullptr};
  }();
  return *page;
}

const uint32_t* bmpCodes() {
  static const uint32_t* const table = [] {
    const BmpCodes& bmp = bmpCodeTable();
    auto* t = new uint32_t[0x10000];
    for (unsigned c = 0; c < 0x10000; ++c) {
      const unsigned code = bmp.code[c];
      if (c <= 0x80) {
        // The count keeps U+0000 apart from a missing character: its entry is 0x01000000, not 0.
        t[c] = c | 1u << 24;
      } else if (code == 0 || bmp.startsPair[c]) {
        t[c] = 0;
      } else {
        // Code A440 is stored as 0x020040A4, so a little-endian 4-byte store writes A4 first, then
        // 40.
        t[c] = (code >> 8) | (code & 0xFF) << 8 | 2u << 24;
      }
    }
    return t;
  }();
  return table;
}

const uint16_t* shortBmpCodes() {
  static const uint16_t* const table = [] {
    const uint32_t* codes = bmpCodes();
    auto* t = new uint16_t[0x10000 + 2]();  // two spare entries: a 4-byte gather reads the last
    // The cast drops the count, which leaves U+0000 with the same 0 as a character without a code.
    for (unsigned c = 0; c < 0x10000; ++c) t[c] = static_cast<uint16_t>(codes[c]);
    return t;
  }();
  return table;
}

size_t characterLength(const unsigned char* src, size_t n) {
  const unsigned b = src[0];
  if (b <= 0x80 || b == 0xFF || n < 2) return 1;
  // A bad pair takes both bytes only when the second is 80 or above; an ASCII second byte is left
  // to be read as itself.
  return cellOf(b, src[1]) != 0 || src[1] >= 0x80 ? 2 : 1;
}

CodecResult decode(const unsigned char* src, size_t n, char16_t* dst, bool last) {
  CodecResult r;
  char16_t* out = dst;
  size_t i = 0;
  while (i < n) {
    const unsigned b = src[i];
    if (b <= 0x80) {
      *out++ = static_cast<char16_t>(b);
      ++i;
      continue;
    }
    if (b != 0xFF && i + 1 == n && !last) break;  // the trail byte comes with the next chunk
    const uint32_t cell = b != 0xFF && i + 1 < n ? cellOf(b, src[i + 1]) : 0;
    // Pair marks lie above every scalar value, so this test must come before the one for an
    // ordinary cell.
    if (cell >= kBig5HkscsPairMark) {
      const Big5HkscsPair& p = kBig5HkscsPairs[cell - kBig5HkscsPairMark];
      *out++ = p.first;
      *out++ = p.second;
      i += 2;
    } else if (cell != 0) {
      out += utf8::putUtf16(out, cell);
      i += 2;
    } else {
      *out++ = kReplacement;
      // Only the first replacement records its offset, taken before i moves on.
      if (r.replaced++ == 0) r.firstReplaced = i;
      i += characterLength(src + i, n - i);
    }
  }
  r.read = i;
  r.written = static_cast<size_t>(out - dst);
  return r;
}

CodecResult encode(const char16_t* src, size_t n, unsigned char* dst, bool last) {
  const BmpCodes& bmp = bmpCodeTable();
  CodecResult r;
  unsigned char* out = dst;
  size_t i = 0;
  for (; i < n; ++i) {
    const char16_t c = src[i];
    if (c <= 0x80) {
      *out++ = static_cast<unsigned char>(c);
      continue;
    }
    const unsigned direct = bmp.code[c];
    if (direct != 0 && !bmp.startsPair[c]) {  // the common case: a BMP character with its code
      out = putCode(direct, out);
      continue;
    }
    // With last set, a final Ê or ê falls through and gets its own single code, and a final high
    // surrogate becomes '?'.
    if ((isHighSurrogate(c) || bmp.startsPair[c]) && i + 1 == n && !last)
      break;  // see what follows
    if (bmp.startsPair[c] && i + 1 < n) {
      if (const unsigned code = pairCode(c, src[i + 1])) {
        out = putCode(code, out);
        ++i;
        continue;
      }
    }
    char32_t scalar = c;
    size_t length = 1;
    if (isHighSurrogate(c) && i + 1 < n && isLowSurrogate(src[i + 1])) {
      scalar = utf8::fromSurrogates(c, src[i + 1]);
      length = 2;
    }
    // From here on, c may also be a pair starter with no matching mark after it, which codeOf
    // gives its own code.
    const unsigned code = utf8::isSurrogate(scalar) ? 0 : codeOf(scalar);
    if (code != 0) {
      out = putCode(code, out);
    } else {
      *out++ = '?';
      if (r.replaced++ == 0) r.firstReplaced = i;
    }
    // The loop's own ++i takes the last unit, so a surrogate pair adds 1 here and gives one code
    // or one '?'.
    i += length - 1;
  }
  r.read = i;
  r.written = static_cast<size_t>(out - dst);
  return r;
}

}  // namespace hanverto::big5hkscs
