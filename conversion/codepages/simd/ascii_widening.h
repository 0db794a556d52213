#pragma once
// Widening ASCII bytes to UTF-16 32 at a time with AVX2: the decoders' ASCII runs, where the loop
// is as fast as the memory lets it, so twice the bytes per step is close to twice the speed.

#include <cstddef>

namespace hanverto {

// Widens the leading ASCII bytes of src[0..n) into dst in whole steps of 32 while all 32 are
// ASCII; returns how many it widened (a multiple of 32). Writes nothing past that count. Only
// where cpuHas(CpuFeature::Avx2); elsewhere it widens nothing.
size_t widenAscii32(const unsigned char* src, size_t n, char16_t* dst);

}  // namespace hanverto
