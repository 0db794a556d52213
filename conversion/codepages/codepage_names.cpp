#include "conversion/codepage_names.h"

#include <cctype>
#include <string>

#include "conversion/codepage.h"

namespace hanverto {
namespace {

struct Alias {
  const char* name;
  unsigned number;
};

// Names are compared after lower-casing and dropping inner '-' and '_' ("UTF-8" = "utf8",
// "Shift_JIS" = "shiftjis", "windows-1252" = "windows1252").
const Alias kAliases[] = {
    {"gbk", 936},         {"gb2312", 936}, {"cp936", 936},      {"ms936", 936},
    {"windows936", 936},  {"big5", 950},   {"cp950", 950},      {"ms950", 950},
    {"windows950", 950},  {"utf8", 65001}, {"cp65001", 65001},  {"shiftjis", 932},
    {"sjis", 932},        {"cp932", 932},  {"ms932", 932},      {"windows31j", 932},
    {"windows932", 932},  {"cp949", 949},  {"uhc", 949},        {"windows949", 949},
    {"ksc56011987", 949}, {"cp874", 874},  {"windows874", 874}, {"tis620", 874},
};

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

}  // namespace

std::optional<unsigned> parseCodePageName(std::string_view name) {
  const std::string folded = fold(name);
  std::optional<unsigned> number = numbered(folded);
  if (!number) {
    for (const Alias& alias : kAliases) {
      if (folded == alias.name) number = alias.number;
    }
  }
  if (!number || CodePage::find(*number) == nullptr) return std::nullopt;
  return number;
}

}  // namespace hanverto
