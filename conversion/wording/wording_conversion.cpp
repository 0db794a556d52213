// The wording stage: longest match over a table's words, a word replaced only where no likelier
// reading has a word crossing it (README.md in this folder), whole and in chunks.

#include <algorithm>
#include <cstdint>
#include <vector>

#include "conversion/utf8/utf8_sequence.h"
#include "conversion/wording.h"
#include "conversion/wording/wording_index.h"

namespace hanverto {

using wording_detail::kRawUnit;
using wording_detail::WordingIndex;

namespace {

// The text as code points, with where each starts in the bytes or UTF-16 units (offsets has one
// more entry: the end of the last one). An ill-formed byte or a lone surrogate is a code point of
// its own (kRawUnit + it).
struct Units {
  std::vector<char32_t> chars;
  std::vector<size_t> offsets;
};

// Decodes bytes; unless final, stops before a sequence cut by the end of the bytes (its rest may
// come with the next chunk), so a chunked text decodes as it does whole.
void decode(std::string_view bytes, bool final, Units& units) {
  units.chars.clear();
  units.offsets.clear();
  const auto* s = reinterpret_cast<const uint8_t*>(bytes.data());
  const size_t n = bytes.size();
  size_t i = 0;
  while (i < n) {
    if (s[i] < 0x80) {
      units.offsets.push_back(i);
      units.chars.push_back(s[i++]);
      continue;
    }
    const utf8::Sequence seq = utf8::readSequence(s + i, n - i);
    if (seq.truncated && !final) break;
    if (seq.error == Utf8Error::None) {
      units.offsets.push_back(i);
      units.chars.push_back(seq.value);
      i += seq.length;
      continue;
    }
    for (unsigned k = 0; k < seq.length; ++k, ++i) {
      units.offsets.push_back(i);
      units.chars.push_back(kRawUnit + s[i]);
    }
  }
  units.offsets.push_back(i);
}

// The same for UTF-16 units; unless final, stops before a high surrogate that ends the units.
void decode(std::u16string_view text, bool final, Units& units) {
  units.chars.clear();
  units.offsets.clear();
  const size_t n = text.size();
  size_t i = 0;
  while (i < n) {
    const char16_t u = text[i];
    units.offsets.push_back(i);
    if (utf8::isHighSurrogate(u)) {
      if (i + 1 == n && !final) {
        units.offsets.pop_back();
        break;
      }
      if (i + 1 < n && utf8::isLowSurrogate(text[i + 1])) {
        units.chars.push_back(utf8::fromSurrogates(u, text[i + 1]));
        i += 2;
        continue;
      }
    }
    units.chars.push_back(utf8::isSurrogate(u) ? kRawUnit + u : char32_t{u});
    ++i;
  }
  units.offsets.push_back(i);
}

void appendValue(std::string& out, const WordingIndex::Word& word) {
  out.append(WordingIndex::valueOf(word), word.valueBytes);
}
void appendValue(std::u16string& out, const WordingIndex::Word& word) {
  wording_detail::forEachCodePoint(WordingIndex::valueOf(word), word.valueBytes, [&out](char32_t c) {
    char16_t units[2];
    out.append(units, utf8::putUtf16(units, c));
  });
}

// How much likelier, in quarter bits, a reading with a crossing word must be to claim a key: a
// factor of 16. jieba's counts are of general text, and a word of a field (端口, 字段, 组件) is
// rarer there than in the texts that use it; a claim at about even odds would take as many right
// words as wrong ones.
constexpr int kClaimMargin = 16;

// The weight of a word taken wherever it matches (a form, not a word: the Hong Kong tables).
constexpr uint8_t kAlwaysTaken = 255;

// The reading of a word or a single character, in quarter bits of log-probability: weight - 1 is
// 4 * log2 of its count, and each word of a reading costs log2 of jieba's 60 million words once.
int readingScore(uint8_t weight) {
  constexpr int kPerWord = 4 * 26;
  return (weight == 0 ? 0 : weight - 1) - kPerWord;
}

// Lengths lowest..highest (at most WordingIndex::kMaxKey) as a mask of bits.
uint32_t lengthsBetween(size_t lowest, size_t highest) {
  highest = std::min(highest, WordingIndex::kMaxKey);
  if (lowest > highest) return 0;
  return ((uint32_t{2} << highest) - 1) & ~((uint32_t{1} << lowest) - 1);
}

// Whether a word claims the candidate text[at..at+length) (of weight `weight`): one that starts
// inside it after its first character and ends beyond it, or one that starts before it (not before
// `floor`, where the last replaced or kept word ended, nor more than a key's length before it) and
// ends inside it before its last character, whose best reading of the span the crossing words and
// the words holding the candidate cover is likelier, by kClaimMargin, than the best one with the
// candidate as a word or inside a word that holds it (a word that holds it, 配置文件, is a compound
// of it and claims nothing): 保存|在 against 保|存在, 用户|名单 against 用户名|单.
bool claimed(const WordingIndex& index, const char32_t* text, size_t size, size_t floor, size_t at,
             size_t length, uint8_t weight) {
  const size_t end = at + length;
  const size_t reach = index.longestKey() - 1;
  const size_t lo = std::max(floor, at > reach ? at - reach : 0);
  struct Found {
    size_t from, to;
    int score;
  };
  constexpr size_t kSpan = 3 * WordingIndex::kMaxKey;
  // The words crossing or holding the candidate, looked up by the lengths that would; they mark
  // the span [first, last). Most candidates have none crossing them and need nothing more.
  Found words[kSpan * WordingIndex::kMaxKey];
  size_t count = 0;
  bool crossing = false;
  size_t first = at, last = end;
  for (size_t from = lo; from < end; ++from) {
    const uint32_t lengths = index.lengthsFrom(text[from], false);
    if (lengths == 0) continue;
    // From before: ending inside it (crossing) or at or after its end (holding); from its start:
    // longer than it (holding); from inside: ending beyond it (crossing).
    const uint32_t wanted = from < at    ? lengthsBetween(at - from + 1, 31)
                            : from == at ? lengthsBetween(length + 1, 31)
                                         : lengthsBetween(end - from + 1, 31);
    if ((lengths & wanted) == 0) continue;
    index.forEachPrefix(text + from, size - from, lengths & wanted, false,
                        [&](const WordingIndex::Word& w) {
                          const size_t to = from + w.key.size();
                          crossing |= from < at ? to < end : from > at;
                          first = std::min(first, from);
                          last = std::max(last, to);
                          words[count++] = {from, to, readingScore(w.weight)};
                          return false;
                        });
  }
  if (!crossing) return false;
  // The other words inside the span, those that neither cross nor hold the candidate: ending by
  // its start, inside it, or starting at or after its end.
  for (size_t from = first; from < last; ++from) {
    const size_t reachTo = from < at ? at : from < end ? end : last;
    const uint32_t lengths =
        index.lengthsFrom(text[from], false) & lengthsBetween(1, reachTo - from);
    if (lengths == 0) continue;
    index.forEachPrefix(text + from, reachTo - from, lengths, false,
                        [&](const WordingIndex::Word& w) {
                          words[count++] = {from, from + w.key.size(), readingScore(w.weight)};
                          return false;
                        });
  }
  // Measured from the span's start, in order of their start.
  for (size_t k = 0; k < count; ++k) {
    words[k].from -= first;
    words[k].to -= first;
  }
  std::sort(words, words + count, [](const Found& x, const Found& y) { return x.from < y.from; });
  const size_t n = last - first;
  constexpr int kNone = -(1 << 28);
  // best[k]: the best reading of text[first..first+k); rest[k]: of text[first+k..last). Words come
  // in order of their start, so one pass forward and one backward settle them.
  int best[kSpan + 1];
  int rest[kSpan + 1];
  int single[kSpan];
  for (size_t k = 0; k < n; ++k) single[k] = readingScore(index.characterWeight(text[first + k]));
  for (size_t k = 0; k <= n; ++k) best[k] = rest[k] = kNone;
  best[0] = 0;
  rest[n] = 0;
  size_t w = 0;
  for (size_t k = 0; k < n; ++k) {
    best[k + 1] = std::max(best[k + 1], best[k] + single[k]);
    for (; w < count && words[w].from == k; ++w)
      best[words[w].to] = std::max(best[words[w].to], best[k] + words[w].score);
  }
  w = count;
  for (size_t k = n; k-- > 0;) {
    rest[k] = rest[k + 1] + single[k];
    for (; w > 0 && words[w - 1].from == k; --w)
      rest[k] = std::max(rest[k], rest[words[w - 1].to] + words[w - 1].score);
  }
  // The candidate read as a word, or inside a word that holds it (端口号 holds 端口 against 口号).
  const size_t a = at - first, e = end - first;
  int withCandidate = best[a] + readingScore(weight) + rest[e];
  for (size_t k = 0; k < count; ++k) {
    const Found& f = words[k];
    if (f.from <= a && f.to >= e && f.to - f.from > length)
      withCandidate = std::max(withCandidate, best[f.from] + f.score + rest[f.to]);
  }
  for (size_t k = 0; k < count; ++k) {
    const Found& f = words[k];
    const bool crosses =
        f.from < a ? (f.to > a && f.to < e) : (f.from > a && f.from < e && f.to > e);
    if (crosses && best[f.from] + f.score + rest[f.to] > withCandidate + kClaimMargin) return true;
  }
  return false;
}

// Converts units [start, …) of bytes and appends them to out. Unless final, stops at the first
// unit whose decision could read units past the end. Returns the unit reached; floor (a unit
// index, at most start) is where the last replaced or kept word ended.
template <typename Char>
size_t convertUnits(const WordingIndex& index, std::basic_string_view<Char> bytes,
                    const Units& units, size_t start, size_t& floor, bool final,
                    std::basic_string<Char>& out) {
  const char32_t* text = units.chars.data();
  const size_t size = units.chars.size();
  // A decision at i reads a candidate of up to L units and a claimant of up to L starting inside
  // it: units up to i + 2L - 1.
  const size_t lookAhead = 2 * index.longestKey() - 1;
  const size_t stop = final ? size : (size > lookAhead ? size - lookAhead : 0);
  size_t copyFrom = start;  // first unit not yet appended
  size_t i = start;
  auto flush = [&](size_t to) {
    out.append(bytes.data() + units.offsets[copyFrom], units.offsets[to] - units.offsets[copyFrom]);
  };
  while (i < stop) {
    const uint32_t lengths = index.lengthsFrom(text[i], true);
    const WordingIndex::Word* chosen = nullptr;
    if (lengths != 0) {
      // The words starting here, shortest first; tried longest first.
      const WordingIndex::Word* found[WordingIndex::kMaxKey];
      size_t count = 0;
      index.forEachPrefix(text + i, size - i, lengths, true, [&](const WordingIndex::Word& word) {
        if (WordingIndex::replaces(word)) found[count++] = &word;
        return false;
      });
      while (count > 0 && chosen == nullptr) {
        const WordingIndex::Word* word = found[--count];
        const size_t length = word->key.size();
        if (length > 1 && word->weight != kAlwaysTaken &&
            claimed(index, text, size, floor, i, length, word->weight))
          continue;
        chosen = word;
      }
    }
    if (chosen == nullptr) {
      ++i;
      continue;
    }
    flush(i);
    const size_t end = i + chosen->key.size();
    appendValue(out, *chosen);
    i = end;
    copyFrom = end;
    floor = end;
  }
  flush(i);
  return i;
}

}  // namespace

WordingTable wordingTableFor(bool toTraditional, WordingRegion region, bool phrases) {
  if (region == WordingRegion::HongKong) {
    if (toTraditional) return phrases ? WordingTable::ToHongKongPhrases : WordingTable::ToHongKong;
    return phrases ? WordingTable::FromHongKongPhrases : WordingTable::FromHongKong;
  }
  if (!phrases) return WordingTable::None;
  return toTraditional ? WordingTable::ToTaiwanPhrases : WordingTable::FromTaiwanPhrases;
}

namespace {

// Text is taken in pieces of this many units, so that what is decoded at once stays small
// whatever the caller passes.
constexpr size_t kPiece = 1 << 16;

template <typename Char>
std::basic_string<Char> convertWhole(WordingTable table, std::basic_string_view<Char> text) {
  if (wording_detail::indexOf(table) == nullptr) return std::basic_string<Char>(text);
  std::basic_string<Char> out;
  out.reserve(text.size() + text.size() / 8);
  BasicWordingStream<Char> stream(table);
  stream.feed(text.data(), text.size(), out);
  stream.finish(out);
  return out;
}

}  // namespace

std::string convertWording(WordingTable table, std::string_view utf8) {
  return convertWhole(table, utf8);
}

std::u16string convertWording(WordingTable table, std::u16string_view utf16) {
  return convertWhole(table, utf16);
}

template <typename Char>
void BasicWordingStream<Char>::feed(const Char* data, size_t n, std::basic_string<Char>& out) {
  for (size_t done = 0; done < n;) {
    const size_t piece = std::min(kPiece, n - done);
    buffer_.append(data + done, piece);
    run(false, out);
    done += piece;
  }
}

template <typename Char>
void BasicWordingStream<Char>::finish(std::basic_string<Char>& out) {
  run(true, out);
  buffer_.clear();
  written_ = 0;
  floorChars_ = 0;
}

template <typename Char>
void BasicWordingStream<Char>::run(bool final, std::basic_string<Char>& out) {
  // Nothing held: nothing to write, and no index to build (a run on empty input stays cheap).
  if (buffer_.empty()) return;
  const WordingIndex* index = wording_detail::indexOf(table_);
  if (index == nullptr) {
    out.append(buffer_);
    buffer_.clear();
    return;
  }
  // Reused from call to call: a stream decodes a piece of at most 64 Ki units at a time.
  thread_local Units units;
  decode(std::basic_string_view<Char>(buffer_), final, units);
  // written_ is always where a unit starts.
  const size_t start =
      static_cast<size_t>(std::lower_bound(units.offsets.begin(), units.offsets.end(), written_) -
                          units.offsets.begin());
  size_t floor = floorChars_;
  const size_t reached =
      convertUnits(*index, std::basic_string_view<Char>(buffer_), units, start, floor, final, out);
  // Keep the units a later decision may read behind it: a claimant starts at most one key's
  // length before the candidate.
  const size_t context = index->longestKey() - 1;
  const size_t keepFrom = reached > context ? reached - context : 0;
  const size_t dropBytes = units.offsets[keepFrom];
  buffer_.erase(0, dropBytes);
  written_ = units.offsets[reached] - dropBytes;
  floorChars_ = floor > keepFrom ? floor - keepFrom : 0;
}

template class BasicWordingStream<char>;
template class BasicWordingStream<char16_t>;

}  // namespace hanverto
