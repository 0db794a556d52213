#include "conversion/codepages/utf16_codec.h"

#include "conversion/utf8/utf8_sequence.h"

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

}  // namespace

CodecResult decode(const unsigned char* src, size_t n, char16_t* dst, bool last, bool bigEndian) {
  CodecResult r;
  char16_t* out = dst;
  size_t i = 0;
  while (i < n) {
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
