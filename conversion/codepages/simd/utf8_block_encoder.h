#pragma once
// UTF-8 to a table code page four characters at a time (SSSE3): the fast path of
// CodePage::encodeFromUtf8 for text that mixes ASCII and Chinese every few characters, where a
// character-by-character loop loses most of its time to mispredicted branches at each switch.

#include <cstddef>
#include <cstdint>

namespace hanverto {

// Encodes src[0..n), which starts on a character boundary, while it holds well-formed UTF-8 of
// 1- to 3-byte characters that `storedBytes` has (character -> its bytes as a little-endian
// 16-bit value, first byte lowest; 0 = lacks it), and at least 16 bytes remain. Returns the
// bytes read; `out` moves past the bytes written. Only where cpuHas(CpuFeature::Ssse3);
// elsewhere it encodes nothing.
//
// Stores go a little past the output, so bytes past `out` may be written that the caller's
// following output must cover: up to 16 bytes when at least 80 bytes of input remain after the
// return, otherwise at most one byte, with at least four bytes of input remaining. The caller
// must go on converting the rest of the input into the bytes after `out` in the same way as
// CodePage::encodeFromUtf8 does (at least one byte for every four input bytes, a cut sequence of
// at most three bytes held back), which covers them. Output never exceeds input in length.
size_t encodeUtf8InBlocks(const uint16_t* storedBytes, const unsigned char* src, size_t n,
                          unsigned char*& out);

}  // namespace hanverto
