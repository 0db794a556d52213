#pragma once
// The GB (code page 936) byte pairs the script mapping works on: which bytes lead and trail a
// 2-byte character, the character's code (lead << 8 | trail), and its cell in the generated
// script tables. Shared by the block loop and the phrase decisions, which both read codes.

#include <cstddef>
#include <cstdint>

#include "conversion/generated/script_tables.h"

namespace hanverto::script_detail {

inline bool isLead(unsigned b) { return b >= 0x81 && b <= 0xFE; }
inline bool isTrail(unsigned b) { return b >= 0x40 && b <= 0xFE && b != 0x7F; }
inline bool isPair(const unsigned char* p) { return isLead(p[0]) && isTrail(p[1]); }
inline uint16_t codeAt(const unsigned char* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }
inline size_t cellOfCode(uint16_t code) { return script_data::cellOf(code >> 8, code & 0xFF); }

inline void put(unsigned char* dst, uint16_t code) {
  dst[0] = static_cast<unsigned char>(code >> 8);
  dst[1] = static_cast<unsigned char>(code & 0xFF);
}

}  // namespace hanverto::script_detail
