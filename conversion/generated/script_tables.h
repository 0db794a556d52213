// Generated, do not edit; regenerate with:
//   tools/fetch-opencc
//   python3 tools/gen_script_tables.py --opencc .cache/npm/node_modules/opencc/data/dictionary
//     --bestfit <windows-bestfit folder> --out conversion/generated
// Source: OpenCC 1.4.2 dictionaries (Apache-2.0, see OPENCC-NOTICE.txt) and Windows' code-page
// tables 936/950.
#pragma once
// The data of the Simplified/Traditional script mapping; the engine is conversion/script_mapping.

#include <cstddef>
#include <cstdint>

namespace hanverto::script_data {

// 2-byte GB codes (lead << 8 | trail) are indexed by cell: lead 0x81-0xFE, trail 0x40-0xFE.
constexpr unsigned kTrailsPerLead = 191;
constexpr size_t kCellCount = 126 * kTrailsPerLead;

inline size_t cellOf(unsigned lead, unsigned trail) {
  return (lead - 0x81) * kTrailsPerLead + (trail - 0x40);
}

// For each cell: the GB code of the character's counterpart in the other script, 0 if none.
extern const uint16_t kSimplifiedToTraditional[kCellCount];
extern const uint16_t kTraditionalToSimplified[kCellCount];

}  // namespace hanverto::script_data
