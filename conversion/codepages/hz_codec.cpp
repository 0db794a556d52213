#include "conversion/codepages/hz_codec.h"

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

CodecResult decode(const unsigned char* src, size_t n, char16_t* dst, bool last) {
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

size_t offsetOfUnit(const unsigned char* src, size_t n, size_t unit) {
  Decoder d(src, nullptr);
  for (size_t i = 0; i < n;) {
    if (d.step(i)) ++i;
    if (d.written > unit) return d.start;  // each step writes one unit at most
  }
  if ((d.tilde || d.lead >= 0) && d.written == unit) return d.start;  // cut at the end
  return n;
}

CodecResult encode(const char16_t* src, size_t n, unsigned char* dst, bool last) {
  CodecResult r;
  unsigned char* out = dst;
  bool gb = false;
  size_t cleanRead = 0;
  unsigned char* cleanOut = dst;
  CodecResult cleanResult;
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
    if (!gb) {
      cleanRead = i + 1;
      cleanOut = out;
      cleanResult = r;
    }
  }
  if (!last && (gb || i < n)) {
    // A run of GB text at the end waits for the next chunk, to be written from ASCII mode again.
    cleanResult.read = cleanRead;
    cleanResult.written = static_cast<size_t>(cleanOut - dst);
    return cleanResult;
  }
  r.read = i;
  r.written = static_cast<size_t>(out - dst);
  return r;
}

}  // namespace hanverto::hz
