// A stream's output, for every way of splitting the input in two (and in three, and byte by
// byte), is the whole-buffer conversion's, with the same totals; each call given exactly the
// room hanverto_stream_bound() names, never writing beyond it.

#include <gtest/gtest.h>

#include "library_cases.h"

namespace library_test {
namespace {

// Each case from cases() is converted once in a single call and again through a stream cut at many
// places, and status, text and totals are compared. stream() does the cutting, feeding and
// finishing, and gives every call a fresh Guarded buffer so that a write just outside the room is
// noticed. Two further tests drive a stream by hand: one uses it again after a finish, the other
// after a strict stop and a reset.
constexpr size_t kCanary = 16;
constexpr unsigned char kCanaryByte = 0xA5;

// Output room of `room` bytes between two canaries.
struct Guarded {
  std::vector<unsigned char> bytes;
  explicit Guarded(size_t room) : bytes(room + 2 * kCanary, kCanaryByte) {}
  unsigned char* room() { return bytes.data() + kCanary; }
  size_t size() const { return bytes.size() - 2 * kCanary; }
  bool canariesIntact() const {
    // One pass covers both ends. With a room of 10 the buffer has 42 bytes: i = 0 looks at bytes 0
    // and 41, i = 15 at bytes 15 and 26, the neighbours of the room at 16 to 25.
    for (size_t i = 0; i < kCanary; ++i) {
      if (bytes[i] != kCanaryByte || bytes[bytes.size() - 1 - i] != kCanaryByte) return false;
    }
    return true;
  }
};

struct Streamed {
  std::string text;
  hanverto_result totals{};
  int status = HANVERTO_OK;
};

// Feeds the pieces input[0..cuts[0]), input[cuts[0]..cuts[1]), ..., input[cuts.back()..), then
// finishes; each call with exactly the room the stream's bound names, between canaries.
Streamed stream(const Case& c, const std::string& input, const std::vector<size_t>& cuts) {
  Streamed s;
  hanverto_stream* stream = nullptr;
  EXPECT_EQ(c.stream(&stream), HANVERTO_OK);
  // n cuts make n + 1 pieces, and k = n + 1 is the finish. A failing call ends the loop, so a
  // stopped stream is freed without being finished.
  for (size_t k = 0; k <= cuts.size() + 1 && s.status == HANVERTO_OK; ++k) {
    const bool finish = k == cuts.size() + 1;
    // Ten bytes cut at {3, 7} give 0..3, 3..7 and 7..10. At the finish k is 3, and std::min keeps
    // the index on the last cut instead of past it. There must be at least one cut, and cuts must
    // not descend, or to - from would wrap round.
    const size_t from = k == 0 ? 0 : cuts[std::min(k, cuts.size()) - 1];
    const size_t to = k < cuts.size() ? cuts[k] : input.size();
    const size_t length = finish ? 0 : to - from;
    Guarded out(hanverto_stream_bound(stream, length));
    hanverto_out_buffer o{out.room(), out.size(), 0};
    if (!finish) {
      hanverto_in_buffer in{input.data() + from, length, 0};
      s.status = hanverto_stream_feed(stream, &in, &o, &s.totals);
      // Only a successful feed must take its whole piece; a strict stop may leave input unread.
      if (s.status == HANVERTO_OK) {
        EXPECT_EQ(in.pos, in.size);
      }
    } else {
      s.status = hanverto_stream_finish(stream, &o, &s.totals);
    }
    EXPECT_TRUE(out.canariesIntact());
    EXPECT_LE(o.pos, o.size);
    // Output is kept from a failing call too, because the caller checks what was written before a
    // strict stop.
    s.text.append(reinterpret_cast<const char*>(out.room()), o.pos);
  }
  hanverto_stream_free(stream);
  return s;
}

void expectSameResult(const hanverto_result& a, const hanverto_result& b) {
  EXPECT_EQ(a.read, b.read);
  EXPECT_EQ(a.written, b.written);
  EXPECT_EQ(a.invalid, b.invalid);
  EXPECT_EQ(a.unmappable, b.unmappable);
  EXPECT_EQ(a.lost, b.lost);
  EXPECT_EQ(a.first_loss, b.first_loss);
  EXPECT_EQ(a.first_loss_length, b.first_loss_length);
}

TEST(LibraryStreams, EverySplitGivesTheWholeConversion) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    const std::string& input = c.input;
    std::string whole(c.bound(input.size()), '\0');
    hanverto_result expected{};
    const int wholeStatus = c.whole(input.data(), input.size(), whole.data(), whole.size(), &expected);
    whole.resize(expected.written);

    std::vector<std::vector<size_t>> splits;
    // For ten bytes the single cuts run from 0 to 10, so either piece may be empty. The pairs are
    // {1,1}, {1,6}, {4,4}, {4,9} and {7,7}: j starts at i to get an empty middle piece, and the
    // steps of 3 and 5 keep their number down.
    for (size_t i = 0; i <= input.size(); ++i) splits.push_back({i});
    for (size_t i = 1; i < input.size(); i += 3) {
      for (size_t j = i; j < input.size(); j += 5) splits.push_back({i, j});
    }
    std::vector<size_t> everyByte;
    for (size_t i = 1; i < input.size(); ++i) everyByte.push_back(i);
    splits.push_back(everyByte);

    for (const std::vector<size_t>& cuts : splits) {
      SCOPED_TRACE("cut at " + std::to_string(cuts.front()) + ", pieces " +
                   std::to_string(cuts.size() + 1));
      const Streamed s = stream(c, input, cuts);
      EXPECT_EQ(s.status, wholeStatus);
      if (wholeStatus != HANVERTO_OK) {
        // A strict stop: at the same place, with nothing written from the loss on: what was
        // written begins the conversion of the text before the loss.
        EXPECT_EQ(s.totals.first_loss, expected.first_loss);
        EXPECT_EQ(s.totals.first_loss_length, expected.first_loss_length);
        std::string before(c.bound(expected.first_loss), '\0');
        hanverto_result r{};
        ASSERT_EQ(c.whole(input.data(), expected.first_loss, before.data(), before.size(), &r),
                  HANVERTO_OK);
        EXPECT_EQ(before.compare(0, s.text.size(), s.text), 0);
        // The unwritten tail of before is still zero bytes, which the prefix comparison alone
        // would accept, so the length is checked against r.written as well.
        EXPECT_LE(s.text.size(), r.written);
        continue;
      }
      EXPECT_EQ(s.text, whole);
      expectSameResult(s.totals, expected);
      // Stops at the first wrong split; otherwise one defect would be reported again for each
      // split that follows.
      if (::testing::Test::HasFailure()) return;
    }
  }
}

TEST(LibraryStreams, FinishReadiesTheStreamForAnotherText) {
  const Case c = transcode("utf-16", "utf-8", "\xFE\xFF" + in("utf-16be", kSimplified));
  hanverto_stream* s = nullptr;
  ASSERT_EQ(c.stream(&s), HANVERTO_OK);
  std::string first, second;
  // The same stream takes the text twice with no reset between, so only the finish can have
  // prepared it for the second round.
  for (std::string* out : {&first, &second}) {
    std::string room(hanverto_stream_bound(s, c.input.size()), '\0');
    hanverto_in_buffer in{c.input.data(), c.input.size(), 0};
    hanverto_out_buffer o{room.data(), room.size(), 0};
    ASSERT_EQ(hanverto_stream_feed(s, &in, &o, nullptr), HANVERTO_OK);
    out->append(room.data(), o.pos);
    std::string rest(hanverto_stream_bound(s, 0), '\0');
    hanverto_out_buffer f{rest.data(), rest.size(), 0};
    ASSERT_EQ(hanverto_stream_finish(s, &f, nullptr), HANVERTO_OK);
    out->append(rest.data(), f.pos);
  }
  hanverto_stream_free(s);
  EXPECT_EQ(first, kSimplified);
  EXPECT_EQ(second, first);  // the second text's mark chose its byte order again
}

TEST(LibraryStreams, AStrictStopHoldsUntilReset) {
  const Case c = transcode("utf-8", "gbk", "中文😀", HANVERTO_STRICT);
  hanverto_stream* s = nullptr;
  ASSERT_EQ(c.stream(&s), HANVERTO_OK);
  std::string room(hanverto_stream_bound(s, c.input.size()), '\0');
  hanverto_in_buffer in{c.input.data(), c.input.size(), 0};
  hanverto_out_buffer o{room.data(), room.size(), 0};
  hanverto_result totals{};
  EXPECT_EQ(hanverto_stream_feed(s, &in, &o, &totals), HANVERTO_ERROR_UNMAPPABLE);
  // The input is 10 bytes: two characters of 3 bytes each, then one of 4 that GBK lacks, hence a
  // loss at 6 of length 4. The failing feed takes and writes nothing, not even for the two
  // characters that do convert.
  EXPECT_EQ(in.pos, 0u);
  EXPECT_EQ(o.pos, 0u);
  EXPECT_EQ(totals.first_loss, 6u);
  EXPECT_EQ(totals.first_loss_length, 4u);
  EXPECT_EQ(hanverto_stream_feed(s, &in, &o, &totals), HANVERTO_ERROR_STREAM_STOPPED);
  hanverto_stream_reset(s);
  hanverto_in_buffer ok{"ABC", 3, 0};
  EXPECT_EQ(hanverto_stream_feed(s, &ok, &o, &totals), HANVERTO_OK);
  hanverto_stream_free(s);
}

}  // namespace
}  // namespace library_test
