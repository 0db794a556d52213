// Decoding and encoding behaviour of the table code pages: malformed input, what a bad lead byte
// may swallow, the ASCII fast path's alignment, and chunked (streaming) use.

#include <gtest/gtest.h>
#include <unicode/ucnv.h>

#include <algorithm>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "conversion/codepage.h"
#include "conversion/encodings.h"

namespace hanverto {
namespace {

std::u16string decode(const CodePage& page, const std::string& bytes) {
  std::u16string out(CodePage::maxDecodedUnits(bytes.size()), u'\0');
  out.resize(page.decode(bytes.data(), bytes.size(), out.data()).written);
  return out;
}

std::string encode(const CodePage& page, const std::u16string& units) {
  std::string out(page.maxEncodedBytes(units.size()), '\0');
  out.resize(page.encode(units.data(), units.size(), out.data()).written);
  return out;
}

// Feeds the input in two pieces split at `split`, carrying what a call leaves unread in front of
// the next piece, as a streaming caller does.
template <typename In, typename Out, typename Convert>
Out convertInTwo(const In& input, size_t split, size_t worstPerUnit, Convert convert) {
  Out out;
  In pending = input.substr(0, split);
  In rest = input.substr(split);
  for (bool last : {false, true}) {
    if (last) pending += rest;
    Out chunk(pending.size() * worstPerUnit, 0);
    CodecResult r = convert(pending.data(), pending.size(), chunk.data(), last);
    out.append(chunk.data(), r.written);
    pending.erase(0, r.read);
  }
  EXPECT_TRUE(pending.empty());
  return out;
}

struct DecodeCase {
  const char* name;
  unsigned codePage;
  std::string bytes;
  std::u16string expected;
};

// The U+FFFD rule: a bad pair swallows its second byte only when that byte is not ASCII.
const DecodeCase kDecodeCases[] = {
    {"Empty", 936, "", u""},
    {"Ascii", 936, "a\\'\"\r\n", u"a\\'\"\r\n"},
    {"GbPair", 936, "\xD6\xD0\xCE\xC4", u"中文"},
    {"GbSingleEuro", 936, "\x80", u"\u20AC"},
    {"GbSingleFF", 936, "\xFF", u"\uF8F5"},
    {"LeadAtEnd", 936, "ab\xD6", u"ab\uFFFD"},
    {"LeadBeforeQuote", 936, "\xD6'x", u"\uFFFD'x"},
    {"LeadBeforeLineFeed", 936, "\xD6\nx", u"\uFFFD\nx"},
    // 0x5C is a valid trail byte: the pair is one character and the backslash is part of it.
    {"BackslashAsTrail", 936, "\x81\x5C", u"\u4E57"},
    {"LeadBeforeNonAsciiNonTrail", 936, "\x81\xFFx", u"\uFFFDx"},
    {"BadPairThenPair", 950, "\xA3\xE2\xA4\xA4", u"\uFFFD中"},
    {"Big5Pair", 950, "\xA4\xA4\xA4\xE5", u"中文"},
    {"Big5UnassignedPair", 950, "\xA3\xE2x", u"\uFFFDx"},
    {"Big5TrailOutOfRange", 950, "\xA4\x80\x41", u"\uFFFDA"},
    {"Big5Single80", 950, "\x80", u"\u0080"},
    {"Big5SingleFF", 950, "\xFF", u"\uF8F8"},
    {"Big5UserDefined", 950, "\xFA\x40", u"\uE000"},
    {"Big5F9FE", 950, "\xF9\xFE", u"\u2593"},
    {"Cp1252", 1252, "caf\xE9 \x80", u"café €"},
    // GB 18030: one, two and four bytes; what a broken sequence leaves is read again.
    {"Gb18030Pairs", 54936, "\xD6\xD0\xCE\xC4", u"中文"},
    {"Gb18030Euro", 54936, "\xA2\xE3", u"\u20AC"},
    {"Gb18030FourByteBmp", 54936, "\x81\x30\x81\x30\x84\x31\xA4\x39", u"\u0080\uFFFF"},
    {"Gb18030Emoji", 54936, "\xB1\xED\xC7\xE9\x94\x39\xFC\x36", u"表情\U0001F600"},
    {"Gb18030LastScalar", 54936, "\xE3\x32\x9A\x35", u"\U0010FFFF"},
    {"Gb18030PastLastScalar", 54936, "\xE3\x32\x9A\x36x", u"\uFFFDx"},
    {"Gb18030BetweenRanges", 54936, "\x84\x31\xA5\x30x", u"\uFFFDx"},
    {"Gb18030CodeLeftByThe2022Edition", 54936, "\x84\x31\x82\x36", u"\uFFFD"},
    {"Gb18030VerticalComma2022", 54936, "\xA6\xD9", u"\uFE10"},
    {"Gb18030TwoByteBeyondBmp", 54936, "\xFE\x51\x95\x32\x90\x31", u"\U00020087\U00020087"},
    {"Gb18030Single80AndFF", 54936,
     "\x80\xFF"
     "a",
     u"\uFFFD\uFFFDa"},
    {"Gb18030FourthByteNotDigit", 54936, "\x81\x30\x81\n", u"\uFFFD0\uFFFD\n"},
    {"Gb18030FourthByteMakesAPairWithTheThird", 54936, "\x81\x30\x81\x41", u"\uFFFD0\u4E04"},
    {"Gb18030ThirdByteNotLead", 54936, "\x81\x30\x30\x30", u"\uFFFD000"},
    {"Gb18030ThirdByteNotLeadButPair", 54936, "\x81\x30\xD6\xD0", u"\uFFFD0中"},
    {"Gb18030CutAfterTwo", 54936, "\x81\x30", u"\uFFFD0"},
    {"Gb18030CutAfterThree", 54936, "\x81\x30\x81", u"\uFFFD0\uFFFD"},
    {"Gb18030LeadBeforeQuote", 54936, "\xD6'\xD6\n", u"\uFFFD'\uFFFD\n"},
    {"Gb18030Trail7F", 54936, "\x81\x7F", u"\uFFFD\x7F"},
    {"Gb18030TrailFF", 54936,
     "\x81\xFF"
     "a",
     u"\uFFFDa"},
    // UTF-16: pairs, lone surrogates, an odd byte at the end.
    {"Utf16Le", 1200, std::string("a\0-N=\xD8\0\xDE", 8), u"a中\U0001F600"},
    {"Utf16Be", 1201, std::string("\0aN-\xD8=\xDE\0", 8), u"a中\U0001F600"},
    {"Utf16LoneHigh", 1200,
     std::string("=\xD8"
                 "a\0",
                 4),
     u"\uFFFDa"},
    {"Utf16LoneLow", 1201, std::string("\xDE\0\0a", 4), u"\uFFFDa"},
    {"Utf16HighAtEnd", 1200, std::string("a\0=\xD8", 4), u"a\uFFFD"},
    {"Utf16HighThenOddByte", 1200,
     std::string("=\xD8"
                 "a",
                 3),
     u"\uFFFD\uFFFD"},
    {"Utf16OddByte", 1201, std::string("\0a\0", 3), u"a\uFFFD"},
    // Big5-HKSCS: characters beyond the BMP, codes of two characters, 0x80 its own character.
    {"HkscsBeyondBmp", kCodePageBig5Hkscs, "\x87\x45\x88\x40", u"\U00027267\u31C0"},
    {"HkscsTwoCharacters", kCodePageBig5Hkscs, "\x88\x62\x88\x66", u"\u00CA\u0304\u00CA"},
    {"HkscsCantonese", kCodePageBig5Hkscs, "\x95\xDA\x9D\xF7\x9D\xCF", u"啱咗嘢"},
    {"HkscsSingle80AndFF", kCodePageBig5Hkscs, "\x80\xFF" "a", u"\u0080\uFFFDa"},
    {"HkscsLeadBeforeQuote", kCodePageBig5Hkscs, "\x88'\x88\x7F", u"\uFFFD'\uFFFD\x7F"},
    {"HkscsLeadAtEnd", kCodePageBig5Hkscs, "a\x88", u"a\uFFFD"},
    // An empty cell with a non-ASCII trail byte is one U+FFFD: the trail byte is not read again,
    // so it cannot start a pair with the byte after it (A4 40 would be 一).
    {"HkscsEmptyCellNonAsciiTrail", kCodePageBig5Hkscs, "ab\x81\xA4\x40" "cd", u"ab\uFFFD@cd"},
    {"HkscsEmptyCellAsciiTrail", kCodePageBig5Hkscs, "\x81\x40\xA4\x40", u"\uFFFD@一"},
    // US-ASCII and ISO-8859-1: one byte each; ASCII has no byte past 7F.
    {"AsciiHighBytes", kCodePageAscii, "a\x80\xFF\x7F", u"a\uFFFD\uFFFD\x7F"},
    {"Latin1EveryHighByte", kCodePageLatin1, "\x80\x9F\xA0\xE9\xFF", u"\u0080\u009F\u00A0é\u00FF"},
    // UTF-32: scalar values, surrogates and values past U+10FFFF, a cut unit at the end.
    {"Utf32Le", kCodePageUtf32Le, std::string("a\0\0\0-N\0\0\0\xF6\x01\0", 12), u"a中\U0001F600"},
    {"Utf32Be", kCodePageUtf32Be, std::string("\0\0\0a\0\0N-\0\x01\xF6\0", 12), u"a中\U0001F600"},
    {"Utf32LastScalar", kCodePageUtf32Be, std::string("\0\x10\xFF\xFF", 4), u"\U0010FFFF"},
    {"Utf32PastLastScalar", kCodePageUtf32Be, std::string("\0\x11\0\0\0\0\0a", 8), u"\uFFFDa"},
    {"Utf32HighBitSet", kCodePageUtf32Le, std::string("\0\0\0\x80" "a\0\0\0", 8), u"\uFFFDa"},
    {"Utf32Surrogates", kCodePageUtf32Le, std::string("\0\xD8\0\0\xFF\xDF\0\0", 8), u"\uFFFD\uFFFD"},
    {"Utf32CutUnit", kCodePageUtf32Be, std::string("\0\0\0a\0\0N", 7), u"a\uFFFD"},
    {"Utf32OneByteLeft", kCodePageUtf32Le, std::string("a\0\0\0\n", 5), u"a\uFFFD"},
    {"Utf32NoBomHandling", kCodePageUtf32Le, std::string("\xFF\xFE\0\0", 4), u"\uFEFF"},
    // HZ-GB-2312: shifts, "~~", line continuation, and what breaks them; a run of GB text must
    // come out whole wherever the input is split.
    {"HzShifts", kCodePageHz, "a~{VPND~}b~{VP~}", u"a中文b中"},
    {"HzTildeAndContinuation", kCodePageHz, "~~a~\nb~{~~VP~\nND~}~~", u"~ab~中文~"},
    {"HzEndsInGb", kCodePageHz, "a~{VPND", u"a中文"},
    {"HzEmptyShift", kCodePageHz, "~{~}a~}~{VP~}", u"\uFFFDa\uFFFD中"},
    {"HzBadEscapeReadsByteAgain", kCodePageHz, "~xa~{~VP~}", u"\uFFFDxa\uFFFD中"},
    {"HzBadEscapeHighByte", kCodePageHz, "~\x81" "a", u"\uFFFDa"},
    {"HzHighByteInAscii", kCodePageHz, "\x81\xD6\xD0" "a", u"\uFFFD\uFFFD\uFFFDa"},
    {"HzBadLeadReadsTrailAgain", kCodePageHz, "~{\nVP~}\n", u"\uFFFD中\n"},
    {"HzBadTrailIsOnePair", kCodePageHz, "~{V\x81VP~}", u"\uFFFD中"},
    {"HzEightBitPairIsOnePair", kCodePageHz, "~{\xD6\xD0~}a", u"\uFFFDa"},
    {"HzLeadCutAtEnd", kCodePageHz, "~{VPV", u"中\uFFFD"},
    {"HzTildeCutAtEnd", kCodePageHz, "a~", u"a\uFFFD"},
    {"HzTildeCutAtEndInGb", kCodePageHz, "~{VP~", u"中\uFFFD"},
    {"Utf16NoBomHandling", 1200,
     std::string("\xFF\xFE"
                 "a\0",
                 4),
     u"\uFEFFa"},
};

void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.name; }

class DecodeTest : public testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeTest, DecodesAfterAnyAsciiPrefixAndAtAnySplit) {
  const DecodeCase& c = GetParam();
  const CodePage& page = *CodePage::find(c.codePage);
  // 0-31 ASCII bytes in front move the case across every alignment of the ASCII fast path.
  for (size_t prefix = 0; prefix < 32; ++prefix) {
    // (In UTF-16 they are 0-31 units.)
    const std::string bytes = encode(page, std::u16string(prefix, u'p')) + c.bytes;
    const std::u16string expected = std::u16string(prefix, u'p') + c.expected;
    ASSERT_EQ(decode(page, bytes), expected) << "after " << prefix << " ASCII bytes";
    for (size_t split = 0; split <= bytes.size(); ++split) {
      auto piecewise = convertInTwo<std::string, std::u16string>(
          bytes, split, 1, [&](const char* s, size_t n, char16_t* d, bool last) {
            return page.decode(s, n, d, last);
          });
      ASSERT_EQ(piecewise, expected) << "prefix " << prefix << ", split at " << split;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, DecodeTest, testing::ValuesIn(kDecodeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Every lead byte followed by a byte that a filter or parser cares about: the pair is a character
// exactly when ICU's table says so; otherwise U+FFFD and the ASCII byte itself, never swallowed.
TEST(DecodeTest, BadLeadByteNeverSwallowsAsciiSyntax) {
  for (unsigned number : {936u, 950u}) {
    const CodePage& page = *CodePage::find(number);
    UErrorCode status = U_ZERO_ERROR;
    UConverter* icu = ucnv_open(number == 936 ? "windows-936-2000" : "windows-950-2000", &status);
    ucnv_setToUCallBack(icu, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    for (int lead = 0x81; lead <= 0xFE; ++lead) {
      for (char syntax : {'\\', '\'', '"', '\n'}) {
        const std::string bytes = {static_cast<char>(lead), syntax};
        UChar icuOut[4];
        status = U_ZERO_ERROR;
        const int32_t n = ucnv_toUChars(icu, icuOut, 4, bytes.data(), 2, &status);
        const std::u16string expected = U_SUCCESS(status) && n == 1
                                            ? std::u16string(1, icuOut[0])
                                            : std::u16string{u'\uFFFD', char16_t(syntax)};
        EXPECT_EQ(decode(page, bytes), expected) << number << " lead " << lead << " " << syntax;
      }
    }
    ucnv_close(icu);
  }
}

struct EncodeCase {
  const char* name;
  unsigned codePage;
  std::u16string units;
  std::string expected;
  size_t replaced;
};

const EncodeCase kEncodeCases[] = {
    {"Ascii", 936, u"a\\'\"\r\n", "a\\'\"\r\n", 0},
    {"Gb", 936, u"中文", "\xD6\xD0\xCE\xC4", 0},
    {"GbEuro", 936, u"\u20AC", "\x80", 0},
    {"Big5", 950, u"中文", "\xA4\xA4\xA4\xE5", 0},
    // No best fit: a full-width solidus must not turn into an ASCII '/' in a single-byte page.
    {"NoBestFitSolidus", 1252, u"\uFF0F", "?", 1},
    {"NoBestFitInfinity", 1252, u"\u221E", "?", 1},
    {"MissingInBig5", 950, u"①", "?", 1},
    {"SurrogatePairIsOneCharacter", 936, u"a\U0001F600b", "a?b", 1},
    {"LoneHighSurrogate", 936,
     u"a\xD83D"
     u"b",
     "a?b", 1},
    {"LoneLowSurrogate", 936,
     u"a\xDE00"
     u"b",
     "a?b", 1},
    {"HighSurrogateAtEnd", 936, u"a\xD83D", "a?", 1},
    {"Utf8", 65001, u"中\U0001F600", "\xE4\xB8\xAD\xF0\x9F\x98\x80", 0},
    {"Gb18030", 54936, u"中€\u0080\uFFFD\U0001F600\U0010FFFF",
     "\xD6\xD0\xA2\xE3\x81\x30\x81\x30\x84\x31\xA4\x37\x94\x39\xFC\x36\xE3\x32\x9A\x35", 0},
    {"Gb18030TwoByteBeyondBmp", 54936, u"\U00020087\uFE10", "\xFE\x51\xA6\xD9", 0},
    {"Gb18030PrivateUseWithoutCode", 54936, u"a\uE78Db\uE864", "a?b?", 2},
    {"Gb18030LoneSurrogates", 54936,
     u"\xDE00"
     u"a\xD83D",
     "?a?", 2},
    {"Utf16Le", 1200, u"a中\U0001F600", std::string("a\0-N=\xD8\0\xDE", 8), 0},
    {"Utf16Be", 1201, u"a中\U0001F600", std::string("\0aN-\xD8=\xDE\0", 8), 0},
    {"HkscsTwoCharactersOneCode", kCodePageBig5Hkscs, u"\u00CA\u0304\u00EA\u030C\u00CA",
     "\x88\x62\x88\xA5\x88\x66", 0},
    {"HkscsCantonese", kCodePageBig5Hkscs, u"啱咗嘢\U00027267", "\x95\xDA\x9D\xF7\x9D\xCF\x87\x45",
     0},
    {"HkscsLacking", kCodePageBig5Hkscs, u"a\u0304\U0001F600", "a??", 2},
    {"Ascii7F", kCodePageAscii, u"a\x7F\u0080é€", "a\x7F???", 3},
    {"Latin1", kCodePageLatin1, u"café\u00FF\u0100€\U0001F600", "caf\xE9\xFF???", 3},
    {"Utf32Le", kCodePageUtf32Le, u"a中\U0001F600", std::string("a\0\0\0-N\0\0\0\xF6\x01\0", 12), 0},
    {"Utf32Be", kCodePageUtf32Be, u"a\U0010FFFF", std::string("\0\0\0a\0\x10\xFF\xFF", 8), 0},
    {"Utf32LoneSurrogates", kCodePageUtf32Be,
     u"\xDE00"
     u"a\xD83D",
     std::string("\0\0\xFF\xFD\0\0\0a\0\0\xFF\xFD", 12), 2},
    {"Hz", kCodePageHz, u"a中文b~\n", "a~{VPND~}b~~\n", 0},
    {"HzTildeStaysInGb", kCodePageHz, u"中~中", "~{VP~~VP", 0},
    {"HzEndsInGb", kCodePageHz, u"a中文", "a~{VPND", 0},
    {"HzLackingInAsciiMode", kCodePageHz, u"中€\U0001F600a中\xD800", "~{VP~}??a~{VP~}?", 3},
    {"Utf16LoneSurrogates", 1201,
     u"\xDE00"
     u"a\xD83D",
     std::string("\xFF\xFD\0a\xFF\xFD", 6), 2},
};

void PrintTo(const EncodeCase& c, std::ostream* os) { *os << c.name; }

class EncodeTest : public testing::TestWithParam<EncodeCase> {};

TEST_P(EncodeTest, EncodesAfterAnyAsciiPrefixAndAtAnySplit) {
  const EncodeCase& c = GetParam();
  const CodePage& page = *CodePage::find(c.codePage);
  for (size_t prefix = 0; prefix < 32; ++prefix) {
    const std::u16string units = std::u16string(prefix, u'p') + c.units;
    const std::string expected = encode(page, std::u16string(prefix, u'p')) + c.expected;
    std::string out(page.maxEncodedBytes(units.size()), '\0');
    CodecResult r = page.encode(units.data(), units.size(), out.data());
    out.resize(r.written);
    ASSERT_EQ(out, expected) << "after " << prefix << " ASCII units";
    EXPECT_EQ(r.replaced, c.replaced);
    for (size_t split = 0; split <= units.size(); ++split) {
      auto piecewise = convertInTwo<std::u16string, std::string>(
          units, split, page.maxEncodedBytes(1),
          [&](const char16_t* s, size_t n, char* d, bool last) {
            return page.encode(s, n, d, last);
          });
      ASSERT_EQ(piecewise, expected) << "prefix " << prefix << ", split at " << split;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, EncodeTest, testing::ValuesIn(kEncodeCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CodePageTest, FindsExactlyTheSupportedCodePages) {
  for (unsigned n : {874u, 932u, 936u, 949u, 950u, 1250u, 1251u, 1252u, 1253u, 1254u, 1255u, 1256u,
                     1257u, 1258u, 65001u, 54936u, 1200u, 1201u, kCodePageUtf16,
                     kCodePageAscii, kCodePageLatin1, kCodePageUtf32Le, kCodePageUtf32Be,
                     kCodePageUtf32, kCodePageHz}) {
    ASSERT_NE(CodePage::find(n), nullptr) << n;
    EXPECT_EQ(CodePage::find(n)->number(), n);
  }
  for (unsigned n : {0u, 3u, 437u, 65000u, 1202u, 12002u, 28592u})
    EXPECT_EQ(CodePage::find(n), nullptr) << n;
}

// Every character a code page has comes back from a decode of its bytes, so a long text of all
// of them survives the round trip, across every internal buffer boundary.
TEST(CodePageTest, EveryMappedCharacterRoundTrips) {
  for (const Encoding& row : encodings()) {
    if (row.table == nullptr) continue;  // UTF-8 has its own tests
    const unsigned n = row.number;
    const CodePage& page = *CodePage::find(n);
    std::u16string all;
    for (unsigned u = 1; u < 0x10000; ++u) {
      if (page.encodeChar(static_cast<char16_t>(u)) >= 0) all += static_cast<char16_t>(u);
    }
    EXPECT_EQ(decode(page, encode(page, all)), all) << n;
  }
}

}  // namespace
}  // namespace hanverto

namespace hanverto {
namespace {

// Random text mixing ASCII, characters the code page has, characters it lacks, emoji and stray
// or cut bytes: the inputs where a fused one-pass path could part from the two-pass one.
std::string randomBytes(std::mt19937& random, const CodePage& page, size_t length) {
  std::u16string pieces = u"a\r\n\\\"中文發展€①\u0E01\U0001F600";
  std::string out;
  while (out.size() < length) {
    switch (random() % 4) {
      case 0:
        out += static_cast<char>(random() % 256);
        break;
      case 1:
        out += static_cast<char>(random() % 128);
        break;
      default: {
        const std::u16string unit(1, pieces[random() % pieces.size()]);
        std::string bytes(page.maxEncodedBytes(1), '\0');
        bytes.resize(page.encode(unit.data(), 1, bytes.data()).written);
        out += bytes;
      }
    }
  }
  return out;
}

// UTF-8 where a fast path could take a sequence that the decoder splits into several bad parts
// (encoded surrogates, overlongs, values past U+10FFFF, cut sequences).
const std::string kUtf8Edges[] = {"\xED\xA0\x80", "\xE0\x80\xAF",     "\xC0\xAF",
                                  "\xC1\xBF",     "\xF0\x9F\x98\x80", "\xF4\x90\x80\x80",
                                  "\xE4\xB8",     "\xE4\xB8\xAD\x80", "\xC2\x80\xDF\xBF",
                                  "\xEF\xBF\xBF"};

// Feeds `input` to convert in random chunks, carrying what each call leaves unread.
template <typename Convert>
std::string convertInChunks(std::mt19937& random, const std::string& input, size_t worstPerByte,
                            Convert convert) {
  std::string out;
  std::string pending;
  size_t next = 0;
  while (next < input.size() || !pending.empty()) {
    const size_t take = std::min<size_t>(input.size() - next, random() % 9);
    pending.append(input, next, take);
    next += take;
    const bool last = next == input.size();
    std::string chunk(pending.size() * worstPerByte + 4, '\0');
    const CodecResult r = convert(pending.data(), pending.size(), chunk.data(), last);
    out.append(chunk.data(), r.written);
    pending.erase(0, r.read);
    if (last && !pending.empty()) ADD_FAILURE() << "input left unread at the end";
    if (last) break;
  }
  return out;
}

TEST(FusedUtf8Test, OnePassEqualsTwoPassesWholeAndChunked) {
  std::mt19937 random(20261215);
  for (unsigned number :
       {936u, 950u, 932u, 1252u, 65001u, 54936u, 1200u, 1201u, kCodePageBig5Hkscs, kCodePageAscii,
        kCodePageLatin1, kCodePageUtf32Le, kCodePageUtf32Be, kCodePageHz}) {
    const CodePage& page = *CodePage::find(number);
    const CodePage& utf8 = *CodePage::find(65001);
    for (int round = 0; round < 200 + 10; ++round) {
      const std::string bytes = randomBytes(random, page, random() % 40);
      const std::string expectedUtf8 = encode(utf8, decode(page, bytes));
      std::string out(CodePage::maxUtf8FromBytes(bytes.size()), '\0');
      out.resize(page.decodeToUtf8(bytes.data(), bytes.size(), out.data()).written);
      ASSERT_EQ(out, expectedUtf8) << number;
      ASSERT_EQ(convertInChunks(random, bytes, 3,
                                [&](const char* s, size_t n, char* d, bool last) {
                                  return page.decodeToUtf8(s, n, d, last);
                                }),
                expectedUtf8)
          << number;

      const std::string utf8Text = round < 10 ? "a" + kUtf8Edges[round] + "b" + kUtf8Edges[round]
                                              : randomBytes(random, utf8, random() % 40);
      const std::string expectedBytes = encode(page, decode(utf8, utf8Text));
      out.assign(page.maxEncodedBytesFromUtf8(utf8Text.size()) + 4, '\0');
      out.resize(page.encodeFromUtf8(utf8Text.data(), utf8Text.size(), out.data()).written);
      ASSERT_EQ(out, expectedBytes) << number;
      ASSERT_EQ(convertInChunks(random, utf8Text, page.maxEncodedBytesFromUtf8(1),
                                [&](const char* s, size_t n, char* d, bool last) {
                                  return page.encodeFromUtf8(s, n, d, last);
                                }),
                expectedBytes)
          << number;
    }
  }
}

// Long random text, so that the block paths (64 bytes of a double-byte code page at a time, four
// UTF-8 characters at a time, sixteen UTF-16 units at a time) run, compared with the same input
// fed a few bytes at a time, which only the character-by-character code sees. The text is dense
// in what the blocks must hand over: lead bytes at the end of a block, runs of lead bytes, bad
// pairs whose second byte is ASCII, zero bytes, single bytes such as 936's 80 and FF.
std::string denseBytes(std::mt19937& random, const CodePage& page, size_t length) {
  std::string out;
  while (out.size() < length) {
    switch (random() % 6) {
      case 0:
        out += static_cast<char>(0x80 + random() % 128);
        break;
      case 1:
        out += static_cast<char>(random() % 16 == 0 ? 0 : 0x20 + random() % 96);
        break;
      default:
        out += randomBytes(random, page, 1);
    }
  }
  return out;
}

template <typename Unit, typename Convert>
std::basic_string<Unit> inSmallChunks(std::mt19937& random, const std::string& input,
                                      size_t worstPerByte, Convert convert) {
  std::basic_string<Unit> out;
  std::string pending;
  size_t next = 0;
  for (bool last = false; !last;) {
    const size_t take = std::min<size_t>(input.size() - next, 1 + random() % 8);
    pending.append(input, next, take);
    next += take;
    last = next == input.size();
    std::basic_string<Unit> chunk(pending.size() * worstPerByte + 4, 0);
    const CodecResult r = convert(pending.data(), pending.size(), chunk.data(), last);
    out.append(chunk.data(), r.written);
    pending.erase(0, r.read);
  }
  EXPECT_TRUE(pending.empty());
  return out;
}

TEST(BlockPathTest, LongTextEqualsTheSameFedAFewBytesAtATime) {
  std::mt19937 random(1215);
  const CodePage& utf8 = *CodePage::find(65001);
  for (unsigned number : {936u, 950u, 932u, 949u, 54936u, 1200u, 1201u, kCodePageBig5Hkscs,
                          kCodePageLatin1, kCodePageUtf32Le, kCodePageUtf32Be, kCodePageHz}) {
    const CodePage& page = *CodePage::find(number);
    for (int round = 0; round < 150; ++round) {
      SCOPED_TRACE(testing::Message() << number << " round " << round);
      const std::string bytes = denseBytes(random, page, 60 + random() % 400);
      const std::u16string units = decode(page, bytes);
      ASSERT_EQ(units, (inSmallChunks<char16_t>(random, bytes, 1,
                                                [&](const char* s, size_t n, char16_t* d, bool l) {
                                                  return page.decode(s, n, d, l);
                                                })));
      ASSERT_EQ(page.decodedLength(bytes.data(), bytes.size()), units.size());
      std::string text(CodePage::maxUtf8FromBytes(bytes.size()), '\0');
      text.resize(page.decodeToUtf8(bytes.data(), bytes.size(), text.data()).written);
      ASSERT_EQ(text, encode(utf8, units));

      // Back: the decoded text (all characters the code page has) with random UTF-8 mixed in.
      const std::string& edge = kUtf8Edges[round % std::size(kUtf8Edges)];
      const std::string mixed =
          text + edge + text + randomBytes(random, utf8, random() % 40) + edge + text;
      std::string encoded(page.maxEncodedBytesFromUtf8(mixed.size()), '\0');
      encoded.resize(page.encodeFromUtf8(mixed.data(), mixed.size(), encoded.data()).written);
      ASSERT_EQ(encoded, (inSmallChunks<char>(random, mixed, page.maxEncodedBytesFromUtf8(1),
                                              [&](const char* s, size_t n, char* d, bool l) {
                                                return page.encodeFromUtf8(s, n, d, l);
                                              })));
      const std::u16string wide = decode(utf8, mixed);
      ASSERT_EQ(encode(page, wide), encoded);
      ASSERT_EQ(page.encodedLength(wide.data(), wide.size()), encoded.size());
    }
  }
}

// Code page to code page in one pass: the bytes of decoding then encoding, whole, in small
// chunks and through the block paths, with each lost character counted once.
TEST(TranscodeTest, OnePassEqualsDecodeThenEncode) {
  std::mt19937 random(20261216);
  const unsigned pairs[][2] = {{950, 936},     {936, 950},     {932, 936},    {949, 950},
                               {1252, 936},    {936, 1252},    {936, 65001},  {65001, 950},
                               {54936, 936},   {936, 54936},   {54936, 1200}, {1201, 54936},
                               {54936, 65001}, {65001, 54936}, {1200, 1201},  {65001, 1200},
                               {kCodePageBig5Hkscs, 950}, {54936, kCodePageBig5Hkscs},
                               {kCodePageBig5Hkscs, 65001}, {65001, kCodePageBig5Hkscs},
                               {kCodePageLatin1, 936},      {936, kCodePageAscii},
                               {kCodePageUtf32Be, 54936},   {65001, kCodePageUtf32Le},
                               {kCodePageUtf32Le, 1201},    {kCodePageHz, 936},
                               {936, kCodePageHz},          {kCodePageHz, 65001},
                               {65001, kCodePageHz},        {kCodePageHz, kCodePageHz}};
  for (const auto& pair : pairs) {
    const CodePage& from = *CodePage::find(pair[0]);
    const CodePage& to = *CodePage::find(pair[1]);
    const size_t worst = to.maxEncodedBytes(1);
    for (int round = 0; round < 300; ++round) {
      SCOPED_TRACE(testing::Message() << pair[0] << " -> " << pair[1] << " round " << round);
      const std::string bytes = round % 2 == 0 ? randomBytes(random, from, random() % 40)
                                               : denseBytes(random, from, 60 + random() % 400);
      std::u16string units(bytes.size(), u'\0');
      const CodecResult decoded = from.decode(bytes.data(), bytes.size(), units.data());
      units.resize(decoded.written);
      std::string expected(to.maxEncodedBytes(units.size()), '\0');
      const CodecResult encoded = to.encode(units.data(), units.size(), expected.data());
      expected.resize(encoded.written);

      std::string out(to.maxEncodedBytes(bytes.size()), '\0');
      const CodecResult r = from.transcode(to, bytes.data(), bytes.size(), out.data());
      out.resize(r.written);
      ASSERT_EQ(out, expected);
      EXPECT_EQ(r.read, bytes.size());
      ASSERT_EQ(inSmallChunks<char>(random, bytes, worst,
                                    [&](const char* s, size_t n, char* d, bool l) {
                                      return from.transcode(to, s, n, d, l);
                                    }),
                expected);
      if (pair[0] == 65001 || pair[1] == 65001) continue;  // counted as the UTF-8 paths count
      size_t lacking = 0;
      for (size_t k = 0; k < units.size(); ++k) {
        // One character, a surrogate pair included, encoded alone.
        const size_t length =
            k + 1 < units.size() && units[k] >= 0xD800 && units[k] < 0xDC00 ? 2 : 1;
        char alone[8];
        lacking += units[k] != 0xFFFD && to.encode(&units[k], length, alone).replaced != 0;
        k += length - 1;
      }
      EXPECT_EQ(r.replaced, decoded.replaced + lacking);
    }
  }
}

}  // namespace
}  // namespace hanverto

namespace hanverto {
namespace {

// The measuring calls count without writing; the count must be what a write produces.
TEST(MeasuringTest, LengthsEqualWhatDecodeAndEncodeWrite) {
  std::mt19937 random(7);
  const char16_t units[] = u"a\r中文①\u0E01\uFFFD\xD83D\xDE00\xDC00";
  for (unsigned number :
       {936u, 950u, 932u, 1252u, 65001u, 54936u, 1200u, 1201u, kCodePageBig5Hkscs, kCodePageAscii,
        kCodePageLatin1, kCodePageUtf32Le, kCodePageUtf32Be, kCodePageHz}) {
    const CodePage& page = *CodePage::find(number);
    for (int round = 0; round < 500; ++round) {
      const std::string bytes = randomBytes(random, page, random() % 40);
      EXPECT_EQ(page.decodedLength(bytes.data(), bytes.size()), decode(page, bytes).size());
      std::u16string text;
      for (size_t k = random() % 20; k > 0; --k) text += units[random() % (std::size(units) - 1)];
      EXPECT_EQ(page.encodedLength(text.data(), text.size()), encode(page, text).size());
    }
  }
}

// Ill-formed UTF-8 is one replaced character whether the target writes it as U+FFFD (GB 18030,
// UTF-16) or lacks U+FFFD and writes '?' (the table code pages, Big5-HKSCS): never counted twice.
TEST(MeasuringTest, IllFormedUtf8IsCountedOnceInEveryTarget) {
  const std::string text = "a\xC3(b";
  for (const Encoding& row : encodings()) {
    const CodePage& page = *CodePage::find(row.number);
    std::string out(page.maxEncodedBytesFromUtf8(text.size()), '\0');
    const CodecResult r = page.encodeFromUtf8(text.data(), text.size(), out.data());
    EXPECT_EQ(r.replaced, 1u) << row.name;
    EXPECT_EQ(r.firstReplaced, 1u) << row.name;
  }
}

// UTF-8 is measured, and copied as UTF-8, 1 KiB at a time: a sequence that a chunk boundary cuts
// is still one character, counted once and copied whole, wherever it is cut.
TEST(MeasuringTest, Utf8AcrossTheKibibyteChunksCountsEachCharacterOnce) {
  const CodePage& utf8 = *CodePage::find(65001);
  const struct {
    const char* bytes;
    size_t units;
  } sequences[] = {{"\xC3\xA9", 1}, {"\xE4\xB8\xAD", 1}, {"\xF0\x9F\x98\x80", 2}};
  for (const auto& sequence : sequences) {
    const std::string bytes = sequence.bytes;
    for (size_t boundary : {size_t{1024}, size_t{2048}}) {
      // Starting from the one ending just before the boundary to the one starting on it.
      for (size_t start = boundary - bytes.size(); start <= boundary; ++start) {
        const std::string text = std::string(start, 'a') + bytes + std::string(100, 'b');
        const size_t units = start + sequence.units + 100;
        SCOPED_TRACE(std::to_string(bytes.size()) + " bytes at " + std::to_string(start));
        EXPECT_EQ(utf8.decodedLength(text.data(), text.size()), units);
        EXPECT_EQ(decode(utf8, text).size(), units);
        std::string copy(3 * text.size(), '\0');
        const CodecResult r = utf8.decodeToUtf8(text.data(), text.size(), copy.data());
        EXPECT_EQ(copy.substr(0, r.written), text);
        EXPECT_EQ(r.replaced, 0u);
      }
    }
  }
}

}  // namespace
}  // namespace hanverto

namespace hanverto {
namespace {

std::u16string decodeEscaping(const CodePage& page, const std::string& bytes, CodecResult* r) {
  std::u16string out(CodePage::maxDecodedUnits(bytes.size()), u'\0');
  *r = page.decodeEscapingBytes(bytes.data(), bytes.size(), out.data());
  out.resize(r->written);
  return out;
}

// Each byte that forms no character comes out as its escape, where decode() writes one U+FFFD
// for the piece it belongs to.
TEST(EscapingDecodeTest, EscapesEachByteOfWhatFormsNoCharacter) {
  const struct {
    const char* name;
    unsigned codePage;
    std::string bytes;
    std::u16string expected;
  } cases[] = {
      {"UTF-8 of 中 read as GB: a lead byte at the end", 936, "\xE4\xB8\xAD", u"涓\xDCAD"},
      {"lead before a line feed", 936, "\xD6\nx", u"\xDCD6\nx"},
      {"lead before a byte that is no trail", 936, "\x81\xFFx", u"\xDC81\xDCFFx"},
      {"bad Big5 pair then a pair", 950, "\xA3\xE2\xA4\xA4", u"\xDCA3\xDCE2中"},
      {"Big5 trail out of range", 950, "\xA4\x80\x41", u"\xDCA4\xDC80\x41"},
      {"Shift-JIS lead before a space", 932, "\x81 ", u"\xDC81 "},
      {"valid text", 936, "\xD6\xD0\x80\xFF", u"中\u20AC\uF8F5"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CodecResult escaping;
    EXPECT_EQ(decodeEscaping(*CodePage::find(c.codePage), c.bytes, &escaping), c.expected);
    const CodecResult plain =
        CodePage::find(c.codePage)
            ->decode(c.bytes.data(), c.bytes.size(), std::u16string(c.bytes.size(), u'\0').data());
    EXPECT_EQ(escaping.replaced, plain.replaced);
    EXPECT_EQ(escaping.firstReplaced, plain.firstReplaced);
  }
}

// On random bytes, the escaping decode is decode() with each U+FFFD replaced by the escapes of
// exactly the bytes it stood for (found by walking the input along the decoded characters),
// whole and fed a few bytes at a time.
TEST(EscapingDecodeTest, EqualsDecodeWithTheBytesOfEachReplacement) {
  std::mt19937 random(1216);
  for (unsigned number : {936u, 950u, 932u, 949u, 1252u}) {
    const CodePage& page = *CodePage::find(number);
    for (int round = 0; round < 300; ++round) {
      SCOPED_TRACE(testing::Message() << number << " round " << round);
      const std::string bytes = denseBytes(random, page, random() % 300);
      const std::u16string plain = decode(page, bytes);
      CodecResult r;
      const std::u16string escaped = decodeEscaping(page, bytes, &r);
      const CodecResult p =
          page.decode(bytes.data(), bytes.size(), std::u16string(bytes.size(), u'\0').data());
      ASSERT_EQ(r.read, p.read);
      ASSERT_EQ(r.replaced, p.replaced);
      ASSERT_EQ(r.firstReplaced, p.firstReplaced);
      size_t at = 0, e = 0;  // in bytes and in escaped
      for (const char16_t c : plain) {
        if (c != u'\uFFFD') {
          ASSERT_EQ(escaped.at(e++), c) << "at byte " << at;
          const int32_t encoded = page.encodeChar(c);
          ASSERT_GE(encoded, 0);
          at += encoded > 0xFF ? 2 : 1;
          continue;
        }
        // The piece: a lead byte and the non-ASCII byte after it, or one byte.
        char16_t unit;
        const bool lead = at + 1 < bytes.size() && bytes[at + 1] & 0x80 &&
                          page.decode(&bytes[at], 1, &unit, /*last=*/false).read == 0;
        for (const size_t end = at + (lead ? 2 : 1); at < end; ++at) {
          ASSERT_EQ(escaped.at(e++), kFirstByteEscape + static_cast<unsigned char>(bytes[at]))
              << "at byte " << at;
        }
      }
      ASSERT_EQ(e, escaped.size());
      ASSERT_EQ(at, bytes.size());
      ASSERT_EQ(escaped, (inSmallChunks<char16_t>(
                             random, bytes, 1, [&](const char* s, size_t n, char16_t* d, bool l) {
                               return page.decodeEscapingBytes(s, n, d, l);
                             })));
    }
  }
}

}  // namespace
}  // namespace hanverto
