#include "conversion/script_mapping.h"

#include <cstdint>
#include <cstring>

#include "conversion/generated/script_tables.h"

namespace hanverto {
namespace {

inline bool isLead(unsigned b) { return b >= 0x81 && b <= 0xFE; }
inline bool isTrail(unsigned b) { return b >= 0x40 && b <= 0xFE && b != 0x7F; }

const uint16_t* characterTable(ScriptTarget target) {
  return target == ScriptTarget::Traditional ? script_data::kSimplifiedToTraditional
                                             : script_data::kTraditionalToSimplified;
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

}  // namespace

void mapScriptGb(ScriptTarget target, const char* source, size_t n, char* destination) {
  const uint16_t* table = characterTable(target);
  const auto* src = reinterpret_cast<const unsigned char*>(source);
  auto* dst = reinterpret_cast<unsigned char*>(destination);
  size_t i = 0;
  while (i < n) {
    i = copyAscii(src, i, n, dst);
    if (i >= n) break;
    const unsigned lead = src[i];
    if (!isLead(lead) || i + 1 >= n || !isTrail(src[i + 1])) {
      // 0x80, 0xFF, a lead byte at the end or one without a trail: a byte on its own. The next
      // byte is then read afresh (it cannot be a lead byte, or it would have been a trail).
      dst[i] = static_cast<unsigned char>(lead);
      ++i;
      continue;
    }
    const unsigned trail = src[i + 1];
    const uint16_t counterpart = table[script_data::cellOf(lead, trail)];
    if (counterpart != 0) {
      dst[i] = static_cast<unsigned char>(counterpart >> 8);
      dst[i + 1] = static_cast<unsigned char>(counterpart & 0xFF);
    } else {
      dst[i] = static_cast<unsigned char>(lead);
      dst[i + 1] = static_cast<unsigned char>(trail);
    }
    i += 2;
  }
}

const size_t ScriptStreamMapper::kContextChars = 0;

void ScriptStreamMapper::feed(const char* data, size_t n, std::string& out) {
  buffer_.append(data, n);
  // Walk the characters from the front of the buffer (always a character boundary), remembering
  // where the last 2 * kContextChars + 1 of them start.
  const size_t ringSize = 2 * kContextChars + 1;
  size_t ring[2 * 16 + 1];
  static_assert(sizeof(ring) / sizeof(ring[0]) >= 1, "ring too small");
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
