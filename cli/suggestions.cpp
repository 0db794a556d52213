#include "cli/suggestions.h"

#include <algorithm>
#include <cctype>

#include "cli/known_names.h"

namespace hanverto::cli {
namespace {

constexpr const char* kTryHelp = " (try 'hanverto-convert --help')";

std::string folded(const std::string& text, bool ignoreCase) {
  if (!ignoreCase) return text;
  std::string lower = text;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

// The edits that turn a into b: letters added, left out or changed, and neighbours swapped
// (the optimal string alignment distance).
size_t editDistance(const std::string& a, const std::string& b) {
  std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
  for (size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t change = a[i - 1] == b[j - 1] ? 0 : 1;
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + change});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
      }
    }
  }
  return d[a.size()][b.size()];
}

size_t letters(const std::string& name) {
  return name.size() - std::min(name.find_first_not_of('-'), name.size());
}

// The message, then the name meant if one is near, else `otherwise`.
std::string withSuggestion(std::string message, const std::optional<std::string>& nearest,
                           const char* otherwise = kTryHelp) {
  return nearest ? message + " (did you mean '" + *nearest + "'?)" : message + otherwise;
}

}  // namespace

std::optional<std::string> nearestName(const std::string& typed,
                                       const std::vector<std::string>& names, bool ignoreCase) {
  const std::string t = folded(typed, ignoreCase);
  // Any name is near one or two letters: too short to guess from.
  if (letters(typed) < 3) return std::nullopt;
  std::optional<std::string> best;
  size_t bestDistance = 0;
  for (const std::string& name : names) {
    const std::string n = folded(name, ignoreCase);
    if (n == t) return name;
    const size_t distance = editDistance(t, n);
    const size_t allowed = letters(typed) > 4 ? 2 : 1;
    if (distance <= allowed && (!best || distance < bestDistance)) {
      best = name;
      bestDistance = distance;
    }
  }
  if (best) return best;
  // A beginning of one name alone ("--dry" for --dry-run).
  for (const std::string& name : names) {
    if (folded(name, ignoreCase).compare(0, t.size(), t) != 0) continue;
    if (best) return std::nullopt;
    best = name;
  }
  return best;
}

std::string unknownOptionMessage(const std::string& arg, bool renaming) {
  const std::string name = arg.substr(0, arg.find('='));
  const std::vector<std::string> names = renaming ? renameOptions() : knownOptions();
  // A known option in the wrong place: with a value it takes none, or with another command.
  if (std::find(names.begin(), names.end(), name) != names.end()) {
    return "option '" + name + (name.size() < arg.size() ? "' takes no value" : "' does not go here") +
           kTryHelp;
  }
  return withSuggestion("unknown option '" + arg + "'" + (renaming ? " for rename" : ""),
                        nearestName(name, names));
}

std::string unknownCommandMessage(const std::string& first) {
  if (first.size() > 1 && first[0] == '-') {
    const std::vector<std::string> options = knownOptions();
    const std::string name = first.substr(0, first.find('='));
    if (std::find(options.begin(), options.end(), name) != options.end()) {
      return "a command must come before '" + first + "'" + kTryHelp;
    }
    return unknownOptionMessage(first);
  }
  return withSuggestion("unknown command '" + first + "'", nearestName(first, knownCommands()));
}

std::string unknownCodePageMessage(const std::string& name) {
  // A number one digit off names another code page, not a typing slip worth guessing at.
  const bool number = name.find_first_not_of("0123456789") == std::string::npos;
  return withSuggestion("unknown code page '" + name + "'",
                        number ? std::nullopt : nearestName(name, encodingNames(), true), "");
}

}  // namespace hanverto::cli
