/*
 * Joins prefix, escaped text and line feed first, so a single fwrite hands over the whole message.
 */
#include "cli/messages.h"

#include <cstdio>

#include "files/escaped_text.h"

namespace hanverto::cli {

void printMessage(std::string_view text) {
  const std::string line = "hanverto-convert: " + escapeControlCharacters(text) + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
}

}  // namespace hanverto::cli
