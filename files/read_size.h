#pragma once
// How much of an input is read at a time.

#include <cstddef>

namespace hanverto::files {

// Bytes read from an input at a time: large enough that system calls cost little, small enough
// that a piece and its output stay in the processor's cache.
constexpr size_t kReadChunkBytes = 64 * 1024;

}  // namespace hanverto::files
