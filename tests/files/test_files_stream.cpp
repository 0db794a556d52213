// The streaming conversion behind hanverto-convert: whole-text results against the library's
// own whole-string conversions, any split into pieces against the whole, and where losses and
// ill-formed UTF-8 are reported.

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "files/stream_converter.h"
#include "conversion/big5_gb.h"
#include "conversion/codepage.h"
#include "conversion/encodings.h"
#include "conversion/gb_utf8.h"
#include "conversion/script_conversion.h"
#include "conversion/script_mapping_unicode.h"

namespace hanverto::files {
namespace {

using namespace std::string_literals;

// Any code page, UTF-16 too (which the Windows-style services refuse), through CodePage.
std::u16string decodeWhole(const std::string& bytes, unsigned codePage) {
  std::u16string units(bytes.size(), u'\0');
  units.resize(CodePage::find(codePage)->decode(bytes.data(), bytes.size(), units.data()).written);
  return units;
}

std::string encodeWhole(const std::u16string& units, unsigned codePage) {
  const CodePage& page = *CodePage::find(codePage);
  std::string bytes(page.maxEncodedBytes(units.size()), '\0');
  bytes.resize(page.encode(units.data(), units.size(), bytes.data()).written);
  return bytes;
}

std::string toCodePage(const std::string& utf8, unsigned codePage) {
  return codePage == 65001 ? utf8 : encodeWhole(decodeWhole(utf8, 65001), codePage);
}

// Pieces of text, in UTF-8: both scripts, phrases whose mapping needs context, line breaks of
// every kind, a zero byte, characters Big5 lacks (pinyin, simplified-only forms), U+FEFF.
const char* const kSnippets[] = {"中华人民共和国",
                                 "漢字與汉字",
                                 "这是一个测试。",
                                 "這是一個測試！",
                                 "头发和發展",
                                 "後來的后面",
                                 "乾隆皇帝",
                                 "干燥",
                                 "台灣",
                                 "臺灣",
                                 "Hello, world",
                                 " ",
                                 "\r\n",
                                 "\n",
                                 "\r",
                                 "\t",
                                 "a\\b'\"",
                                 "zhōng wén ā",
                                 "€…—“”",
                                 "\xEF\xBB\xBF",
                                 "〡〢",
                                 "ＡＢＣ１２３",
                                 "㐀"};
// Bytes that form no character of the code page they are put into, with neighbours that catch
// a decoder swallowing them: a lead byte before ASCII, a lone high byte, a lead byte at the end.
const char* const kBadGb[] = {"\x81", "\x81\\", "\xA1\x7F", "\xFE\"", "\x81\n"};
const char* const kBadBig5[] = {"\x81", "\xA1'", "\xFF", "\xC8\x40", "\xF9\n"};
const char* const kBadUtf8[] = {"\xC3", "\xE4\xB8", "\xF0\x9F", "\xC0\x80", "\xED\xA0\x80", "\xFF"};
// GB 18030: four-byte forms cut short or without a character, bytes that start nothing.
const char* const kBadGb18030[] = {"\x81\x30",         "\x81\x30\x81",   "\x80",
                                   "\x84\x31\xA5\x30", "\x81\x30\x81\n", "\xFE\""};
// UTF-16LE: lone surrogates, and a byte that shifts the rest.
const std::string kBadUtf16[] = {"\x00\xD8"s, "\x00\xDC"s, "\x3D\xD8\x41\x00"s, "\xFF"s};
// Characters that only GB 18030 and UTF-16 have of all these code pages: four-byte GB 18030 forms,
// pairs of surrogates, the euro sign GB 18030 writes in two bytes, private use.
const char* const kSnippetsBeyondGbk[] = {"😀表情", "\u0080\u00A5", "𠀀𪚥", "€", "\uE000", "\uFFFD"};

struct TextKind {
  unsigned codePage;
  bool badBytes;    // mix in bytes that form no character
  bool leadingBom;  // start with a UTF-8 byte-order mark
};

// A random text of about `size` bytes in the code page, ending wherever the last piece ends (so
// sometimes with an incomplete character).
std::string randomText(const TextKind& kind, size_t size, std::mt19937& rng) {
  std::string text = kind.leadingBom ? "\xEF\xBB\xBF" : "";
  const auto pick = [&rng](size_t n) {
    return std::uniform_int_distribution<size_t>(0, n - 1)(rng);
  };
  while (text.size() < size) {
    const size_t roll = pick(20);
    if (roll == 0) {
      text += '\0';
    } else if (roll == 1 && kind.badBytes) {
      if (kind.codePage == 1200) {
        text += kBadUtf16[pick(std::size(kBadUtf16))];
        continue;
      }
      const char* const* bad = kind.codePage == 936     ? kBadGb
                               : kind.codePage == 950   ? kBadBig5
                               : kind.codePage == 54936 ? kBadGb18030
                                                        : kBadUtf8;
      const size_t count = kind.codePage == 65001   ? std::size(kBadUtf8)
                           : kind.codePage == 54936 ? std::size(kBadGb18030)
                                                    : std::size(kBadGb);
      text += bad[pick(count)];
    } else if (roll == 2 && (kind.codePage == 54936 || kind.codePage == 1200)) {
      text += toCodePage(kSnippetsBeyondGbk[pick(std::size(kSnippetsBeyondGbk))], kind.codePage);
    } else {
      const std::string snippet = kSnippets[pick(std::size(kSnippets))];
      if (kind.codePage != 65001 && snippet == "\xEF\xBB\xBF") continue;  // not in GB or Big5
      text += toCodePage(snippet, kind.codePage);
    }
  }
  return text;
}

// The library's whole-string conversions read up to a zero byte; the command converts all of
// its input, so the reference converts each zero-separated part.
template <typename Convert>
std::string eachPart(const std::string& text, Convert convert) {
  std::string out;
  size_t start = 0;
  for (;;) {
    const size_t zero = text.find('\0', start);
    out +=
        convert(text.substr(start, zero == std::string::npos ? std::string::npos : zero - start));
    if (zero == std::string::npos) return out;
    out += '\0';
    start = zero + 1;
  }
}

std::string withoutLeadingBom(const std::string& text) {
  return text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? text.substr(3) : text;
}

// What the library says the whole text converts to.
std::string libraryConversion(const ConversionRequest& request, const std::string& text) {
  switch (request.command) {
    case Command::Gb2Utf8:
      return GbToUtf8(text, request.gbCodePage);
    case Command::Utf82Gb:
      return Utf8ToGb(withoutLeadingBom(text), request.gbCodePage).text;
    case Command::Gb2Big5:
      return eachPart(text, [](const std::string& s) { return GB2Big5(s); });
    case Command::Big52Gb:
      return eachPart(text, [](const std::string& s) { return Big52GB(s); });
    case Command::Chs2Cht:
    case Command::Cht2Chs:
      if (request.textEncoding != 936) {
        // Decoded, mapped and encoded back whole; "UTF-16" without a mark is little-endian.
        const unsigned page = request.textEncoding == kCodePageUtf16 ? 1200 : request.textEncoding;
        std::u16string units = decodeWhole(text, page);
        mapScriptUtf16(request.command == Command::Chs2Cht ? ScriptTarget::Traditional
                                                           : ScriptTarget::Simplified,
                       units.data(), units.size(), units.data());
        return encodeWhole(units, page);
      }
      if (request.command == Command::Chs2Cht) {
        return eachPart(text, [](const std::string& s) { return GBChs2Cht(s); });
      }
      return eachPart(text, [](const std::string& s) { return GBCht2Chs(s); });
    case Command::Transcode:
      if (!isByteString(findEncoding(request.from)->scheme) ||
          !isByteString(findEncoding(request.to)->scheme)) {
        return encodeWhole(
            decodeWhole(request.from == 65001 ? withoutLeadingBom(text) : text, request.from),
            request.to);
      }
      return WideToCodePage(
          CodePageToWide(request.from == 65001 ? withoutLeadingBom(text) : text, request.from),
          request.to);
  }
  return {};
}

// chs2cht or cht2chs on text in `encoding`.
ConversionRequest inEncoding(Command command, unsigned encoding) {
  ConversionRequest request{command};
  request.textEncoding = encoding;
  return request;
}

struct StreamCase {
  const char* name;
  ConversionRequest request;
  TextKind text;
};

const StreamCase kStreamCases[] = {
    {"gb2utf8", {Command::Gb2Utf8}, {936, true, false}},
    {"utf82gb", {Command::Utf82Gb}, {65001, false, true}},
    {"utf82gb_big5_side", {Command::Utf82Gb, 0, 0, 950}, {65001, false, false}},
    {"gb2big5", {Command::Gb2Big5}, {936, true, false}},
    {"big52gb", {Command::Big52Gb}, {950, true, false}},
    {"chs2cht", {Command::Chs2Cht}, {936, true, false}},
    {"cht2chs", {Command::Cht2Chs}, {936, true, false}},
    {"transcode_utf8_to_big5", {Command::Transcode, 65001, 950}, {65001, true, true}},
    {"transcode_utf8_to_utf8", {Command::Transcode, 65001, 65001}, {65001, true, false}},
    {"transcode_big5_to_gb", {Command::Transcode, 950, 936}, {950, true, false}},
    {"transcode_gb18030_to_utf8", {Command::Transcode, 54936, 65001}, {54936, true, false}},
    {"transcode_utf8_to_gb18030", {Command::Transcode, 65001, 54936}, {65001, true, true}},
    {"transcode_gb18030_to_gbk", {Command::Transcode, 54936, 936}, {54936, true, false}},
    {"transcode_gb18030_to_utf16le", {Command::Transcode, 54936, 1200}, {54936, true, false}},
    {"transcode_utf16le_to_gb18030", {Command::Transcode, 1200, 54936}, {1200, true, false}},
    {"transcode_utf16_to_utf8", {Command::Transcode, kCodePageUtf16, 65001}, {1200, true, false}},
    {"transcode_utf16le_to_big5", {Command::Transcode, 1200, 950}, {1200, true, false}},
    {"transcode_utf8_to_utf16be", {Command::Transcode, 65001, 1201}, {65001, true, true}},
    {"transcode_utf8_to_big5_hkscs",
     {Command::Transcode, 65001, kCodePageBig5Hkscs},
     {65001, true, true}},
    {"transcode_big5_hkscs_to_gb18030",
     {Command::Transcode, kCodePageBig5Hkscs, 54936},
     {950, true, false}},
    {"gb2utf8_gb18030_side", {Command::Gb2Utf8, 0, 0, 54936}, {54936, true, false}},
    {"utf82gb_gb18030_side", {Command::Utf82Gb, 0, 0, 54936}, {65001, false, true}},
    {"chs2cht_utf8", inEncoding(Command::Chs2Cht, 65001), {65001, true, true}},
    {"cht2chs_utf8", inEncoding(Command::Cht2Chs, 65001), {65001, true, false}},
    {"chs2cht_gb18030", inEncoding(Command::Chs2Cht, 54936), {54936, true, false}},
    {"cht2chs_utf16le", inEncoding(Command::Cht2Chs, 1200), {1200, true, false}},
    {"chs2cht_utf16", inEncoding(Command::Chs2Cht, kCodePageUtf16), {1200, true, false}},
};

class StreamConversion : public testing::TestWithParam<StreamCase> {};

std::string show(const std::string& bytes) {
  std::string out;
  char hex[4];
  for (unsigned char c : bytes.substr(0, 64)) {
    std::snprintf(hex, sizeof hex, "%02X ", c);
    out += hex;
  }
  return out;
}

TEST_P(StreamConversion, WholeTextMatchesTheLibrary) {
  std::mt19937 rng(7);
  for (size_t size : {0, 1, 5, 200, 5000}) {
    const std::string text = randomText(GetParam().text, size, rng);
    EXPECT_EQ(convertWhole(GetParam().request, text), libraryConversion(GetParam().request, text))
        << "input " << show(text);
  }
}

// Feeds the text in pieces of random sizes, passing back what each call leaves unread, as the
// program does; the result and the loss report must be those of the whole text.
TEST_P(StreamConversion, AnyPiecesGiveTheWholeResult) {
  const ConversionRequest& request = GetParam().request;
  for (unsigned seed = 1; seed <= 12; ++seed) {
    std::mt19937 rng(seed);
    const std::string text = randomText(GetParam().text, seed % 3 == 0 ? 300000 : 3000, rng);
    StreamConverter whole(request);
    ByteBuffer wholeOut;
    whole.convert(text.data(), text.size(), true, wholeOut);

    StreamConverter pieces(request);
    ByteBuffer out;
    std::string pending;
    size_t at = 0;
    while (at < text.size()) {
      const unsigned range = std::uniform_int_distribution<unsigned>(0, 2)(rng);
      const size_t most = range == 0 ? 4 : range == 1 ? 64 : 70000;
      const size_t n =
          std::min(text.size() - at, std::uniform_int_distribution<size_t>(1, most)(rng));
      pending.append(text, at, n);
      at += n;
      pending.erase(0, pieces.convert(pending.data(), pending.size(), false, out));
      // What is held back is part of one character (or of a byte-order mark), never more.
      ASSERT_LE(pending.size(), 3u) << "seed " << seed << " at " << at;
    }
    pieces.convert(pending.data(), pending.size(), true, out);

    ASSERT_EQ(std::string(out.data(), out.size()), std::string(wholeOut.data(), wholeOut.size()))
        << "seed " << seed;
    for (auto tally : {&StreamConverter::invalid, &StreamConverter::unmappable}) {
      const LossTally a = (whole.*tally)();
      const LossTally b = (pieces.*tally)();
      EXPECT_EQ(a.count, b.count) << "seed " << seed;
      EXPECT_EQ(a.firstOffset, b.firstOffset) << "seed " << seed;
      EXPECT_EQ(a.firstLine, b.firstLine) << "seed " << seed;
      EXPECT_EQ(a.firstChar, b.firstChar) << "seed " << seed;
    }
  }
}

// GoogleTest and ctest name each case by this, not by the bytes of the row.
void PrintTo(const StreamCase& c, std::ostream* os) { *os << c.name; }

INSTANTIATE_TEST_SUITE_P(Commands, StreamConversion, testing::ValuesIn(kStreamCases),
                         [](const testing::TestParamInfo<StreamCase>& info) {
                           return std::string(info.param.name);
                         });

// Runs the text whole and byte by byte; both must give `expected` and the same tallies.
struct LossCase {
  const char* name;
  ConversionRequest request;
  std::string input;
  std::string expected;
  LossTally invalid;
  LossTally unmappable;
};

const LossCase kLossCases[] = {
    {"gb_lead_byte_before_line_break",
     {Command::Gb2Utf8},
     "a\r\n\x81\nb"s,
     "a\r\n\xEF\xBF\xBD\nb",
     {1, 3, 2},
     {}},
    {"gb_lead_byte_at_the_end",
     {Command::Gb2Utf8},
     "ab\n\n\x81"s,
     "ab\n\n\xEF\xBF\xBD",
     {1, 4, 3},
     {}},
    // "这" (U+8FD9) and "ā" have no Big5 form; U+8FD9 is also not one the mapping changes.
    {"gb_characters_big5_lacks",
     {Command::Transcode, 936, 950},
     "ok\n"s + toCodePage("这ā", 936),
     "ok\n??",
     {},
     {2, 3, 2, 0x8FD9}},
    // A lead byte before a space (no trail byte) becomes U+FFFD and then '?' in Big5: counted once,
    // as invalid.
    {"gb_invalid_then_unmappable",
     {Command::Transcode, 936, 950},
     "\x81 x"s + toCodePage("ā", 936),
     "? x?",
     {1, 0, 1},
     {1, 3, 1, 0x0101}},
    {"big5_user_defined_area_is_not_in_gb",
     {Command::Big52Gb},
     "\n\n\x81\x40"s,
     "\n\n?",
     {},
     {1, 2, 3, 0xEEB8}},
    {"utf8_beyond_the_bmp",
     {Command::Utf82Gb},
     "x\xF0\x9F\x98\x80y"s,
     "x?y",
     {},
     {1, 1, 1, 0x1F600}},
    {"byte_order_mark_at_the_start_is_dropped",
     {Command::Utf82Gb},
     "\xEF\xBB\xBF"
     "A"s,
     "A",
     {},
     {}},
    // Only the very start holds a byte-order mark; later, U+FEFF is a character GB lacks.
    {"byte_order_mark_later_is_text",
     {Command::Utf82Gb},
     "\xEF\xBB\xBF\xEF\xBB\xBF"
     "A\xEF\xBB\xBF"s,
     "?A?",
     {},
     {2, 3, 1, 0xFEFF}},
    {"utf8_invalid_for_transcode",
     {Command::Transcode, 65001, 936},
     "ab\xC3(x"s,
     "ab?(x",
     {1, 2, 1},
     {}},
    // GB 18030: a four-byte form cut short is one U+FFFD for its lead byte; the rest is read again.
    {"gb18030_cut_four_byte_form",
     {Command::Transcode, 54936, 65001},
     "a\n\x81\x30\x81\n"s,
     "a\n\xEF\xBF\xBD"
     "0\xEF\xBF\xBD\n",
     {2, 2, 2},
     {}},
    {"gb18030_emoji_and_euro",
     {Command::Transcode, 54936, 65001},
     "\xB1\xED\xC7\xE9\x94\x39\xFC\x36\xA2\xE3"s,
     "表情😀€",
     {},
     {}},
    {"gb18030_private_use_without_code",
     {Command::Transcode, 65001, 54936},
     "x\n\xEE\x9E\x8D"s,
     "x\n?",
     {},
     {1, 2, 2, 0xE78D}},
    // Invalid UTF-8 becomes U+FFFD, which GB 18030 has.
    {"utf8_invalid_for_gb18030",
     {Command::Transcode, 65001, 54936},
     "a\xC3("s,
     "a\x84\x31\xA4\x37(",
     {1, 1, 1},
     {}},
    {"utf16_le_mark_decides",
     {Command::Transcode, kCodePageUtf16, 65001},
     "\xFF\xFE"
     "a\0"s,
     "a",
     {},
     {}},
    {"utf16_be_mark_decides",
     {Command::Transcode, kCodePageUtf16, 65001},
     "\xFE\xFF\0a\xD8\x3D\xDE\x00"s,
     "a😀",
     {},
     {}},
    {"utf16_without_mark_is_little_endian",
     {Command::Transcode, kCodePageUtf16, 65001},
     "a\0-N"s,
     "a中",
     {},
     {}},
    // Only the very start holds a byte-order mark; later, U+FEFF is a character.
    {"utf16le_drops_only_its_leading_mark",
     {Command::Transcode, 1200, 65001},
     "\xFF\xFE"
     "a\0\xFF\xFE"s,
     "a\xEF\xBB\xBF",
     {},
     {}},
    {"utf16be_keeps_a_little_endian_mark_as_text",
     {Command::Transcode, 1201, 65001},
     "\xFF\xFE"s,
     "\xEF\xBF\xBE",
     {},
     {}},
    {"utf16_output_starts_with_a_mark",
     {Command::Transcode, 65001, kCodePageUtf16},
     "a中"s,
     "\xFF\xFE"
     "a\0-N"s,
     {},
     {}},
    {"utf16_output_of_nothing_is_nothing",
     {Command::Transcode, 65001, kCodePageUtf16},
     ""s,
     "",
     {},
     {}},
    {"utf16_lone_surrogate_and_odd_byte",
     {Command::Transcode, 1200, 65001},
     "a\0\x00\xD8\n\0z"s,
     "a\xEF\xBF\xBD\n\xEF\xBF\xBD",
     {2, 2, 1},
     {}},
    // Lines are counted in U+000A units, not in 0x0A bytes (上 is 0A 4E).
    {"utf16_lines_count_line_feed_units",
     {Command::Transcode, 1200, 65001},
     "\x0A\x4E\n\0\x00\xD8"s,
     "上\n\xEF\xBF\xBD",
     {1, 4, 2},
     {}},
    {"utf16be_lines_count_line_feed_units",
     {Command::Transcode, kCodePageUtf16, 936},
     "\xFE\xFF\x4E\x0A\0\n\x00\xE9"s,
     "\xC9\xCF\n\xA8\xA6",
     {},
     {}},
    {"utf16be_unmappable_on_line_two",
     {Command::Transcode, 1201, 936},
     "\x4E\x0A\0\n\xD8\x3D\xDE\x00"s,
     "\xC9\xCF\n?",
     {},
     {1, 4, 2, 0x1F600}},
    // UTF-32: a mark decides for "UTF-32" and starts its output; lines are U+000A units (U+010A
    // holds a 0A byte); a value past U+10FFFF and a cut unit are invalid input.
    {"utf32_be_mark_decides",
     {Command::Transcode, kCodePageUtf32, 65001},
     "\0\0\xFE\xFF\0\0\0a\0\x01\xF6\x00"s,
     "a😀",
     {},
     {}},
    {"utf32_without_mark_is_little_endian",
     {Command::Transcode, kCodePageUtf32, 65001},
     "a\0\0\0-N\0\0"s,
     "a中",
     {},
     {}},
    {"utf32le_drops_only_its_leading_mark",
     {Command::Transcode, kCodePageUtf32Le, 65001},
     "\xFF\xFE\0\0a\0\0\0\xFF\xFE\0\0"s,
     "a\xEF\xBB\xBF",
     {},
     {}},
    {"utf32_output_starts_with_a_mark",
     {Command::Transcode, 65001, kCodePageUtf32},
     "a中"s,
     "\xFF\xFE\0\0a\0\0\0-N\0\0"s,
     {},
     {}},
    {"utf32_invalid_units_and_lines",
     {Command::Transcode, kCodePageUtf32Le, 65001},
     "\x0A\x01\0\0\n\0\0\0\0\0\x11\0z\0"s,
     "\xC4\x8A\n\xEF\xBF\xBD\xEF\xBF\xBD",
     {2, 8, 2},
     {}},
    // HZ: a run of GB text read whole at any split; a lead byte cut at the end is invalid; the
    // first character the target lacks is placed in a text read from its shift state.
    {"hz_to_utf8",
     {Command::Transcode, kCodePageHz, 65001},
     "a~{VPND~}\n~{VP\n"s,
     "a中文\n中\xEF\xBF\xBD",
     {1, 14, 2},
     {}},
    {"hz_to_ascii",
     {Command::Transcode, kCodePageHz, kCodePageAscii},
     "a\n~{\x81\x81VP~}b"s,
     "a\n??b",
     {1, 4, 2},
     {1, 6, 2, 0x4E2D}},
    {"utf8_to_hz",
     {Command::Transcode, 65001, kCodePageHz},
     "a中€\n中"s,
     "a~{VP~}?\n~{VP",
     {},
     {1, 4, 1, 0x20AC}},
    {"latin1_to_ascii",
     {Command::Transcode, kCodePageLatin1, kCodePageAscii},
     "caf\xE9\n\xFF"s,
     "caf?\n?",
     {},
     {2, 3, 1, 0xE9}},
    // Hong Kong characters are Big5-HKSCS characters, not private use; Ê and a macron are one.
    {"big5_hkscs_cantonese",
     {Command::Transcode, kCodePageBig5Hkscs, 65001},
     "\x95\xDA\x9D\xF7\x9D\xCF\x88\x62"s,
     "啱咗嘢\xC3\x8A\xCC\x84",
     {},
     {}},
    {"utf8_to_big5_hkscs_two_characters_one_code",
     {Command::Transcode, 65001, kCodePageBig5Hkscs},
     "\xC3\x8A\xCC\x84\xC3\x8A"s,
     "\x88\x62\x88\x66",
     {},
     {}},
    // -c: what the target lacks is left out, and counted; invalid input still becomes '?'.
    {"drop_lacking",
     {Command::Transcode, 54936, 936, 936, true},
     "a\x94\x39\xFC\x36"
     "b"s,
     "ab",
     {},
     {1, 1, 1, 0x1F600}},
    {"drop_lacking_keeps_invalid_input",
     {Command::Transcode, 936, 950, 936, true},
     "\x81 x"s + toCodePage("ā", 936),
     "? x",
     {1, 0, 1},
     {1, 3, 1, 0x0101}},
    {"drop_lacking_keeps_two_characters_of_one_code",
     {Command::Transcode, 65001, kCodePageBig5Hkscs, 936, true},
     "\xC3\x8A\xCC\x84\xF0\x9F\x98\x80\xC3\x8A"s,
     "\x88\x62\x88\x66",
     {},
     {1, 4, 1, 0x1F600}},
    {"drop_lacking_from_utf8",
     {Command::Transcode, 65001, 950, 936, true},
     "x\xC4\x81y"s,
     "xy",
     {},
     {1, 1, 1, 0x0101}},
    // chs2cht and cht2chs on Unicode text: what GB lacks passes, invalid input becomes U+FFFD
    // and is counted, a byte-order mark stays, in the byte order it gives.
    {"chs2cht_utf8_keeps_what_gb_lacks_and_counts_invalid_input",
     inEncoding(Command::Chs2Cht, 65001),
     "\xEF\xBB\xBF头发😀\n头\xE5\x8F发\xFF"s,
     "\xEF\xBB\xBF頭髮😀\n頭\xEF\xBF\xBD發\xEF\xBF\xBD",
     {2, 17, 2},
     {}},
    {"cht2chs_gb18030_four_byte_forms_pass",
     inEncoding(Command::Cht2Chs, 54936),
     toCodePage("頭髮𠀀後\n", 54936) + "\x81\x30"s,
     toCodePage("头发𠀀后\n\uFFFD0", 54936),
     {1, 11, 2},
     {}},
    {"chs2cht_utf16_big_endian_mark_decides_and_stays",
     inEncoding(Command::Chs2Cht, kCodePageUtf16),
     "\xFE\xFF\x59\x34\x53\xD1\0\n\xD8\x3D"s,
     "\xFE\xFF\x98\x2D\x9A\xEE\0\n\xFF\xFD"s,
     {1, 8, 2},
     {}},
    {"cht2chs_utf16_without_mark_is_little_endian",
     inEncoding(Command::Cht2Chs, kCodePageUtf16),
     "\x2D\x98\xEE\x9A"s,
     "\x34\x59\xD1\x53"s,
     {},
     {}},
    {"zero_byte_passes_through",
     {Command::Gb2Big5},
     "a\0b"s + toCodePage("国", 936),
     "a\0b"s + toCodePage("國", 950),
     {},
     {}},
};

class LossReport : public testing::TestWithParam<LossCase> {};

TEST_P(LossReport, CountsAndLocatesTheFirstLoss) {
  const LossCase& c = GetParam();
  for (bool byteByByte : {false, true}) {
    StreamConverter converter(c.request);
    ByteBuffer out;
    if (byteByByte) {
      std::string pending;
      for (char b : c.input) {
        pending += b;
        pending.erase(0, converter.convert(pending.data(), pending.size(), false, out));
      }
      converter.convert(pending.data(), pending.size(), true, out);
    } else {
      converter.convert(c.input.data(), c.input.size(), true, out);
    }
    SCOPED_TRACE(byteByByte ? "byte by byte" : "whole");
    EXPECT_EQ(std::string(out.data(), out.size()), c.expected);
    const LossTally invalid = converter.invalid();
    const LossTally unmappable = converter.unmappable();
    EXPECT_EQ(invalid.count, c.invalid.count);
    EXPECT_EQ(unmappable.count, c.unmappable.count);
    if (c.invalid.count != 0) {
      EXPECT_EQ(invalid.firstOffset, c.invalid.firstOffset);
      EXPECT_EQ(invalid.firstLine, c.invalid.firstLine);
    }
    if (c.unmappable.count != 0) {
      EXPECT_EQ(unmappable.firstOffset, c.unmappable.firstOffset);
      EXPECT_EQ(unmappable.firstLine, c.unmappable.firstLine);
      EXPECT_EQ(unmappable.firstChar, c.unmappable.firstChar);
    }
  }
}

// GoogleTest and ctest name each case by this, not by the bytes of the row.
void PrintTo(const LossCase& c, std::ostream* os) { *os << c.name; }

INSTANTIATE_TEST_SUITE_P(Cases, LossReport, testing::ValuesIn(kLossCases),
                         [](const testing::TestParamInfo<LossCase>& info) {
                           return std::string(info.param.name);
                         });

struct MalformedCase {
  std::string input;
  uint64_t offset;
  uint64_t line;
};

// utf82gb refuses ill-formed UTF-8 wherever the pieces were cut, at the same offset; offsets
// count the byte-order mark, which is part of the file.
TEST(MalformedUtf8, IsRefusedAtTheSameOffsetInAnyPieces) {
  const MalformedCase cases[] = {
      {"ab\n\xC3"s, 3, 2},             // cut short by the end
      {"\xC3(", 0, 1},                 // continuation byte missing
      {"x\xE0\x80\x80", 1, 1},         // overlong
      {"\r\n\r\n\xED\xA0\x80", 4, 3},  // encoded surrogate
      {"ok\xF4\x90\x80\x80", 2, 1},    // above U+10FFFF
      {"\xEF\xBB", 0, 1},              // the start of a byte-order mark, and no more
      {"\xEF\xBB\xBF\xFF", 3, 1},      // after a byte-order mark
      {"\xE4\xB8\xAD\x80", 3, 1},      // stray continuation byte
      {std::string(70000, 'a') + "\n\xC0\xAF", 70001, 2},
  };
  for (const MalformedCase& c : cases) {
    for (size_t piece : {c.input.size(), size_t{1}, size_t{2}, size_t{3}}) {
      StreamConverter converter({Command::Utf82Gb});
      ByteBuffer out;
      std::string pending;
      try {
        for (size_t at = 0; at < c.input.size(); at += piece) {
          pending.append(c.input, at, piece);
          pending.erase(0, converter.convert(pending.data(), pending.size(), false, out));
        }
        converter.convert(pending.data(), pending.size(), true, out);
        ADD_FAILURE() << "accepted " << show(c.input) << " in pieces of " << piece;
      } catch (const MalformedInput& bad) {
        EXPECT_EQ(bad.offset, c.offset) << show(c.input) << " in pieces of " << piece;
        EXPECT_EQ(bad.line, c.line) << show(c.input) << " in pieces of " << piece;
      }
    }
  }
}

TEST(CompleteUtf8Prefix, HoldsBackOnlyACharacterCutByTheEnd) {
  const struct {
    std::string bytes;
    size_t complete;
  } cases[] = {
      {"", 0},
      {"abc", 3},
      {"a\xC3", 1},
      {"a\xC3\xA9", 3},
      {"\xE4\xB8", 0},
      {"\xE4\xB8\xAD", 3},
      {"x\xF0\x9F\x98", 1},
      {"\xF0\x9F\x98\x80", 4},
      {"\x80\x80\x80\x80", 4},  // stray continuation bytes: the validator's business
      {"a\xE4"
       "b",
       3},  // a lead byte followed by ASCII is already known to be bad
  };
  for (const auto& c : cases) {
    EXPECT_EQ(completeUtf8Prefix(c.bytes.data(), c.bytes.size()), c.complete) << show(c.bytes);
  }
}

}  // namespace
}  // namespace hanverto::files
