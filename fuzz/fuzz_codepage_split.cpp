// Streaming CodePage::decode and ::encode in every code page: a caller that cuts its input into
// chunks, passes last == false for all but the final one and carries each unread tail in front of
// the next chunk gets exactly what one whole-buffer call gives, wherever the cuts fall. Each call
// writes only inside the room the header promises and holds back no more than an incomplete
// character.

#include "conversion/codepage.h"
#include "conversion/encodings.h"
#include "fuzz_support.h"

using namespace hanverto;
using namespace hanverto::fuzz;

namespace {

template <typename In, typename Out>
struct Streamed {
  std::basic_string<Out> text;
  size_t replaced = 0;
};

// One call of decode or encode on an exact-size copy of src into an output of exactly the promised
// room, checking that nothing is written past the count returned.
template <typename In, typename Out, typename Convert>
CodecResult convertOnce(const std::basic_string<In>& src, size_t room, bool last,
                        std::basic_string<Out>& out, Convert convert) {
  const ExactArray<In> input = exactCopy(src);
  GuardedOutput<Out> output(room);
  const CodecResult r = convert(input.data(), input.size(), output.data(), last);
  FUZZ_CHECK(r.read <= src.size() && r.written <= room, "a call stays inside its input and room");
  FUZZ_CHECK(!output.writesBeyond(r.written), "nothing written past the returned count");
  out += output.prefix(r.written);
  return r;
}

// Feeds text in the chunks given; `maxHeldBack` is the most input a call with last == false may
// leave unread (an incomplete character).
template <typename In, typename Out, typename Room, typename Convert>
Streamed<In, Out> stream(const std::basic_string<In>& text, const std::vector<size_t>& chunks,
                         size_t maxHeldBack, Room room, Convert convert) {
  Streamed<In, Out> result;
  std::basic_string<In> pending;
  size_t at = 0;
  for (size_t k = 0; k < chunks.size(); ++k) {
    pending += text.substr(at, chunks[k]);
    at += chunks[k];
    const bool last = k + 1 == chunks.size();
    const CodecResult r = convertOnce(pending, room(pending.size()), last, result.text, convert);
    FUZZ_CHECK(last ? r.read == pending.size() : pending.size() - r.read <= maxHeldBack,
               "a chunk is read to its end but for an incomplete character (none when last)");
    result.replaced += r.replaced;
    pending.erase(0, r.read);
  }
  return result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  const CodePage* page = CodePage::find(pickCodePage(in));
  const bool decoding = in.ConsumeBool();
  const ChunkPlan plan(in, 32);
  const size_t padding = consumePadding(in);

  noteContext("code page %u, %s", page->number(), decoding ? "decode" : "encode");
  // HZ carries no shift state between calls: a call that is not the last stops where its text is
  // in ASCII mode again, so it may hold back a whole run of GB text; the output must still equal
  // the whole-buffer call's.
  const bool holdsRuns = page->number() == kCodePageHz;
  if (decoding) {
    const std::string text = remainingBytes(in, padding);
    auto decode = [page](const char* s, size_t n, char16_t* d, bool last) {
      return page->decode(s, n, d, last);
    };
    auto room = [](size_t n) { return CodePage::maxDecodedUnits(n); };
    const auto whole = stream<char, char16_t>(text, {text.size()}, 0, room, decode);
    const auto split = stream<char, char16_t>(
        text, plan.split(text.size()), holdsRuns ? text.size() : page->maxBytesPerChar() - 1,
        room, decode);
    FUZZ_CHECK(split.text == whole.text, "decoding does not depend on where the input is cut");
    FUZZ_CHECK(split.replaced == whole.replaced, "nor do the replacement counts");
  } else {
    const std::u16string text = remainingUnits(in, padding);
    auto encode = [page](const char16_t* s, size_t n, char* d, bool last) {
      return page->encode(s, n, d, last);
    };
    auto room = [page](size_t n) { return page->maxEncodedBytes(n); };
    const auto whole = stream<char16_t, char>(text, {text.size()}, 0, room, encode);
    // Only a high surrogate at the end may wait for its low half.
    const auto split = stream<char16_t, char>(text, plan.split(text.size()),
                                              holdsRuns ? text.size() : 1, room, encode);
    FUZZ_CHECK(split.text == whole.text, "encoding does not depend on where the input is cut");
    FUZZ_CHECK(split.replaced == whole.replaced, "nor do the substitution counts");
  }
  return 0;
}
