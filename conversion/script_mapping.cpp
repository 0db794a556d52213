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

// The counterpart of the ambiguous character codes[at]: that of the longest phrase covering it
// (of equal lengths, the one starting furthest left), or its default when no phrase covers it.
// codes[0..count) are the 2-byte characters around it, as far as they run (up to the longest
// phrase on either side); shapes is its shape list.
uint16_t decideByPhrase(const Direction& d, const uint16_t* codes, size_t at, size_t count,
                        const uint8_t* shapes, uint16_t fallback) {
  const size_t decidingCount = shapes[0];
  const size_t everyCount = shapes[1];
  const uint8_t* deciding = shapes + 2;
  const uint8_t* every = deciding + decidingCount;
  const size_t right = count - 1 - at;
  // The counterpart the phrase of this shape gives, when the text holds one; else 0.
  auto phraseAt = [&](uint8_t shape) -> uint16_t {
    const size_t length = shape >> 4, back = shape & 0x0F;
    if (back > at || length - 1 - back > right) return 0;
    const uint16_t* start = codes + at - back;
    if (!(d.phraseStarts[cellOfCode(start[0])] & (1u << length))) return 0;
    const long index = findPhrase(d.phrases[length], start);
    if (index < 0) return 0;
    const uint16_t valueIndex = d.phrases[length].valueIndex[index];
    return valueIndex == script_data::kNoValue ? fallback : d.values[valueIndex + back];
  };
  // Most occurrences of an ambiguous character stand in no phrase that would change it: look
  // for one of those first.
  bool changes = false;
  for (size_t k = 0; k < decidingCount && !changes; ++k) {
    const uint16_t to = phraseAt(deciding[k]);
    changes = to != 0 && to != fallback;
  }
  if (!changes) return fallback;
  for (size_t k = 0; k < everyCount; ++k) {
    const uint16_t to = phraseAt(every[k]);
    if (to != 0) return to;
  }
  return fallback;  // not reached: the changing phrase is among all phrases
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
  constexpr size_t kWindow = script_data::kMaxPhraseLength - 1;
  size_t i = 0;
  // The current run of consecutive 2-byte characters: phrases never reach beyond it.
  size_t runStart = 0;
  size_t runEnd = 0;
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
    if (i != runEnd) runStart = i;
    runEnd = i + 2;
    const uint16_t code = codeAt(src + i);
    const uint32_t entry = d.entries[cellOfCode(code)];
    const uint16_t counterpart = static_cast<uint16_t>(entry);
    const uint16_t fallback = counterpart != 0 ? counterpart : code;
    if ((entry >> 16) == 0 || !mayStandInChangingPhrase(d, src, i, runStart, n)) {
      put(dst + i, fallback);
    } else {
      // Gather the pairs around this one that a phrase can reach: left within the current run,
      // right as far as the pairs go.
      uint16_t codes[2 * kWindow + 1];
      const size_t left = std::min<size_t>(kWindow, (i - runStart) / 2);
      size_t count = 0;
      for (size_t k = left; k > 0; --k) codes[count++] = codeAt(src + i - 2 * k);
      codes[count++] = code;
      for (size_t k = 1; k <= kWindow; ++k) {
        const size_t p = i + 2 * k;
        if (p + 1 >= n || !isPair(src + p)) break;
        codes[count++] = codeAt(src + p);
      }
      put(dst + i, decideByPhrase(d, codes, left, count, d.shapes + (entry >> 16), fallback));
    }
    i += 2;
  }
}

const size_t ScriptStreamMapper::kContextChars = script_data::kMaxPhraseLength - 1;

void ScriptStreamMapper::feed(const char* data, size_t n, std::string& out) {
  buffer_.append(data, n);
  // Walk the characters from the front of the buffer (always a character boundary), remembering
  // where the last 2 * kContextChars + 1 of them start.
  const size_t ringSize = 2 * kContextChars + 1;
  size_t ring[2 * (script_data::kMaxPhraseLength - 1) + 1];
  size_t count = 0;
  const auto* bytes = reinterpret_cast<const unsigned char*>(buffer_.data());
  const size_t size = buffer_.size();
  size_t i = 0;
  size_t complete = 0;  // end of the last complete character
  while (i < size) {
    size_t width = 1;
    if (isLead(bytes[i])) {
      if (i + 1 >= size) break;  // its trail may be in the next chunk
      if (isTrail(bytes[i + 1])) width = 2;
    }
    ring[count % ringSize] = i;
    ++count;
    i += width;
    complete = i;
  }
  if (count < kContextChars) return;
  // Characters from index count - kContextChars on still wait for their right-hand context.
  const size_t end = kContextChars == 0 ? complete : ring[(count - kContextChars) % ringSize];
  if (end <= context_) return;
  const size_t keepIndex = count >= 2 * kContextChars ? count - 2 * kContextChars : 0;
  const size_t keepFrom = kContextChars == 0 ? end : ring[keepIndex % ringSize];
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
