#pragma once
// Counting the bytes a text takes in a table code page (the measuring call before every encode)
// sixteen units at a time with AVX2: a table lookup per character is all the work, and one gather
// does eight of them. (Encoding itself gains nothing from gathers: packing the bytes costs more
// than the scalar loop.)

#include <cstddef>
#include <cstdint>

namespace hanverto {

// Adds to `total` the bytes that src[0..k) takes, for the longest k that is a multiple of 16 such
// that every unit in it has a nonzero entry in `stored` (EncodeTables::stored, which must have
// two readable bytes past its end); returns k. Missing characters, surrogates and zero units are
// left to the caller. Only where cpuHas(CpuFeature::Avx2); elsewhere it counts nothing.
size_t countStoredBytes(const uint16_t* stored, const char16_t* src, size_t n, size_t& total);

}  // namespace hanverto
