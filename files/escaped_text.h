#pragma once
// Text quoted to a user (file names above all) with nothing a terminal or a list would take for a
// command or lose: shared by the command line's messages and the window's files list.

#include <string>
#include <string_view>

namespace hanverto::files {

// `text` with what a terminal must not see written as escapes: control characters (C0, DEL, and
// C1 encoded in UTF-8) as \n, \t, \r or \xHH, bytes that form no UTF-8 character as \xHH, and
// the backslash as \\ so that an escape cannot be confused with the same characters in a name.
// Other UTF-8 text is kept as it is.
std::string escapeControlCharacters(std::string_view text);

}  // namespace hanverto::files
