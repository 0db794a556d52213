#include "conversion/user_codepage.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "conversion/encodings.h"

namespace hanverto {

namespace {

constexpr unsigned kInvariantCodePage = 1252;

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
  // The keys a registry row can name the locale by, most specific first: its language in a
  // script (Latin or Cyrillic named either by glibc's modifier, sr_RS@latin, or by a BCP 47
  // subtag, sr-Latn; Latin first), in its territory, then the language alone.
  std::string keys[5];
  size_t count = 0;
  if (p.modifier == "latin" || p.script == "latn") keys[count++] = p.language + "_latn";
  if (p.modifier == "cyrillic" || p.script == "cyrl") keys[count++] = p.language + "_cyrl";
  if (!p.script.empty()) keys[count++] = p.language + "_" + p.script;
  if (!p.territory.empty()) keys[count++] = p.language + "_" + p.territory;
  keys[count++] = p.language;
  for (size_t k = 0; k < count; ++k) {
    for (const Encoding& encoding : encodings()) {
      bool named = false;
      forEachWord(encoding.locales, [&](std::string_view name) { named |= lower(name) == keys[k]; });
      if (named) return encoding.number;
    }
  }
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
