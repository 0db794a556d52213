// Every cell of the code-page tables against ICU, an oracle independent of the tables' source.
// 936 and 950: every single byte, every lead byte with every second byte, every BMP character.
// The other code pages: every byte and every BMP character, with their known differences listed.

#include <gtest/gtest.h>
#include <unicode/ucnv.h>

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "conversion/codepage.h"

namespace hanverto {
namespace {

// Checks the project's code-page tables against ICU in both directions. For one page, the
// parameterised test runs the same byte sequences and then the same characters through CodePage
// and through an IcuConverter. Both sides answer with an optional that is empty on failure, so a
// plain comparison covers values and refusals alike. Cells that disagree become text keys, which
// are compared with the page's known differences both ways: an unlisted disagreement fails, and so
// does a listed one that no longer occurs.
struct IcuConverter {
  explicit IcuConverter(const char* name) {
    UErrorCode status = U_ZERO_ERROR;
    converter = ucnv_open(name, &status);
    EXPECT_TRUE(U_SUCCESS(status)) << name << ": " << u_errorName(status);
    // ICU's default callbacks put a substitute character in place of bad input and report success.
    // With the stop callbacks the conversion fails instead, which decodeOne and encodeOne turn
    // into an empty result.
    ucnv_setToUCallBack(converter, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    ucnv_setFromUCallBack(converter, UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
  }
  ~IcuConverter() { ucnv_close(converter); }

  // The one character `bytes` decode to, or nothing when ICU finds them invalid or unmapped or
  // they make more or less than one character.
  std::optional<char16_t> decodeOne(const std::string& bytes) const {
    UErrorCode status = U_ZERO_ERROR;
    char16_t out[8];
    ucnv_resetToUnicode(converter);
    const int32_t n = ucnv_toUChars(converter, reinterpret_cast<UChar*>(out), 8, bytes.data(),
                                    static_cast<int32_t>(bytes.size()), &status);
    // A count other than 1 means a surrogate pair or several characters. Eight units are ample for
    // the one or two bytes passed here.
    if (U_FAILURE(status) || n != 1) return std::nullopt;
    return out[0];
  }

  // The bytes of one BMP character, or nothing when ICU has no round-trip mapping for it.
  std::optional<std::string> encodeOne(char16_t c) const {
    UErrorCode status = U_ZERO_ERROR;
    char out[8];
    ucnv_resetFromUnicode(converter);
    const int32_t n =
        ucnv_fromUChars(converter, out, 8, reinterpret_cast<const UChar*>(&c), 1, &status);
    if (U_FAILURE(status) || n == 0) return std::nullopt;
    return std::string(out, n);
  }

  UConverter* converter = nullptr;
};

// The counterpart of IcuConverter::decodeOne: a replacement or a count other than one unit gives
// an empty result. The buffer has one unit per input byte, so this relies on decode never writing
// more units than it is given bytes.
std::optional<char16_t> oursDecodeOne(const CodePage& page, const std::string& bytes) {
  std::vector<char16_t> out(bytes.size());
  CodecResult r = page.decode(bytes.data(), bytes.size(), out.data());
  if (r.replaced != 0 || r.written != 1) return std::nullopt;
  return out[0];
}

// encodeChar packs the bytes into one number: negative for no mapping, below 0x100 for a single
// byte, otherwise the lead byte above the second. 0xB0A1 becomes the bytes B0 and A1.
std::optional<std::string> oursEncodeOne(const CodePage& page, char16_t c) {
  const int32_t v = page.encodeChar(c);
  if (v < 0) return std::nullopt;
  if (v < 0x100) return std::string(1, static_cast<char>(v));
  return std::string{static_cast<char>(v >> 8), static_cast<char>(v & 0xFF)};
}

std::string hex(const std::string& bytes) {
  std::string s;
  char buf[4];
  // The bytes are read as unsigned char because a negative char would be widened with its sign:
  // 0xB0 would format as FFFFFFB0 and be cut to fit the buffer.
  for (unsigned char b : bytes) {
    snprintf(buf, sizeof buf, "%02X", b);
    s += buf;
  }
  return s;
}

// One test parameter. The keys must match exactly what the test builds: uppercase hex without
// separators, two digits per byte for decoding and four digits for encoding.
struct TableCase {
  unsigned codePage;
  const char* icuName;
  // Cells where Windows' table and ICU's converter are known to differ, "decode:BYTES" or
  // "encode:XXXX", each with why.
  std::map<std::string, const char*> knownDifferences;
};

std::map<std::string, const char*> known(std::initializer_list<const char*> cells,
                                         const char* why) {
  std::map<std::string, const char*> m;
  for (const char* cell : cells) m[cell] = why;
  return m;
}

// Windows gives its undefined single bytes private-use characters so that they survive a round
// trip; ICU leaves those bytes unmapped.
constexpr const char* kPrivateUse = "Windows maps an undefined byte to a private-use character";

// GoogleTest finds this by argument-dependent lookup, so it has to stay in TableCase's namespace;
// failures then show the page and converter names instead of raw bytes.
void PrintTo(const TableCase& c, std::ostream* os) { *os << c.codePage << " vs " << c.icuName; }

class CodePageTableTest : public testing::TestWithParam<TableCase> {};

// For a single-byte page, the 256 bytes alone. For a double-byte page also the leads 0x81 to 0xFE,
// each with all 256 second bytes, valid or not: 256 + 126 * 256 = 32512 sequences.
std::vector<std::string> everyByteSequence(bool doubleByte) {
  std::vector<std::string> all;
  for (int a = 0; a < 256; ++a) {
    all.push_back(std::string(1, static_cast<char>(a)));
    if (!doubleByte || a < 0x81 || a == 0xFF) continue;
    for (int b = 0; b < 256; ++b) all.push_back({static_cast<char>(a), static_cast<char>(b)});
  }
  return all;
}

TEST_P(CodePageTableTest, EveryCellAgreesWithIcu) {
  const TableCase& c = GetParam();
  const CodePage* page = CodePage::find(c.codePage);
  ASSERT_NE(page, nullptr);
  IcuConverter icu(c.icuName);
  std::vector<std::string> differences;

  for (const std::string& bytes : everyByteSequence(page->maxBytesPerChar() == 2)) {
    auto ours = oursDecodeOne(*page, bytes);
    auto theirs = icu.decodeOne(bytes);
    if (ours != theirs) differences.push_back("decode:" + hex(bytes));
  }
  for (unsigned u = 1; u < 0x10000; ++u) {
    // A surrogate is half of a pair and no character by itself, so neither side is asked to encode
    // it.
    if (u >= 0xD800 && u <= 0xDFFF) continue;
    auto ours = oursEncodeOne(*page, static_cast<char16_t>(u));
    auto theirs = icu.encodeOne(static_cast<char16_t>(u));
    if (ours != theirs) {
      char buf[16];
      snprintf(buf, sizeof buf, "encode:%04X", u);
      differences.push_back(buf);
    }
  }

  std::vector<std::string> unexpected;
  for (const std::string& d : differences) {
    if (c.knownDifferences.count(d) == 0) unexpected.push_back(d);
  }
  std::string list;
  // At most 400 cells are listed to keep the message readable, while the count in it stays
  // complete.
  for (size_t i = 0; i < unexpected.size() && i < 400; ++i) list += unexpected[i] + " ";
  EXPECT_TRUE(unexpected.empty()) << unexpected.size() << " cells differ from ICU: " << list;
  for (const auto& known : c.knownDifferences) {
    EXPECT_NE(std::find(differences.begin(), differences.end(), known.first), differences.end())
        << known.first << " is listed as a known difference but agrees with ICU now";
  }
}

INSTANTIATE_TEST_SUITE_P(
    AllCodePages, CodePageTableTest,
    testing::Values(
        TableCase{936, "windows-936-2000", {}}, TableCase{950, "windows-950-2000", {}},
        TableCase{932, "windows-31j",
                  [] {
                    auto m = known({"decode:1A", "decode:1C", "decode:7F", "encode:001A",
                                    "encode:001C", "encode:007F"},
                                   "ICU's IBM-derived table rotates these controls");
                    m.merge(known(
                        {"decode:80", "decode:A0", "decode:FD", "decode:FE", "decode:FF",
                         "encode:0080", "encode:F8F0", "encode:F8F1", "encode:F8F2", "encode:F8F3"},
                        kPrivateUse));
                    m["encode:F86F"] = "ICU alone maps this private-use character";
                    return m;
                  }()},
        TableCase{949, "windows-949-2000", {}}, TableCase{874, "windows-874-2000", {}},
        TableCase{1250, "windows-1250", {}}, TableCase{1251, "windows-1251", {}},
        TableCase{1252, "windows-1252", {}},
        TableCase{1253, "windows-1253",
                  [] {
                    auto m = known({"decode:AA", "decode:D2", "decode:FF", "encode:F8F9",
                                    "encode:F8FA", "encode:F8FB"},
                                   kPrivateUse);
                    // This is a cell of its own: the byte AA is listed above for decoding, while
                    // this one is about encoding the character U+00AA.
                    m["encode:00AA"] = "ICU alone writes U+00AA as 0xAA, one way";
                    return m;
                  }()},
        TableCase{1254, "windows-1254", {}},
        TableCase{1255, "windows-1255",
                  [] {
                    auto m = known(
                        {"decode:D9",   "decode:DA",   "decode:DB",   "decode:DC",   "decode:DD",
                         "decode:DE",   "decode:DF",   "decode:FB",   "decode:FC",   "decode:FF",
                         "encode:F88D", "encode:F88E", "encode:F88F", "encode:F890", "encode:F891",
                         "encode:F892", "encode:F893", "encode:F894", "encode:F895", "encode:F896"},
                        kPrivateUse);
                    m.merge(known({"decode:CA", "encode:05BA"},
                                  "Windows has HEBREW POINT HOLAM HASER FOR VAV at "
                                  "0xCA; ICU's older table leaves it undefined"));
                    return m;
                  }()},
        TableCase{1256, "windows-1256", {}},
        TableCase{1257, "windows-1257",
                  known({"decode:A1", "decode:A5", "encode:F8FC", "encode:F8FD"}, kPrivateUse)},
        TableCase{1258, "windows-1258", {}}),
    [](const testing::TestParamInfo<TableCase>& info) {
      // GoogleTest allows only letters, digits and underscores in this suffix and needs it to be
      // unique, so two cases must not share a code page number.
      return "cp" + std::to_string(info.param.codePage);
    });

}  // namespace
}  // namespace hanverto
