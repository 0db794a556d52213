#pragma once
// One-load lookup tables for the table code pages, built from the compact generated ones (which
// take two dependent lookups per character) the first time a process needs them. Decoding and
// encoding tables are built apart, so a process that converts one way only builds and touches the
// memory of that way.

#include <cstdint>
#include <memory>
#include <mutex>

#include "conversion/codepages/simd/double_byte_blocks.h"

namespace hanverto {

struct CodePageData;

// Double-byte code pages only.
struct DecodeTables {
  // (next byte << 8 | byte) -> the character that starts at byte: the pair's character for a lead
  // byte, the byte's own for any other; 0 when that is not a character (or is U+0000). Indexed as
  // a little-endian 16-bit load of the two bytes gives it.
  uint16_t charAt[0x10000];
  LeadByteRanges leads;
  bool blocks = false;  // whether the lead bytes fit LeadByteRanges, so the block decoders apply
  // Whether every lead byte takes exactly the trail bytes 40-7E among the bytes below 0x80 (936,
  // 950): then which pairs with an ASCII second byte are characters needs no table.
  bool asciiTrailsAreRange = false;
  // The characters of charAt as UTF-8 bytes (first byte lowest) with their count in the top byte;
  // built the first time the code page decodes to UTF-8.
  mutable std::once_flag utf8Once;
  mutable std::unique_ptr<uint32_t[]> utf8At;
};

struct EncodeTables {
  // Character -> its bytes as a little-endian 16-bit value (first byte lowest, so one 16-bit
  // store writes them in order; a value above 0xFF has two bytes); 0 = the code page lacks it.
  uint16_t stored[0x10000];
  uint16_t pastEnd[2] = {0, 0};  // lets a 4-byte gather read the last entry
};
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the tables assume little-endian loads");

DecodeTables* buildDecodeTables(const CodePageData& table);
EncodeTables* buildEncodeTables(const CodePageData& table);
// DecodeTables::utf8At, built on first use.
const uint32_t* utf8Table(const DecodeTables& tables);

// For going from one double-byte code page straight to another table code page: for each index
// of the source's DecodeTables::charAt, the target's bytes of that character as in
// EncodeTables::stored (first byte lowest) with their count in the top byte, '?' marked with
// kTranscodedLacking where the target lacks the character, 0 where charAt has no character (the
// exact code handles those). Built the first time a pair of code pages needs it, then kept.
constexpr uint32_t kTranscodedLacking = uint32_t{1} << 16;
const uint32_t* transcodeTable(const DecodeTables& from, const uint16_t* toStored);

}  // namespace hanverto
