// The one place the rules of UTF-8 are written: every character written and read back, every
// first byte's announced length and marker bits, surrogate pairs both ways.

#include <gtest/gtest.h>

#include "conversion/utf8/utf8_sequence.h"

namespace hanverto::utf8 {
namespace {

TEST(Utf8Sequence, EveryCharacterWrittenReadsBack) {
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    if (isSurrogate(c)) continue;
    uint8_t bytes[4] = {0, 0, 0, 0};
    const size_t length = write(c, bytes);
    ASSERT_EQ(length, c < 0x80 ? 1u : c < 0x800 ? 2u : c < 0x10000 ? 3u : 4u) << c;
    ASSERT_EQ(announcedLength(bytes[0]), length) << c;
    const LengthForm& form = kLengthForms[length];
    ASSERT_EQ(bytes[0] & form.markMask, form.markValue) << c;
    ASSERT_GE(c, form.minimum) << c;
    if (c < 0x80) continue;  // readSequence reads sequences that start with a byte 80-FF
    const Sequence q = readSequence(bytes, length);
    ASSERT_EQ(q.error, Utf8Error::None) << c;
    ASSERT_EQ(q.length, length) << c;
    ASSERT_EQ(q.value, c);
    if (length == 3) {
      ASSERT_EQ(threeByteForm(c), uint32_t{bytes[0]} | bytes[1] << 8 | bytes[2] << 16) << c;
      ASSERT_EQ(threeByteValue(threeByteForm(c)), c);
      ASSERT_TRUE(isBmpCharacterAbove7FF(c));
    }
    char16_t units[2];
    const size_t count = putUtf16(units, c);
    ASSERT_EQ(count, c < 0x10000 ? 1u : 2u);
    if (count == 2) {
      ASSERT_TRUE(isHighSurrogate(units[0]) && isLowSurrogate(units[1])) << c;
      ASSERT_EQ(fromSurrogates(units[0], units[1]), c);
    }
  }
}

// What each kind of ill-formed sequence reads as: the error, and the maximal subpart's length.
TEST(Utf8Sequence, IllFormedSequencesAndTheirSubparts) {
  struct Case {
    const char* bytes;
    size_t avail;
    Utf8Error error;
    unsigned length;
    bool truncated;
  };
  const Case cases[] = {
      {"\x80", 1, Utf8Error::TooLong, 1, false},
      {"\xC0\x80", 2, Utf8Error::Overlong, 1, false},
      {"\xE0\x80\x80", 3, Utf8Error::Overlong, 1, false},
      {"\xED\xA0\x80", 3, Utf8Error::Surrogate, 1, false},
      {"\xF4\x90\x80\x80", 4, Utf8Error::TooLarge, 1, false},
      {"\xF5", 1, Utf8Error::TooLarge, 1, false},
      {"\xF8", 1, Utf8Error::HeaderBits, 1, false},
      {"\xE4\xB8", 2, Utf8Error::TooShort, 2, true},
      {"\xE4\xB8"
       "A",
       3, Utf8Error::TooShort, 2, false},
      {"\xF0\x9F\x98", 3, Utf8Error::TooShort, 3, true},
      {"\xC3", 1, Utf8Error::TooShort, 1, true},
  };
  for (const Case& c : cases) {
    const Sequence q = readSequence(reinterpret_cast<const uint8_t*>(c.bytes), c.avail);
    EXPECT_EQ(q.error, c.error) << c.bytes;
    EXPECT_EQ(q.length, c.length) << c.bytes;
    EXPECT_EQ(q.truncated, c.truncated) << c.bytes;
  }
}

}  // namespace
}  // namespace hanverto::utf8
