#include "conversion/codepages/hz_codec.h"

#include <string>

#include "conversion/codepages/codepage_data.h"
#include "conversion/generated/codepage_tables.h"
#include "conversion/utf8/utf8_sequence.h"

namespace hanverto::hz {
namespace {

constexpr char16_t kReplacement = utf8::kReplacementCharacter;
constexpr unsigned char kTilde = '~';

// The character of a GB pair (both bytes 21-7E), 0 when there is none: GBK's, rows A1-FD.
char16_t gbCharacter(unsigned lead, unsigned trail) {
  if (lead < 0x21 || lead > 0x7D || trail < 0x21 || trail > 0x7E) return 0;
  return kCodePage936.doubleByte[(lead + 0x80 - kFirstLead) * kTrailCount + trail + 0x80 -
                                 kFirstTrail];
}

// The GB pair of a BMP character (lead byte high, both bytes 21-7E), 0 when it has none.
unsigned gbCode(char16_t c) {
  const unsigned page = kCodePage936.encodeIndex[c >> 8];
  const unsigned code = kCodePage936.encodePages[page * 256 + (c & 0xFF)];
  const unsigned lead = code >> 8;
  const unsigned trail = code & 0xFF;
  if (lead < 0xA1 || lead > 0xFD || trail < 0xA1 || trail > 0xFE) return 0;
  return code - 0x8080;
}

// The decoder: one byte at a time, as ICU's, with the state a call carries from byte to byte.
struct Decoder {
  Decoder(const unsigned char* source, char16_t* target) : src(source), out(target) {}
  const unsigned char* src;
  char16_t* out;  // nullptr: count only
  size_t written = 0;
  CodecResult result;
  bool gb = false;
  bool tilde = false;
  bool emptyShift = false;  // a shift just seen, nothing after it yet
  int lead = -1;
  size_t start = 0;  // where the sequence being read started

  void put(char16_t u) {
    if (out != nullptr) out[written] = u;
    ++written;
  }
  void bad() {
    put(kReplacement);
    if (result.replaced++ == 0) result.firstReplaced = start;
  }
  bool clean() const { return !gb && !tilde && lead < 0 && !emptyShift; }

  // Reads src[i]; returns false when the byte is to be read again.
  bool step(size_t i) {
    const unsigned c = src[i];
    if (tilde) {
      tilde = false;
      if (c == '\n') return true;
      if (c == kTilde) {
        put('~');
        emptyShift = false;
        return true;
      }
      if (c == '{' || c == '}') {
        gb = c == '{';
        if (emptyShift) {
          emptyShift = false;
          bad();
        } else {
          emptyShift = true;
        }
        return true;
      }
      emptyShift = false;
      bad();
      return !(gb ? c >= 0x21 && c <= 0x7E : c <= 0x7F);
    }
    if (gb) {
      if (lead < 0) {
        start = i;
        if (c == kTilde) {
          tilde = true;
        } else {
          lead = static_cast<int>(c);
          emptyShift = false;
        }
        return true;
      }
      const unsigned first = static_cast<unsigned>(lead);
      lead = -1;
      const bool leadOk = first >= 0x21 && first <= 0x7D;
      const bool trailOk = c >= 0x21 && c <= 0x7E;
      if (leadOk && trailOk) {
        const char16_t u = gbCharacter(first, c);
        if (u != 0) {
          put(u);
        } else {
          bad();
        }
        return true;
      }
      bad();
      return !trailOk || leadOk;  // a trail byte that could start a character is read again
    }
    start = i;
    if (c == kTilde) {
      tilde = true;
    } else if (c <= 0x7F) {
      put(static_cast<char16_t>(c));
      emptyShift = false;
    } else {
      bad();
      emptyShift = false;
    }
    return true;
  }
};

}  // namespace

namespace {

// Decodes src[0..n); with last == false it stops where the text is last in ASCII mode.
CodecResult decodeUpToAsciiMode(const unsigned char* src, size_t n, char16_t* dst, bool last) {
  Decoder d(src, dst);
  size_t cleanRead = 0;
  size_t cleanWritten = 0;
  CodecResult cleanResult;
  for (size_t i = 0; i < n;) {
    if (d.step(i)) ++i;
    if (d.clean()) {
      cleanRead = i;
      cleanWritten = d.written;
      cleanResult = d.result;
    }
  }
  if (!last) {
    // The rest waits for the next chunk, to be read from ASCII mode again.
    d.result = cleanResult;
    d.result.read = cleanRead;
    d.result.written = cleanWritten;
    return d.result;
  }
  if (d.tilde || d.lead >= 0) d.bad();  // cut at the very end
  d.result.read = n;
  d.result.written = d.written;
  return d.result;
}

}  // namespace

CodecResult decode(const unsigned char* src, size_t n, char16_t* dst, bool last) {
  if (last) return decodeUpToAsciiMode(src, n, dst, true);
  // Not the last chunk: where the text is last in ASCII mode is found in scratch room, and only
  // that far is decoded into dst, so that nothing is written that the call does not count.
  thread_local std::u16string scratch;
  scratch.resize(n);
  const CodecResult probe = decodeUpToAsciiMode(src, n, scratch.data(), false);
  return decodeUpToAsciiMode(src, probe.read, dst, true);
}

size_t offsetOfUnit(const unsigned char* src, size_t n, size_t unit) {
  Decoder d(src, nullptr);
  for (size_t i = 0; i < n;) {
    if (d.step(i)) ++i;
    if (d.written > unit) return d.start;  // each step writes one unit at most
  }
  if ((d.tilde || d.lead >= 0) && d.written == unit) return d.start;  // cut at the end
  return n;
}

namespace {

// How much of a chunk ends in ASCII mode: up to its last character written in that mode (ASCII
// other than '~', or '?' for a character GB lacks) and the tildes right after it. A run of GB text
// at the end waits for the next chunk, to be written from ASCII mode again; so does a high
// surrogate ending the chunk, for its low half.
size_t asciiModePrefix(const char16_t* src, size_t n) {
  const size_t end = n > 0 && utf8::isHighSurrogate(src[n - 1]) ? n - 1 : n;
  size_t prefix = 0;
  bool gb = false;
  for (size_t i = 0; i < end; ++i) {
    const char16_t c = src[i];
    if (c == kTilde) {
      // "~~" in either mode
    } else if (c <= 0x7F) {
      gb = false;
    } else if (!utf8::isSurrogate(c) && gbCode(c) != 0) {
      gb = true;
    } else {
      gb = false;
      if (utf8::isHighSurrogate(c) && i + 1 < end && utf8::isLowSurrogate(src[i + 1])) ++i;
    }
    if (!gb) prefix = i + 1;
  }
  return prefix;
}

// Encodes all of src[0..n); a high surrogate at its end is left unread unless `last`.
CodecResult encodeAll(const char16_t* src, size_t n, unsigned char* dst, bool last) {
  CodecResult r;
  unsigned char* out = dst;
  bool gb = false;
  auto shift = [&](bool toGb) {
    if (gb == toGb) return;
    *out++ = kTilde;
    *out++ = toGb ? '{' : '}';
    gb = toGb;
  };
  size_t i = 0;
  for (; i < n; ++i) {
    const char16_t c = src[i];
    if (c == kTilde) {
      *out++ = kTilde;
      *out++ = kTilde;
    } else if (c <= 0x7F) {
      shift(false);
      *out++ = static_cast<unsigned char>(c);
    } else if (const unsigned code = utf8::isSurrogate(c) ? 0 : gbCode(c)) {
      shift(true);
      *out++ = static_cast<unsigned char>(code >> 8);
      *out++ = static_cast<unsigned char>(code);
    } else {
      if (utf8::isHighSurrogate(c) && i + 1 == n && !last) break;  // its low half comes next
      shift(false);
      *out++ = '?';
      if (r.replaced++ == 0) r.firstReplaced = i;
      if (utf8::isHighSurrogate(c) && i + 1 < n && utf8::isLowSurrogate(src[i + 1])) ++i;
    }
  }
  r.read = i;
  r.written = static_cast<size_t>(out - dst);
  return r;
}

}  // namespace

// Not the last chunk: only the part that ends in ASCII mode is written, so that nothing is
// written that the call does not count.
CodecResult encode(const char16_t* src, size_t n, unsigned char* dst, bool last) {
  if (!last) {
    const size_t prefix = asciiModePrefix(src, n);
    if (prefix < n) return encodeAll(src, prefix, dst, true);
  }
  return encodeAll(src, n, dst, last);
}

}  // namespace hanverto::hz
