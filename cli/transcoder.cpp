#include "cli/transcoder.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "cli/line_count.h"
#include "conversion/encodings.h"
#include "conversion/utf8/utf8_sequence.h"
#include "conversion/utf8_codec.h"

namespace hanverto::cli {
namespace {

constexpr char kBom[] = "\xEF\xBB\xBF";

// The smallest j in [1, n] for which pred(j) holds, n + 1 when there is none. pred must be
// monotonic: false up to some j, true from there on. Prefix lengths are searched this way to find
// where the first loss of a piece is without slowing down the conversion of every piece.
template <typename Pred>
size_t firstTrue(size_t n, Pred pred) {
  size_t lo = 1;
  size_t hi = n + 1;
  while (lo < hi) {
    const size_t mid = lo + (hi - lo) / 2;
    if (pred(mid)) {
      hi = mid;
    } else {
      lo = mid + 1;
    }
  }
  return lo;
}

}  // namespace

size_t completeUtf8Prefix(const char* src, size_t n) {
  const auto* s = reinterpret_cast<const unsigned char*>(src);
  // Find the last byte that is not a continuation byte, at most three bytes back.
  size_t start = n;
  while (start > 0 && n - start < 4) {
    --start;
    if (!utf8::isContinuation(s[start])) break;
  }
  if (start == n || utf8::isContinuation(s[start])) return n;  // empty, or stray continuations
  const size_t length = utf8::announcedLength(s[start]);
  // Ill-formed leads (C0, C1, F5-FF) are cut too when short; the validator rejects them whole
  // once their bytes are all there, at the same offset.
  return start + length > n ? start : n;
}

Transcoder::Transcoder(const CodePage& from, const CodePage& to, Source source)
    : from_(from), to_(to), source_(source), targetLacksReplacement_([&to] {
        const char16_t replacement = utf8::kReplacementCharacter;
        char bytes[4];
        return to.encode(&replacement, 1, bytes, true).replaced != 0;
      }()) {}

size_t Transcoder::convert(const char* src, size_t n, bool last, ByteBuffer& out) {
  if (n == 0 && !last) return 0;
  size_t skipped = 0;
  if (atStart_ && from_.number() == kCodePageUtf8) {
    const size_t k = std::min<size_t>(n, 3);
    if (std::memcmp(src, kBom, k) == 0) {
      if (k < 3 && !last) return 0;  // may still be a byte-order mark: wait for its rest
      if (k == 3) skipped = 3;
    }
  }
  atStart_ = false;
  offset_ += skipped;
  src += skipped;
  n -= skipped;

  const Step step = transcode(src, n, last, out);
  const size_t read = step.read;
  const size_t invalid = step.invalid;
  const size_t unmappable = step.unmappable;

  if (invalid != 0 && invalid_.count == 0) locateFirstInvalid(src, read);
  if (unmappable != 0 && unmappable_.count == 0) locateFirstUnmappable(src, read);
  invalid_.count += invalid;
  unmappable_.count += unmappable;
  lines_ += countLineFeeds(src, read);
  offset_ += read;
  return skipped + read;
}

Transcoder::Step Transcoder::transcode(const char* src, size_t n, bool last, ByteBuffer& out) {
  const bool fromUtf8 = from_.number() == kCodePageUtf8;
  const bool toUtf8 = to_.number() == kCodePageUtf8;
  // Between a table code page and UTF-8 the library converts in one pass, without UTF-16.
  if (!fromUtf8 && toUtf8) {
    char* bytes = out.reserveMore(CodePage::maxUtf8FromBytes(n));
    const CodecResult d = from_.decodeToUtf8(src, n, bytes, last);
    out.commit(d.written);
    return {d.read, d.replaced, 0};
  }
  if (fromUtf8) {
    const size_t complete = last ? n : completeUtf8Prefix(src, n);
    if (!toUtf8 && targetLacksReplacement_) {
      char* bytes = out.reserveMore(to_.maxEncodedBytesFromUtf8(complete));
      const CodecResult e = to_.encodeFromUtf8(src, complete, bytes, true);
      // An ill-formed sequence would have become U+FFFD and so a '?': none means well-formed,
      // and the usual text needs no separate validation pass.
      const Utf8Result r = e.replaced == 0 ? Utf8Result{Utf8Error::None, complete, 0}
                                           : validateUtf8WithErrors(src, complete);
      if (r.ok()) {
        out.commit(e.written);
        return {complete, 0, e.replaced};
      }
      if (source_ == Source::StrictUtf8) {
        throw MalformedInput{offset_ + r.position, lineAt(src, r.position), utf8ErrorName(r.error)};
      }
      // Ill-formed and lenient: the way through UTF-16 tells the two kinds of loss apart.
    } else if (source_ == Source::StrictUtf8) {
      const Utf8Result r = validateUtf8WithErrors(src, complete);
      if (!r.ok()) {
        throw MalformedInput{offset_ + r.position, lineAt(src, r.position), utf8ErrorName(r.error)};
      }
    }
  }

  units_.clear();
  char16_t* units = units_.reserveMore(n);
  const CodecResult d = from_.decode(src, n, units, last);
  // Decoded pieces end at a character boundary (a surrogate pair is never split), so the
  // encoder may take each piece as complete.
  char* bytes = out.reserveMore(to_.maxEncodedBytes(d.written));
  const CodecResult e = to_.encode(units, d.written, bytes, true);
  out.commit(e.written);
  return {d.read, d.replaced, e.replaced - (targetLacksReplacement_ ? d.replaced : 0)};
}

uint64_t Transcoder::lineAt(const char* src, size_t offset) const {
  return lines_ + countLineFeeds(src, offset) + 1;
}

void Transcoder::locateFirstInvalid(const char* src, size_t n) {
  std::unique_ptr<char16_t[]> units(new char16_t[n + 1]);
  const size_t end = firstTrue(
      n, [&](size_t j) { return from_.decode(src, j, units.get(), false).replaced != 0; });
  // The character ends at `end`; decoding one byte less leaves it unread, so `read` is where it
  // starts. With no such end, it is the incomplete character that only `last` turned invalid.
  const size_t start = from_.decode(src, std::min(end - 1, n), units.get(), false).read;
  invalid_.firstOffset = offset_ + start;
  invalid_.firstLine = lineAt(src, start);
}

void Transcoder::locateFirstUnmappable(const char* src, size_t n) {
  std::unique_ptr<char16_t[]> units(new char16_t[n + 1]);
  std::unique_ptr<char[]> bytes(new char[to_.maxEncodedBytes(n) + 1]);
  const size_t end = firstTrue(n, [&](size_t j) {
    const CodecResult d = from_.decode(src, j, units.get(), false);
    const CodecResult e = to_.encode(units.get(), d.written, bytes.get(), true);
    return e.replaced > (targetLacksReplacement_ ? d.replaced : 0);
  });
  if (end > n) return;  // not reached: every unmappable character is a complete one
  const size_t start = from_.decode(src, end - 1, units.get(), false).read;
  const CodecResult d = from_.decode(src + start, end - start, units.get(), true);
  char32_t c = d.written != 0 ? units[0] : 0;
  if (d.written > 1 && utf8::isHighSurrogate(units[0]) && utf8::isLowSurrogate(units[1])) {
    c = utf8::fromSurrogates(units[0], units[1]);
  }
  unmappable_.firstOffset = offset_ + start;
  unmappable_.firstLine = lineAt(src, start);
  unmappable_.firstChar = c;
}

}  // namespace hanverto::cli
