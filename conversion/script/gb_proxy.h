#pragma once
// Unicode text seen as GB text, so that the GB mapping (script_mapping.h) decides it: each UTF-16
// unit stands as two bytes, the 2-byte code page 936 character it is (round trip only), or two
// bytes that are no GB lead byte (kNotGb) for every other unit. Two bytes a unit keep unit i at
// bytes 2i and 2i + 1, and the GB mapping never reads a phrase across a byte that is not part of a
// 2-byte character: a unit GB lacks separates phrases as ASCII does in GB text, and ASCII itself,
// a single byte in GB, separates them alike.

#include <cstdint>
#include <cstring>

namespace hanverto::script_detail {

// A pair of 0x80 bytes: 0x80 is no lead byte, so each stands alone.
constexpr uint16_t kNotGb = 0x8080;

struct GbProxy {
  // By UTF-16 unit: its two GB bytes as loaded from memory (lead first), or kNotGb.
  uint16_t toGb[1 << 16];
  // By two GB bytes as loaded from memory: the unit of that 2-byte character (0 for a pair of
  // bytes that is no round-trip character of code page 936).
  char16_t fromGb[1 << 16];
};

// Built from code page 936 on first use.
const GbProxy& gbProxy();

inline uint16_t loadGbPair(const unsigned char* p) {
  uint16_t v;
  std::memcpy(&v, p, 2);
  return v;
}

}  // namespace hanverto::script_detail
