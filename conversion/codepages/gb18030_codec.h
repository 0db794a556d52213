#pragma once
// GB 18030 (code page 54936) between bytes and UTF-16: one byte for ASCII, two bytes for the
// characters of GBK and a few more, four bytes for every other Unicode scalar value. Tables:
// generated/gb18030_tables.h.
//
// Decoding follows the WHATWG gb18030 decoder in what it reads again after an error: a bad second
// byte that is ASCII, and the second to fourth bytes of a four-byte form that breaks off, are read
// again on their own, so no quote, digit or line break is swallowed. A four-byte form whose code
// has no character is one U+FFFD for its four bytes; so is 0x80 or 0xFF, for its byte. A sequence
// cut by the end of the input is one U+FFFD for its first byte, the rest read again.
// Encoding: every scalar value but the 24 private-use ones the 2022 edition left without a code,
// which become '?', as a lone surrogate does.

#include <cstddef>

#include "conversion/codepage.h"

namespace hanverto::gb18030 {

// As CodePage::decode and ::encode (`last` included); dst holds n units or 4 * n bytes.
CodecResult decode(const unsigned char* src, size_t n, char16_t* dst, bool last);
CodecResult encode(const char16_t* src, size_t n, unsigned char* dst, bool last);

// The bytes decode() takes for its first character (or bad sequence) of src[0..n), n > 0, as if
// it were the last input.
size_t characterLength(const unsigned char* src, size_t n);

}  // namespace hanverto::gb18030
