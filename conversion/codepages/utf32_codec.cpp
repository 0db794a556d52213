/*
 * Converts between UTF-32 bytes and UTF-16 units one value at a time, valueAt and putValue
 * handling the byte order. No state survives a call: whatever lies past `read` must be passed
 * again at the front of the next chunk. `firstReplaced` counts bytes in decode but units in
 * encode.
 */
#include "conversion/codepages/utf32_codec.h"

#include <algorithm>

#include "conversion/utf8/utf8_sequence.h"

namespace hanverto::utf32 {
namespace {

constexpr char16_t kReplacement = utf8::kReplacementCharacter;

// Each byte is widened before its shift, since a byte of 0x80 or more promoted to int would reach
// the sign bit at << 24.
char32_t valueAt(const unsigned char* s, bool bigEndian) {
  return bigEndian ? char32_t{s[0]} << 24 | char32_t{s[1]} << 16 | char32_t{s[2]} << 8 | s[3]
                   : char32_t{s[3]} << 24 | char32_t{s[2]} << 16 | char32_t{s[1]} << 8 | s[0];
}

// k counts from the lowest byte: U+1F600 gives 00 01 F6 00 big-endian, 00 F6 01 00 little-endian.
unsigned char* putValue(char32_t c, unsigned char* out, bool bigEndian) {
  for (int k = 0; k < 4; ++k) {
    out[bigEndian ? 3 - k : k] = static_cast<unsigned char>(c >> (8 * k));
  }
  return out + 4;
}

}  // namespace

size_t characterLength(size_t n) { return std::min<size_t>(n, 4); }

// `dst` needs two units for every whole four bytes, plus one for a cut tail.
CodecResult decode(const unsigned char* src, size_t n, char16_t* dst, bool last, bool bigEndian) {
  CodecResult r;
  char16_t* out = dst;
  size_t i = 0;
  for (; i + 4 <= n; i += 4) {
    const char32_t c = valueAt(src + i, bigEndian);
    if (c <= 0x10FFFF && !utf8::isSurrogate(c)) {
      out += utf8::putUtf16(out, c);
      continue;
    }
    *out++ = kReplacement;
    if (r.replaced++ == 0) r.firstReplaced = i;
  }
  if (i < n && last) {  // one to three bytes of a cut unit
    *out++ = kReplacement;
    if (r.replaced++ == 0) r.firstReplaced = i;
    i = n;
  }
  r.read = i;
  r.written = static_cast<size_t>(out - dst);
  return r;
}

// `dst` needs 4 * n bytes.
CodecResult encode(const char16_t* src, size_t n, unsigned char* dst, bool last, bool bigEndian) {
  CodecResult r;
  unsigned char* out = dst;
  size_t i = 0;
  for (; i < n; ++i) {
    const char16_t c = src[i];
    if (!utf8::isSurrogate(c)) {
      out = putValue(c, out, bigEndian);
      continue;
    }
    if (utf8::isHighSurrogate(c) && i + 1 == n && !last) break;  // its low half comes next
    if (utf8::isHighSurrogate(c) && i + 1 < n && utf8::isLowSurrogate(src[i + 1])) {
      out = putValue(utf8::fromSurrogates(c, src[i + 1]), out, bigEndian);
      // Skips the low half; the loop's own ++i passes the high one.
      ++i;
      continue;
    }
    // Consumes one unit only, so whatever follows a lone high surrogate is still converted itself.
    out = putValue(kReplacement, out, bigEndian);
    if (r.replaced++ == 0) r.firstReplaced = i;
  }
  r.read = i;
  r.written = static_cast<size_t>(out - dst);
  return r;
}

}  // namespace hanverto::utf32
