#pragma once
// GB 18030 (code page 54936) between bytes and UTF-16: one byte for ASCII, two bytes for the
// characters of GBK and a few more, four bytes for every other Unicode scalar value. Tables:
// generated/gb18030_tables.h, over code page 936's two-byte table, from which GB 18030 differs in
// about a hundred cells.
//
// Decoding follows the WHATWG gb18030 decoder in what it reads again after an error: a bad second
// byte that is ASCII, and the second to fourth bytes of a four-byte form that breaks off, are read
// again on their own, so no quote, digit or line break is swallowed. A four-byte form whose code
// has no character is one U+FFFD for its four bytes; so is 0x80 or 0xFF, for its byte. A sequence
// cut by the end of the input is one U+FFFD for its first byte, the rest read again.
// Encoding: every scalar value but the 24 private-use ones the 2022 edition left without a code,
// which become '?', as a lone surrogate does.

#include <cstddef>
#include <cstdint>

#include "conversion/codepage.h"
#include "conversion/codepages/codepage_data.h"
#include "conversion/generated/gb18030_tables.h"

namespace hanverto::gb18030 {

// As CodePage::decode and ::encode (`last` included); dst holds n units or 4 * n bytes.
CodecResult decode(const unsigned char* src, size_t n, char16_t* dst, bool last);
CodecResult encode(const char16_t* src, size_t n, unsigned char* dst, bool last);

// The bytes decode() takes for its first character (or bad sequence) of src[0..n), n > 0, as if
// it were the last input.
size_t characterLength(const unsigned char* src, size_t n);

// Flat tables for the block paths of CodePage, which take what these know and leave the rest to
// decode() and encode(). The one- and two-byte codes laid out as a double-byte code page (those
// of characters beyond U+FFFF left out):
const CodePageData& oneAndTwoByteCodes();
// The BMP character of the four-byte code at s[0..4), 0 when they are no such code (a character
// beyond U+FFFF, a code without one, or no four-byte code at all).
inline char16_t fourByteBmp(const unsigned char* s) {
  const auto lead = [](unsigned b) { return b - 0x81u <= 0xFEu - 0x81u; };
  const auto digit = [](unsigned b) { return b - 0x30u <= 9u; };
  if (!lead(s[0]) || !digit(s[1]) || !lead(s[2]) || !digit(s[3])) return 0;
  const uint32_t index =
      ((s[0] - 0x81u) * 10 + (s[1] - 0x30u)) * 1260 + (s[2] - 0x81u) * 10 + (s[3] - 0x30u);
  return index < kGb18030BmpFourByteCount ? kGb18030FourByteBmp[index] : 0;
}
// BMP character -> its bytes, first byte lowest: a one- or two-byte code with its count in the top
// byte, a four-byte code whole (its top byte, the last byte 30-39, stands for the count 4); 0 for
// surrogates and the characters without a code. Built on first use.
const uint32_t* bmpCodes();
// BMP character -> its one- or two-byte code as EncodeTables::stored holds it; 0 for the others.
const uint16_t* shortBmpCodes();

}  // namespace hanverto::gb18030
