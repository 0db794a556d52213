#pragma once
// HZ-GB-2312 (RFC 1843) between bytes and UTF-16, as ICU's "HZ" converter reads and writes it:
// ASCII by default; "~{" shifts to GB 2312, two bytes 21-7D, 21-7E per character (the GBK code
// less 8080, rows A1-FD); "~}" shifts back; "~~" is a '~' in either mode; "~" and a line feed is
// a line continuation, nothing. Decoding, as ICU does: a byte past 7F in ASCII is one U+FFFD; in
// GB a pair that is no character is one U+FFFD, its second byte read again when it is 21-7E; "~"
// and another byte is one U+FFFD, the byte read again when it could start a character; a "~{"
// or "~}" that ends a shift with nothing in it is one U+FFFD. Unlike ICU, which drops them, a
// lead byte or "~" at the very end is one U+FFFD. Encoding, as ICU does: a character GB 2312
// has is written in GB mode, ASCII and '?' (for a character it lacks, counted) in ASCII mode,
// '~' as "~~" in either; the text does not return to ASCII at its end. Unlike ICU, a text that
// starts with ASCII does not start with a "~}".
//
// Streaming (last == false) without a state kept between calls: decode() and encode() stop where
// the text is back in ASCII mode with nothing pending, and leave the rest unread to be passed
// again with the next chunk, so a run of GB text is read whole, however it is split.

#include <cstddef>

#include "conversion/codepage.h"

namespace hanverto::hz {

// As CodePage::decode and ::encode; dst holds n units, or 4 * n bytes.
CodecResult decode(const unsigned char* src, size_t n, char16_t* dst, bool last);
CodecResult encode(const char16_t* src, size_t n, unsigned char* dst, bool last);

// Where the character that decode() turns into unit number `unit` starts in src[0..n), a text
// that starts in ASCII mode (n when there are fewer units).
size_t offsetOfUnit(const unsigned char* src, size_t n, size_t unit);

}  // namespace hanverto::hz
