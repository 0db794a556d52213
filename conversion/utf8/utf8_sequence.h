#pragma once
// The rules of UTF-8 and UTF-16, once: how a byte sequence reads as a character (or why it does
// not), how a character is written in UTF-8 and in UTF-16, and what a surrogate is. The UTF-8
// codec, the code pages' UTF-8 paths and the command line use these and write no UTF-8 rule of
// their own; the block (SIMD) paths only take the common cases faster and hand the rest to
// these.

#include <array>
#include <cstddef>
#include <cstdint>

#include "conversion/utf8_codec.h"

namespace hanverto::utf8 {

constexpr char16_t kReplacementCharacter = 0xFFFD;

inline bool isHighSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDBFF; }
inline bool isLowSurrogate(char32_t c) { return c >= 0xDC00 && c <= 0xDFFF; }
inline bool isSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDFFF; }
// The character of a surrogate pair.
inline char32_t fromSurrogates(char16_t high, char16_t low) {
  return 0x10000 + ((static_cast<char32_t>(high) - 0xD800) << 10) + (low - 0xDC00);
}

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
inline constexpr LeadTable kLeads;

inline bool isContinuation(uint8_t b) { return (b & 0xC0) == 0x80; }

// The first byte of a sequence of `length` bytes (1 to 4) has the marker bits markValue under
// markMask, and the sequence encodes at least `minimum` (below it, it is overlong).
struct LengthForm {
  uint8_t markMask;
  uint8_t markValue;
  char32_t minimum;
};
inline constexpr LengthForm kLengthForms[5] = {
    {0, 0, 0}, {0x80, 0x00, 0}, {0xE0, 0xC0, 0x80}, {0xF0, 0xE0, 0x800}, {0xF8, 0xF0, 0x10000}};

// How many bytes a first byte announces by its leading one bits, well-formed or not: 1 for
// ASCII and continuation bytes, 2 for C0-DF, 3 for E0-EF, 4 for F0-FF.
inline size_t announcedLength(uint8_t b) {
  return b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
}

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

// The 3-byte form in the low three bytes of w (first byte lowest), read and written without a
// branch; the common case of Chinese text.
inline uint32_t threeByteValue(uint32_t w) {
  return ((w & 0x0F) << 12) | ((w & 0x3F00) >> 2) | ((w >> 16) & 0x3F);
}
inline uint32_t threeByteForm(uint32_t c) {
  return (0xE0 | (c >> 12)) | ((0x80 | ((c >> 6) & 0x3F)) << 8) | ((0x80 | (c & 0x3F)) << 16);
}

// A 3-byte form is well-formed when its value is at least U+0800 (else it is overlong, E0 80..9F)
// and not a surrogate D800..DFFF (ED A0..BF).
inline bool isBmpCharacterAbove7FF(uint32_t v) { return v >= 0x800 && (v & 0xF800) != 0xD800; }

// The common case of the code pages' UTF-8 loops: a well-formed two- or three-byte sequence at s
// (s[1] readable, and s[2] when s[0] announces three bytes). Its length, with its character in c;
// 0 for anything else (ASCII, four bytes, ill-formed), which readSequence then tells apart.
inline size_t readTwoOrThreeBytes(const uint8_t* s, unsigned& c) {
  const unsigned b0 = s[0];
  const unsigned b1 = s[1];
  if ((b0 & 0xF0) == 0xE0) {
    const unsigned b2 = s[2];
    if (((b1 & 0xC0) | ((b2 & 0xC0) << 8)) != 0x8080) return 0;
    c = ((b0 & 0x0F) << 12) | ((b1 & 0x3F) << 6) | (b2 & 0x3F);
    return isBmpCharacterAbove7FF(c) ? 3 : 0;  // else overlong, or an encoded surrogate
  }
  if (b0 >= 0xC2 && b0 <= 0xDF && (b1 & 0xC0) == 0x80) {
    c = ((b0 & 0x1F) << 6) | (b1 & 0x3F);
    return 2;
  }
  return 0;
}

// Writes the UTF-8 bytes of character c (not a surrogate) at dst; returns how many (1 to 4).
inline size_t write(char32_t c, uint8_t* dst) {
  if (c < 0x80) {
    dst[0] = static_cast<uint8_t>(c);
    return 1;
  }
  if (c < 0x800) {
    dst[0] = static_cast<uint8_t>(0xC0 | (c >> 6));
    dst[1] = static_cast<uint8_t>(0x80 | (c & 0x3F));
    return 2;
  }
  if (c < 0x10000) {
    dst[0] = static_cast<uint8_t>(0xE0 | (c >> 12));
    dst[1] = static_cast<uint8_t>(0x80 | ((c >> 6) & 0x3F));
    dst[2] = static_cast<uint8_t>(0x80 | (c & 0x3F));
    return 3;
  }
  dst[0] = static_cast<uint8_t>(0xF0 | (c >> 18));
  dst[1] = static_cast<uint8_t>(0x80 | ((c >> 12) & 0x3F));
  dst[2] = static_cast<uint8_t>(0x80 | ((c >> 6) & 0x3F));
  dst[3] = static_cast<uint8_t>(0x80 | (c & 0x3F));
  return 4;
}

// Writes character c as UTF-16 at dst: one unit, or a surrogate pair above U+FFFF; returns how
// many units.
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

}  // namespace hanverto::utf8
