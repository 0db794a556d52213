#pragma once
// Messages to the user on standard error: one line each, whatever the file names and other text
// they quote contain, and no byte that a terminal would take as a command.

#include <string>
#include <string_view>

namespace hanverto::cli {

// `text` with what a terminal must not see written as escapes: control characters (C0, DEL, and
// C1 encoded in UTF-8) as \n, \t, \r or \xHH, bytes that form no UTF-8 character as \xHH, and
// the backslash as \\ so that an escape cannot be confused with the same characters in a name.
// Other UTF-8 text is kept as it is.
std::string escapeControlCharacters(std::string_view text);

// Writes "hanverto-convert: TEXT" and a line feed to standard error, TEXT escaped.
void printMessage(std::string_view text);

}  // namespace hanverto::cli
