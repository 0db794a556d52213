#pragma once
// Layout of the generated code-page tables (conversion/generated/codepage_*.cpp, declared in
// generated/codepage_tables.h).

#include <cstdint>

namespace hanverto {

// Values of CodePageData::singleByte that are not characters. No supported code page maps a
// byte to U+FFFE or U+FFFF, so they are free to mark these cases.
constexpr uint16_t kLeadByte = 0xFFFE;     // starts a two-byte character
constexpr uint16_t kInvalidByte = 0xFFFF;  // maps to nothing on its own

// Two-byte cells: lead bytes 0x81-0xFE by trail bytes 0x40-0xFE.
constexpr unsigned kFirstLead = 0x81;
constexpr unsigned kFirstTrail = 0x40;
constexpr unsigned kTrailCount = 0xFF - kFirstTrail;  // 191

struct CodePageData {
  // 256 entries: the character of a single byte, kLeadByte or kInvalidByte.
  const uint16_t* singleByte;
  // kTrailCount entries per lead byte from kFirstLead, 0 where the pair maps to nothing;
  // nullptr for a single-byte code page.
  const uint16_t* doubleByte;
  // UTF-16 -> bytes, two levels: encodeIndex[c >> 8] picks a page of 256 entries in encodePages.
  // An entry holds the byte (< 0x100) or the lead byte high and the trail low; 0 means the code
  // page lacks the character (U+0000 itself maps to 0x00 and is handled before the lookup).
  const uint16_t* encodeIndex;
  const uint16_t* encodePages;
};

}  // namespace hanverto
