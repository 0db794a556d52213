#include "conversion/codepages/gb18030_codec.h"

#include <cstdint>
#include <cstring>

#include "conversion/codepages/codepage_data.h"
#include "conversion/codepages/flat_tables.h"
#include "conversion/generated/codepage_tables.h"
#include "conversion/generated/gb18030_tables.h"
#include "conversion/utf8/utf8_sequence.h"

namespace hanverto::gb18030 {
namespace {

using utf8::isHighSurrogate;
using utf8::isLowSurrogate;
constexpr char16_t kReplacement = utf8::kReplacementCharacter;
constexpr uint16_t kNoFourByteCode = 0xFFFF;
constexpr uint32_t kLastScalar = 0x10FFFF;

bool isLead(unsigned b) { return b >= 0x81 && b <= 0xFE; }
bool isDigit(unsigned b) { return b >= 0x30 && b <= 0x39; }

uint32_t linearIndex(const unsigned char* s) {
  return ((s[0] - 0x81u) * 10 + (s[1] - 0x30u)) * 1260 + (s[2] - 0x81u) * 10 + (s[3] - 0x30u);
}

// The character of a linear four-byte index, or -1 when the code has none.
int32_t fourByteScalar(uint32_t index) {
  if (index < kGb18030BmpFourByteCount) {
    const uint16_t c = kGb18030FourByteBmp[index];
    return c == 0 ? -1 : c;
  }
  if (index >= kGb18030SupplementaryFirst &&
      index - kGb18030SupplementaryFirst <= kLastScalar - 0x10000) {
    return static_cast<int32_t>(0x10000 + index - kGb18030SupplementaryFirst);
  }
  return -1;
}

// The character of a two-byte code, or -1.
int32_t twoByteScalar(unsigned lead, unsigned trail) {
  if (trail < kFirstTrail || trail == 0x7F || trail == 0xFF) return -1;
  const uint16_t c =
      oneAndTwoByteCodes().doubleByte[(lead - kFirstLead) * kTrailCount + trail - kFirstTrail];
  if (c != 0) return c;
  const uint16_t bytes = static_cast<uint16_t>(lead << 8 | trail);
  for (const Gb18030TwoByteBeyondBmp& p : kGb18030TwoByteBeyondBmp) {
    if (p.bytes == bytes) return static_cast<int32_t>(p.scalar);
  }
  return -1;
}

// One step of decoding at src[0..n), n > 0: the bytes taken and the character, -1 for a U+FFFD,
// or 0 bytes when the input ends inside a sequence that more input could complete.
struct Step {
  size_t length;
  int32_t scalar;
};

Step step(const unsigned char* s, size_t n, bool last) {
  const unsigned b = s[0];
  if (b < 0x80) return {1, static_cast<int32_t>(b)};
  if (!isLead(b)) return {1, -1};
  // Where the sequence breaks off, the lead byte alone is the bad input; what follows it is read
  // again. A sequence cut by the end of the last input is the same.
  if (n < 2) return {last ? 1u : 0u, -1};
  const unsigned second = s[1];
  if (!isDigit(second)) {
    const int32_t c = twoByteScalar(b, second);
    if (c >= 0) return {2, c};
    return {second < 0x80 ? 1u : 2u, -1};
  }
  if (n < 3) return {last ? 1u : 0u, -1};
  if (!isLead(s[2])) return {1, -1};
  if (n < 4) return {last ? 1u : 0u, -1};
  if (!isDigit(s[3])) return {1, -1};
  return {4, fourByteScalar(linearIndex(s))};
}

// Character -> linear four-byte index, kNoFourByteCode for those with a shorter code or none;
// the inverse of kGb18030FourByteBmp, built on first use.
const uint16_t* fourByteIndexes() {
  static const uint16_t* const table = [] {
    auto* t = new uint16_t[0x10000];
    std::memset(t, 0xFF, 0x10000 * sizeof(uint16_t));
    for (size_t i = 0; i < kGb18030BmpFourByteCount; ++i) {
      if (kGb18030FourByteBmp[i] != 0) t[kGb18030FourByteBmp[i]] = static_cast<uint16_t>(i);
    }
    return t;
  }();
  return table;
}

unsigned char* putFourBytes(uint32_t index, unsigned char* out) {
  out[3] = static_cast<unsigned char>(0x30 + index % 10);
  index /= 10;
  out[2] = static_cast<unsigned char>(0x81 + index % 126);
  index /= 126;
  out[1] = static_cast<unsigned char>(0x30 + index % 10);
  out[0] = static_cast<unsigned char>(0x81 + index / 10);
  return out + 4;
}

}  // namespace

const CodePageData& oneAndTwoByteCodes() {
  // Code page 936's two-byte table with GB 18030's own cells written over it: one table of the
  // two-byte codes in the program, not two.
  static const CodePageData* const page = [] {
    auto* single = new uint16_t[256];
    for (unsigned b = 0; b < 256; ++b) {
      single[b] = b < 0x80 ? static_cast<uint16_t>(b) : isLead(b) ? kLeadByte : kInvalidByte;
    }
    constexpr size_t kCells = (0xFF - kFirstLead) * kTrailCount;
    auto* pairs = new uint16_t[kCells];
    std::memcpy(pairs, kCodePage936.doubleByte, kCells * sizeof(uint16_t));
    for (const Gb18030TwoByteDifference& d : kGb18030TwoByteDifferences) {
      pairs[((d.bytes >> 8) - kFirstLead) * kTrailCount + (d.bytes & 0xFF) - kFirstTrail] = d.scalar;
    }
    return new CodePageData{single, pairs, nullptr, nullptr};
  }();
  return *page;
}

const uint16_t* shortBmpCodes() {
  // Every character has one code, so the encoding table is the decoding one turned round.
  static const EncodeTables* const tables = [] {
    const CodePageData& page = oneAndTwoByteCodes();
    auto* t = new EncodeTables();
    for (unsigned b = 1; b < 0x80; ++b) t->stored[b] = static_cast<uint16_t>(b);
    for (unsigned lead = kFirstLead; lead < 0xFF; ++lead) {
      for (unsigned trail = kFirstTrail; trail < 0xFF; ++trail) {
        const uint16_t c = page.doubleByte[(lead - kFirstLead) * kTrailCount + trail - kFirstTrail];
        if (c != 0) t->stored[c] = static_cast<uint16_t>(trail << 8 | lead);
      }
    }
    return t;
  }();
  return tables->stored;
}

const uint32_t* bmpCodes() {
  static const uint32_t* const table = [] {
    const uint16_t* stored = shortBmpCodes();
    const uint16_t* fourBytes = fourByteIndexes();
    auto* t = new uint32_t[0x10000];
    for (unsigned c = 0; c < 0x10000; ++c) {
      uint32_t v = 0;
      if (c == 0) {
        v = 1u << 24;
      } else if (stored[c] != 0) {
        v = stored[c] | (stored[c] > 0xFF ? 2u : 1u) << 24;
      } else if (fourBytes[c] != kNoFourByteCode) {
        unsigned char bytes[4];
        putFourBytes(fourBytes[c], bytes);
        std::memcpy(&v, bytes, 4);  // its last byte, 30-39, stands for the count 4
      }
      t[c] = v;
    }
    return t;
  }();
  return table;
}

CodecResult decode(const unsigned char* src, size_t n, char16_t* dst, bool last) {
  CodecResult r;
  char16_t* out = dst;
  size_t i = 0;
  while (i < n) {
    const unsigned b = src[i];
    if (b < 0x80) {
      *out++ = static_cast<char16_t>(b);
      ++i;
      continue;
    }
    const Step s = step(src + i, n - i, last);
    if (s.length == 0) break;  // the rest comes with the next chunk
    if (s.scalar < 0) {
      *out++ = kReplacement;
      if (r.replaced++ == 0) r.firstReplaced = i;
    } else {
      out += utf8::putUtf16(out, static_cast<char32_t>(s.scalar));
    }
    i += s.length;
  }
  r.read = i;
  r.written = static_cast<size_t>(out - dst);
  return r;
}

size_t characterLength(const unsigned char* src, size_t n) { return step(src, n, true).length; }

CodecResult encode(const char16_t* src, size_t n, unsigned char* dst, bool last) {
  const uint16_t* stored = shortBmpCodes();
  const uint16_t* fourBytes = fourByteIndexes();
  CodecResult r;
  unsigned char* out = dst;
  size_t i = 0;
  for (; i < n; ++i) {
    const char16_t c = src[i];
    if (c < 0x80) {
      *out++ = static_cast<unsigned char>(c);
      continue;
    }
    if (!utf8::isSurrogate(c)) {
      const unsigned v = stored[c];
      if (v != 0) {
        out[0] = static_cast<unsigned char>(v);
        out[1] = static_cast<unsigned char>(v >> 8);
        out += 2;
      } else if (fourBytes[c] != kNoFourByteCode) {
        out = putFourBytes(fourBytes[c], out);
      } else {
        *out++ = '?';  // a private-use character without a code
        if (r.replaced++ == 0) r.firstReplaced = i;
      }
      continue;
    }
    if (isHighSurrogate(c) && i + 1 == n && !last) break;  // its low half comes next
    if (isHighSurrogate(c) && i + 1 < n && isLowSurrogate(src[i + 1])) {
      const char32_t scalar = utf8::fromSurrogates(c, src[i + 1]);
      ++i;
      bool shorter = false;
      for (const Gb18030TwoByteBeyondBmp& p : kGb18030TwoByteBeyondBmp) {
        if (p.scalar != scalar) continue;
        out[0] = static_cast<unsigned char>(p.bytes >> 8);
        out[1] = static_cast<unsigned char>(p.bytes);
        out += 2;
        shorter = true;
      }
      if (!shorter) out = putFourBytes(kGb18030SupplementaryFirst + (scalar - 0x10000), out);
      continue;
    }
    *out++ = '?';  // a lone surrogate
    if (r.replaced++ == 0) r.firstReplaced = i;
  }
  r.read = i;
  r.written = static_cast<size_t>(out - dst);
  return r;
}

}  // namespace hanverto::gb18030
