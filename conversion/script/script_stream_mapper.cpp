// The chunked form of the script mapping (ScriptStreamMapper): holds back the characters whose
// counterpart may still depend on input to come, and keeps the last characters written as the
// context of the next chunk, so that any split of the text maps as the whole text would.
#include <cstddef>
#include <string>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "conversion/script/gb_pairs.h"
#include "conversion/script/phrase_decisions.h"
#include "conversion/script_stream_mapper.h"

namespace hanverto {
namespace {

// Whether bytes[0..16) are all lead bytes (0x81-0xFE).
inline bool allLeads(const unsigned char* bytes) {
#ifdef __SSE2__
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
  // As signed bytes 0x81..0xFE is -127..-2.
  const __m128i lead = _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8(-128)),
                                     _mm_cmplt_epi8(v, _mm_set1_epi8(-1)));
  return _mm_movemask_epi8(lead) == 0xFFFF;
#else
  for (size_t k = 0; k < 16; ++k) {
    if (!script_detail::isLead(bytes[k])) return false;
  }
  return true;
#endif
}

}  // namespace

using script_detail::isLead;
using script_detail::isTrail;
using script_detail::kLookAhead;
using script_detail::kLookBehind;

const size_t ScriptStreamMapper::kLookBehindChars = kLookBehind;
const size_t ScriptStreamMapper::kLookAheadChars = kLookAhead;

void ScriptStreamMapper::feed(const char* data, size_t n, std::string& out) {
  buffer_.append(data, n);
  const auto* bytes = reinterpret_cast<const unsigned char*>(buffer_.data());
  const size_t size = buffer_.size();
  // Character boundaries are found walking forward from a known one. The front of the buffer is
  // one, and so is the byte after any byte that is no lead byte (whether it stands alone or ends a
  // character, the character holding it ends there): start at the last such byte that leaves at
  // least kRing characters after it, so that the walk stays short.
  constexpr size_t kRing = kLookBehind + kLookAhead + 1;
  const size_t skipEnd = size > 2 * kRing + 1 ? size - 2 * kRing - 1 : 0;
  size_t i = 0;
  for (size_t k = skipEnd; k-- > 0;) {
    if (!isLead(bytes[k])) {
      i = k + 1;
      break;
    }
    if (skipEnd - k > 4096) break;  // a long run of lead bytes: walk from the front
  }
  // Through lead bytes only (text such as 干干干…, B8 C9 B8 C9 …) the walk goes sixteen bytes at a
  // time, up to where the last kRing characters may begin: every lead byte is also a trail byte,
  // so from a boundary each character there takes two of them.
  while (i + 16 <= skipEnd && allLeads(bytes + i)) i += 16;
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
