#include "conversion/wording/wording_index.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "conversion/utf8/utf8_sequence.h"

namespace hanverto::wording_detail {

namespace {

std::u32string decodeKey(const char* utf8) {
  std::u32string key;
  const auto* s = reinterpret_cast<const uint8_t*>(utf8);
  const size_t n = std::strlen(utf8);
  for (size_t i = 0; i < n;) {
    if (s[i] < 0x80) {
      key.push_back(s[i++]);
      continue;
    }
    const utf8::Sequence seq = utf8::readSequence(s + i, n - i);
    if (seq.error != Utf8Error::None) throw std::logic_error("wording key is not UTF-8");
    key.push_back(seq.value);
    i += seq.length;
  }
  return key;
}

uint64_t hashOf(const char32_t* text, size_t length) {
  uint64_t hash = kHashSeed;
  for (size_t k = 0; k < length; ++k) hash = mixCodePoint(hash, text[k]);
  return hash;
}

}  // namespace

WordingIndex::WordingIndex(const wording_data::Table& table)
    : longestReplacing_(kFirstCharLimit), longestAny_(kFirstCharLimit) {
  words_.reserve(table.size);
  byHash_.reserve(table.size * 2);
  for (size_t k = 0; k < table.size; ++k) {
    const wording_data::Entry& entry = table.entries[k];
    Word word{decodeKey(entry.key), entry.value, entry.weight};
    const size_t length = word.key.size();
    // The generator writes each key once and keys no longer than a byte can count; two keys with
    // one hash would make one of them unreachable, so the tests hold every key to being found.
    if (length == 0 || length > 255 || word.key[0] >= kFirstCharLimit)
      throw std::logic_error("wording key out of range");
    byHash_.emplace(hashOf(word.key.data(), length), static_cast<uint32_t>(words_.size()));
    const char32_t first = word.key[0];
    const auto bound = static_cast<uint8_t>(length);
    longestAny_[first] = std::max(longestAny_[first], bound);
    if (word.value != nullptr)
      longestReplacing_[first] = std::max(longestReplacing_[first], bound);
    longest_ = std::max(longest_, length);
    words_.push_back(std::move(word));
  }
}

const WordingIndex::Word* WordingIndex::find(const char32_t* text, size_t length) const {
  const auto it = byHash_.find(hashOf(text, length));
  if (it == byHash_.end()) return nullptr;
  const Word& word = words_[it->second];
  if (word.key.size() != length || !std::equal(text, text + length, word.key.data()))
    return nullptr;
  return &word;
}

const WordingIndex* indexOf(WordingTable table) {
  using namespace wording_data;
  switch (table) {
    case WordingTable::None:
      return nullptr;
    case WordingTable::ToTaiwanPhrases: {
      static const WordingIndex index(kToTaiwanPhrases);
      return &index;
    }
    case WordingTable::ToHongKong: {
      static const WordingIndex index(kToHongKong);
      return &index;
    }
    case WordingTable::ToHongKongPhrases: {
      static const WordingIndex index(kToHongKongPhrases);
      return &index;
    }
    case WordingTable::FromTaiwanPhrases: {
      static const WordingIndex index(kFromTaiwanPhrases);
      return &index;
    }
    case WordingTable::FromHongKong: {
      static const WordingIndex index(kFromHongKong);
      return &index;
    }
    case WordingTable::FromHongKongPhrases: {
      static const WordingIndex index(kFromHongKongPhrases);
      return &index;
    }
  }
  return nullptr;
}

}  // namespace hanverto::wording_detail
