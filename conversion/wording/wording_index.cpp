/*
 * Looks up whole keys in the generated wording tables and hands out the index of each table. An
 * exact lookup is the header's prefix walk limited to one length, and a character's weight is such
 * a lookup in a table of weights. The indexes are compile-time constants, so the pointers returned
 * stay valid for the whole run.
 */
#include "conversion/wording/wording_index.h"

namespace hanverto::wording_detail {

const WordingIndex::Word* WordingIndex::find(const char32_t* text, size_t length) const {
  if (length == 0 || length > kMaxKey) return nullptr;
  const Word* found = nullptr;
  // The mask leaves one length to report: for length 3 it is 8, so the callback runs at m = 3 or
  // not at all.
  forEachPrefix(text, length, uint32_t{1} << length, false, [&found](const Word& word) {
    found = &word;
    return true;
  });
  return found;
}

uint8_t WordingIndex::characterWeight(char32_t c) {
  // Each key of the table is one character, the only row of its group.
  static constexpr WordingIndex weights(wording_data::kCharacterWeights);
  const Word* word = weights.find(&c, 1);
  return word == nullptr ? 0 : word->weight;
}

const WordingIndex* indexOf(WordingTable table) {
  using namespace wording_data;
  struct Indexed {
    WordingTable table;
    WordingIndex index;
  };
  static constexpr Indexed kIndexes[] = {
      {WordingTable::ToTaiwanPhrases, WordingIndex(kToTaiwanPhrases)},
      {WordingTable::ToHongKong, WordingIndex(kToHongKong)},
      {WordingTable::ToHongKongPhrases, WordingIndex(kToHongKongPhrases)},
      {WordingTable::FromTaiwanPhrases, WordingIndex(kFromTaiwanPhrases)},
      {WordingTable::FromHongKong, WordingIndex(kFromHongKong)},
      {WordingTable::FromHongKongPhrases, WordingIndex(kFromHongKongPhrases)},
  };
  for (const Indexed& indexed : kIndexes) {
    if (indexed.table == table) return &indexed.index;
  }
  return nullptr;  // WordingTable::None
}

}  // namespace hanverto::wording_detail
