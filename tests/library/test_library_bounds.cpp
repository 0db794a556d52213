// The size contract: a call given the bound writes within it and nothing around it; a call given
// one byte less fails before writing anything.

#include <gtest/gtest.h>

#include "library_cases.h"

namespace library_test {
namespace {

// Guard bytes on each side of the output. A stray write shows only if it changes the value, so a
// stray byte equal to kCanaryByte would go unseen.
constexpr size_t kCanary = 32;
constexpr unsigned char kCanaryByte = 0x5A;

// Checks the half-open range from up to, but not including, to.
bool untouched(const std::vector<unsigned char>& bytes, size_t from, size_t to) {
  for (size_t i = from; i < to; ++i) {
    if (bytes[i] != kCanaryByte) return false;
  }
  return true;
}

TEST(LibraryBounds, WholeCallsStayWithinTheBoundAndRefuseLess) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    const size_t bound = c.bound(c.input.size());
    // Laid out as 32 guard bytes, bound bytes of output, and 32 guard bytes.
    std::vector<unsigned char> bytes(bound + 2 * kCanary, kCanaryByte);
    hanverto_result r{};
    const int status = c.whole(c.input.data(), c.input.size(), bytes.data() + kCanary, bound, &r);
    EXPECT_TRUE(status == HANVERTO_OK || (c.flags & HANVERTO_STRICT)) << status;
    EXPECT_LE(r.written, bound);
    EXPECT_TRUE(untouched(bytes, 0, kCanary));
    EXPECT_TRUE(untouched(bytes, kCanary + bound, bytes.size()));

    std::vector<unsigned char> small(bound - 1 + 2 * kCanary, kCanaryByte);
    EXPECT_EQ(c.whole(c.input.data(), c.input.size(), small.data() + kCanary, bound - 1, &r),
              HANVERTO_ERROR_OUTPUT_TOO_SMALL);
    // Covers the output area too, so a refused call may not leave even a partial result.
    EXPECT_TRUE(untouched(small, 0, small.size()));
    EXPECT_EQ(r.written, 0u);
  }
}

TEST(LibraryBounds, StreamsRefuseLessThanTheirBoundAndStayAsTheyWere) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    hanverto_stream* s = nullptr;
    ASSERT_EQ(c.stream(&s), HANVERTO_OK);
    const size_t half = c.input.size() / 2;
    const size_t bound = hanverto_stream_bound(s, half);
    std::vector<unsigned char> small(bound - 1 + 2 * kCanary, kCanaryByte);
    hanverto_in_buffer in{c.input.data(), half, 0};
    hanverto_out_buffer o{small.data() + kCanary, bound - 1, 0};
    EXPECT_EQ(hanverto_stream_feed(s, &in, &o, nullptr), HANVERTO_ERROR_OUTPUT_TOO_SMALL);
    // With both positions still at 0, a caller can feed the same bytes again with more room.
    EXPECT_EQ(in.pos, 0u);
    EXPECT_EQ(o.pos, 0u);
    EXPECT_TRUE(untouched(small, 0, small.size()));
    hanverto_stream_free(s);
  }
}

TEST(LibraryBounds, BoundsGrowWithTheInputAndSayWhenTheyOverflow) {
  const hanverto_encoding* utf8 = named("utf-8");
  const hanverto_encoding* gbk = named("gbk");
  EXPECT_EQ(hanverto_convert_bound(gbk, utf8, 0), 0u);
  // Ten bytes of GBK can be five characters, and 5 times 3 is 15.
  EXPECT_GE(hanverto_convert_bound(gbk, utf8, 10), 15u);  // two-byte characters: 3 bytes each
  // A single bad byte can become the 3 bytes of U+FFFD, so the room for this many may not fit in
  // size_t. The bound then stays at SIZE_MAX instead of wrapping to a small number.
  EXPECT_EQ(hanverto_convert_bound(gbk, utf8, SIZE_MAX / 2), SIZE_MAX);
  // Here 0 stands for a conversion that cannot be made, while above it was the true bound of an
  // empty input.
  EXPECT_EQ(hanverto_convert_bound(nullptr, utf8, 10), 0u);
  EXPECT_EQ(hanverto_script_bound(named("big5"), HANVERTO_TO_SIMPLIFIED, 0, 0, 10), 0u);
}

}  // namespace
}  // namespace library_test
