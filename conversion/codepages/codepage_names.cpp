#include "conversion/codepage_names.h"

#include <cctype>
#include <string>

#include "conversion/encodings.h"

namespace hanverto {
namespace {

// Names are compared after lower-casing and dropping inner '-' and '_' ("UTF-8" = "utf8",
// "Shift_JIS" = "shiftjis", "windows-1252" = "windows1252").
std::string fold(std::string_view name) {
  std::string folded;
  for (char c : name) {
    // A separator inside a name is dropped; one in front is kept so "-936" stays unknown.
    if ((c == '-' || c == '_') && !folded.empty()) continue;
    folded += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return folded;
}

// "1252", "cp1252", "windows1252" -> 1252 (digits only after the prefix).
std::optional<unsigned> numbered(const std::string& name) {
  for (const char* prefix : {"", "cp", "windows"}) {
    const std::string p(prefix);
    if (name.size() <= p.size() || name.compare(0, p.size(), p) != 0) continue;
    const std::string digits = name.substr(p.size());
    if (digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos) continue;
    return static_cast<unsigned>(std::stoul(digits));
  }
  return std::nullopt;
}

bool named(const Encoding& encoding, const std::string& folded) {
  bool found = fold(encoding.name) == folded;
  forEachWord(encoding.aliases, [&](std::string_view alias) { found |= fold(alias) == folded; });
  return found;
}

}  // namespace

std::optional<unsigned> parseCodePageName(std::string_view name) {
  const std::string folded = fold(name);
  // A number the registry lacks may still be a name ("cp819", "8859_1").
  if (const std::optional<unsigned> number = numbered(folded)) {
    if (findEncoding(*number) != nullptr) return number;
  }
  for (const Encoding& encoding : encodings()) {
    if (named(encoding, folded)) return encoding.number;
  }
  return std::nullopt;
}

}  // namespace hanverto
