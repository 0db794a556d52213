// The one-pass paths between a code page and UTF-8, CodePage::decodeToUtf8 and ::encodeFromUtf8,
// and between two code pages, CodePage::transcode, against the two steps they stand for: decode()
// then UTF-8 encoding, lenient UTF-8 decoding then encode(), decode() then the other page's
// encode(). In every code page, whole or streamed in chunks with the unread tail carried over,
// they give the same bytes and counts, hold back at most an incomplete character, and write
// nothing past the count they return.

#include "conversion/codepage.h"
#include "conversion/encodings.h"
#include "conversion/utf8_codec.h"
#include "fuzz_support.h"

using namespace hanverto;
using namespace hanverto::fuzz;

namespace {

// Whether the page writes U+FFFD as '?' (the table code pages), not as itself (UTF-8, UTF-16,
// GB 18030).
bool lacksReplacement(const CodePage& page) {
  const char16_t replacement = 0xFFFD;
  char bytes[8];
  return page.encode(&replacement, 1, bytes, true).replaced != 0;
}

struct Converted {
  std::string bytes;
  size_t replaced = 0;
};

// The two steps, each into its own exact room.
Converted decodeThenEncodeUtf8(const CodePage& page, const std::string& text) {
  std::u16string units(CodePage::maxDecodedUnits(text.size()), u'\0');
  const CodecResult d = page.decode(text.data(), text.size(), units.data(), true);
  std::string bytes(maxUtf8BytesForUtf16(d.written), '\0');
  const CodecResult e = encodeUtf8Lenient(units.data(), d.written, bytes.data(), true);
  bytes.resize(e.written);
  return {bytes, d.replaced};
}

Converted decodeUtf8ThenEncode(const CodePage& page, const std::string& text) {
  std::u16string units(text.size(), u'\0');
  const CodecResult d = decodeUtf8Lenient(text.data(), text.size(), units.data(), true);
  std::string bytes(page.maxEncodedBytes(d.written), '\0');
  const CodecResult e = page.encode(units.data(), d.written, bytes.data(), true);
  bytes.resize(e.written);
  // In a table code page every U+FFFD of the decoder is itself a missing character, counted by
  // encode(); a page that has U+FFFD counts the decoder's replacements and what it lacks.
  return {bytes, lacksReplacement(page) ? e.replaced : d.replaced + e.replaced};
}

// decode() then the other code page's encode(); a U+FFFD of decoding that the target lacks is
// counted once. (To or from UTF-8, transcode counts as decodeToUtf8 and encodeFromUtf8 do.)
Converted decodeThenEncode(const CodePage& from, const CodePage& to, const std::string& text) {
  std::u16string units(CodePage::maxDecodedUnits(text.size()), u'\0');
  const CodecResult d = from.decode(text.data(), text.size(), units.data(), true);
  std::string bytes(to.maxEncodedBytes(d.written), '\0');
  const CodecResult e = to.encode(units.data(), d.written, bytes.data(), true);
  bytes.resize(e.written);
  return {bytes, d.replaced + e.replaced - (lacksReplacement(to) ? d.replaced : 0)};
}

// Streams text through convert in the chunks given, each call on an exact-size copy of the
// pending input into exactly the promised room.
template <typename Room, typename Convert>
Converted stream(const std::string& text, const std::vector<size_t>& chunks, size_t maxHeldBack,
                 Room room, Convert convert) {
  Converted result;
  std::string pending;
  size_t at = 0;
  for (size_t k = 0; k < chunks.size(); ++k) {
    pending += text.substr(at, chunks[k]);
    at += chunks[k];
    const bool last = k + 1 == chunks.size();
    const ExactArray<char> input = exactCopy(pending);
    GuardedOutput<char> output(room(pending.size()));
    const CodecResult r = convert(input.data(), input.size(), output.data(), last);
    FUZZ_CHECK(r.read <= pending.size() && r.written <= output.capacity(),
               "a call stays inside its input and room");
    FUZZ_CHECK(!output.writesBeyond(r.written), "nothing written past the returned count");
    FUZZ_CHECK(last ? r.read == pending.size() : pending.size() - r.read <= maxHeldBack,
               "a chunk is read to its end but for an incomplete character (none when last)");
    result.bytes += output.prefix(r.written);
    result.replaced += r.replaced;
    pending.erase(0, r.read);
  }
  return result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  const CodePage& page = *CodePage::find(pickCodePage(in));
  const CodePage& other = *CodePage::find(pickCodePage(in));
  enum Path { kToUtf8, kFromUtf8, kTranscode };
  const auto path = static_cast<Path>(in.ConsumeIntegralInRange(0, 2));
  const ChunkPlan plan(in, 32);
  const std::string text = remainingBytes(in, consumePadding(in));
  noteContext("code page %u, %s %u", page.number(),
              path == kToUtf8     ? "decodeToUtf8"
              : path == kFromUtf8 ? "encodeFromUtf8"
                                  : "transcode to",
              other.number());

  Converted expected;
  Converted whole;
  Converted split;
  bool countsCompared = true;
  // HZ carries no shift state between calls: a call that is not the last may hold back a whole
  // run of GB text (the output must still equal the whole-buffer call's).
  const bool hz = page.number() == kCodePageHz || other.number() == kCodePageHz;
  if (path == kToUtf8) {
    expected = decodeThenEncodeUtf8(page, text);
    auto room = [](size_t n) { return CodePage::maxUtf8FromBytes(n); };
    auto convert = [&page](const char* s, size_t n, char* d, bool last) {
      return page.decodeToUtf8(s, n, d, last);
    };
    whole = stream(text, {text.size()}, 0, room, convert);
    split = stream(text, plan.split(text.size()), hz ? text.size() : page.maxBytesPerChar() - 1,
                   room, convert);
  } else if (path == kFromUtf8) {
    expected = decodeUtf8ThenEncode(page, text);
    auto room = [&page](size_t n) { return page.maxEncodedBytesFromUtf8(n); };
    auto convert = [&page](const char* s, size_t n, char* d, bool last) {
      return page.encodeFromUtf8(s, n, d, last);
    };
    whole = stream(text, {text.size()}, 0, room, convert);
    // A cut UTF-8 sequence; into Big5-HKSCS also the character before it, when it may be the
    // first of a pair that one code holds (Ê or ê, waiting for a combining mark).
    const size_t heldBack = 3 + (page.number() == kCodePageBig5Hkscs ? 4 : 0);
    split = stream(text, plan.split(text.size()), hz ? text.size() : heldBack, room, convert);
  } else {
    expected = decodeThenEncode(page, other, text);
    auto room = [&other](size_t n) { return other.maxEncodedBytes(CodePage::maxDecodedUnits(n)); };
    auto convert = [&page, &other](const char* s, size_t n, char* d, bool last) {
      return page.transcode(other, s, n, d, last);
    };
    whole = stream(text, {text.size()}, 0, room, convert);
    // A cut character; into Big5-HKSCS also a whole one before it that may begin a pair.
    const size_t heldBack = page.maxBytesPerChar() - 1 +
                            (other.number() == kCodePageBig5Hkscs ? page.maxBytesPerChar() : 0);
    split = stream(text, plan.split(text.size()), hz ? text.size() : heldBack, room, convert);
    countsCompared = page.number() != 65001 && other.number() != 65001;
  }
  FUZZ_CHECK(whole.bytes == expected.bytes, "one pass gives the bytes of the two steps");
  FUZZ_CHECK(!countsCompared || whole.replaced == expected.replaced,
             "and counts the same replacements");
  FUZZ_CHECK(split.bytes == whole.bytes, "the output does not depend on where the input is cut");
  FUZZ_CHECK(split.replaced == whole.replaced, "nor do the counts");
  return 0;
}
