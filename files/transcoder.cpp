#include "files/transcoder.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "conversion/encodings.h"
#include "conversion/utf8/utf8_sequence.h"
#include "conversion/utf8_codec.h"
#include "files/line_count.h"

namespace hanverto::files {
namespace {

constexpr char kBom[] = "\xEF\xBB\xBF";
constexpr char kBomLe[] = "\xFF\xFE";
constexpr char kBomBe[] = "\xFE\xFF";
// The UTF-32 marks hold zero bytes: their sizes are given with them.
constexpr char kBom32Le[] = "\xFF\xFE\0\0";
constexpr char kBom32Be[] = "\0\0\xFE\xFF";

// Whether src[0..n) starts with mark[0..size), or with a part of it that the rest may complete.
bool startsWithMark(const char* src, size_t n, const char* mark, size_t size) {
  return std::memcmp(src, mark, std::min(n, size)) == 0;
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

Transcoder::Transcoder(const CodePage& from, const CodePage& to, Source source, bool dropLacking,
                       bool startsOutput)
    : from_(&from),
      to_(to),
      source_(source),
      dropLacking_(dropLacking),
      markToWrite_(startsOutput &&
                   (to.number() == kCodePageUtf16 || to.number() == kCodePageUtf32)),
      targetLacksReplacement_([&to] {
        const char16_t replacement = utf8::kReplacementCharacter;
        char bytes[4];
        return to.encode(&replacement, 1, bytes, true).replaced != 0;
      }()) {}

size_t Transcoder::convert(const char* src, size_t n, bool last, ByteBuffer& out) {
  if (n == 0 && !last) return 0;
  size_t skipped = 0;
  if (atStart_) {
    const long start = startOfText(src, n, last);
    if (start < 0) return 0;  // may still be a byte-order mark: wait for its rest
    skipped = static_cast<size_t>(start);
  }
  atStart_ = false;
  if (markToWrite_ && n > skipped) {
    if (to_.number() == kCodePageUtf32)
      out.append(kBom32Le, 4);
    else
      out.append(kBomLe, 2);
    markToWrite_ = false;
  }
  offset_ += skipped;
  src += skipped;
  n -= skipped;

  const Step step = transcode(src, n, last, out);
  const size_t read = step.read;
  const size_t invalid = step.invalid;
  const size_t unmappable = step.unmappable;

  if (invalid != 0 && invalid_.count == 0) {
    invalid_.firstOffset = offset_ + step.firstInvalid;
    invalid_.firstLine = lineAt(src, step.firstInvalid);
  }
  if (unmappable != 0 && unmappable_.count == 0) placeFirstUnmappable(src, read, step.lossFrom);
  invalid_.count += invalid;
  unmappable_.count += unmappable;
  lines_ += lineFeeds(src, read);
  offset_ += read;
  return skipped + read;
}

long Transcoder::startOfText(const char* src, size_t n, bool last) {
  const unsigned number = from_->number();
  const EncodingScheme scheme = from_->scheme();
  if (scheme == EncodingScheme::Utf32Le || scheme == EncodingScheme::Utf32Be) {
    const bool decides = number == kCodePageUtf32;
    const bool maybeLe = scheme == EncodingScheme::Utf32Le && startsWithMark(src, n, kBom32Le, 4);
    const bool maybeBe = (decides || scheme == EncodingScheme::Utf32Be) &&
                         startsWithMark(src, n, kBom32Be, 4);
    if ((maybeLe || maybeBe) && n < 4 && !last) return -1;
    if (n < 4 || !(maybeLe || maybeBe)) return 0;
    if (decides && maybeBe) from_ = CodePage::find(kCodePageUtf32Be);
    return 4;
  }
  const bool littleEndian = number == kCodePageUtf16 || number == kCodePageUtf16Le;
  const char* mark = number == kCodePageUtf8      ? kBom
                     : littleEndian               ? kBomLe
                     : number == kCodePageUtf16Be ? kBomBe
                                                  : nullptr;
  if (mark == nullptr) return 0;
  const size_t size = std::strlen(mark);
  const bool maybe = startsWithMark(src, n, mark, size);
  const bool maybeBe = number == kCodePageUtf16 && startsWithMark(src, n, kBomBe, 2);
  if ((maybe || maybeBe) && n < size && !last) return -1;
  if (maybeBe && n >= 2) {
    from_ = CodePage::find(kCodePageUtf16Be);
    return 2;
  }
  return maybe && n >= size ? static_cast<long>(size) : 0;
}

bool Transcoder::formedNoCharacter(const char* src, size_t n, size_t unit) const {
  const size_t at = from_->offsetOfUnit(src, n, unit);
  size_t length = from_->offsetOfUnit(src + at, n - at, 1);
  if (length == 0) length = n - at;
  char16_t units[4];
  return from_->decode(src + at, std::min<size_t>(length, 4), units, true).replaced != 0;
}

CodecResult Transcoder::encodeDroppingLacking(const char16_t* units, size_t n, char* out,
                                              bool last, const char* src,
                                              size_t srcLength) const {
  const CodecResult whole = to_.encode(units, n, out, last);
  if (whole.replaced == 0) return whole;
  n = whole.read;  // what the encoder held back waits for the next piece
  // Again, a character at a time, each written only when the target has it.
  CodecResult r = whole;
  r.written = 0;
  char bytes[8];
  for (size_t i = 0; i < n;) {
    size_t length =
        i + 1 < n && utf8::isHighSurrogate(units[i]) && utf8::isLowSurrogate(units[i + 1]) ? 2 : 1;
    CodecResult e = to_.encode(units + i, length, bytes, true);
    if (length == 1 && i + 1 < n && e.replaced == 0) {
      // Two characters the target writes as one code (Big5-HKSCS: Ê and a combining macron)
      // stay together: their code differs from their codes one after the other.
      char two[8];
      char second[8];
      const CodecResult joined = to_.encode(units + i, 2, two, true);
      const CodecResult next = to_.encode(units + i + 1, 1, second, true);
      if (joined.replaced == 0 &&
          std::string(two, joined.written) !=
              std::string(bytes, e.written) + std::string(second, next.written)) {
        std::memcpy(bytes, two, joined.written);
        e = joined;
        length = 2;
      }
    }
    // Input that formed no character is marked; a U+FFFD of the text is a character the target
    // lacks, left out as the others.
    if (e.replaced == 0 || (units[i] == utf8::kReplacementCharacter &&
                            formedNoCharacter(src, srcLength, i))) {
      std::memcpy(out + r.written, bytes, e.written);
      r.written += e.written;
    }
    i += length;
  }
  return r;
}

Transcoder::Step Transcoder::transcode(const char* src, size_t n, bool last, ByteBuffer& out) {
  const bool fromUtf8 = from_->number() == kCodePageUtf8;
  const bool toUtf8 = to_.number() == kCodePageUtf8;
  // Between a table code page and UTF-8 the library converts in one pass, without UTF-16.
  if (!fromUtf8 && toUtf8) {
    char* bytes = out.reserveMore(CodePage::maxUtf8FromBytes(n));
    const CodecResult d = from_->decodeToUtf8(src, n, bytes, last);
    out.commit(d.written);
    return {d.read, d.replaced, 0, d.firstReplaced, 0};
  }
  if (fromUtf8) {
    const size_t complete = last ? n : completeUtf8Prefix(src, n);
    if (!toUtf8 && targetLacksReplacement_ && !dropLacking_) {
      char* bytes = out.reserveMore(to_.maxEncodedBytesFromUtf8(complete));
      // `last` lets the encoder hold back a last character that what follows may join.
      const CodecResult e = to_.encodeFromUtf8(src, complete, bytes, last);
      // An ill-formed sequence would have become U+FFFD and so a '?': none means well-formed,
      // and the usual text needs no separate validation pass.
      const Utf8Result r = e.replaced == 0 ? Utf8Result{Utf8Error::None, complete, 0}
                                           : validateUtf8WithErrors(src, complete);
      if (r.ok()) {
        out.commit(e.written);
        return {e.read, 0, e.replaced, kNothingReplaced, e.firstReplaced};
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
  const CodecResult d = from_->decode(src, n, units, last);
  // Decoded pieces end at a character boundary (a surrogate pair is never split); the encoder
  // may still hold back the last character to see what follows (Big5-HKSCS writes Ê and a
  // combining mark as one code), whose bytes then come again with the next piece.
  char* bytes = out.reserveMore(to_.maxEncodedBytes(d.written));
  const CodecResult e = dropLacking_ ? encodeDroppingLacking(units, d.written, bytes, last, src,
                                                             d.read)
                                     : to_.encode(units, d.written, bytes, last);
  out.commit(e.written);
  const size_t read = e.read < d.written ? from_->offsetOfUnit(src, d.read, e.read) : d.read;
  const size_t unmappable = e.replaced - (targetLacksReplacement_ ? d.replaced : 0);
  // Every unit before e's first '?' went through, so the search starts at its character.
  const size_t lossFrom = unmappable != 0 ? from_->offsetOfUnit(src, d.read, e.firstReplaced) : 0;
  return {read, d.replaced, unmappable, d.firstReplaced, lossFrom};
}

uint64_t Transcoder::lineAt(const char* src, size_t offset) const {
  return lines_ + lineFeeds(src, offset) + 1;
}

size_t Transcoder::lineFeeds(const char* src, size_t n) const {
  const EncodingScheme scheme = from_->scheme();
  if (isByteString(scheme)) return countLineFeeds(src, n);
  if (scheme == EncodingScheme::Utf32Le || scheme == EncodingScheme::Utf32Be)
    return countUtf32LineFeeds(src, n, scheme == EncodingScheme::Utf32Be);
  return countUtf16LineFeeds(src, n, scheme == EncodingScheme::Utf16Be);
}

void Transcoder::placeFirstUnmappable(const char* src, size_t n, size_t from) {
  // From `from`, the start of a character, one character at a time: the first that the target
  // lacks and that is not itself input that formed no character.
  char16_t units[4];
  char bytes[8];
  if (from_->scheme() == EncodingScheme::Hz) {
    // A character of HZ cannot be read from the middle of its text, where the shift state is
    // unknown: the piece (which starts in ASCII mode) is read whole and the units walked. HZ
    // has no U+FFFD of its own, so each is input that formed no character.
    std::u16string text(n, u'\0');
    text.resize(from_->decode(src, n, text.data(), true).written);
    for (size_t k = 0; k < text.size(); ++k) {
      const size_t length =
          k + 1 < text.size() && utf8::isHighSurrogate(text[k]) && utf8::isLowSurrogate(text[k + 1])
              ? 2
              : 1;
      const size_t at = from_->offsetOfUnit(src, n, k);
      if (at >= from && text[k] != utf8::kReplacementCharacter &&
          to_.encode(text.data() + k, length, bytes, true).replaced != 0) {
        unmappable_.firstOffset = offset_ + at;
        unmappable_.firstLine = lineAt(src, at);
        unmappable_.firstChar = length == 2 ? utf8::fromSurrogates(text[k], text[k + 1]) : text[k];
        return;
      }
      k += length - 1;
    }
    return;
  }
  for (size_t at = from; at < n;) {
    // The character's bytes end where its successor starts: at unit 1, or 2 after a pair.
    size_t length = from_->offsetOfUnit(src + at, n - at, 1);
    if (length == 0) length = from_->offsetOfUnit(src + at, n - at, 2);
    const CodecResult d = from_->decode(src + at, length, units, true);
    const CodecResult e = to_.encode(units, d.written, bytes, true);
    if (e.replaced != 0 && d.replaced == 0) {
      char32_t c = units[0];
      if (d.written > 1 && utf8::isHighSurrogate(units[0]) && utf8::isLowSurrogate(units[1])) {
        c = utf8::fromSurrogates(units[0], units[1]);
      }
      unmappable_.firstOffset = offset_ + at;
      unmappable_.firstLine = lineAt(src, at);
      unmappable_.firstChar = c;
      return;
    }
    at += length;
  }
}

}  // namespace hanverto::files
