// Generated, do not edit; regenerate with:
//   tools/fetch-opencc && apt-get install -y python3-jieba
//   python3 tools/gen_script_tables.py --opencc .cache/npm/node_modules/opencc/data/dictionary
//     --frequencies /usr/lib/python3/dist-packages/jieba/dict.txt
//     --bestfit <windows-bestfit folder> --out conversion/generated
// Source: OpenCC 1.4.2 dictionaries (Apache-2.0), jieba 0.42.1-3 word frequencies (MIT), see
// OPENCC-NOTICE.txt; Windows' code-page tables 936/950.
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
constexpr uint16_t kClaimOnly = 0xFFFE;

// The hash of a phrase's GB codes; phrase tables are bucketed by its low bits.
inline uint32_t phraseHash(const uint16_t* codes, unsigned length) {
  uint32_t h = 0x811C9DC5u;
  for (unsigned i = 0; i < length; ++i) h = (h ^ codes[i]) * 0x1000193u;
  return h ^ (h >> 16);
}

// The filter bit of two GB codes in text order (see Direction::bigramFilter).
constexpr unsigned kBigramFilterBits = 18;
inline uint32_t bigramBit(uint16_t first, uint16_t second) {
  return ((uint32_t{first} << 16 | second) * 0x9E3779B1u) >> (32 - kBigramFilterBits);
}

// The phrases of one length. Bucket b holds phrases bucketStart[b] to bucketStart[b + 1] - 1;
// phrase i has its GB codes at keys[i * length] and its counterparts at values[valueIndex[i]],
// or kNoValue when each of its characters takes its default counterpart, or kClaimOnly for a
// common word that decides nothing and only claims characters from phrases unknown to the word
// list. weights[i] says how common the phrase is as a word (0: unknown; else 1 + 4 * log2 of its
// count in a word list): of two overlapping phrases a reader sees the more common one.
struct PhraseTable {
  unsigned length;
  uint32_t bucketMask;
  const uint16_t* bucketStart;
  const uint16_t* keys;
  const uint16_t* valueIndex;
  const uint8_t* weights;
};

struct Direction {
  // Per cell: the GB code of the character's default counterpart (0 if it has none) in the low
  // 16 bits; in the high 16 bits, for a character that phrases decide, the index of its shape list.
  const uint32_t* entries;
  // Shape lists: at an index, the count of deciding shapes, the count of all shapes, then the
  // shapes themselves (length << 4 | offset of the character in the phrase): first those of the
  // phrases that give the character a non-default counterpart, then those of all its phrases.
  // Both runs are ordered longest first and, of equal length, largest offset first.
  const uint8_t* shapes;
  // Per cell: bit L is set when a phrase of length L starts with this character.
  const uint16_t* phraseStarts;
  // Bit bigramBit(a, b) is set for every two neighbours a, b in a phrase where the phrase gives
  // one of the two a non-default counterpart. A character whose bigrams with both neighbours are
  // clear stands in no such phrase (the converse need not hold: it is a filter).
  const uint64_t* bigramFilter;
  PhraseTable phrases[kMaxPhraseLength + 1];  // indexed by length; 0 and 1 are empty
  const uint16_t* values;
  size_t valueCount;
};

extern const Direction kToTraditional;
extern const Direction kToSimplified;

}  // namespace hanverto::script_data
