#include "conversion/wording/wording_index.h"

namespace hanverto::wording_detail {

const WordingIndex::Word* WordingIndex::find(const char32_t* text, size_t length) const {
  if (length == 0 || length > kMaxKey) return nullptr;
  const Word* found = nullptr;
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
  static constexpr WordingIndex kIndexes[] = {
      WordingIndex(kToTaiwanPhrases),   WordingIndex(kToHongKong),
      WordingIndex(kToHongKongPhrases), WordingIndex(kFromTaiwanPhrases),
      WordingIndex(kFromHongKong),      WordingIndex(kFromHongKongPhrases)};
  switch (table) {
    case WordingTable::None:
      return nullptr;
    case WordingTable::ToTaiwanPhrases:
      return &kIndexes[0];
    case WordingTable::ToHongKong:
      return &kIndexes[1];
    case WordingTable::ToHongKongPhrases:
      return &kIndexes[2];
    case WordingTable::FromTaiwanPhrases:
      return &kIndexes[3];
    case WordingTable::FromHongKong:
      return &kIndexes[4];
    case WordingTable::FromHongKongPhrases:
      return &kIndexes[5];
  }
  return nullptr;
}

}  // namespace hanverto::wording_detail
