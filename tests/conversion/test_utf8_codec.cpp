// The UTF-8 codec against a table of rows in the manner of the UTF-8 decoder stress test, with
// ICU as an independent oracle for the lenient (U+FFFD) behaviour.

#include <gtest/gtest.h>
#include <unicode/ustring.h>

#include <random>
#include <string>
#include <vector>

#include "conversion/utf8_codec.h"

namespace hanverto {
namespace {

using E = Utf8Error;

// "C0 80" -> the two bytes C0 80.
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

struct DecodeRow {
  const char* name;
  const char* hex;
  E error;                 // strict verdict
  size_t position;         // where the strict pass stops (only read when error != None)
  std::u16string lenient;  // lenient output; every U+FFFD here is a replacement unless ok
};

const DecodeRow kDecodeRows[] = {
    {"empty", "", E::None, 0, u""},
    {"zero_byte", "00", E::None, 0, std::u16string(1, u'\0')},
    {"ascii_last", "7F", E::None, 0, u"\u007F"},
    {"two_bytes_first", "C2 80", E::None, 0, u"\u0080"},
    {"two_bytes_last", "DF BF", E::None, 0, u"\u07FF"},
    {"three_bytes_first", "E0 A0 80", E::None, 0, u"\u0800"},
    {"below_surrogates", "ED 9F BF", E::None, 0, u"\uD7FF"},
    {"above_surrogates", "EE 80 80", E::None, 0, u"\uE000"},
    {"byte_order_mark_is_kept", "EF BB BF", E::None, 0, u"\uFEFF"},
    {"three_bytes_last", "EF BF BF", E::None, 0, u"\uFFFF"},
    {"chinese", "E4 B8 AD E6 96 87", E::None, 0, u"中文"},
    {"four_bytes_first", "F0 90 80 80", E::None, 0, u"\U00010000"},
    // As a string of 3-byte forms this would read as 07D8 plus a stray byte: it is one emoji.
    {"emoji_is_a_pair", "F0 9F 98 80", E::None, 0, u"\U0001F600"},
    {"maximum", "F4 8F BF BF", E::None, 0, u"\U0010FFFF"},
    // Overlong forms: C0 AF would be "/" and C0 80 a hidden NUL if accepted.
    {"overlong_slash", "C0 AF", E::Overlong, 0, u"\uFFFD\uFFFD"},
    {"overlong_nul", "C0 80", E::Overlong, 0, u"\uFFFD\uFFFD"},
    {"overlong_two_max", "C1 BF", E::Overlong, 0, u"\uFFFD\uFFFD"},
    {"overlong_three", "E0 80 AF", E::Overlong, 0, u"\uFFFD\uFFFD\uFFFD"},
    {"overlong_three_max", "E0 9F BF", E::Overlong, 0, u"\uFFFD\uFFFD\uFFFD"},
    {"overlong_four", "F0 80 80 AF", E::Overlong, 0, u"\uFFFD\uFFFD\uFFFD\uFFFD"},
    {"overlong_four_max", "F0 8F BF BF", E::Overlong, 0, u"\uFFFD\uFFFD\uFFFD\uFFFD"},
    {"surrogate_first", "ED A0 80", E::Surrogate, 0, u"\uFFFD\uFFFD\uFFFD"},
    {"surrogate_last", "ED BF BF", E::Surrogate, 0, u"\uFFFD\uFFFD\uFFFD"},
    {"surrogate_pair_as_six_bytes", "ED A0 BD ED B8 80", E::Surrogate, 0,
     u"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"},
    {"above_maximum", "F4 90 80 80", E::TooLarge, 0, u"\uFFFD\uFFFD\uFFFD\uFFFD"},
    {"lead_f5", "F5 80 80 80", E::TooLarge, 0, u"\uFFFD\uFFFD\uFFFD\uFFFD"},
    {"lead_f7", "F7 BF BF BF", E::TooLarge, 0, u"\uFFFD\uFFFD\uFFFD\uFFFD"},
    {"five_bytes", "F8 88 80 80 80", E::HeaderBits, 0, u"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"},
    {"six_bytes", "FC 84 80 80 80 80", E::HeaderBits, 0, u"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"},
    {"byte_fe", "FE", E::HeaderBits, 0, u"\uFFFD"},
    {"byte_ff", "FF", E::HeaderBits, 0, u"\uFFFD"},
    {"stray_first_continuation", "80", E::TooLong, 0, u"\uFFFD"},
    {"stray_last_continuation", "BF", E::TooLong, 0, u"\uFFFD"},
    {"continuation_run", "80 BF 80", E::TooLong, 0, u"\uFFFD\uFFFD\uFFFD"},
    {"pair_then_stray", "F0 9F 98 80 80", E::TooLong, 4, u"\U0001F600\uFFFD"},
    // Truncation: one U+FFFD per cut sequence, not one per byte.
    {"cut_two_at_end", "C3", E::TooShort, 0, u"\uFFFD"},
    {"cut_three_at_end", "E4 B8", E::TooShort, 0, u"\uFFFD"},
    {"cut_four_at_end", "F0 9F 98", E::TooShort, 0, u"\uFFFD"},
    // The byte that cuts a sequence short is read again on its own, never swallowed.
    {"cut_two_by_ascii", "C3 41", E::TooShort, 0, u"\uFFFDA"},
    {"cut_three_by_ascii", "E4 B8 41", E::TooShort, 0, u"\uFFFDA"},
    {"cut_four_by_ascii", "F0 9F 98 41", E::TooShort, 0, u"\uFFFDA"},
    {"cut_by_lead", "C3 C3 A9", E::TooShort, 0, u"\uFFFD\u00E9"},
    {"error_after_text", "61 62 E4 B8 AD C0 80", E::Overlong, 5, u"ab中\uFFFD\uFFFD"},
    // Two 3-byte forms are read in one step; either may be the ill-formed one.
    {"chinese_then_surrogate", "E4 B8 AD ED A0 80", E::Surrogate, 3, u"中\uFFFD\uFFFD\uFFFD"},
    {"surrogate_then_chinese", "ED A0 80 E4 B8 AD", E::Surrogate, 0, u"\uFFFD\uFFFD\uFFFD中"},
    {"chinese_then_overlong", "E4 B8 AD E0 80 80", E::Overlong, 3, u"中\uFFFD\uFFFD\uFFFD"},
    {"chinese_then_two_bytes", "E4 B8 AD C3 A9 E6 96 87", E::None, 0, u"中\u00E9文"},
};

size_t replacementsIn(const DecodeRow& row) {
  if (row.error == E::None) return 0;
  size_t n = 0;
  for (char16_t c : row.lenient) n += c == 0xFFFD;
  return n;
}

std::u16string lenientWhole(const std::string& s) {
  std::u16string out(s.size(), u'\0');
  CodecResult r = decodeUtf8Lenient(s.data(), s.size(), out.data(), true);
  EXPECT_EQ(r.read, s.size());
  out.resize(r.written);
  return out;
}

// Feeds s in pieces that end at the given offsets, carrying each unread tail into the next call.
std::u16string lenientInPieces(const std::string& s, const std::vector<size_t>& cuts,
                               size_t* replaced) {
  std::u16string out;
  std::string pending;
  size_t from = 0;
  *replaced = 0;
  for (size_t k = 0; k <= cuts.size(); ++k) {
    const size_t to = k < cuts.size() ? cuts[k] : s.size();
    const bool last = k == cuts.size();
    pending += s.substr(from, to - from);
    from = to;
    std::u16string chunk(pending.size(), u'\0');
    CodecResult r = decodeUtf8Lenient(pending.data(), pending.size(), chunk.data(), last);
    EXPECT_LE(pending.size() - r.read, last ? 0u : 3u) << "more left unread than one sequence";
    out.append(chunk, 0, r.written);
    *replaced += r.replaced;
    pending.erase(0, r.read);
  }
  return out;
}

std::u16string icuLenient(const std::string& s, int32_t* substitutions) {
  std::u16string out(s.size() + 1, u'\0');
  int32_t length = 0;
  UErrorCode status = U_ZERO_ERROR;
  u_strFromUTF8WithSub(reinterpret_cast<UChar*>(out.data()), static_cast<int32_t>(out.size()),
                       &length, s.data(), static_cast<int32_t>(s.size()), 0xFFFD, substitutions,
                       &status);
  EXPECT_TRUE(U_SUCCESS(status)) << u_errorName(status);
  out.resize(length);
  return out;
}

class DecodeTable : public ::testing::TestWithParam<DecodeRow> {};

// ASCII before and after every row moves it across the eight-byte fast path's boundaries.
const size_t kAsciiPads[] = {0, 1, 7, 8, 9, 17};

TEST_P(DecodeTable, StrictVerdictAndPosition) {
  const DecodeRow& row = GetParam();
  for (size_t pad : kAsciiPads) {
    const std::string prefix(pad, 'x'), suffix(pad, 'y');
    const std::string s = prefix + bytes(row.hex) + suffix;
    SCOPED_TRACE("ASCII pad " + std::to_string(pad));
    std::u16string out(s.size() + 4, u'#');
    Utf8Result converted = convertUtf8ToUtf16WithErrors(s.data(), s.size(), out.data());
    Utf8Result validated = validateUtf8WithErrors(s.data(), s.size());
    EXPECT_EQ(converted.error, row.error);
    EXPECT_EQ(validated.error, row.error);
    if (row.error == E::None) {
      const std::u16string expected = std::u16string(prefix.begin(), prefix.end()) + row.lenient +
                                      std::u16string(suffix.begin(), suffix.end());
      EXPECT_EQ(out.substr(0, converted.written), expected);
      EXPECT_EQ(utf16LengthFromValidUtf8(s.data(), s.size()), expected.size());
      EXPECT_EQ(out.substr(s.size()), u"####") << "wrote past n units";
    } else {
      EXPECT_EQ(converted.position, pad + row.position);
      EXPECT_EQ(validated.position, pad + row.position);
    }
  }
}

TEST_P(DecodeTable, LenientMatchesExpectedAndIcu) {
  const DecodeRow& row = GetParam();
  for (size_t pad : kAsciiPads) {
    const std::string s = std::string(pad, 'x') + bytes(row.hex);
    const std::u16string expected = std::u16string(pad, u'x') + row.lenient;
    SCOPED_TRACE("ASCII pad " + std::to_string(pad));
    EXPECT_EQ(lenientWhole(s), expected);
    int32_t icuSubstitutions = 0;
    EXPECT_EQ(icuLenient(s, &icuSubstitutions), expected);
    size_t replaced = 0;
    lenientInPieces(s, {}, &replaced);
    EXPECT_EQ(replaced, replacementsIn(row));
    EXPECT_EQ(static_cast<size_t>(icuSubstitutions), replacementsIn(row));
  }
}

TEST_P(DecodeTable, LenientSplitAnywhereEqualsWhole) {
  const DecodeRow& row = GetParam();
  const std::string s = "ab" + bytes(row.hex) + "c";
  const std::u16string whole = lenientWhole(s);
  size_t replaced = 0;
  for (size_t cut = 0; cut <= s.size(); ++cut) {
    EXPECT_EQ(lenientInPieces(s, {cut}, &replaced), whole) << "split at " << cut;
    EXPECT_EQ(replaced, replacementsIn(row)) << "split at " << cut;
  }
  std::vector<size_t> everyByte;
  for (size_t cut = 1; cut < s.size(); ++cut) everyByte.push_back(cut);
  EXPECT_EQ(lenientInPieces(s, everyByte, &replaced), whole) << "byte by byte";
}

// GoogleTest and ctest name each case by this, not by the bytes of the row.
void PrintTo(const DecodeRow& row, std::ostream* os) { *os << row.name; }

INSTANTIATE_TEST_SUITE_P(Utf8, DecodeTable, ::testing::ValuesIn(kDecodeRows),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Utf8Decode, IncompleteTailIsLeftUnreadOnlyWhenMoreMayCome) {
  const std::string s = bytes("61 F0 9F 98");
  char16_t out[8];
  CodecResult notLast = decodeUtf8Lenient(s.data(), s.size(), out, false);
  EXPECT_EQ(notLast.read, 1u);
  EXPECT_EQ(notLast.written, 1u);
  EXPECT_EQ(notLast.replaced, 0u);
  // A tail that can never become well-formed is replaced at once, even mid-stream.
  const std::string bad = bytes("61 E0 9F");
  CodecResult r = decodeUtf8Lenient(bad.data(), bad.size(), out, false);
  EXPECT_EQ(r.read, 3u);
  EXPECT_EQ(r.replaced, 2u);
}

// Random bytes drawn mostly from the interesting ranges, plus one corrupted byte in valid text.
std::string randomMessyUtf8(std::mt19937& rng) {
  static const char* const kPieces[] = {
      "a",    "\x00", "\xC3\xA9", "\xE4\xB8\xAD", "\xF0\x9F\x98\x80",
      "\x80", "\xBF", "\xC0",     "\xC1",         "\xE0",
      "\xED", "\xEF", "\xF0",     "\xF4",         "\xF5",
      "\xFF", "\xA0", "\x90",     "\x8F"};
  std::string s;
  const int pieces = std::uniform_int_distribution<int>(0, 24)(rng);
  for (int k = 0; k < pieces; ++k) {
    const char* p = kPieces[std::uniform_int_distribution<size_t>(0, std::size(kPieces) - 1)(rng)];
    if (*p == 0) s.push_back('\0');
    s += p;
  }
  return s;
}

TEST(Utf8Decode, RandomInputAgreesWithIcuAndWithItself) {
  std::mt19937 rng(20240611);
  for (int round = 0; round < 20000; ++round) {
    const std::string s = randomMessyUtf8(rng);
    int32_t icuSubstitutions = 0;
    const std::u16string lenient = lenientWhole(s);
    ASSERT_EQ(lenient, icuLenient(s, &icuSubstitutions));
    size_t replaced = 0;
    const size_t cut = std::uniform_int_distribution<size_t>(0, s.size())(rng);
    ASSERT_EQ(lenientInPieces(s, {cut}, &replaced), lenient);
    ASSERT_EQ(replaced, static_cast<size_t>(icuSubstitutions));

    std::u16string strict(s.size(), u'\0');
    const Utf8Result r = convertUtf8ToUtf16WithErrors(s.data(), s.size(), strict.data());
    ASSERT_EQ(r.ok(), icuSubstitutions == 0);
    if (r.ok()) {
      ASSERT_EQ(strict.substr(0, r.written), lenient);
    } else {
      // Everything before the reported position is well-formed; the failure starts right there.
      ASSERT_TRUE(validateUtf8WithErrors(s.data(), r.position).ok());
      ASSERT_EQ(validateUtf8WithErrors(s.data() + r.position, s.size() - r.position).position, 0u);
    }
  }
}

// Long text shaped like Chinese prose (short ASCII and CJK runs, some 2-byte, 4-byte and E0/ED
// lead characters), with ill-formed pieces dropped in now and then: long enough for the block
// decoder, which takes 64 bytes at a time, and varied enough to cut its chunks anywhere.
std::string randomLongUtf8(std::mt19937& rng, int illFormedPercent) {
  static const char* const kCharacters[] = {
      "\xE4\xB8\xAD",     "\xE6\x96\x87", "\xE9\xBE\x98",     "\xE3\x80\x82",    "\xEF\xBC\x8C",
      "\xC3\xA9",         "\xD0\x96",     "\xE0\xA4\x95",     "\xED\x9F\xBF",    "\xED\x95\x9C",
      "\xF0\x9F\x98\x80", "\xEF\xBB\xBF", "\xF3\xA0\x80\x81", "\xF4\x8F\xBF\xBF"};
  static const char* const kIllFormed[] = {
      "\x80",         "\xBF",         "\xC0\xAF",     "\xC1\xBF",
      "\xE0\x80\x80", "\xE0\x9F",     "\xED\xA0\x80", "\xF4\x90\x80\x80",
      "\xF5",         "\xFF",         "\xE4\xB8",     "\xE4",
      "\xF0\x9F\x98", "\xF3\x80\x80", "\xF4\x8F\xBF", "\xC3"};
  std::uniform_int_distribution<int> percent(0, 99);
  std::string s;
  const size_t target = std::uniform_int_distribution<size_t>(0, 700)(rng);
  while (s.size() < target) {
    const int ascii = std::uniform_int_distribution<int>(0, 24)(rng);
    for (int k = 0; k < ascii; ++k)
      s.push_back(static_cast<char>(std::uniform_int_distribution<int>(0, 0x7F)(rng)));
    const int wide = std::uniform_int_distribution<int>(0, 14)(rng);
    for (int k = 0; k < wide; ++k) {
      if (percent(rng) < 80) {
        s += kCharacters[std::uniform_int_distribution<size_t>(0, 4)(rng)];
      } else {
        s += kCharacters[std::uniform_int_distribution<size_t>(0, std::size(kCharacters) - 1)(rng)];
      }
    }
    if (percent(rng) < illFormedPercent)
      s += kIllFormed[std::uniform_int_distribution<size_t>(0, std::size(kIllFormed) - 1)(rng)];
  }
  return s;
}

// Nothing may be written past the count a call returns, even within the room it was given.
constexpr char16_t kCanaryUnit = 0xA5A5;

TEST(Utf8Decode, LongMixedTextAgreesWithIcuAndWritesNothingPastTheCount) {
  std::mt19937 rng(42);
  for (int round = 0; round < 6000; ++round) {
    const int illFormedPercent = round % 3 == 0 ? 0 : round % 3 == 1 ? 2 : 30;
    const std::string s = randomLongUtf8(rng, illFormedPercent);
    SCOPED_TRACE("round " + std::to_string(round) + ", " + std::to_string(s.size()) + " bytes");
    int32_t icuSubstitutions = 0;
    const std::u16string icu = icuLenient(s, &icuSubstitutions);

    std::u16string lenient(s.size(), kCanaryUnit);
    const CodecResult r = decodeUtf8Lenient(s.data(), s.size(), lenient.data(), true);
    ASSERT_EQ(r.read, s.size());
    ASSERT_EQ(r.replaced, static_cast<size_t>(icuSubstitutions));
    ASSERT_EQ(lenient.substr(0, r.written), icu);
    ASSERT_EQ(lenient.find_first_not_of(kCanaryUnit, r.written), std::u16string::npos);

    size_t replaced = 0;
    const size_t cut = std::uniform_int_distribution<size_t>(0, s.size())(rng);
    ASSERT_EQ(lenientInPieces(s, {cut}, &replaced), icu) << "split at " << cut;
    ASSERT_EQ(replaced, static_cast<size_t>(icuSubstitutions));

    std::u16string strict(s.size(), kCanaryUnit);
    const Utf8Result c = convertUtf8ToUtf16WithErrors(s.data(), s.size(), strict.data());
    const Utf8Result v = validateUtf8WithErrors(s.data(), s.size());
    ASSERT_EQ(c.ok(), icuSubstitutions == 0);
    ASSERT_EQ(c.error, v.error);
    ASSERT_EQ(c.position, v.position);
    if (c.ok()) {
      ASSERT_EQ(strict.substr(0, c.written), icu);
      ASSERT_EQ(strict.find_first_not_of(kCanaryUnit, c.written), std::u16string::npos);
      ASSERT_EQ(utf16LengthFromValidUtf8(s.data(), s.size()), c.written);
    } else {
      // The first ill-formed sequence: what comes before is well-formed, it is not.
      ASSERT_TRUE(validateUtf8WithErrors(s.data(), c.position).ok());
      ASSERT_EQ(validateUtf8WithErrors(s.data() + c.position, s.size() - c.position).position, 0u);
    }
  }
}

struct EncodeRow {
  const char* name;
  std::u16string units;
  const char* hex;
  size_t replaced;
};

const EncodeRow kEncodeRows[] = {
    {"empty", u"", "", 0},
    {"ascii", u"Az\u007F", "41 7A 7F", 0},
    {"zero", std::u16string(1, u'\0'), "00", 0},
    {"two_bytes", u"\u0080\u07FF", "C2 80 DF BF", 0},
    {"three_bytes", u"\u0800\uFFFF", "E0 A0 80 EF BF BF", 0},
    {"chinese", u"中文", "E4 B8 AD E6 96 87", 0},
    // A pair is one character: four bytes, never two 3-byte forms (ED A0 BD ED B8 80).
    {"pair", u"\U0001F600", "F0 9F 98 80", 0},
    {"first_pair", u"\U00010000", "F0 90 80 80", 0},
    {"last_pair", u"\U0010FFFF", "F4 8F BF BF", 0},
    {"lone_high", std::u16string{0xD800}, "EF BF BD", 1},
    {"lone_low", std::u16string{0xDC00}, "EF BF BD", 1},
    {"low_then_high", std::u16string{0xDC00, 0xD800}, "EF BF BD EF BF BD", 2},
    {"high_then_ascii", std::u16string{0xD83D, u'A'}, "EF BF BD 41", 1},
    {"high_at_end", std::u16string{u'a', 0xD83D}, "61 EF BF BD", 1},
    // BMP characters above U+07FF are written two at a time; a surrogate may interrupt a pair.
    {"chinese_then_lone_high", std::u16string{0x4E2D, 0xD83D, 0x6587}, "E4 B8 AD EF BF BD E6 96 87",
     1},
    {"chinese_then_pair", std::u16string{0x4E2D, 0xD83D, 0xDE00, 0x6587},
     "E4 B8 AD F0 9F 98 80 E6 96 87", 0},
    {"chinese_then_two_bytes", std::u16string{0x4E2D, 0x00E9, 0x6587}, "E4 B8 AD C3 A9 E6 96 87",
     0},
    // Split before the low surrogate, the first call writes "ab" and holds the high one back.
    {"ascii_then_pair", std::u16string{u'a', u'b', 0xD83D, 0xDE00}, "61 62 F0 9F 98 80", 0},
};

class EncodeTable : public ::testing::TestWithParam<EncodeRow> {};

TEST_P(EncodeTable, WholeSplitAndIcuAgree) {
  const EncodeRow& row = GetParam();
  for (size_t pad : kAsciiPads) {
    SCOPED_TRACE("ASCII pad " + std::to_string(pad));
    const std::u16string w = std::u16string(pad, u'x') + row.units;
    const std::string expected = std::string(pad, 'x') + bytes(row.hex);
    std::string out(maxUtf8BytesForUtf16(w.size()) + 4, '#');
    CodecResult r = encodeUtf8Lenient(w.data(), w.size(), out.data(), true);
    EXPECT_EQ(r.read, w.size());
    EXPECT_EQ(r.replaced, row.replaced);
    EXPECT_EQ(out.substr(0, r.written), expected);
    EXPECT_EQ(out.substr(out.size() - 4), "####") << "wrote past the bound";
    EXPECT_EQ(utf8LengthFromUtf16(w.data(), w.size()), expected.size());

    std::string icu(expected.size() + 1, '\0');
    int32_t icuLength = 0, icuSubstitutions = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strToUTF8WithSub(icu.data(), static_cast<int32_t>(icu.size()), &icuLength,
                       reinterpret_cast<const UChar*>(w.data()), static_cast<int32_t>(w.size()),
                       0xFFFD, &icuSubstitutions, &status);
    EXPECT_TRUE(U_SUCCESS(status));
    EXPECT_EQ(icu.substr(0, icuLength), expected);
    EXPECT_EQ(static_cast<size_t>(icuSubstitutions), row.replaced);
  }
}

TEST_P(EncodeTable, SplitAtEveryUnitEqualsWhole) {
  const EncodeRow& row = GetParam();
  const std::string expected = bytes(row.hex);
  // Each call writes nothing past the count it returns (the rest of the chunk keeps its canary).
  const size_t room = maxUtf8BytesForUtf16(row.units.size());
  auto written = [room](const std::string& chunk, const CodecResult& r) {
    EXPECT_EQ(chunk.substr(r.written), std::string(room - r.written, '#')) << "wrote past the count";
    return chunk.substr(0, r.written);
  };
  for (size_t cut = 0; cut <= row.units.size(); ++cut) {
    std::string out;
    std::u16string pending = row.units.substr(0, cut);
    std::string chunk(room, '#');
    CodecResult first = encodeUtf8Lenient(pending.data(), pending.size(), chunk.data(), false);
    out += written(chunk, first);
    pending = pending.substr(first.read) + row.units.substr(cut);
    chunk.assign(room, '#');
    CodecResult second = encodeUtf8Lenient(pending.data(), pending.size(), chunk.data(), true);
    out += written(chunk, second);
    EXPECT_EQ(out, expected) << "split at " << cut;
    EXPECT_EQ(first.replaced + second.replaced, row.replaced) << "split at " << cut;
  }
}

// GoogleTest and ctest name each case by this, not by the bytes of the row.
void PrintTo(const EncodeRow& row, std::ostream* os) { *os << row.name; }

INSTANTIATE_TEST_SUITE_P(Utf8, EncodeTable, ::testing::ValuesIn(kEncodeRows),
                         [](const auto& info) { return std::string(info.param.name); });

// ICU's UTF-8 for `w`, each lone surrogate as U+FFFD, and how many it replaced.
struct IcuUtf8 {
  bool ok = false;
  std::string text;
  size_t substitutions = 0;
};

IcuUtf8 icuUtf8(const std::u16string& w) {
  IcuUtf8 result;
  std::string bytes(maxUtf8BytesForUtf16(w.size()) + 1, '\0');
  int32_t length = 0, substitutions = 0;
  UErrorCode status = U_ZERO_ERROR;
  u_strToUTF8WithSub(bytes.data(), static_cast<int32_t>(bytes.size()), &length,
                     reinterpret_cast<const UChar*>(w.data()), static_cast<int32_t>(w.size()),
                     0xFFFD, &substitutions, &status);
  result.ok = U_SUCCESS(status);
  result.text = bytes.substr(0, static_cast<size_t>(length));
  result.substitutions = static_cast<size_t>(substitutions);
  return result;
}

TEST(Utf8Encode, RandomUnitsAgreeWithIcuWithinExactRoom) {
  const char16_t kUnits[] = {u'a',   0x007F, 0x0080, 0x00E9, 0x07FF, 0x0800, 0x4E2D, 0xD7FF,
                             0xD83D, 0xDE00, 0xDBFF, 0xDFFF, 0xE000, 0xFEFF, 0xFFFF};
  std::mt19937 rng(7);
  for (int round = 0; round < 20000; ++round) {
    std::u16string w(std::uniform_int_distribution<size_t>(0, 20)(rng), u'\0');
    for (char16_t& c : w) c = kUnits[std::uniform_int_distribution<size_t>(0, 14)(rng)];
    // Exactly the promised room on the heap, so a store past it is caught by AddressSanitizer.
    std::vector<char> out(maxUtf8BytesForUtf16(w.size()));
    const CodecResult r = encodeUtf8Lenient(w.data(), w.size(), out.data(), true);
    const IcuUtf8 icu = icuUtf8(w);
    ASSERT_TRUE(icu.ok);
    ASSERT_EQ(std::string(out.data(), r.written), icu.text);
    ASSERT_EQ(r.replaced, icu.substitutions);
    ASSERT_EQ(r.written, utf8LengthFromUtf16(w.data(), w.size()));
  }
}

// Long runs of the units Chinese text is made of, now and then a 2-byte unit, a pair or a lone
// surrogate: long enough for the block encoder, which takes 8 units at a time.
TEST(Utf8Encode, LongMixedUnitsAgreeWithIcuAndWriteNothingPastTheCount) {
  const char16_t kWide[] = {0x4E2D, 0x6587, 0x3002, 0xFF0C, 0x0800, 0xFFFF, 0xD7FF, 0xE000};
  const char16_t kRare[] = {0x00E9, 0x0080, 0x07FF, 0xD83D, 0xDE00, 0xDBFF, 0xDC00};
  constexpr char kCanary = '\xA5';  // never a whole character, so a stray one would show
  std::mt19937 rng(11);
  std::uniform_int_distribution<int> percent(0, 99);
  for (int round = 0; round < 6000; ++round) {
    std::u16string w;
    const size_t target = std::uniform_int_distribution<size_t>(0, 400)(rng);
    const int rarePercent = round % 2 == 0 ? 1 : 20;
    while (w.size() < target) {
      const int ascii = std::uniform_int_distribution<int>(0, 20)(rng);
      for (int k = 0; k < ascii; ++k)
        w.push_back(static_cast<char16_t>(std::uniform_int_distribution<int>(0, 0x7F)(rng)));
      const int wide = std::uniform_int_distribution<int>(0, 12)(rng);
      for (int k = 0; k < wide; ++k) {
        if (percent(rng) < rarePercent) {
          w.push_back(kRare[std::uniform_int_distribution<size_t>(0, std::size(kRare) - 1)(rng)]);
        } else {
          w.push_back(kWide[std::uniform_int_distribution<size_t>(0, std::size(kWide) - 1)(rng)]);
        }
      }
    }
    SCOPED_TRACE("round " + std::to_string(round) + ", " + std::to_string(w.size()) + " units");
    std::string out(maxUtf8BytesForUtf16(w.size()), kCanary);
    const CodecResult r = encodeUtf8Lenient(w.data(), w.size(), out.data(), true);
    const IcuUtf8 icu = icuUtf8(w);
    ASSERT_TRUE(icu.ok);
    ASSERT_EQ(r.read, w.size());
    ASSERT_EQ(out.substr(0, r.written), icu.text);
    ASSERT_EQ(r.replaced, icu.substitutions);
    ASSERT_EQ(r.written, utf8LengthFromUtf16(w.data(), w.size()));
    ASSERT_EQ(out.find_first_not_of(kCanary, r.written), std::string::npos);

    // Streaming: a high surrogate at the end of the first piece waits for the second.
    const size_t cut = std::uniform_int_distribution<size_t>(0, w.size())(rng);
    std::string chunk(out.size(), kCanary);
    const CodecResult first = encodeUtf8Lenient(w.data(), cut, chunk.data(), false);
    ASSERT_EQ(chunk.find_first_not_of(kCanary, first.written), std::string::npos);
    std::string joined = chunk.substr(0, first.written);
    const std::u16string rest = w.substr(first.read);
    const CodecResult second = encodeUtf8Lenient(rest.data(), rest.size(), chunk.data(), true);
    joined += chunk.substr(0, second.written);
    ASSERT_EQ(joined, icu.text) << "split at " << cut;
  }
}

TEST(Utf8RoundTrip, EveryScalarValueSurvivesEncodeAndStrictDecode) {
  std::u16string text;
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    if (c < 0x10000) {
      text.push_back(static_cast<char16_t>(c));
    } else {
      text.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
      text.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    }
  }
  std::string utf8(maxUtf8BytesForUtf16(text.size()), '\0');
  CodecResult e = encodeUtf8Lenient(text.data(), text.size(), utf8.data(), true);
  ASSERT_EQ(e.replaced, 0u);
  utf8.resize(e.written);
  std::u16string back(utf8.size(), u'\0');
  Utf8Result d = convertUtf8ToUtf16WithErrors(utf8.data(), utf8.size(), back.data());
  ASSERT_TRUE(d.ok()) << utf8ErrorName(d.error) << " at " << d.position;
  back.resize(d.written);
  EXPECT_TRUE(back == text);
}

TEST(Utf8Errors, EveryKindHasItsOwnName) {
  const E kinds[] = {E::None,     E::HeaderBits, E::TooShort, E::TooLong,
                     E::Overlong, E::TooLarge,   E::Surrogate};
  for (size_t a = 0; a < std::size(kinds); ++a)
    for (size_t b = a + 1; b < std::size(kinds); ++b)
      EXPECT_STRNE(utf8ErrorName(kinds[a]), utf8ErrorName(kinds[b]));
}

}  // namespace
}  // namespace hanverto
