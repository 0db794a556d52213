#include "cli/known_names.h"

#include <algorithm>
#include <cctype>
#include <string_view>

#include "cli/command_line.h"
#include "conversion/commands.h"
#include "conversion/encodings.h"

namespace hanverto::cli {
namespace {

bool isOptionCharacter(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-';
}

// Whether `word` is written as an option: "-x", or "--name" of lower-case letters, digits and
// inner dashes.
bool isOptionName(std::string_view word) {
  if (word.size() == 2) return word[0] == '-' && std::isalpha(static_cast<unsigned char>(word[1]));
  if (word.size() < 4 || word.compare(0, 2, "--") != 0 || word.back() == '-') return false;
  return std::all_of(word.begin() + 2, word.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
  });
}

// The option names in `text`, each once, in order: words starting with '-' at the start of the
// text or after a space or one of "[|,(", so that "utf-16le" or "hanverto-convert" are none.
std::vector<std::string> optionsIn(std::string_view text) {
  std::vector<std::string> names;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '-') continue;
    if (i > 0 && std::string_view(" [|,(\n").find(text[i - 1]) == std::string_view::npos) continue;
    size_t end = i;
    while (end < text.size() && isOptionCharacter(text[end])) ++end;
    const std::string word(text.substr(i, end - i));
    if (isOptionName(word) && std::find(names.begin(), names.end(), word) == names.end()) {
      names.push_back(word);
    }
    i = end;
  }
  return names;
}

std::string lowerCase(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

std::string oneALine(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += name + "\n";
  return text;
}

}  // namespace

std::vector<std::string> knownCommands() {
  std::vector<std::string> names;
  for (const CommandRow& row : commands()) names.emplace_back(row.name);
  names.emplace_back("detect");
  names.emplace_back("rename");
  return names;
}

std::vector<std::string> knownOptions() { return optionsIn(helpText()); }

std::vector<std::string> renameOptions() {
  const std::string_view help = helpText();
  // The line that begins "rename [" describes the options; the usage lines above only list them.
  const size_t start = help.find("\nrename [");
  std::vector<std::string> names =
      start == std::string_view::npos
          ? std::vector<std::string>{}
          : optionsIn(help.substr(start + 1, help.find('\n', start + 1) - start - 1));
  names.insert(names.end(), {"-h", "--help"});
  return names;
}

std::vector<std::string> encodingNames() {
  std::vector<std::string> names;
  const auto add = [&names](std::string_view name) {
    std::string lower = lowerCase(name);
    if (std::find(names.begin(), names.end(), lower) == names.end()) names.push_back(lower);
  };
  // The lines of -l hold each encoding's names, its number among them.
  const std::string list = encodingList();
  size_t start = 0;
  while (start < list.size()) {
    const size_t end = std::min(list.find('\n', start), list.size());
    forEachWord(std::string_view(list).substr(start, end - start), add);
    start = end + 1;
  }
  return names;
}

std::optional<std::string> completionList(const std::string& kind) {
  if (kind == "--list-commands") return oneALine(knownCommands());
  if (kind == "--list-options") return oneALine(knownOptions());
  if (kind == "--list-encodings") return oneALine(encodingNames());
  return std::nullopt;
}

}  // namespace hanverto::cli
