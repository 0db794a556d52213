#pragma once
// Strict decoding of a table code page (936, 950, 949, 932, the windows-125x) straight from its
// generated tables, for the detector: CodePage::decode builds one-load lookup tables on first use,
// which costs more than detecting a small file. It reads the same tables, so it accepts exactly
// what CodePage::decode decodes without a replacement (the tests and the fuzz target hold it to
// that).

#include <cstddef>

#include "conversion/codepage.h"
#include "conversion/codepages/codepage_data.h"

namespace hanverto::detection {

// Decodes src[0..n) into dst (room for n units) until the first byte sequence that forms no
// character: then result.replaced is 1 and result.read where it starts. With last == false a lead
// byte at the end is left unread.
CodecResult decodeTableStrictly(const CodePageData& table, const unsigned char* src, size_t n,
                                char16_t* dst, bool last);

}  // namespace hanverto::detection
