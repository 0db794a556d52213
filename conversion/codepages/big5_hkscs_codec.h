#pragma once
// Big5-HKSCS (HKSCS-2008) between bytes and UTF-16, as glibc's BIG5-HKSCS has it: bytes 00-80 are
// characters of their own, lead bytes 81-FE with trail bytes 40-7E and A1-FE the rest, characters
// beyond the BMP included. Four codes decode to two characters (Ê or ê and a combining macron or
// caron: 8862, 8864, 88A3, 88A5), and those two characters are written back as the one code, so
// an Ê or ê at the end of a chunk waits for what follows it (last == false). Tables:
// generated/big5_hkscs_tables.h.
//
// Decoding, as the other double-byte code pages here: a pair that is no character is one U+FFFD,
// its second byte read again when ASCII; FF, and a lead byte at the very end, are one U+FFFD each.
// Encoding: a character without a code becomes '?', as does a lone surrogate.

#include <cstddef>
#include <cstdint>

#include "conversion/codepage.h"
#include "conversion/codepages/codepage_data.h"

namespace hanverto::big5hkscs {

// As CodePage::decode and ::encode (`last` included); dst holds n units or 2 * n bytes.
CodecResult decode(const unsigned char* src, size_t n, char16_t* dst, bool last);
CodecResult encode(const char16_t* src, size_t n, unsigned char* dst, bool last);

// The bytes decode() takes for its first character (or bad sequence) of src[0..n), n > 0, as if
// it were the last input.
size_t characterLength(const unsigned char* src, size_t n);

// Flat tables for the block paths of CodePage, which take what these know and leave the rest to
// decode() and encode(); built on first use. The codes of BMP characters laid out as a double-byte
// code page, decoding only (no encoding tables; the codes of two characters and those beyond
// U+FFFF left out):
const CodePageData& bmpCodePage();
// BMP character -> its bytes, first byte lowest, with their count in the top byte; 0 for the
// characters without a code and for Ê and ê, which may start a code of two characters.
const uint32_t* bmpCodes();
// The same codes as EncodeTables::stored holds them, without the count.
const uint16_t* shortBmpCodes();

}  // namespace hanverto::big5hkscs
