#pragma once
// The tables of US-ASCII and ISO-8859-1, which need no generator: byte b is U+00bb, for ASCII
// only below 0x80 (the bytes above are no character). Laid out as the generated code pages are
// (codepage_data.h), so both take the table code pages' paths.

#include "conversion/codepages/codepage_data.h"

namespace hanverto {

extern const CodePageData kCodePageAsciiTable;
extern const CodePageData kCodePageLatin1Table;

}  // namespace hanverto
