// GB <-> UTF-8 as the window runs it (user code page 936) and with a named code page.

#include <gtest/gtest.h>

#include <cstdlib>
#include <iterator>
#include <random>
#include <string>

#include "conversion/gb_utf8.h"
#include "conversion/user_codepage.h"

namespace hanverto {
namespace {

// The user code page is fixed at its first use; make it 936 before any test runs.
const bool kSimplifiedChineseLocale = setenv("LC_ALL", "zh_CN.UTF-8", 1) == 0;

std::string bytes(const char* hex) {
  std::string out;
  for (const char* p = hex; *p;) {
    if (*p == ' ') {
      ++p;
      continue;
    }
    out.push_back(static_cast<char>(std::stoi(std::string(p, 2), nullptr, 16)));
    p += 2;
  }
  return out;
}

AnsiText gbToUtf8(const AnsiText& t) { return EncodeUtf8(AnsiToWide(t)); }
AnsiText utf8ToGb(const AnsiText& t) { return WideToAnsi(DecodeUtf8(t)); }

TEST(GbUtf8, UserCodePageIs936) {
  ASSERT_TRUE(kSimplifiedChineseLocale);
  EXPECT_EQ(userCodePage(), 936u);
}

// Texts that convert both ways: GB bytes <-> UTF-8 bytes.
struct RoundTripRow {
  const char* name;
  std::string gb;
  std::string utf8;
};

const RoundTripRow kRoundTrips[] = {
    {"empty", "", ""},
    {"ascii_with_crlf", "Line 1\r\nLine 2\r\n", "Line 1\r\nLine 2\r\n"},
    {"one_character", bytes("D6 D0"), bytes("E4 B8 AD")},
    {"two_characters", bytes("D6 D0 CE C4"), bytes("E4 B8 AD E6 96 87")},
    // Exact lengths: a zero byte is carried through, not taken as the end.
    {"zero_byte_inside", std::string("a\0b", 3), std::string("a\0b", 3)},
    {"zero_byte_only", std::string(1, '\0'), std::string(1, '\0')},
    {"mixed", "x" + bytes("D6 D0") + "\r\n" + bytes("CE C4") + "y",
     "x" + bytes("E4 B8 AD") + "\r\n" + bytes("E6 96 87") + "y"},
};

class RoundTrip : public ::testing::TestWithParam<RoundTripRow> {};

TEST_P(RoundTrip, BothWays) {
  EXPECT_EQ(gbToUtf8(GetParam().gb), GetParam().utf8);
  EXPECT_EQ(utf8ToGb(GetParam().utf8), GetParam().gb);
}

// GoogleTest and ctest name each case by this, not by the bytes of the row.
void PrintTo(const RoundTripRow& row, std::ostream* os) { *os << row.name; }

INSTANTIATE_TEST_SUITE_P(GbUtf8, RoundTrip, ::testing::ValuesIn(kRoundTrips),
                         [](const auto& info) { return std::string(info.param.name); });

// UTF-8 that is not well-formed gives nothing at all, however much valid text comes first.
struct InvalidRow {
  const char* name;
  std::string utf8;
  Utf8Error error;
  size_t position;
};

const InvalidRow kInvalid[] = {
    {"cut_at_end", bytes("C3"), Utf8Error::TooShort, 0},
    {"bad_trail", bytes("C3 41"), Utf8Error::TooShort, 0},
    {"overlong_nul", bytes("C0 80"), Utf8Error::Overlong, 0},
    {"overlong_slash", "../" + bytes("C0 AF") + "etc", Utf8Error::Overlong, 3},
    // Two surrogates in 3-byte forms are not UTF-8 for a supplementary character.
    {"surrogates_as_six_bytes", bytes("ED A0 BD ED B8 80"), Utf8Error::Surrogate, 0},
    {"above_maximum", bytes("F4 90 80 80"), Utf8Error::TooLarge, 0},
    {"five_byte_form", bytes("F8 88 80 80 80"), Utf8Error::HeaderBits, 0},
    {"emoji_then_stray", bytes("F0 9F 98 80 80"), Utf8Error::TooLong, 4},
    {"cut_emoji_at_end", bytes("E4 B8 AD F0 9F 98"), Utf8Error::TooShort, 3},
    {"valid_text_then_bad_byte", std::string(3000, 'a') + bytes("FF"), Utf8Error::HeaderBits, 3000},
};

class Invalid : public ::testing::TestWithParam<InvalidRow> {};

TEST_P(Invalid, GivesEmptyResultAndTellsWhere) {
  const InvalidRow& row = GetParam();
  EXPECT_TRUE(DecodeUtf8(row.utf8).empty());
  EXPECT_TRUE(utf8ToGb(row.utf8).empty());
  const Utf8ToGbResult r = Utf8ToGb(row.utf8, 936);
  EXPECT_TRUE(r.text.empty());
  EXPECT_EQ(r.utf8.error, row.error);
  EXPECT_EQ(r.utf8.position, row.position);
}

// GoogleTest and ctest name each case by this, not by the bytes of the row.
void PrintTo(const InvalidRow& row, std::ostream* os) { *os << row.name; }

INSTANTIATE_TEST_SUITE_P(GbUtf8, Invalid, ::testing::ValuesIn(kInvalid),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(GbUtf8, SupplementaryCharacterIsOneFourByteSequence) {
  EXPECT_EQ(DecodeUtf8(bytes("F0 9F 98 80")), u"\U0001F600");
  EXPECT_EQ(EncodeUtf8(u"\U0001F600"), bytes("F0 9F 98 80"));
  // GBK has no emoji: the pair is one character, so one substitute.
  EXPECT_EQ(utf8ToGb("a" + bytes("F0 9F 98 80") + "b"), "a?b");
}

TEST(GbUtf8, LoneSurrogateEncodesAsReplacementCharacter) {
  EXPECT_EQ(EncodeUtf8(std::u16string{u'a', 0xD83D}), "a" + bytes("EF BF BD"));
  EXPECT_EQ(EncodeUtf8(std::u16string{0xDE00, u'b'}), bytes("EF BF BD") + "b");
}

TEST(GbUtf8, ByteOrderMarkIsKept) {
  const std::u16string w = DecodeUtf8(bytes("EF BB BF 41"));
  EXPECT_EQ(w, u"\uFEFFA");
  // Code page 936 has no U+FEFF, so WideToAnsi substitutes it like any missing character.
  EXPECT_EQ(utf8ToGb(bytes("EF BB BF 41")), "?A");
}

TEST(GbUtf8, CharactersTheCodePageLacksBecomeQuestionMarks) {
  // Hangul, Thai and Devanagari letters are not in GBK; the Chinese around them is.
  EXPECT_EQ(WideToAnsi(u"中\uD55C\u0E01\u0915文"), bytes("D6 D0") + "???" + bytes("CE C4"));
}

TEST(GbUtf8, GbBytesThatStartNoCharacterBecomeReplacementCharacters) {
  // A lone lead byte at the end cannot be a character; the text before it is kept.
  EXPECT_EQ(gbToUtf8(bytes("D6 D0 D6")), bytes("E4 B8 AD EF BF BD"));
}

// Builds a GB text of exactly `gbBytes` bytes, alternating "中" (2 bytes) and 'a', and its UTF-16
// and UTF-8 forms.
struct Sample {
  std::string gb, utf8;
  std::u16string wide;
};

Sample sampleOfGbBytes(size_t gbBytes) {
  Sample s;
  while (s.gb.size() < gbBytes) {
    if (gbBytes - s.gb.size() >= 2 && s.wide.size() % 2 == 0) {
      s.gb += bytes("D6 D0");
      s.utf8 += bytes("E4 B8 AD");
      s.wide += u'中';
    } else {
      s.gb += 'a';
      s.utf8 += 'a';
      s.wide += u'a';
    }
  }
  return s;
}

// Lengths on both sides of the fixed scratch area (2046 bytes or units), and well past it.
const size_t kLengths[] = {1, 2044, 2045, 2046, 2047, 2048, 4094, 4095, 4096, 4097, 100000};

class AroundScratchLimit : public ::testing::TestWithParam<size_t> {};

TEST_P(AroundScratchLimit, GbBytesConvertWhole) {
  const Sample s = sampleOfGbBytes(GetParam());
  ASSERT_EQ(s.gb.size(), GetParam());
  EXPECT_TRUE(AnsiToWide(s.gb) == s.wide);
  EXPECT_EQ(gbToUtf8(s.gb), s.utf8);
  EXPECT_EQ(utf8ToGb(s.utf8), s.gb);
}

TEST_P(AroundScratchLimit, WideUnitsConvertWhole) {
  // All Chinese: 2 bytes per unit in 936, 3 in UTF-8 (past the 4096-byte scratch area at 1366).
  const std::u16string w(GetParam(), u'文');
  std::string gb, utf8;
  for (size_t k = 0; k < w.size(); ++k) {
    gb += bytes("CE C4");
    utf8 += bytes("E6 96 87");
  }
  EXPECT_EQ(WideToAnsi(w), gb);
  EXPECT_EQ(EncodeUtf8(w), utf8);
  EXPECT_TRUE(DecodeUtf8(utf8) == w);
  // A code page of up to 3 bytes per unit must get room for them all, not 2 per unit.
  EXPECT_EQ(WideToCodePage(w, 65001), utf8);
  EXPECT_EQ(Utf8ToGb(utf8, 65001).text, utf8);
}

INSTANTIATE_TEST_SUITE_P(GbUtf8, AroundScratchLimit, ::testing::ValuesIn(kLengths));

TEST(GbUtf8, NamedCodePages) {
  // "中文" in Big5 is A4 A4 A4 E5.
  EXPECT_EQ(GbToUtf8(bytes("A4 A4 A4 E5"), 950), bytes("E4 B8 AD E6 96 87"));
  const Utf8ToGbResult big5 = Utf8ToGb(bytes("E4 B8 AD E6 96 87"), 950);
  EXPECT_TRUE(big5.utf8.ok());
  EXPECT_EQ(big5.utf8.position, 6u);  // as the validator reports well-formed text: its length
  EXPECT_EQ(big5.text, bytes("A4 A4 A4 E5"));
  // Well-formed text with a character the code page lacks: a substitute, and still well-formed.
  const Utf8ToGbResult lacking = Utf8ToGb("a" + bytes("F0 9F 98 80"), 950);
  EXPECT_TRUE(lacking.utf8.ok());
  EXPECT_EQ(lacking.utf8.position, 5u);
  EXPECT_EQ(lacking.text, "a?");
  // Code page 1252 maps E9 to U+00E9.
  EXPECT_EQ(GbToUtf8(bytes("63 61 66 E9"), 1252), bytes("63 61 66 C3 A9"));
  // An unknown code page converts nothing.
  EXPECT_TRUE(GbToUtf8("abc", 12345).empty());
  EXPECT_TRUE(Utf8ToGb("abc", 12345).text.empty());
}

// The one-pass functions give exactly what the window's two-step compositions give.
TEST(GbUtf8, OnePassEqualsTwoSteps) {
  std::mt19937 random(1215);
  const char16_t alphabet[] = u"a\r\n\0中文發展€①\u00E9\u0E01\uFEFF";
  for (unsigned codePage : {936u, 950u, 1252u}) {
    for (int round = 0; round < 2000; ++round) {
      std::string raw;
      WideText text;
      for (size_t k = random() % 24; k > 0; --k) {
        raw += static_cast<char>(random() % 256);
        text += random() % 16 == 0 ? u'\xD83D' : alphabet[random() % (std::size(alphabet) - 1)];
      }
      EXPECT_EQ(GbToUtf8(raw, codePage), EncodeUtf8(CodePageToWide(raw, codePage)));
      // Mostly well-formed UTF-8 (with the odd lone surrogate made U+FFFD), sometimes broken.
      std::string utf8 = EncodeUtf8(text);
      if (!utf8.empty() && random() % 4 == 0)
        utf8[random() % utf8.size()] = static_cast<char>(random());
      const Utf8ToGbResult onePass = Utf8ToGb(utf8, codePage);
      EXPECT_EQ(onePass.text, WideToCodePage(DecodeUtf8(utf8), codePage));
      EXPECT_EQ(onePass.utf8.ok(), utf8.empty() || !DecodeUtf8(utf8).empty());
    }
  }
}

}  // namespace
}  // namespace hanverto
