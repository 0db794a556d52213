#pragma once
// Messages to the user on standard error: one line each, whatever the file names and other text
// they quote contain, and no byte that a terminal would take as a command.

#include <string>
#include <string_view>

#include "cli/engine_names.h"
#include "files/escaped_text.h"

namespace hanverto::cli {

// Writes "hanverto-convert: TEXT" and a line feed to standard error, TEXT escaped.
void printMessage(std::string_view text);

}  // namespace hanverto::cli
