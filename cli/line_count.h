#pragma once
// Counting line feeds, for the line numbers of messages. Every byte of the input passes through
// it, so it runs sixteen bytes at a time.

#include <cstddef>

namespace hanverto::cli {

// The number of LF bytes in src[0..n).
size_t countLineFeeds(const char* src, size_t n);

}  // namespace hanverto::cli
