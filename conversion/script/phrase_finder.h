#pragma once
// Looking up a phrase of the generated script tables by its characters, behind filters that
// answer most searches for phrases that are not there (the common case while deciding a
// character) without reading a bucket.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "conversion/script/gb_pairs.h"
#include "conversion/generated/script_tables.h"

namespace hanverto::script_detail {

using script_data::Direction;
using script_data::PhraseTable;

inline bool sameCodes(const uint16_t* a, const uint16_t* b, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

// The index of the phrase codes[0..table.length), of the given phraseHash, in table, or -1.
inline long findPhrase(const PhraseTable& table, const uint16_t* codes, uint32_t hash) {
  const uint32_t bucket = hash & table.bucketMask;
  for (unsigned i = table.bucketStart[bucket]; i < table.bucketStart[bucket + 1]; ++i) {
    if (sameCodes(table.keys + static_cast<size_t>(i) * table.length, codes, table.length))
      return i;
  }
  return -1;
}

inline long findPhrase(const PhraseTable& table, const uint16_t* codes) {
  return findPhrase(table, codes, script_data::phraseHash(codes, table.length));
}

// The phrase tables of a direction behind a Bloom filter of every phrase they hold: most searches
// while deciding a character are for phrases that are not there, and the filter answers those
// with one read (of 128 KiB) instead of a bucket's several. Each phrase sets two bits of one
// 64-bit word, which keeps the one read and halves and more the false answers of a single bit.
// Also per character, as bits of phrase lengths (as Direction::phraseStarts): the phrases that
// end with it, and the phrases that can claim (weight 1 or more) that start and end with it; and
// a filter of the neighbours in phrases (two bits of a word per pair): no phrase stands across
// two characters that neighbour each other in none.
class PhraseFinder {
 public:
  explicit PhraseFinder(const Direction& d)
      : d_(d),
        filter_(size_t{1} << kFilterWordBits, 0),
        pairFilter_(size_t{1} << kFilterWordBits, 0),
        ends_(script_data::kCellCount, 0),
        claimantStarts_(script_data::kCellCount, 0),
        claimantEnds_(script_data::kCellCount, 0) {
    for (unsigned length = script_data::kMinPhraseLength; length <= script_data::kMaxPhraseLength;
         ++length) {
      const PhraseTable& table = d.phrases[length];
      if (table.bucketStart == nullptr) continue;
      const unsigned count = table.bucketStart[table.bucketMask + 1];
      for (unsigned i = 0; i < count; ++i) {
        const uint16_t* key = table.keys + static_cast<size_t>(i) * length;
        const uint64_t hash = filterHash(key, length);
        filter_[wordOf(hash)] |= bitsOf(hash);
        for (unsigned k = 0; k + 1 < length; ++k) {
          const uint64_t pairHash = pairFilterHash(key[k], key[k + 1]);
          pairFilter_[wordOf(pairHash)] |= bitsOf(pairHash);
        }
        const uint16_t bit = static_cast<uint16_t>(1u << length);
        ends_[cellOfCode(key[length - 1])] |= bit;
        // A claimant must weigh more than the phrase it claims, so a phrase of weight 0 never is.
        if (table.weights[i] != 0) {
          claimantStarts_[cellOfCode(key[0])] |= bit;
          claimantEnds_[cellOfCode(key[length - 1])] |= bit;
        }
      }
    }
  }

  const Direction& direction() const { return d_; }

  // The index of the phrase codes[0..length) in its table, or -1.
  long find(unsigned length, const uint16_t* codes) const {
    const uint64_t hash = filterHash(codes, length);
    const uint64_t bits = bitsOf(hash);
    if ((filter_[wordOf(hash)] & bits) != bits) return -1;
    return findPhrase(d_.phrases[length], codes, script_data::phraseHash(codes, length));
  }

  // Whether a phrase of this length may stand at codes[0..length) by its first and last
  // character; any phrase, or one that can claim (by its last character, or its first).
  bool mayStand(unsigned length, const uint16_t* codes) const {
    return ((d_.phraseStarts[cellOfCode(codes[0])] & ends_[cellOfCode(codes[length - 1])]) >>
            length) & 1;
  }
  bool mayClaimTo(unsigned length, const uint16_t* codes) const {
    return (claimantEnds_[cellOfCode(codes[length - 1])] >> length) & 1;
  }
  bool mayClaimFrom(unsigned length, uint16_t first) const {
    return (claimantStarts_[cellOfCode(first)] >> length) & 1;
  }
  // False when no phrase holds `first` followed by `second`.
  bool mayJoin(uint16_t first, uint16_t second) const {
    const uint64_t hash = pairFilterHash(first, second);
    const uint64_t bits = bitsOf(hash);
    return (pairFilter_[wordOf(hash)] & bits) == bits;
  }
  // The lengths of the phrases that can claim and start, or end, with `code`.
  unsigned claimantStarts(uint16_t code) const { return claimantStarts_[cellOfCode(code)]; }
  unsigned claimantEnds(uint16_t code) const { return claimantEnds_[cellOfCode(code)]; }

 private:
  static constexpr unsigned kFilterWordBits = 14;  // 2^20 bits

  // Each code times a factor of its own, summed: unlike phraseHash's steps, the products do not
  // wait on one another. The final mix spreads the sum over the high bits that are used.
  static uint64_t filterHash(const uint16_t* codes, unsigned length) {
    static constexpr uint64_t kFactors[script_data::kMaxPhraseLength + 1] = {
        0x9E3779B97F4A7C15ull, 0xC2B2AE3D27D4EB4Full, 0x165667B19E3779F9ull,
        0xD6E8FEB86659FD93ull, 0xFF51AFD7ED558CCDull, 0xC4CEB9FE1A85EC53ull,
        0x94D049BB133111EBull, 0xBF58476D1CE4E5B9ull, 0x8CB92BA72F3D8DD7ull,
        0xA0761D6478BD642Full, 0xE7037ED1A0B428DBull, 0x8EBC6AF09C88C6E3ull,
        0x589965CC75374CC3ull};
    uint64_t h = length;
    for (unsigned i = 0; i < length; ++i) h += codes[i] * kFactors[i];
    h ^= h >> 31;
    return h * kFactors[script_data::kMaxPhraseLength];
  }
  static uint64_t pairFilterHash(uint16_t first, uint16_t second) {
    return (uint64_t{first} << 16 | second) * 0xD6E8FEB86659FD93ull;
  }
  static size_t wordOf(uint64_t hash) { return static_cast<size_t>(hash >> (64 - kFilterWordBits)); }
  static uint64_t bitsOf(uint64_t hash) {
    return uint64_t{1} << ((hash >> 38) & 63) | uint64_t{1} << ((hash >> 44) & 63);
  }

  const Direction& d_;
  std::vector<uint64_t> filter_, pairFilter_;
  std::vector<uint16_t> ends_, claimantStarts_, claimantEnds_;
};

}  // namespace hanverto::script_detail
