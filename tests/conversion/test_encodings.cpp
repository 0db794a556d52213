// The registry of encodings agrees with itself and with what reads it: every row is a code page
// CodePage::find gives with the row's width, every name finds its own row, every locale listed
// gives its own row's code page.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "conversion/codepage.h"
#include "conversion/codepage_names.h"
#include "conversion/codepages/codepage_data.h"
#include "conversion/encodings.h"
#include "conversion/user_codepage.h"

namespace hanverto {
namespace {

TEST(EncodingRegistry, EveryRowIsACodePageOfItsWidth) {
  unsigned previous = 0;
  for (const Encoding& e : encodings()) {
    SCOPED_TRACE(e.name);
    EXPECT_LT(previous, e.number) << "rows are in order of number, each number once";
    previous = e.number;
    const CodePage* page = CodePage::find(e.number);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->number(), e.number);
    EXPECT_EQ(page->maxBytesPerChar(), e.maxBytesPerChar);
    EXPECT_EQ(findEncoding(e.number), &e);
    EXPECT_EQ(e.table == nullptr, e.scheme != EncodingScheme::Table);
    EXPECT_EQ(page->scheme(), e.scheme);
    if (e.table == nullptr) {
      // UTF-8, GB 18030, UTF-16 and UTF-32: a character may take four bytes; Big5-HKSCS two.
      EXPECT_EQ(e.maxBytesPerChar, e.scheme == EncodingScheme::Big5Hkscs ? 2u : 4u);
    } else {
      // The width is the table's: two bytes exactly where the table has pairs.
      EXPECT_EQ(e.maxBytesPerChar, e.table->doubleByte != nullptr ? 2u : 1u);
    }
  }
  EXPECT_EQ(CodePage::find(0), nullptr);
  EXPECT_EQ(findEncoding(437), nullptr);
}

TEST(EncodingRegistry, EveryNameFindsItsOwnRow) {
  std::set<std::string> seen;
  for (const Encoding& e : encodings()) {
    std::string names = e.name;
    names += ' ';
    names += e.aliases;
    forEachWord(names, [&](std::string_view name) {
      EXPECT_EQ(parseCodePageName(name), std::optional<unsigned>(e.number)) << name;
      EXPECT_TRUE(seen.insert(std::string(name)).second) << name << " is in two rows";
    });
    for (const std::string& numbered : {std::to_string(e.number), "cp" + std::to_string(e.number),
                                        "windows-" + std::to_string(e.number)}) {
      // "UTF-16" (byte-order mark) and Big5-HKSCS have no Windows number: only their names
      // reach them.
      const auto expected =
          isWindowsNumber(e.number) ? std::optional<unsigned>(e.number) : std::nullopt;
      EXPECT_EQ(parseCodePageName(numbered), expected) << numbered;
    }
  }
}

TEST(EncodingRegistry, EveryLocaleListedGivesItsOwnRow) {
  for (const Encoding& e : encodings()) {
    forEachWord(e.locales, [&](std::string_view locale) {
      const std::string name(locale);
      EXPECT_EQ(ansiCodePageForLocale(name), e.number) << name;
      // With a codeset, and written the BCP 47 way, it is the same locale.
      EXPECT_EQ(ansiCodePageForLocale(name + ".UTF-8"), e.number) << name;
      std::string dashed = name;
      for (char& c : dashed) c = c == '_' ? '-' : c;
      EXPECT_EQ(ansiCodePageForLocale(dashed), e.number) << dashed;
    });
  }
}

// The user code page comes from the locales of the rows. The window sizes its buffers for code
// pages of at most two bytes a character, and Windows keeps 936 for Chinese locales: GB 18030,
// UTF-16 and Big5-HKSCS are chosen by name only.
TEST(EncodingRegistry, OnlyTableCodePagesAreUserCodePages) {
  for (const Encoding& e : encodings()) {
    if (e.scheme == EncodingScheme::Table) continue;
    EXPECT_STREQ(e.locales, "") << e.name;
  }
  for (const char* locale : {"zh_CN.GB18030", "zh_HK.BIG5-HKSCS", "zh_CN.UTF-8", "zh_HK"}) {
    EXPECT_LE(CodePage::find(ansiCodePageForLocale(locale))->maxBytesPerChar(), 2u) << locale;
  }
  EXPECT_EQ(ansiCodePageForLocale("zh_CN.GB18030"), kCodePageGbk);
  EXPECT_EQ(ansiCodePageForLocale("zh_HK.BIG5-HKSCS"), kCodePageBig5);
}

TEST(EncodingRegistry, SplitsWordLists) {
  std::string joined;
  forEachWord("  a bc  d ", [&](std::string_view w) { joined += std::string(w) + "|"; });
  EXPECT_EQ(joined, "a|bc|d|");
  forEachWord("", [&](std::string_view) { ADD_FAILURE() << "an empty list has no words"; });
}

}  // namespace
}  // namespace hanverto
