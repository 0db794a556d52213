#pragma once
// Matching over a generated wording table as it lies in read-only memory, with nothing built at
// run time: a character no key starts with costs one bit read (kFirstChars); the keys starting
// with a character are a sorted run of rows (its Group), narrowed code point by code point to the
// keys that go on as the text does, so the search ends as soon as no key does.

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
    const wording_data::Group* group = groupOf(c);
    if (group == nullptr) return 0;
    return replacing ? group->lengthsReplacing : group->lengthsAny;
  }

  // Calls f(word) for each word whose key starts text[0..avail) with a length in `lengths`,
  // shortest first; stops when f returns true.
  template <typename F>
  void forEachPrefix(const char32_t* text, size_t avail, uint32_t lengths, F&& f) const {
    if (avail == 0 || lengths == 0) return;
    const wording_data::Group* group = groupOf(text[0]);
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
        hi = firstNotBelow(rows, lo, hi, m - 1, c + 1);
        if (lo == hi) return;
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
  // The group of the keys starting with c, or nullptr.
  const wording_data::Group* groupOf(char32_t c) const {
    if (c >= wording_data::kFirstCharLimit) return nullptr;
    const wording_data::FirstChars& chars = wording_data::kFirstChars[table_->firstChars + c / 64];
    const uint64_t bit = uint64_t{1} << (c % 64);
    if ((chars.bits & bit) == 0) return nullptr;
    return &wording_data::kGroups[chars.before + __builtin_popcountll(chars.bits & (bit - 1))];
  }

  // The first row of [lo, hi) whose key's code point `at` is c or more (the keys there all have
  // more than `at` code points and are sorted by it).
  static uint32_t firstNotBelow(const wording_data::Row* rows, uint32_t lo, uint32_t hi, size_t at,
                                char32_t c) {
    while (lo < hi) {
      const uint32_t mid = lo + (hi - lo) / 2;
      if (wording_data::kKeys[rows[mid].key.from + at] < c)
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
