// The script mapping of UTF-16 text through the GB mapping: each slice of the text is written as
// GB bytes (gb_proxy.h) with the units around it that a decision reads, mapped by mapScriptGb, and
// read back; the stream mapper holds back what input to come may still decide.
#include "conversion/script_mapping_unicode.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

#include "conversion/script/gb_proxy.h"
#include "conversion/script/phrase_decisions.h"
#include "conversion/utf8/utf8_sequence.h"
#include "conversion/utf8_codec.h"

namespace hanverto {
namespace {

using script_detail::gbProxy;
using script_detail::GbProxy;
using script_detail::kLookAhead;
using script_detail::kLookBehind;
using script_detail::kNotGb;
using script_detail::loadGbPair;

// Units mapped at a time: their GB bytes, with those of the units around them, stay in the cache.
constexpr size_t kSliceUnits = 16384;

// Writes units[0..n) as GB bytes to bytes[0..2n).
inline void toGbBytes(const GbProxy& proxy, const char16_t* units, size_t n, unsigned char* bytes) {
  for (size_t i = 0; i < n; ++i) std::memcpy(bytes + 2 * i, &proxy.toGb[units[i]], 2);
}

// Writes dst[0..n) from the mapped GB bytes of src[0..n): the character a mapped pair is, src's
// unit where it stood as kNotGb (which is no character: fromGb gives 0). Without a branch: text
// that mixes the two would mispredict it often.
inline void fromGbBytes(const GbProxy& proxy, const unsigned char* bytes, const char16_t* src,
                        size_t n, char16_t* dst) {
  for (size_t i = 0; i < n; ++i) {
    const char16_t mapped = proxy.fromGb[loadGbPair(bytes + 2 * i)];
    const char16_t keep = static_cast<char16_t>(-static_cast<int>(mapped == 0));
    dst[i] = static_cast<char16_t>(mapped | (src[i] & keep));
  }
}

}  // namespace

void mapScriptUtf16(ScriptTarget target, const char16_t* src, size_t n, char16_t* dst) {
  if (n == 0) return;  // and the proxy tables need not be built
  const GbProxy& proxy = gbProxy();
  // A decision reads at most kLookBehind units before its character and kLookAhead after it, so
  // each slice is mapped with as many of its neighbours' units around it. Those before it are
  // kept from the slice before as they were read (in place, src holds them mapped by now).
  unsigned char bytes[2 * (kLookBehind + kSliceUnits + kLookAhead)];
  unsigned char before[2 * kLookBehind];
  size_t behind = 0;  // units at the front of bytes, before the slice
  for (size_t from = 0; from < n;) {
    const size_t to = std::min(n, from + kSliceUnits);
    const size_t end = std::min(n, to + kLookAhead);
    unsigned char* slice = bytes + 2 * behind;
    toGbBytes(proxy, src + from, end - from, slice);
    const size_t kept = std::min(kLookBehind, behind + (to - from));
    std::memcpy(before, bytes + 2 * (behind + (to - from) - kept), 2 * kept);
    mapScriptGbInPlace(target, reinterpret_cast<char*>(bytes), 2 * (behind + end - from));
    fromGbBytes(proxy, slice, src + from, to - from, dst + from);
    std::memcpy(bytes, before, 2 * kept);
    behind = kept;
    from = to;
  }
}

std::string mapScriptUtf8(ScriptTarget target, std::string_view utf8) {
  std::unique_ptr<char16_t[]> units(new char16_t[utf8.size() + 1]);
  const CodecResult decoded = decodeUtf8Lenient(utf8.data(), utf8.size(), units.get(), true);
  mapScriptUtf16(target, units.get(), decoded.written, units.get());
  std::string out(maxUtf8BytesForUtf16(decoded.written), '\0');
  const CodecResult encoded = encodeUtf8Lenient(units.get(), decoded.written, out.data(), true);
  out.resize(encoded.written);
  return out;
}

void Utf16ScriptStreamMapper::feed(const char16_t* units, size_t n, std::u16string& out) {
  buffer_.append(units, n);
  if (buffer_.size() <= context_ + kLookAhead) return;
  size_t end = buffer_.size() - kLookAhead;
  // A pair's high surrogate waits with its low one.
  if (utf8::isHighSurrogate(buffer_[end - 1])) --end;
  if (end <= context_) return;
  emitUpTo(end, out);
  const size_t keepFrom = end > kLookBehind ? end - kLookBehind : 0;
  buffer_.erase(0, keepFrom);
  context_ = end - keepFrom;
}

void Utf16ScriptStreamMapper::finish(std::u16string& out) {
  emitUpTo(buffer_.size(), out);
  buffer_.clear();
  context_ = 0;
}

void Utf16ScriptStreamMapper::emitUpTo(size_t end, std::u16string& out) {
  mapped_.resize(buffer_.size());
  mapScriptUtf16(target_, buffer_.data(), buffer_.size(), mapped_.data());
  out.append(mapped_, context_, end - context_);
}

}  // namespace hanverto
