#pragma once
// Finds where the characters of double-byte code-page text start, 64 bytes at a time, so that the
// decoders can go from one character to the next without waiting on each byte to know whether it
// takes one byte or two (a chain of dependent loads and compares that otherwise sets their speed).

#include <cstdint>

namespace hanverto {

// The lead bytes of a double-byte code page as at most two ranges, inclusive.
struct LeadByteRanges {
  uint8_t first[2] = {1, 1};
  uint8_t last[2] = {0, 0};  // first > last: an empty range
};

// The characters of the 64 bytes at `block`, when the block starts on a character boundary.
struct BlockCharacters {
  uint64_t starts;     // bit j: byte j starts a character
  uint64_t leadBytes;  // bit j: byte j starts a two-byte character
  uint64_t high;       // bit j: byte j is 0x80 or above
  unsigned length;     // 64, or 63 when byte 63 is a lead byte whose trail lies past the block
  bool ascii;          // all 64 bytes are below 0x80
};

// A byte is a lead byte when it is in the lead range and the byte before it is not itself a lead
// byte: scanning left to right, a lead byte always takes the next byte as its trail, whatever that
// is. So within a run of lead-range bytes the lead bytes are every other one from the run's
// start, and a run is all there is to look at.
BlockCharacters findBlockCharacters(const unsigned char* block, const LeadByteRanges& leads);

// Bit j set where byte j of the 64 at `block` is below 0x40 or is 0x7F: the ASCII bytes that are
// no trail byte in code pages whose trail bytes below 0x80 are exactly 40-7E (936, 950).
uint64_t findBytesBelowTrails(const unsigned char* block);

}  // namespace hanverto
