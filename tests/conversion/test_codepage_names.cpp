// Code-page names as typed on a command line.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "conversion/codepage_names.h"

namespace hanverto {
namespace {

TEST(CodePageNamesTest, KnownNamesAndNumbers) {
  const std::pair<const char*, unsigned> known[] = {
      {"936", 936},    {"gbk", 936},       {"GB2312", 936},        {"cp936", 936},
      {"big5", 950},   {"Big-5", 950},     {"CP950", 950},         {"utf-8", 65001},
      {"UTF8", 65001}, {"65001", 65001},   {"windows-1252", 1252}, {"cp1251", 1251},
      {"1258", 1258},  {"Shift_JIS", 932}, {"cp949", 949},         {"windows-874", 874},
  };
  for (const auto& [name, number] : known) {
    EXPECT_EQ(parseCodePageName(name), std::optional<unsigned>(number)) << name;
  }
}

TEST(CodePageNamesTest, RejectsUnknownAndUnsupported) {
  for (const char* name : {"", "gb18030", "437", "cp", "windows-", "utf-16", "936x", "-936",
                           "99999999999", "latin1"}) {
    EXPECT_EQ(parseCodePageName(name), std::nullopt) << name;
  }
}

}  // namespace
}  // namespace hanverto
