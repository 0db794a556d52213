#pragma once
// A generated wording table made ready for matching: keys as code-point sequences found by a hash
// of their code points, and per first code point the longest key that starts with it, so that a
// character no key starts with costs one array read.

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "conversion/generated/wording_tables.h"
#include "conversion/wording.h"

namespace hanverto::wording_detail {

// A byte that is not part of well-formed UTF-8 is read as this plus the byte: above every code
// point, so it matches no key and is written back as the byte it was.
constexpr char32_t kRawByte = 0x110000;

inline uint64_t mixCodePoint(uint64_t hash, char32_t c) {
  return (hash ^ c) * 0x100000001B3ULL + (hash >> 29);
}
constexpr uint64_t kHashSeed = 0xCBF29CE484222325ULL;

class WordingIndex {
 public:
  struct Word {
    std::u32string key;
    const char* value;  // nullptr: a claimant only
    uint8_t weight;
  };

  explicit WordingIndex(const wording_data::Table& table);

  // The longest key, in code points, of the words replaced or kept (`replacing`) or of all.
  size_t longestKey() const { return longest_; }

  // The longest key starting with c among those replaced or kept (replacing) or all, 0 if none.
  size_t longestFrom(char32_t c, bool replacing) const {
    if (c >= kFirstCharLimit) return 0;
    return replacing ? longestReplacing_[c] : longestAny_[c];
  }

  // The word whose key is text[0..length), or nullptr.
  const Word* find(const char32_t* text, size_t length) const;

  const std::vector<Word>& words() const { return words_; }

  static constexpr char32_t kFirstCharLimit = 0x30000;

 private:
  std::vector<Word> words_;
  std::unordered_map<uint64_t, uint32_t> byHash_;
  std::vector<uint8_t> longestReplacing_;
  std::vector<uint8_t> longestAny_;
  size_t longest_ = 0;
};

// The index of a table, built on first use; nullptr for WordingTable::None.
const WordingIndex* indexOf(WordingTable table);

}  // namespace hanverto::wording_detail
