#pragma once
// A generated wording table made ready for matching: keys as code-point sequences found by a hash
// of their code points, and per first code point the longest key that starts with it, so that a
// character no key starts with costs one array read.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "conversion/generated/wording_tables.h"
#include "conversion/wording.h"

namespace hanverto::wording_detail {

// A byte that is not part of well-formed UTF-8, or a lone surrogate in UTF-16, is read as this plus
// the byte or unit: above every code point, so it matches no key and is written back as it was.
constexpr char32_t kRawUnit = 0x110000;

inline uint64_t mixCodePoint(uint64_t hash, char32_t c) {
  return (hash ^ c) * 0x100000001B3ULL + (hash >> 29);
}
constexpr uint64_t kHashSeed = 0xCBF29CE484222325ULL;

class WordingIndex {
 public:
  // A word's key and value, in buffers of the index and in the generated text.
  struct Word {
    std::u32string_view key;
    const char* value;  // UTF-8; nullptr: a claimant only
    uint32_t valueBytes;
    uint8_t weight;
    std::u16string_view value16;  // the value in UTF-16
  };

  // Keys are at most this many code points long (the generator's words are far shorter).
  static constexpr size_t kMaxKey = 31;
  static constexpr char32_t kFirstCharLimit = 0x30000;

  explicit WordingIndex(const wording_data::Table& table);

  // The longest key, in code points.
  size_t longestKey() const { return longest_; }

  // Which lengths the keys starting with c have (bit m: a key of m code points), among the words
  // replaced or kept (replacing) or among all.
  uint32_t lengthsFrom(char32_t c, bool replacing) const {
    if (c >= kFirstCharLimit) return 0;
    // A bit per character first (24 KiB, which stays in cache), the lengths only where it is set.
    const std::vector<uint64_t>& starts = replacing ? startsReplacing_ : startsAny_;
    if (((starts[c >> 6] >> (c & 63)) & 1) == 0) return 0;
    return (replacing ? lengthsReplacing_ : lengthsAny_)[c];
  }

  // Calls f(word) for each word (of those replaced or kept, or of all) whose key starts
  // text[0..avail) with a length in `lengths`,
  // shortest first; stops when f returns true. Keys of two or more code points are looked for only
  // when their first two code points pass a filter of the pairs keys start with.
  template <typename F>
  void forEachPrefix(const char32_t* text, size_t avail, uint32_t lengths, bool replacing,
                     F&& f) const {
    if (avail >= 2 && !pairMayStart(replacing ? pairsReplacing_ : pairsAny_, text[0], text[1]))
      lengths &= 2;
    uint64_t hash = kHashSeed;
    for (size_t m = 1; m <= avail && (lengths >> m) != 0; ++m) {
      hash = mixCodePoint(hash, text[m - 1]);
      // No key starts with text[0..m): none is longer either.
      if (m >= 2 && !mayBePrefix(hash)) return;
      if (((lengths >> m) & 1) == 0) continue;
      const Word* word = at(hash, text, m);
      if (word != nullptr && f(*word)) return;
    }
  }

  // False when no word starts text[0..avail) with a length in `lengths` (true may be a false
  // alarm): the length masks and the filter of first pairs, without a lookup.
  bool mayStart(const char32_t* text, size_t avail, uint32_t lengths) const {
    if (avail < 2 || pairMayStart(pairsAny_, text[0], text[1])) return lengths != 0;
    return (lengths & 2) != 0;
  }

  // The weight of a single character read as a word of its own (0: unknown).
  static uint8_t characterWeight(char32_t c);

  // The word whose key is text[0..length), or nullptr.
  const Word* find(const char32_t* text, size_t length) const;

  const std::vector<Word>& words() const { return words_; }

 private:
  const Word* at(uint64_t hash, const char32_t* text, size_t length) const;
  static uint32_t pairBit(char32_t first, char32_t second) {
    return static_cast<uint32_t>((first * 0x9E3779B1u) ^ (second * 0x85EBCA77u)) >> 10;
  }
  static uint64_t prefixBit(uint64_t hash) { return (hash * 0x9E3779B97F4A7C15ULL) >> 41; }
  bool mayBePrefix(uint64_t hash) const {
    const uint64_t bit = prefixBit(hash);
    return (prefixes_[bit >> 6] >> (bit & 63)) & 1;
  }
  static bool pairMayStart(const std::vector<uint64_t>& pairs, char32_t first, char32_t second) {
    const uint32_t bit = pairBit(first, second);
    return (pairs[bit >> 6] >> (bit & 63)) & 1;
  }

  std::vector<Word> words_;
  // The keys' code points and the values' UTF-16 units, one after another, that words_ views.
  std::vector<char32_t> keyChars_;
  std::vector<char16_t> valueUnits_;
  // Open addressing by hash: a word's hash and its index + 1 (0: empty), side by side so that a
  // probe reads one cache line.
  struct Slot {
    uint64_t hash;
    uint64_t word;
  };
  std::vector<Slot> slots_;
  uint64_t slotMask_ = 0;
  std::vector<uint64_t> startsReplacing_;
  std::vector<uint64_t> startsAny_;
  std::vector<uint32_t> lengthsReplacing_;
  std::vector<uint32_t> lengthsAny_;
  // 2^22 bits each: the first two code points of the words replaced or kept, of all words.
  std::vector<uint64_t> pairsReplacing_;
  std::vector<uint64_t> pairsAny_;
  // 2^23 bits: the hashes of every key's beginnings of two or more code points (the key included).
  std::vector<uint64_t> prefixes_;
  size_t longest_ = 0;
};

// The index of a table, built on first use (text to convert, not the mere start of a stream);
// nullptr for WordingTable::None.
const WordingIndex* indexOf(WordingTable table);

}  // namespace hanverto::wording_detail
