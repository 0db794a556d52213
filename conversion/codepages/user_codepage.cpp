#include "conversion/user_codepage.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace hanverto {

namespace {

constexpr unsigned kInvariantCodePage = 1252;

// Languages whose Windows ANSI code page is not 1252, by ISO 639 code. Chinese, and the languages
// written in either of two scripts, are decided in ansiCodePageForLocale.
struct LanguageCodePage {
  std::string_view language;
  unsigned codePage;
};

constexpr LanguageCodePage kLanguages[] = {
    {"ja", 932},   {"ko", 949},   {"th", 874},
    // Central European
    {"cs", 1250},  {"pl", 1250},  {"hu", 1250},  {"sk", 1250},  {"sl", 1250},  {"hr", 1250},
    {"ro", 1250},  {"sq", 1250},  {"bs", 1250},  {"tk", 1250},
    // Cyrillic
    {"ru", 1251},  {"uk", 1251},  {"be", 1251},  {"bg", 1251},  {"sr", 1251},  {"mk", 1251},
    {"kk", 1251},  {"ky", 1251},  {"tt", 1251},  {"mn", 1251},  {"ba", 1251},  {"tg", 1251},
    {"el", 1253},
    {"tr", 1254},  {"az", 1254},  {"uz", 1254},
    {"he", 1255},  {"iw", 1255},
    {"ar", 1256},  {"fa", 1256},  {"ur", 1256},  {"ug", 1256},
    {"et", 1257},  {"lv", 1257},  {"lt", 1257},
    {"vi", 1258},
};

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// The parts of language[_script][_territory][.codeset][@modifier], lower-cased.
struct LocaleParts {
  std::string language, script, territory, modifier;
};

LocaleParts split(std::string_view locale) {
  LocaleParts parts;
  if (const size_t at = locale.find('@'); at != std::string_view::npos) {
    parts.modifier = lower(locale.substr(at + 1));
    locale = locale.substr(0, at);
  }
  locale = locale.substr(0, locale.find('.'));
  size_t start = 0;
  for (int field = 0; start <= locale.size(); ++field) {
    const size_t end = std::min(locale.find_first_of("_-", start), locale.size());
    const std::string piece = lower(locale.substr(start, end - start));
    if (field == 0) {
      parts.language = piece;
    } else if (piece.size() == 4 && parts.script.empty() && parts.territory.empty()) {
      parts.script = piece;  // "Hant" in zh_Hant_TW, "Latn" in sr-Latn-RS
    } else if (parts.territory.empty()) {
      parts.territory = piece;
    }
    start = end + 1;
  }
  return parts;
}

}  // namespace

unsigned ansiCodePageForLocale(std::string_view locale) {
  const LocaleParts p = split(locale);
  if (p.language == "zh") {
    if (p.script == "hant") return 950;
    if (p.script == "hans") return 936;
    if (p.territory == "tw" || p.territory == "hk" || p.territory == "mo") return 950;
    return 936;  // zh_CN, zh_SG and plain "zh"
  }
  // Languages written in Latin or Cyrillic letters: glibc names the other script by a modifier
  // (sr_RS@latin, uz_UZ@cyrillic), BCP 47 by a script subtag (sr-Latn).
  const bool latin = p.modifier == "latin" || p.script == "latn";
  const bool cyrillic = p.modifier == "cyrillic" || p.script == "cyrl";
  if ((p.language == "sr" || p.language == "bs") && latin) return 1250;
  if ((p.language == "sr" || p.language == "bs" || p.language == "az" || p.language == "uz") &&
      cyrillic)
    return 1251;
  for (const LanguageCodePage& row : kLanguages)
    if (row.language == p.language) return row.codePage;
  return kInvariantCodePage;  // C, POSIX, unset, English, Western European or unknown
}

std::string localeFromEnvironment() {
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return value;
  }
  return {};
}

unsigned userCodePage() {
  static const unsigned codePage = ansiCodePageForLocale(localeFromEnvironment());
  return codePage;
}

}  // namespace hanverto
