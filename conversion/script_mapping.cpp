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

// The index of the phrase codes[0..table.length) in table, or -1.
long findPhrase(const PhraseTable& table, const uint16_t* codes) {
  const uint32_t bucket = script_data::phraseHash(codes, table.length) & table.bucketMask;
  const size_t bytes = table.length * sizeof(uint16_t);
  for (unsigned i = table.bucketStart[bucket]; i < table.bucketStart[bucket + 1]; ++i) {
    if (std::memcmp(table.keys + static_cast<size_t>(i) * table.length, codes, bytes) == 0)
      return i;
  }
  return -1;
}

// The counterpart of the ambiguous character codes[at], decided by the longest phrase that covers
// it (of equal lengths, the one starting furthest left), or its default when no phrase covers it.
// codes holds the 2-byte characters around it: the run of pairs it stands in, as far as its
// phrases can reach.
uint16_t decideByPhrase(const Direction& d, const uint16_t* codes, size_t at, size_t count,
                        uint8_t reach, uint16_t fallback) {
  const size_t left = std::min<size_t>(reach >> 4, at);
  const size_t right = std::min<size_t>(reach & 0x0F, count - 1 - at);
  const size_t longest = std::min<size_t>(left + right + 1, script_data::kMaxPhraseLength);
  for (size_t length = longest; length >= script_data::kMinPhraseLength; --length) {
    const PhraseTable& table = d.phrases[length];
    // The phrase starts `back` characters before `at`: leftmost first.
    const size_t maxBack = std::min(left, length - 1);
    const size_t minBack = length - 1 > right ? length - 1 - right : 0;
    for (size_t back = maxBack + 1; back-- > minBack;) {
      const uint16_t* start = codes + at - back;
      if (!(d.phraseStarts[cellOfCode(start[0])] & (1u << length))) continue;
      const long found = findPhrase(table, start);
      if (found < 0) continue;
      const uint16_t valueIndex = table.valueIndex[found];
      return valueIndex == script_data::kNoValue ? fallback : d.values[valueIndex + back];
    }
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
    const size_t cell = cellOfCode(code);
    const uint16_t counterpart = d.characters[cell];
    const uint16_t fallback = counterpart != 0 ? counterpart : code;
    const uint8_t reach = d.reach[cell];
    if (reach == 0) {
      put(dst + i, fallback);
    } else {
      // Gather the pairs around this one that its phrases can reach: left within the current run,
      // right as far as the pairs go.
      uint16_t codes[2 * kWindow + 1];
      const size_t leftWanted = std::min<size_t>(reach >> 4, (i - runStart) / 2);
      size_t count = 0;
      for (size_t k = leftWanted; k > 0; --k) codes[count++] = codeAt(src + i - 2 * k);
      const size_t at = count;
      codes[count++] = code;
      for (size_t k = 1, rightWanted = reach & 0x0F; k <= rightWanted; ++k) {
        const size_t p = i + 2 * k;
        if (p + 1 >= n || !isPair(src + p)) break;
        codes[count++] = codeAt(src + p);
      }
      put(dst + i, decideByPhrase(d, codes, at, count, reach, fallback));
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
