#include "conversion/script_mapping.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "conversion/generated/script_tables.h"

namespace hanverto {
namespace {

using script_data::Direction;
using script_data::PhraseTable;

inline bool isLead(unsigned b) { return b >= 0x81 && b <= 0xFE; }
inline bool isTrail(unsigned b) { return b >= 0x40 && b <= 0xFE && b != 0x7F; }
inline bool isPair(const unsigned char* p) { return isLead(p[0]) && isTrail(p[1]); }
inline uint16_t codeAt(const unsigned char* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }
inline size_t cellOfCode(uint16_t code) { return script_data::cellOf(code >> 8, code & 0xFF); }

const Direction& directionOf(ScriptTarget target) {
  return target == ScriptTarget::Traditional ? script_data::kToTraditional
                                             : script_data::kToSimplified;
}

inline bool sameCodes(const uint16_t* a, const uint16_t* b, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

// The index of the phrase codes[0..table.length) in table, or -1.
long findPhrase(const PhraseTable& table, const uint16_t* codes) {
  const uint32_t bucket = script_data::phraseHash(codes, table.length) & table.bucketMask;
  for (unsigned i = table.bucketStart[bucket]; i < table.bucketStart[bucket + 1]; ++i) {
    if (sameCodes(table.keys + static_cast<size_t>(i) * table.length, codes, table.length))
      return i;
  }
  return -1;
}

inline bool bigramMayChange(const Direction& d, uint16_t first, uint16_t second) {
  const uint32_t bit = script_data::bigramBit(first, second);
  return (d.bigramFilter[bit >> 6] >> (bit & 63)) & 1;
}

// False when the character at src[i] (within the run of pairs from runStart) is certainly in no
// phrase that gives it a non-default counterpart: neither bigram with a neighbour is in the
// filter. Most occurrences of an ambiguous character end here, without a phrase lookup.
inline bool mayStandInChangingPhrase(const Direction& d, const unsigned char* src, size_t i,
                                     size_t runStart, size_t n) {
  const uint16_t code = codeAt(src + i);
  if (i >= runStart + 2 && bigramMayChange(d, codeAt(src + i - 2), code)) return true;
  return i + 3 < n && isPair(src + i + 2) && bigramMayChange(d, code, codeAt(src + i + 2));
}

// How far around a character the decision reads: a covering phrase reaches kLongest - 1 characters
// to either side; a phrase that claims the covering phrase's first character starts up to
// kLongest - 1 before that, and one claiming the claimant's first character as far again; one
// that claims its last character ends up to kLongest - 1 after that.
constexpr size_t kLongest = script_data::kMaxPhraseLength;
constexpr size_t kLookAhead = 2 * (kLongest - 1);
constexpr size_t kLookBehind = 3 * (kLongest - 1);

// True when a more common phrase claims the first character of the phrase codes[start..end) (of
// the given weight) from the left: it starts before `start`, ends after it within the phrase,
// and weighs more. With depth 2, such a phrase counts only when no phrase claims its own first
// character in turn. Claim-only words (common words OpenCC lacks) claim only from phrases of
// weight 0, which the word list does not know: a known word keeps its reading (人云 in 古人云).
bool isClaimedFromLeft(const Direction& d, const uint16_t* codes, size_t start, size_t end,
                       uint8_t weight, int depth) {
  for (size_t from = start > kLongest - 1 ? start - (kLongest - 1) : 0; from < start; ++from) {
    const unsigned lengths = d.phraseStarts[cellOfCode(codes[from])];
    for (size_t length = std::max<size_t>(script_data::kMinPhraseLength, start + 1 - from);
         length <= kLongest && from + length <= end; ++length) {
      if (!(lengths & (1u << length))) continue;
      const PhraseTable& table = d.phrases[length];
      const long index = findPhrase(table, codes + from);
      if (index < 0 || table.weights[index] <= weight) continue;
      // A word OpenCC lacks claims only from a phrase the word list does not know at all.
      if (table.valueIndex[index] == script_data::kClaimOnly && weight != 0) continue;
      if (depth == 1 ||
          !isClaimedFromLeft(d, codes, from, from + length, table.weights[index], depth - 1)) {
        return true;
      }
    }
  }
  return false;
}

// True when a more common phrase claims the last character of the phrase codes[start..end) (of the
// given weight, covering codes[at]) from the right: it starts after `at` within the phrase, ends
// after it, and weighs more (a claim-only word: only against a phrase of weight 0).
bool isClaimedFromRight(const Direction& d, const uint16_t* codes, size_t count, size_t at,
                        size_t end, uint8_t weight) {
  for (size_t from = at + 1; from < end; ++from) {
    const unsigned lengths = d.phraseStarts[cellOfCode(codes[from])];
    for (size_t length = std::max<size_t>(script_data::kMinPhraseLength, end + 1 - from);
         length <= kLongest && from + length <= count; ++length) {
      if (!(lengths & (1u << length))) continue;
      const PhraseTable& table = d.phrases[length];
      const long index = findPhrase(table, codes + from);
      if (index < 0 || table.weights[index] <= weight) continue;
      if (table.valueIndex[index] == script_data::kClaimOnly && weight != 0) continue;
      return true;
    }
  }
  return false;
}

// The counterpart of the ambiguous character codes[at], codes[0..count) being the 2-byte
// characters around it as far as they run (up to kLookBehind before, kLookAhead after), and
// shapes its shape list. Of the phrases that cover it, longest first and of equal length leftmost
// first, the first whose first and last characters no more common phrase claims decides (as a
// reader segments: in 参数里面 the 里 is not that of 数里, a rare word, since the common 参数 has
// taken the 数); when every one is claimed, or none covers it, it keeps its default.
uint16_t decideByPhrase(const Direction& d, const uint16_t* codes, size_t at, size_t count,
                        const uint8_t* shapes, uint16_t fallback) {
  const size_t decidingCount = shapes[0];
  const size_t everyCount = shapes[1];
  const uint8_t* deciding = shapes + 2;
  const uint8_t* every = deciding + decidingCount;
  const size_t right = count - 1 - at;
  // The phrase of this shape in the text, as its table index, or -1.
  auto phraseAt = [&](uint8_t shape) -> long {
    const size_t length = shape >> 4, back = shape & 0x0F;
    if (back > at || length - 1 - back > right) return -1;
    const uint16_t* start = codes + at - back;
    if (!(d.phraseStarts[cellOfCode(start[0])] & (1u << length))) return -1;
    return findPhrase(d.phrases[length], start);
  };
  // What the phrase found for this shape gives the character; 0 for a claim-only word, which is
  // no candidate.
  auto counterpart = [&](uint8_t shape, long index) -> uint16_t {
    const uint16_t valueIndex = d.phrases[shape >> 4].valueIndex[index];
    if (valueIndex == script_data::kClaimOnly) return 0;
    return valueIndex == script_data::kNoValue ? fallback : d.values[valueIndex + (shape & 0x0F)];
  };
  // Most occurrences of an ambiguous character stand in no phrase that would change it: then it
  // keeps its default whichever phrase decides.
  bool changes = false;
  for (size_t k = 0; k < decidingCount && !changes; ++k) {
    const long index = phraseAt(deciding[k]);
    if (index < 0) continue;
    const uint16_t to = counterpart(deciding[k], index);
    changes = to != 0 && to != fallback;
  }
  if (!changes) return fallback;
  for (size_t k = 0; k < everyCount; ++k) {
    const long index = phraseAt(every[k]);
    if (index < 0) continue;
    const uint16_t to = counterpart(every[k], index);
    if (to == 0) continue;
    const size_t length = every[k] >> 4, back = every[k] & 0x0F;
    const uint8_t weight = d.phrases[length].weights[index];
    const size_t start = at - back, end = start + length;
    if (back > 0 && isClaimedFromLeft(d, codes, start, end, weight, 2)) continue;
    if (end - 1 > at && isClaimedFromRight(d, codes, count, at, end, weight)) continue;
    return to;
  }
  return fallback;
}

// Copies the ASCII bytes from src[i] on, eight at a time while none has its high bit set; returns
// the index of the first byte it did not copy.
inline size_t copyAscii(const unsigned char* src, size_t i, size_t n, unsigned char* dst) {
  while (i + 8 <= n) {
    uint64_t word;
    std::memcpy(&word, src + i, 8);
    if (word & 0x8080808080808080ull) break;
    std::memcpy(dst + i, &word, 8);
    i += 8;
  }
  while (i < n && src[i] < 0x80) {
    dst[i] = src[i];
    ++i;
  }
  return i;
}

inline void put(unsigned char* dst, uint16_t code) {
  dst[0] = static_cast<unsigned char>(code >> 8);
  dst[1] = static_cast<unsigned char>(code & 0xFF);
}

}  // namespace

void mapScriptGb(ScriptTarget target, const char* source, size_t n, char* destination) {
  const Direction& d = directionOf(target);
  const auto* src = reinterpret_cast<const unsigned char*>(source);
  auto* dst = reinterpret_cast<unsigned char*>(destination);
  size_t i = 0;
  while (i < n) {
    if (src[i] < 0x80) {
      i = copyAscii(src, i, n, dst);
      continue;
    }
    if (i + 1 >= n || !isPair(src + i)) {
      // 0x80, 0xFF, a lead byte at the end or one without a trail: a byte on its own. The next
      // byte is then read afresh (it cannot be a lead byte, or it would have been a trail).
      dst[i] = src[i];
      ++i;
      continue;
    }
    // A run of consecutive 2-byte characters: phrases never reach beyond it.
    const size_t runStart = i;
    do {
      const uint16_t code = codeAt(src + i);
      const uint32_t entry = d.entries[cellOfCode(code)];
      const uint16_t counterpart = static_cast<uint16_t>(entry);
      const uint16_t fallback = counterpart != 0 ? counterpart : code;
      if ((entry >> 16) == 0 || !mayStandInChangingPhrase(d, src, i, runStart, n)) {
        put(dst + i, fallback);
      } else {
        // Gather the pairs around this one that a phrase can reach: left within the run, right
        // as far as the pairs go.
        uint16_t codes[kLookBehind + 1 + kLookAhead];
        const size_t left = std::min<size_t>(kLookBehind, (i - runStart) / 2);
        size_t count = 0;
        for (size_t k = left; k > 0; --k) codes[count++] = codeAt(src + i - 2 * k);
        codes[count++] = code;
        for (size_t k = 1; k <= kLookAhead; ++k) {
          const size_t p = i + 2 * k;
          if (p + 1 >= n || !isPair(src + p)) break;
          codes[count++] = codeAt(src + p);
        }
        put(dst + i, decideByPhrase(d, codes, left, count, d.shapes + (entry >> 16), fallback));
      }
      i += 2;
    } while (i + 1 < n && isPair(src + i));
  }
}

const size_t ScriptStreamMapper::kLookBehindChars = kLookBehind;
const size_t ScriptStreamMapper::kLookAheadChars = kLookAhead;

void ScriptStreamMapper::feed(const char* data, size_t n, std::string& out) {
  buffer_.append(data, n);
  const auto* bytes = reinterpret_cast<const unsigned char*>(buffer_.data());
  const size_t size = buffer_.size();
  // Character boundaries are found walking forward from a known one. The front of the buffer is
  // one, and so is the byte after any byte below 0x40 (neither a lead nor a trail): start at the
  // last such byte that leaves at least kRing characters after it, so that the walk stays short.
  constexpr size_t kRing = kLookBehind + kLookAhead + 1;
  size_t i = 0;
  if (size > 2 * kRing + 1) {
    for (size_t k = size - 2 * kRing - 1; k-- > 0;) {
      if (bytes[k] < 0x40) {
        i = k + 1;
        break;
      }
      if (size - 2 * kRing - 1 - k > 4096) break;  // a long run without one: walk from the front
    }
  }
  // Walk the characters, remembering where the last kRing of them start.
  size_t ring[kRing];
  size_t count = 0, slot = 0;
  while (i < size) {
    size_t width = 1;
    if (isLead(bytes[i])) {
      if (i + 1 >= size) break;  // its trail may be in the next chunk
      if (isTrail(bytes[i + 1])) width = 2;
    }
    ring[slot] = i;
    slot = slot + 1 == kRing ? 0 : slot + 1;
    ++count;
    i += width;
  }
  // The last kLookAhead characters wait for what follows them; the kLookBehind before the
  // written part stay as the context of the next chunk. ring[(slot + kRing - j) % kRing] is the
  // start of the j-th last character.
  if (count <= kLookAhead) return;
  auto startOfLast = [&](size_t j) { return ring[(slot + kRing - j) % kRing]; };
  const size_t end = startOfLast(kLookAhead);
  if (end <= context_) return;
  const size_t keepFrom =
      count > kLookAhead + kLookBehind ? startOfLast(kLookAhead + kLookBehind) : 0;
  emitUpTo(end, out);
  buffer_.erase(0, keepFrom);
  context_ = end - keepFrom;
}

void ScriptStreamMapper::finish(std::string& out) {
  emitUpTo(buffer_.size(), out);
  buffer_.clear();
  context_ = 0;
}

void ScriptStreamMapper::emitUpTo(size_t end, std::string& out) {
  mapped_.resize(buffer_.size());
  mapScriptGb(target_, buffer_.data(), buffer_.size(), mapped_.data());
  out.append(mapped_, context_, end - context_);
}

}  // namespace hanverto
