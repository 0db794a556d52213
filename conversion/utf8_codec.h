#pragma once
// UTF-8 <-> UTF-16, in two flavours:
//
// - Strict (validateUtf8WithErrors, convertUtf8ToUtf16WithErrors): accepts exactly the well-formed
//   byte sequences of the Unicode Standard (table 3-7) and reports the first ill-formed one by kind
//   and byte position. Used where malformed input must fail as a whole.
// - Lenient (decodeUtf8Lenient, encodeUtf8Lenient): never fails; each maximal ill-formed subpart
//   becomes one U+FFFD (the "best practice" that WHATWG and ICU follow), and a lone surrogate is
//   encoded as U+FFFD. Streaming: a sequence cut by the end of a chunk is left unread so that
//   feeding the input in pieces gives the same output as feeding it whole. Used by code page 65001.
//
// Both take mixed text in blocks where the processor allows (x86 with SSSE3, checked at run
// time): 64 bytes or 8 units at once, 1-, 2- and 3-byte characters alike, so that switching
// between ASCII and Chinese costs no mispredicted branch. Anything rarer, and the last few dozen
// bytes, go through scalar code that reads ASCII eight bytes at a time. Neither ever writes past
// the count it returns.

#include <cstddef>
#include <cstdint>

#include "conversion/codepage.h"

namespace hanverto {

// Why a byte sequence is not well-formed UTF-8. Closed: these are all the ways it can fail.
enum class Utf8Error : uint8_t {
  None,        // the input is well-formed UTF-8
  HeaderBits,  // a byte F8-FF: no UTF-8 sequence starts with five or more leading one bits
  TooShort,    // a lead byte is followed by fewer continuation bytes than it announces (a
               // non-continuation byte comes first, or the input ends)
  TooLong,     // a continuation byte 80-BF where a character should start (stray continuation)
  Overlong,    // a value encoded in more bytes than it needs: lead C0 or C1, E0 followed by
               // 80-9F, F0 followed by 80-8F
  TooLarge,    // a value above U+10FFFF: lead F5-F7, or F4 followed by 90-BF
  Surrogate,   // an encoded surrogate U+D800-DFFF: ED followed by A0-BF
};

// Outcome of a strict pass. On failure `position` is the offset of the byte where the offending
// sequence starts (its lead byte, or the stray byte itself); on success it is the input length.
// `written` is the number of UTF-16 units produced (converters only; 0 for the validator and on
// failure, since a failed conversion has no usable output).
struct Utf8Result {
  Utf8Error error = Utf8Error::None;
  size_t position = 0;
  size_t written = 0;

  bool ok() const { return error == Utf8Error::None; }
};

// A short English name of the error kind ("overlong form", ...), for messages.
const char* utf8ErrorName(Utf8Error error);

// Checks src[0..n) against the table of well-formed UTF-8 byte sequences.
Utf8Result validateUtf8WithErrors(const char* src, size_t n);

// Converts well-formed UTF-8 src[0..n) to UTF-16 in dst, which must hold n units (a 4-byte
// sequence gives a surrogate pair, so no input needs more units than it has bytes). Stops at the
// first ill-formed sequence; dst then holds garbage that the caller must discard.
Utf8Result convertUtf8ToUtf16WithErrors(const char* src, size_t n, char16_t* dst);

// UTF-16 units needed for well-formed UTF-8 src[0..n) (the count of non-continuation bytes plus
// one more per 4-byte sequence). Meaningless for ill-formed input.
size_t utf16LengthFromValidUtf8(const char* src, size_t n);

// Bytes that encodeUtf8Lenient writes for src[0..n) with last == true: 1, 2 or 3 per unit, 4 per
// surrogate pair, 3 per lone surrogate.
size_t utf8LengthFromUtf16(const char16_t* src, size_t n);

// Upper bound of utf8LengthFromUtf16 for n units: 3 bytes each (a pair takes 4 for 2 units).
constexpr size_t maxUtf8BytesForUtf16(size_t units) { return 3 * units; }

// UTF-8 -> UTF-16 as Windows' MultiByteToWideChar(CP_UTF8, 0) does it, with U+FFFD per maximal
// ill-formed subpart (counted in .replaced). dst must hold n units. With last == false an
// incomplete, so far well-formed sequence at the end is left unread (result.read < n).
CodecResult decodeUtf8Lenient(const char* src, size_t n, char16_t* dst, bool last = true);

// UTF-16 -> UTF-8: a surrogate pair gives 4 bytes, a lone surrogate EF BF BD (counted in
// .replaced). dst must hold maxUtf8BytesForUtf16(n) bytes. With last == false a high surrogate at
// the very end is left unread.
CodecResult encodeUtf8Lenient(const char16_t* src, size_t n, char* dst, bool last = true);

}  // namespace hanverto
