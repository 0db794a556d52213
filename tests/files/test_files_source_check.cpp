// The rule for every source (files/batch/source_check.h): which texts are plainly in another
// encoding than the one named, which are not Chinese text, and what a detected source becomes.

#include "files/batch/source_check.h"

#include <gtest/gtest.h>

#include <string>

#include "conversion/encodings.h"
#include "files/stream_converter.h"

namespace hanverto::files {
namespace {

using Kind = SourceVerdict::Kind;

// UTF-8 text in `codePage`, as the converter writes it.
std::string in(unsigned codePage, const std::string& utf8) {
  ConversionRequest r;
  r.command = Command::Transcode;
  r.from = kCodePageUtf8;
  r.to = codePage;
  return convertWhole(r, utf8);
}

const std::string kSimplified = "头发干净的中华人民共和国，我们的国家和人民。\n";
const std::string kTraditional = "頭髮乾淨的中華人民共和國，我們的國家和人民。\n";
const std::string kRussian = "Привет, как дела у тебя сегодня? Хорошо.\n";
const std::string kGerman = "Die Bücher von Herrn Müller über die Straße.\n";

TEST(PlainlyUtf8, OnlyWhatLegacyChineseTextDoesNotForm) {
  const struct {
    std::string bytes;
    bool whole;
    bool plainly;
  } cases[] = {
      {"Müller.txt", true, true},
      {"café", true, true},
      {kRussian, true, true},
      {"头发", true, true},                    // characters of three bytes
      {"中\xE6\x96", false, true},             // 中 and the start of 文, cut by the window's end
      {"中\xE6\x96", true, false},             // ... which at the end of the text is invalid
      {"plain ASCII", true, false},            // says nothing of the encoding
      {in(kCodePageGbk, "图片"), true, false},  // "ͼƬ": Greek and Latin, both rare
      {in(kCodePageGbk, "学习"), true, false},  // "ѧϰ": old Cyrillic and a Greek symbol
      {in(kCodePageGbk, "目录"), true, false},  // "Ŀ¼": a rare letter and a fraction
      {in(kCodePageGbk, "通讯录"), true, false},
      {in(kCodePageGbk, kSimplified), true, false},  // not well-formed
      {in(1252, kGerman), true, false},
      {"αβγ и", true, false},  // Greek and Cyrillic letters mixed, too few to tell
      {"ώ OMEGA, ü, ý, ţ, ˙, ħ, ö and ÷", true, true},  // eight or more, of any kind
      {"звʼязку нащадок", true, true},  // the Ukrainian apostrophe belongs
  };
  for (const auto& c : cases) {
    EXPECT_EQ(plainlyUtf8(c.bytes, c.whole), c.plainly) << testing::PrintToString(c.bytes);
  }
}

TEST(LegacyReading, ChineseOnlyWhenMostCharactersAreFrequent) {
  const struct {
    std::string bytes;
    unsigned codePage;
    bool chinese;
  } cases[] = {
      {in(kCodePageGbk, kSimplified), kCodePageGbk, true},
      {in(kCodePageGbk, kTraditional), kCodePageGbk, true},  // GBK's Traditional plane
      {in(kCodePageBig5, kTraditional), kCodePageBig5, true},
      {in(1252, kGerman), kCodePageGbk, false},  // "ü" and a letter: GBK's rare plane
      {in(1252, kGerman), kCodePageBig5Hkscs, false},
      {in(1252, "M\xC3\xBCller.txt"), kCodePageGbk, false},
      {"ASCII only", kCodePageGbk, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(legacyReadingLooksChinese(c.bytes, c.codePage), c.chinese)
        << testing::PrintToString(c.bytes) << " in " << c.codePage;
  }
}

ConversionRequest command(Command c) {
  ConversionRequest r;
  r.command = c;
  return r;
}

ConversionRequest transcode(unsigned from, unsigned to) {
  ConversionRequest r = command(Command::Transcode);
  r.from = from;
  r.to = to;
  return r;
}

ConversionRequest scriptIn(Command c, unsigned textEncoding) {
  ConversionRequest r = command(c);
  r.textEncoding = textEncoding;
  return r;
}

// One table for named and detected sources: the verdict, what it is read in and what was found.
TEST(CheckSource, VerdictForEachSourceAndText) {
  const SourceChoice named;
  SourceChoice detected;
  detected.detect = true;
  SourceChoice gbWhenUnsure = detected;
  gbWhenUnsure.fallback = kCodePageGbk;
  const std::string gbk = in(kCodePageGbk, kSimplified);
  const std::string big5 = in(kCodePageBig5, kTraditional);
  const std::string utf16 = "\xFF\xFE" + in(kCodePageUtf16Le, kSimplified);
  const struct {
    const char* name;
    ConversionRequest request;
    SourceChoice choice;
    std::string text;
    Kind kind;
    unsigned codePage;  // Read, AlreadyInTarget
    const char* found;  // nullptr: not checked
  } cases[] = {
      // Named sources and text in them.
      {"gb2utf8 on GBK", command(Command::Gb2Utf8), named, gbk, Kind::Read, kCodePageGbk, nullptr},
      {"big52gb on Big5", command(Command::Big52Gb), named, big5, Kind::Read, kCodePageBig5,
       nullptr},
      {"chs2cht --encoding utf-8 on UTF-8", scriptIn(Command::Chs2Cht, kCodePageUtf8), named,
       kSimplified, Kind::Read, kCodePageUtf8, nullptr},
      // Named sources the text plainly is not in.
      {"gb2utf8 on UTF-8: the target", command(Command::Gb2Utf8), named, "头发\n",
       Kind::AlreadyInTarget, kCodePageUtf8, "UTF-8"},
      {"gb2utf8 on Russian UTF-8", command(Command::Gb2Utf8), named, kRussian,
       Kind::AlreadyInTarget, kCodePageUtf8, "UTF-8"},
      {"gb2utf8 on Big5", command(Command::Gb2Utf8), named, big5, Kind::OtherEncoding, 0, "Big5"},
      {"gb2big5 on UTF-16", command(Command::Gb2Big5), named, utf16, Kind::OtherEncoding, 0,
       "UTF-16LE"},
      {"big52gb on UTF-8", command(Command::Big52Gb), named, kTraditional, Kind::OtherEncoding, 0,
       "UTF-8"},
      {"big52gb on GBK", command(Command::Big52Gb), named, gbk, Kind::OtherEncoding, 0, "GBK"},
      {"-f big5 -t utf-8 on UTF-8", transcode(kCodePageBig5, kCodePageUtf8), named, kTraditional,
       Kind::AlreadyInTarget, kCodePageUtf8, "UTF-8"},
      {"chs2cht --encoding utf-8 on GBK", scriptIn(Command::Chs2Cht, kCodePageUtf8), named, gbk,
       Kind::OtherEncoding, 0, "GBK"},
      {"gb2utf8 on Western windows-1252", command(Command::Gb2Utf8), named, in(1252, kGerman),
       Kind::NotChinese, 0, nullptr},
      {"-f windows-1252 on it", transcode(1252, kCodePageUtf8), named, in(1252, kGerman),
       Kind::Read, 1252, nullptr},
      // Text that is not Chinese, for a change of script.
      {"chs2cht --encoding utf-8 on Russian", scriptIn(Command::Chs2Cht, kCodePageUtf8), named,
       kRussian, Kind::NotChinese, kCodePageUtf8, nullptr},
      {"chs2cht on Japanese", scriptIn(Command::Chs2Cht, kCodePageUtf8), named,
       "これは日本語の文章です。\n", Kind::NotChinese, kCodePageUtf8, nullptr},
      {"chs2cht on Chinese with a Japanese word", scriptIn(Command::Chs2Cht, kCodePageUtf8),
       named, "这是一本关于寿司（すし）的书。\n", Kind::Read, kCodePageUtf8, nullptr},
      // Detected sources.
      {"auto on GBK", scriptIn(Command::Chs2Cht, kCodePageGbk), detected, gbk, Kind::Read,
       kCodePageGbk, "GBK"},
      {"auto on Russian UTF-8", scriptIn(Command::Chs2Cht, kCodePageGbk), detected, kRussian,
       Kind::NotChinese, kCodePageUtf8, "UTF-8"},
      {"-f auto on Russian UTF-8", transcode(kCodePageUtf8, kCodePageUtf8), detected, kRussian,
       Kind::AlreadyInTarget, kCodePageUtf8, "UTF-8"},
      {"-f auto on English with café", transcode(kCodePageUtf8, kCodePageGbk), detected,
       "A café on the corner, and a naïve résumé.\n", Kind::Read, kCodePageUtf8, "UTF-8"},
      {"auto on Big5, for chs2cht", scriptIn(Command::Chs2Cht, kCodePageGbk), detected, big5,
       Kind::OtherEncoding, 0, "Big5"},
      {"-f auto on Big5", transcode(kCodePageUtf8, kCodePageUtf8), detected, big5, Kind::Read,
       kCodePageBig5, "Big5"},
      {"-f auto on UTF-16 with its mark, to UTF-16", transcode(kCodePageUtf8, kCodePageUtf16),
       detected, utf16, Kind::AlreadyInTarget, kCodePageUtf16, nullptr},
      {"-f auto on ASCII", transcode(kCodePageUtf8, kCodePageGbk), detected, "plain\n",
       Kind::AlreadyInTarget, kCodePageGbk, nullptr},
      {"default chs2cht on Western windows-1252", scriptIn(Command::Chs2Cht, kCodePageGbk),
       gbWhenUnsure, in(1252, kGerman), Kind::OtherEncoding, 0, "windows-1252"},
      {"binary", transcode(kCodePageUtf8, kCodePageGbk), detected, std::string("\0\0\0\x01", 4),
       Kind::Binary, 0, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const SourceVerdict v = checkSource(c.request, c.choice, c.text, true);
    EXPECT_EQ(int(v.kind), int(c.kind)) << v.reason;
    // What it is read in, or for text that is not Chinese whether it is read right.
    EXPECT_EQ(v.codePage, c.codePage);
    if (c.found != nullptr) {
      ASSERT_NE(v.found, nullptr);
      EXPECT_STREQ(v.found->name, c.found);
    }
    if (v.kind != Kind::Read && v.kind != Kind::AlreadyInTarget) {
      EXPECT_FALSE(v.reason.empty()) << "a text left alone is told why";
    }
  }
}

// The reasons name what the text is and the command that would work.
TEST(CheckSource, ReasonNamesTheCommandThatWorks) {
  const SourceChoice named;
  const struct {
    ConversionRequest request;
    std::string text;
    const char* says;
  } cases[] = {
      {command(Command::Gb2Utf8), "头发\n", "the text is UTF-8, not GB: it is UTF-8 already"},
      {command(Command::Big52Gb), in(kCodePageGbk, kSimplified),
       "the text is GBK, not Big5: it is GB already"},
      {scriptIn(Command::Chs2Cht, kCodePageUtf8), in(kCodePageGbk, kSimplified),
       "the text is GBK, not UTF-8: use 'hanverto-convert chs2cht --encoding GBK'"},
      {command(Command::Gb2Utf8), in(kCodePageBig5, kTraditional),
       "the text is Big5, not GB: use 'hanverto-convert transcode -f Big5 -t UTF-8'"},
      {command(Command::Gb2Big5), kSimplified,
       "the text is UTF-8, not GB: convert it to GB first with 'hanverto-convert transcode -f "
       "UTF-8 -t GBK'"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(checkSource(c.request, named, c.text, true).reason, c.says);
  }
}

}  // namespace
}  // namespace hanverto::files
