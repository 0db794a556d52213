#pragma once
// Matching over a generated wording table as it lies in read-only memory, with nothing built at
// run time: a character no key starts with costs one bit read (kFirstChars); the keys starting
// with a character are a sorted run of rows (its Group), narrowed code point by code point to the
// keys that go on as the text does, so the search ends as soon as no key does.

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "conversion/generated/wording_tables.h"
#include "conversion/utf8/utf8_sequence.h"
#include "conversion/wording.h"

namespace hanverto::wording_detail {

// A byte that is not part of well-formed UTF-8, or a lone surrogate in UTF-16, is read as this plus
// the byte or unit: above every code point, so it matches no key and is written back as it was.
constexpr char32_t kRawUnit = 0x110000;

// Calls out(c) for each code point of a text of the generated tables (well-formed UTF-8 of
// `bytes` bytes).
template <typename Out>
void forEachCodePoint(const char* text, size_t bytes, Out&& out) {
  const auto* s = reinterpret_cast<const uint8_t*>(text);
  for (size_t i = 0; i < bytes;) {
    if (s[i] < 0x80) {
      out(char32_t{s[i++]});
      continue;
    }
    const utf8::Sequence seq = utf8::readSequence(s + i, bytes - i);
    out(seq.value);
    i += seq.length;
  }
}

class WordingIndex {
 public:
  // A word: its key's code points, its value (replaces()) and weight.
  using Word = wording_data::Row;

  // Keys are at most this many code points long (the generator's words are far shorter).
  static constexpr size_t kMaxKey = 31;

  explicit constexpr WordingIndex(const wording_data::Table& table) : table_(&table) {}

  // The longest key, in code points.
  size_t longestKey() const { return table_->longest; }

  // Whether the word replaces its key or keeps it as it is (else it only claims).
  static bool replaces(const Word& word) { return word.value != wording_data::kNoValue; }
  // The word's value in UTF-8, valueBytes long.
  static const char* valueOf(const Word& word) { return wording_data::kText + word.value; }

  // Which lengths the keys starting with c have (bit m: a key of m code points), among the words
  // replaced or kept (replacing) or among all.
  uint32_t lengthsFrom(char32_t c, bool replacing) const {
    const wording_data::Group* group = groupOf(c, replacing);
    return group == nullptr ? 0 : group->lengths;
  }

  // Calls f(word) for each word (of those replaced or kept, or of all) whose key starts
  // text[0..avail) with a length in `lengths`, shortest first; stops when f returns true.
  template <typename F>
  void forEachPrefix(const char32_t* text, size_t avail, uint32_t lengths, bool replacing,
                     F&& f) const {
    if (avail == 0 || lengths == 0) return;
    const wording_data::Group* group = groupOf(text[0], replacing);
    if (group == nullptr) return;
    const wording_data::Row* rows = wording_data::kRows;
    // [lo, hi): the rows whose keys start with text[0..m), in key order.
    uint32_t lo = group->begin, hi = group->end;
    for (size_t m = 1; m <= avail && (lengths >> m) != 0; ++m) {
      if (m >= 2) {
        // The key that is text[0..m-1) itself sorts before the longer ones; of those, the keys
        // whose code point m-1 is text[m-1] are a run.
        if (rows[lo].key.length == m - 1) ++lo;
        const char32_t c = text[m - 1];
        lo = firstNotBelow(rows, lo, hi, m - 1, c);
        if (lo == hi || codeAt(rows, lo, m - 1) != c) return;
        // The run is mostly short: its end is found by steps doubling from its start.
        uint32_t step = 1;
        while (step < hi - lo && codeAt(rows, lo + step, m - 1) == c) step *= 2;
        hi = firstNotBelow(rows, lo + step / 2 + 1, std::min(hi, lo + step), m - 1, c + 1);
      }
      if (((lengths >> m) & 1) != 0 && rows[lo].key.length == m && f(rows[lo])) return;
    }
  }

  // The weight of a single character read as a word of its own (0: unknown).
  static uint8_t characterWeight(char32_t c);

  // The word whose key is text[0..length), or nullptr.
  const Word* find(const char32_t* text, size_t length) const;

  // The table's words, in key order.
  struct Words {
    const Word* rows;
    size_t count;
    const Word& operator[](size_t k) const { return rows[k]; }
    size_t size() const { return count; }
  };
  Words words() const { return {wording_data::kRows + table_->entries.first, table_->size}; }

 private:
  // The group of the keys (with a value, or all) starting with c, or nullptr.
  const wording_data::Group* groupOf(char32_t c, bool replacing) const {
    if (c >= wording_data::kFirstCharLimit) return nullptr;
    const uint32_t from = replacing ? table_->replacingFirstChars : table_->firstChars;
    const wording_data::FirstChars& chars = wording_data::kFirstChars[from + c / 64];
    const uint64_t bit = uint64_t{1} << (c % 64);
    if ((chars.bits & bit) == 0) return nullptr;
    return &wording_data::kGroups[chars.before + bitCount(chars.bits & (bit - 1))];
  }

  // Code point `at` of row r's key (which has more than `at`).
  static char32_t codeAt(const wording_data::Row* rows, uint32_t r, size_t at) {
    return at == 1 ? wording_data::kSecondChars[r] : wording_data::kKeys[rows[r].key.from + at];
  }

  // The number of bits set in x, without a library call where the target lacks the instruction.
  static unsigned bitCount(uint64_t x) {
    x -= (x >> 1) & 0x5555555555555555ULL;
    x = (x & 0x3333333333333333ULL) + ((x >> 2) & 0x3333333333333333ULL);
    x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
    return static_cast<unsigned>((x * 0x0101010101010101ULL) >> 56);
  }

  // The first row of [lo, hi) whose key's code point `at` is c or more (the keys there all have
  // more than `at` code points and are sorted by it).
  static uint32_t firstNotBelow(const wording_data::Row* rows, uint32_t lo, uint32_t hi, size_t at,
                                char32_t c) {
    while (lo < hi) {
      const uint32_t mid = lo + (hi - lo) / 2;
      if (codeAt(rows, mid, at) < c)
        lo = mid + 1;
      else
        hi = mid;
    }
    return lo;
  }

  const wording_data::Table* table_;
};

// The index of a table; nullptr for WordingTable::None.
const WordingIndex* indexOf(WordingTable table);

}  // namespace hanverto::wording_detail
