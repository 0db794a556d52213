#pragma once
// What every window benchmark starts with. The panes hold GB text, so the user code page is fixed
// as a Simplified Chinese locale fixes it, before the application reads it.

#include <QtGlobal>
#include <cstdio>

#include "conversion/user_codepage.h"

namespace hanverto::bench {

// Sets LANG=zh_CN.UTF-8 and clears what would override it. False, with a message, when the user
// code page is then not 936.
inline bool useSimplifiedChineseLocale() {
  qunsetenv("LC_ALL");
  qunsetenv("LC_CTYPE");
  qputenv("LANG", "zh_CN.UTF-8");
  if (userCodePage() == 936) return true;
  std::fprintf(stderr, "the user code page is %u, not 936\n", userCodePage());
  return false;
}

}  // namespace hanverto::bench
