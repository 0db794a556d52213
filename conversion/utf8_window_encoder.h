#pragma once
// UTF-8 to a table code page four characters at a time (SSSE3): the fast path of
// CodePage::encodeFromUtf8 for text that mixes ASCII and Chinese every few characters, where a
// character-by-character loop loses most of its time to mispredicted branches at each switch.

#include <cstddef>
#include <cstdint>

namespace hanverto {

// Whether this processor can run encodeUtf8Windows().
bool utf8WindowsAvailable();

// Encodes src[0..n), which starts on a character boundary, while it holds well-formed UTF-8 of
// 1- to 3-byte characters that `storedBytes` has (character -> its bytes as a little-endian
// 16-bit value, first byte lowest; 0 = lacks it), and at least 16 bytes remain. Returns the bytes read; `out` moves past the bytes written.
//
// Each character is stored as two bytes and `out` moves on by one or two, so one spare byte may
// be written at `out` after the return. At least four bytes of input always remain after the
// return, and those hold a character or an ill-formed byte, so the caller's next write always
// covers the spare byte. Output never exceeds input in length.
size_t encodeUtf8Windows(const uint16_t* storedBytes, const unsigned char* src, size_t n,
                         unsigned char*& out);

}  // namespace hanverto
