#pragma once
// UTF-32 as bytes (UTF-32LE and UTF-32BE) to and from UTF-16 units, as glibc's iconv reads and
// writes them. Decoding: four bytes that hold a scalar value are its character; four that hold a
// surrogate or a value past U+10FFFF are one U+FFFD, as are the one to three bytes left at the
// very end. With last == false those are left unread. Encoding: a surrogate pair is one scalar
// value; a lone surrogate becomes U+FFFD (counted), as in UTF-16. No byte-order mark is read or
// written here: that is the business of whoever knows where the text starts.

#include <cstddef>

#include "conversion/codepage.h"

namespace hanverto::utf32 {

CodecResult decode(const unsigned char* src, size_t n, char16_t* dst, bool last, bool bigEndian);
CodecResult encode(const char16_t* src, size_t n, unsigned char* dst, bool last, bool bigEndian);

// The bytes decode() takes for its first character (or bad unit) of src[0..n), n > 0, as if it
// were the last input.
size_t characterLength(size_t n);

}  // namespace hanverto::utf32
