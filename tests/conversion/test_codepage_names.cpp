// Code-page names as typed on a command line.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "conversion/codepage_names.h"
#include "conversion/encodings.h"

namespace hanverto {
namespace {

// Case, hyphens and underscores do not matter here, and a page can be given as a bare number, with
// a cp or windows- prefix, or by an encoding name: "936", "gbk", "GB2312" and "cp936" must all
// give 936.
TEST(CodePageNamesTest, KnownNamesAndNumbers) {
  const std::pair<const char*, unsigned> known[] = {
      {"936", 936},    {"gbk", 936},       {"GB2312", 936},        {"cp936", 936},
      {"big5", 950},   {"Big-5", 950},     {"CP950", 950},         {"utf-8", 65001},
      {"UTF8", 65001}, {"65001", 65001},   {"windows-1252", 1252}, {"cp1251", 1251},
      {"1258", 1258},  {"Shift_JIS", 932}, {"cp949", 949},         {"windows-874", 874},
  };
  for (const auto& [name, number] : known) {
    // The expected number is wrapped in an optional, so a rejected name compares unequal and fails
    // its row without an empty result being dereferenced. EXPECT lets the remaining rows run, and
    // the streamed name tells which one failed.
    EXPECT_EQ(parseCodePageName(name), std::optional<unsigned>(number)) << name;
  }
}

// The names detectors (uchardet, file, chardet) and iconv give, in the case they give them.
TEST(CodePageNamesTest, NamesOfDetectorsAndIconv) {
  // A name without a byte order has its own result: "UTF-16" must give kCodePageUtf16, while
  // "UTF-16LE" and "UTF-16BE" give 1200 and 1201. GB18030 is likewise kept apart from GBK, 54936
  // against 936.
  const std::pair<const char*, unsigned> known[] = {
      {"GB18030", 54936},
      {"gb18030", 54936},
      {"CP54936", 54936},
      {"GBK", 936},
      {"GB2312", 936},
      {"EUC-CN", 936},
      {"CP936", 936},
      {"BIG5", 950},
      {"CP950", 950},
      {"UTF-16", kCodePageUtf16},
      {"utf16", kCodePageUtf16},
      {"UTF-16LE", 1200},
      {"UTF-16BE", 1201},
      {"utf-16be", 1201},
      {"UTF-8", 65001},
      {"WINDOWS-1250", 1250},
      {"CP1253", 1253},
      {"windows-1258", 1258},
      {"SHIFT_JIS", 932},
      {"CP932", 932},
      {"EUC-KR", 949},
      {"UHC", 949},
      {"CP949", 949},
      {"TIS-620", 874},
      {"CP874", 874},
      {"1200", 1200},
      {"cp1201", 1201},
      {"BIG5-HKSCS", kCodePageBig5Hkscs},
      {"big5hkscs", kCodePageBig5Hkscs},
      {"ascii", kCodePageAscii},
      {"US-ASCII", kCodePageAscii},
      {"ANSI_X3.4-1968", kCodePageAscii},
      {"CP367", kCodePageAscii},
      {"20127", kCodePageAscii},
      {"latin1", kCodePageLatin1},
      {"ISO-8859-1", kCodePageLatin1},
      {"ISO_8859-1:1987", kCodePageLatin1},
      {"CP819", kCodePageLatin1},
      {"8859_1", kCodePageLatin1},
      {"L1", kCodePageLatin1},
      {"UTF-32", kCodePageUtf32},
      {"utf32", kCodePageUtf32},
      {"UTF-32LE", kCodePageUtf32Le},
      {"UTF32BE", kCodePageUtf32Be},
      {"12000", kCodePageUtf32Le},
  };
  for (const auto& [name, number] : known) {
    EXPECT_EQ(parseCodePageName(name), std::optional<unsigned>(number)) << name;
  }
}

TEST(CodePageNamesTest, RejectsUnknownAndUnsupported) {
  // The whole string has to match: "936x" starts with a valid number, "1201200" starts with 1201
  // and ends with 1200, and "cp" and "windows-" are prefixes with no number after them.
  // "99999999999" does not fit in 32 bits.
  for (const char* name : {"", "gb18030x", "437", "cp", "windows-", "ucs-2", "936x", "-936",
                           "99999999999", "latin2", "1201200", "cp1201200", "utf-7", "1212000"}) {
    EXPECT_EQ(parseCodePageName(name), std::nullopt) << name;
  }
}

}  // namespace
}  // namespace hanverto
