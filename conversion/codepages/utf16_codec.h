#pragma once
// UTF-16 as bytes (code pages 1200, little-endian, and 1201, big-endian) to and from UTF-16 units.
// Decoding: a lone surrogate is one U+FFFD, an odd byte at the very end another; with
// last == false a high surrogate or an odd byte at the end is left unread. Encoding writes the
// units as they are, a surrogate pair as a pair; a lone surrogate becomes U+FFFD (counted).
// No byte-order mark is read or written here: that is the business of whoever knows where the
// text starts.

#include <cstddef>

#include "conversion/codepage.h"

namespace hanverto::utf16 {

CodecResult decode(const unsigned char* src, size_t n, char16_t* dst, bool last, bool bigEndian);
CodecResult encode(const char16_t* src, size_t n, unsigned char* dst, bool last, bool bigEndian);

// The bytes decode() takes for its first character (or bad unit) of src[0..n), n > 0, as if it
// were the last input.
size_t characterLength(const unsigned char* src, size_t n, bool bigEndian);

}  // namespace hanverto::utf16
