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

constexpr unsigned kMinPhraseLength = 2;
constexpr unsigned kMaxPhraseLength = 12;
constexpr uint16_t kNoValue = 0xFFFF;

// The hash of a phrase's GB codes; phrase tables are bucketed by its low bits.
inline uint32_t phraseHash(const uint16_t* codes, unsigned length) {
  uint32_t h = 0x811C9DC5u;
  for (unsigned i = 0; i < length; ++i) h = (h ^ codes[i]) * 0x1000193u;
  return h ^ (h >> 16);
}

// The phrases of one length. Bucket b holds phrases bucketStart[b] to bucketStart[b + 1] - 1;
// phrase i has its GB codes at keys[i * length] and its counterparts at values[valueIndex[i]],
// or kNoValue when each of its characters takes its default counterpart.
struct PhraseTable {
  unsigned length;
  uint32_t bucketMask;
  const uint16_t* bucketStart;
  const uint16_t* keys;
  const uint16_t* valueIndex;
};

struct Direction {
  // Per cell: the GB code of the character's default counterpart, 0 if it has none.
  const uint16_t* characters;
  // Per cell, non-zero only for a character that phrases decide: how many characters its phrases
  // reach to the left (high nibble) and to the right (low nibble) of it.
  const uint8_t* reach;
  // Per cell: bit L is set when a phrase of length L starts with this character.
  const uint16_t* phraseStarts;
  PhraseTable phrases[kMaxPhraseLength + 1];  // indexed by length; 0 and 1 are empty
  const uint16_t* values;
  size_t valueCount;
};

extern const Direction kToTraditional;
extern const Direction kToSimplified;

}  // namespace hanverto::script_data
