#pragma once
// Counting line feeds, for the line numbers of messages. Every byte of the input passes through
// it, so it runs sixteen bytes at a time.

#include <cstddef>

namespace hanverto::files {

// The number of LF bytes in src[0..n).
size_t countLineFeeds(const char* src, size_t n);

// The number of U+000A units in UTF-16 src[0..n), which starts on a unit: a 0x0A byte may be half
// of another character (U+4E0A, 上, is 0A 4E in little-endian).
size_t countUtf16LineFeeds(const char* src, size_t n, bool bigEndian);

// The same for UTF-32, which starts on a unit of four bytes.
size_t countUtf32LineFeeds(const char* src, size_t n, bool bigEndian);

}  // namespace hanverto::files
