#include "conversion/wording/wording_index.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "conversion/utf8/utf8_sequence.h"

namespace hanverto::wording_detail {

namespace {

// Appends the code points of a generated text (well-formed UTF-8 ending in a NUL) to out and
// returns its length in bytes.
template <typename Out>
size_t decodeText(const char* utf8, Out&& out) {
  const auto* s = reinterpret_cast<const uint8_t*>(utf8);
  size_t i = 0;
  while (s[i] != 0) {
    if (s[i] < 0x80) {
      out(char32_t{s[i++]});
      continue;
    }
    const utf8::Sequence seq = utf8::readSequence(s + i, 4);
    if (seq.error != Utf8Error::None) throw std::logic_error("wording text is not UTF-8");
    out(seq.value);
    i += seq.length;
  }
  return i;
}

uint64_t hashOf(const char32_t* text, size_t length) {
  uint64_t hash = kHashSeed;
  for (size_t k = 0; k < length; ++k) hash = mixCodePoint(hash, text[k]);
  return hash;
}

}  // namespace

WordingIndex::WordingIndex(const wording_data::Table& table)
    : startsReplacing_(kFirstCharLimit / 64),
      startsAny_(kFirstCharLimit / 64),
      lengthsReplacing_(kFirstCharLimit),
      lengthsAny_(kFirstCharLimit),
      pairsReplacing_((1u << 22) / 64),
      pairsAny_((1u << 22) / 64),
      prefixes_((1u << 23) / 64) {
  // The code points and units first, into buffers that then stay put, so words can view them.
  struct Span {
    size_t keyFrom, keyLength, valueFrom, valueLength;
  };
  std::vector<Span> spans(table.size);
  keyChars_.reserve(table.size * 4);
  for (size_t k = 0; k < table.size; ++k) {
    const wording_data::Entry entry = table.entries[k];
    Span& span = spans[k];
    span.keyFrom = keyChars_.size();
    decodeText(entry.key, [&](char32_t c) { keyChars_.push_back(c); });
    span.keyLength = keyChars_.size() - span.keyFrom;
    span.valueFrom = valueUnits_.size();
    if (entry.value != nullptr) {
      decodeText(entry.value, [&](char32_t c) {
        char16_t units[2];
        valueUnits_.insert(valueUnits_.end(), units, units + utf8::putUtf16(units, c));
      });
    }
    span.valueLength = valueUnits_.size() - span.valueFrom;
  }
  words_.reserve(table.size);
  size_t slots = 16;
  while (slots < table.size * 2) slots *= 2;
  slots_.assign(slots, Slot{0, 0});
  slotMask_ = slots - 1;
  for (size_t k = 0; k < table.size; ++k) {
    const wording_data::Entry entry = table.entries[k];
    const Span& span = spans[k];
    const char32_t* key = keyChars_.data() + span.keyFrom;
    const size_t length = span.keyLength;
    Word word{{key, length},
              entry.value,
              entry.value == nullptr ? 0 : static_cast<uint32_t>(std::strlen(entry.value)),
              entry.weight,
              {valueUnits_.data() + span.valueFrom, span.valueLength}};
    if (length == 0 || length > kMaxKey || key[0] >= kFirstCharLimit)
      throw std::logic_error("wording key out of range");
    uint64_t prefix = kHashSeed;
    for (size_t m = 1; m <= length; ++m) {
      prefix = mixCodePoint(prefix, key[m - 1]);
      const uint64_t bit = prefixBit(prefix);
      if (m >= 2) prefixes_[bit >> 6] |= uint64_t{1} << (bit & 63);
    }
    const uint64_t hash = prefix;  // hashOf(key, length)
    uint64_t slot = hash & slotMask_;
    while (slots_[slot].word != 0) slot = (slot + 1) & slotMask_;
    slots_[slot] = {hash, words_.size() + 1};
    const char32_t first = key[0];
    lengthsAny_[first] |= 1u << length;
    startsAny_[first >> 6] |= uint64_t{1} << (first & 63);
    if (word.value != nullptr) {
      lengthsReplacing_[first] |= 1u << length;
      startsReplacing_[first >> 6] |= uint64_t{1} << (first & 63);
    }
    if (length >= 2) {
      const uint32_t bit = pairBit(first, key[1]);
      pairsAny_[bit >> 6] |= uint64_t{1} << (bit & 63);
      if (word.value != nullptr) pairsReplacing_[bit >> 6] |= uint64_t{1} << (bit & 63);
    }
    longest_ = std::max(longest_, length);
    words_.push_back(word);
  }
}

const WordingIndex::Word* WordingIndex::at(uint64_t hash, const char32_t* text,
                                           size_t length) const {
  for (uint64_t slot = hash & slotMask_; slots_[slot].word != 0; slot = (slot + 1) & slotMask_) {
    if (slots_[slot].hash != hash) continue;
    const Word& word = words_[slots_[slot].word - 1];
    if (word.key.size() == length && std::equal(text, text + length, word.key.data())) return &word;
  }
  return nullptr;
}

const WordingIndex::Word* WordingIndex::find(const char32_t* text, size_t length) const {
  return at(hashOf(text, length), text, length);
}

uint8_t WordingIndex::characterWeight(char32_t c) {
  static const std::vector<uint8_t> weights = [] {
    std::vector<uint8_t> table(kFirstCharLimit);
    for (size_t k = 0; k < wording_data::kCharacterWeights.size; ++k) {
      const wording_data::Entry entry = wording_data::kCharacterWeights.entries[k];
      char32_t first = 0;
      decodeText(entry.key, [&](char32_t c) {
        if (first == 0) first = c;
      });
      if (first >= kFirstCharLimit) throw std::logic_error("weighed character out of range");
      table[first] = entry.weight;
    }
    return table;
  }();
  return c < kFirstCharLimit ? weights[c] : 0;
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
