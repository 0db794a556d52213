// Generated, do not edit. Regenerate with:
//   python3 tools/gen_big5_hkscs_tables.py
// Source: glibc localedata charmaps/BIG5-HKSCS (HKSCS-2008), Debian locales 2.36-9+deb12u14.

#pragma once

#include <cstddef>
#include <cstdint>

namespace hanverto {

// The character of each two-byte code, lead bytes 81-FE by trail bytes 40-FE; 0 for none;
// from kBig5HkscsPairMark on, the pair kBig5HkscsPairs[value - kBig5HkscsPairMark].
constexpr uint32_t kBig5HkscsPairMark = 0x110000;
extern const uint32_t kBig5HkscsCells[24066];
struct Big5HkscsPair {
  uint16_t first;
  uint16_t second;
  uint16_t code;  // lead byte high
};
constexpr size_t kBig5HkscsPairCount = 4;
extern const Big5HkscsPair kBig5HkscsPairs[kBig5HkscsPairCount];
// Encoding: the scalar values in order, and the code of each (lead byte high).
constexpr size_t kBig5HkscsEncodeCount = 18451;
extern const uint32_t kBig5HkscsEncodeScalars[kBig5HkscsEncodeCount];
extern const uint16_t kBig5HkscsEncodeCodes[kBig5HkscsEncodeCount];

}  // namespace hanverto
