// Big52GB and GB2Big5: the script changes on the GB side, and the input ends at its first zero.

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "conversion/big5_gb.h"
#include "conversion/reference/big5_gb_in_steps.h"

namespace hanverto {
namespace {

struct Case {
  const char* name;
  std::string input;
  std::string expected;
};

// Big5 in, GB out, Traditional characters made Simplified.
const Case kBig5ToGb[] = {
    {"Empty", "", ""},
    {"AsciiWithCrLf", "line 1\r\nline 2\r\n", "line 1\r\nline 2\r\n"},
    // 後來發展 -> 后来发展
    {"TraditionalBecomesSimplified", "\xAB\xE1\xA8\xD3\xB5\x6F\xAE\x69",
     "\xBA\xF3\xC0\xB4\xB7\xA2\xD5\xB9"},
    // 中文 is the same in both scripts and only changes code page.
    {"SharedCharactersChangeCodePageOnly", "\xA4\xA4\xA4\xE5", "\xD6\xD0\xCE\xC4"},
    {"StopsAtZeroByte", std::string("ab\0\xA4\xA4", 5), "ab"},
};

// GB in, Big5 out, Simplified characters made Traditional.
const Case kGbToBig5[] = {
    {"Empty", "", ""},
    {"AsciiWithCrLf", "line 1\r\nline 2\r\n", "line 1\r\nline 2\r\n"},
    // 这个 -> 這個
    {"SimplifiedBecomesTraditional", "\xD5\xE2\xB8\xF6", "\xB3\x6F\xAD\xD3"},
    // 中① : Big5 has no circled one, which becomes '?'.
    {"MissingInBig5BecomesQuestionMark", "\xD6\xD0\xA2\xD9", "\xA4\xA4?"},
    {"StopsAtZeroByte", std::string("ab\0\xD6\xD0", 5), "ab"},
};

class Big52GBTest : public testing::TestWithParam<Case> {};
class GB2Big5Test : public testing::TestWithParam<Case> {};

TEST_P(Big52GBTest, Converts) { EXPECT_EQ(Big52GB(GetParam().input), GetParam().expected); }
TEST_P(GB2Big5Test, Converts) { EXPECT_EQ(GB2Big5(GetParam().input), GetParam().expected); }

auto caseName = [](const testing::TestParamInfo<Case>& info) {
  return std::string(info.param.name);
};

// GoogleTest and ctest name each case by this, not by the bytes of the row.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

INSTANTIATE_TEST_SUITE_P(Cases, Big52GBTest, testing::ValuesIn(kBig5ToGb), caseName);
INSTANTIATE_TEST_SUITE_P(Cases, GB2Big5Test, testing::ValuesIn(kGbToBig5), caseName);

// A long text crosses every internal buffer size and comes back the same way it went.
TEST(Big5GbTest, LongTextRoundTrips) {
  std::string gb;
  for (int i = 0; i < 5000; ++i) gb += "\xD5\xE2\xB8\xF6 abc\r\n";  // 这个 abc
  const std::string big5 = GB2Big5(gb);
  EXPECT_EQ(big5.size(), gb.size());
  EXPECT_EQ(Big52GB(big5), gb);
}

// The one-pass conversions give the bytes of the step-by-step ones on any input: GB and Big5
// text with phrases the mapping decides, characters one code page lacks, stray lead bytes before
// ASCII, single bytes such as 0x80 and 0xFF, zero bytes, and lengths that cross the 64-byte blocks.
TEST(Big5GbTest, OnePassEqualsTheSteps) {
  const std::string pieces[] = {
      "\xB7\xA2\xD5\xB9",          // 发展 in GB
      "\xCD\xB7\xB7\xA2",          // 头发 in GB
      "\xB8\xC9\xBE\xBB",          // 干净 in GB
      "\xA2\xD9",                  // ① in GB, which Big5 lacks
      "\xB5\x6F\xAE\x69",          // 發展 in Big5
      "\xC0\x59\xBE\x76",          // 頭髮 in Big5
      "\xAB\xE1\xA8\xD3",          // 後來 in Big5
      "\xF9\xF9",                  // a Big5 box-drawing character
      "abc\r\n", "\x81\"", "\x81", "\x80", "\xFF", " "};
  std::mt19937 random(1216);
  for (int round = 0; round < 400; ++round) {
    std::string text;
    const size_t count = random() % (round % 4 == 0 ? 200 : 12);
    for (size_t k = 0; k < count; ++k) text += pieces[random() % std::size(pieces)];
    if (round % 8 == 7) text.insert(random() % (text.size() + 1), 1, '\0');
    SCOPED_TRACE(testing::Message() << "round " << round << ", " << text.size() << " bytes");
    ASSERT_EQ(Big52GB(text), big52GbInSteps(text));
    ASSERT_EQ(GB2Big5(text), gb2Big5InSteps(text));
  }
}

}  // namespace
}  // namespace hanverto
