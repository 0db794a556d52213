#pragma once
// The user code page: the Windows ANSI code page of the user's language and territory, which the
// GB side of the UTF-8 commands and the window's panes use.
//
// It is read once from the locale environment, the first of LC_ALL, LC_CTYPE and LANG that is set
// and not empty, and mapped by language (and for Chinese by territory or script) to the code page
// Windows uses for that locale -- not to the locale's own charset, so zh_CN.UTF-8 gives 936.
// C, POSIX, an unset locale and any language not listed give 1252, the invariant locale's. The
// locales of each code page are listed in the registry of encodings (encodings.h).

#include <string>
#include <string_view>

namespace hanverto {

// The ANSI code page for a POSIX locale name language[_territory][.codeset][@modifier]
// ("zh_CN.UTF-8" -> 936, "zh_TW.Big5" -> 950, "ja_JP" -> 932, "sr_RS@latin" -> 1250, "C" -> 1252).
// Case-insensitive; '-' is accepted in place of '_' ("zh-TW").
unsigned ansiCodePageForLocale(std::string_view locale);

// The locale name that decides the user code page: LC_ALL, else LC_CTYPE, else LANG, skipping
// unset and empty ones; empty when none is set.
std::string localeFromEnvironment();

// The user code page, fixed at the first call (thread-safe) and the same for the rest of the
// program. Call it at start-up, before any window exists, so a later change of the environment
// cannot split the program between two code pages.
unsigned userCodePage();

}  // namespace hanverto
