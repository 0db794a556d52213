// Locale name -> Windows ANSI code page, and which environment variable decides.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "conversion/user_codepage.h"

namespace hanverto {
namespace {

struct LocaleRow {
  const char* locale;
  unsigned codePage;
};

const LocaleRow kLocales[] = {
    // The code page follows language and territory, never the codeset: UTF-8 locales included.
    {"zh_CN.UTF-8", 936},
    {"zh_CN.GB18030", 936},
    {"zh_SG", 936},
    {"zh", 936},
    {"zh_TW.UTF-8", 950},
    {"zh_TW.Big5", 950},
    {"zh_HK.UTF-8", 950},
    {"zh_MO", 950},
    {"zh-TW", 950},
    {"ZH_tw.utf8", 950},
    {"zh_Hant", 950},
    {"zh_Hans_HK", 936},
    {"ja_JP.UTF-8", 932},
    {"ko_KR.EUC-KR", 949},
    {"th_TH", 874},
    {"cs_CZ.UTF-8", 1250},
    {"pl_PL", 1250},
    {"hu_HU", 1250},
    {"sk_SK", 1250},
    {"sl_SI", 1250},
    {"hr_HR", 1250},
    {"ro_RO", 1250},
    {"sq_AL", 1250},
    {"ru_RU.KOI8-R", 1251},
    {"uk_UA", 1251},
    {"be_BY", 1251},
    {"bg_BG", 1251},
    {"sr_RS", 1251},
    {"mk_MK", 1251},
    // The same language in the other script takes that script's code page.
    {"sr_RS@latin", 1250},
    {"sr-Latn-RS", 1250},
    {"uz_UZ@cyrillic", 1251},
    {"uz_UZ", 1254},
    {"en_US.UTF-8", 1252},
    {"en_GB", 1252},
    {"de_DE@euro", 1252},
    {"fr_FR", 1252},
    {"pt_BR", 1252},
    {"el_GR", 1253},
    {"tr_TR", 1254},
    {"az_AZ", 1254},
    {"he_IL", 1255},
    {"ar_EG", 1256},
    {"fa_IR", 1256},
    {"ur_PK", 1256},
    {"et_EE", 1257},
    {"lv_LV", 1257},
    {"lt_LT", 1257},
    {"vi_VN", 1258},
    {"C", 1252},
    {"C.UTF-8", 1252},
    {"POSIX", 1252},
    {"", 1252},
    {"xx_YY", 1252},
    // A language code that merely starts like a listed one is not that language.
    {"zha_CN", 1252},
    {"jav_ID", 1252},
};

class LocaleTable : public ::testing::TestWithParam<LocaleRow> {};

TEST_P(LocaleTable, GivesTheWindowsAnsiCodePage) {
  EXPECT_EQ(ansiCodePageForLocale(GetParam().locale), GetParam().codePage);
}

// GoogleTest and ctest name each case by this (the locale and its code page), not by the
// bytes of the row.
void PrintTo(const LocaleRow& row, std::ostream* os) {
  *os << '"' << row.locale << "\" -> " << row.codePage;
}

INSTANTIATE_TEST_SUITE_P(UserCodePage, LocaleTable, ::testing::ValuesIn(kLocales));

void setOrUnset(const char* name, const char* value) {
  if (value)
    setenv(name, value, 1);
  else
    unsetenv(name);
}

TEST(UserCodePage, FirstSetNonEmptyVariableDecides) {
  struct Case {
    const char* lcAll;
    const char* lcCtype;
    const char* lang;
    const char* expected;
  };
  const Case cases[] = {
      {"ja_JP", "ko_KR", "zh_CN", "ja_JP"},
      {nullptr, "ko_KR", "zh_CN", "ko_KR"},
      {"", "ko_KR", "zh_CN", "ko_KR"},
      {nullptr, nullptr, "zh_CN", "zh_CN"},
      {"", "", "zh_TW", "zh_TW"},
      {nullptr, nullptr, nullptr, ""},
  };
  for (const Case& c : cases) {
    setOrUnset("LC_ALL", c.lcAll);
    setOrUnset("LC_CTYPE", c.lcCtype);
    setOrUnset("LANG", c.lang);
    EXPECT_EQ(localeFromEnvironment(), c.expected);
  }
}

TEST(UserCodePage, IsFixedAtTheFirstCall) {
  setenv("LC_ALL", "zh_TW.UTF-8", 1);
  const unsigned first = userCodePage();
  EXPECT_EQ(first, 950u);
  setenv("LC_ALL", "ja_JP.UTF-8", 1);
  EXPECT_EQ(userCodePage(), first);
}

}  // namespace
}  // namespace hanverto
