#pragma once
// Code-page names as people type them on a command line.

#include <optional>
#include <string_view>

namespace hanverto {

// "936", "gbk", "cp936", "gb2312", "big5", "cp950", "utf-8", "utf8", "windows-1252", "cp1252",
// "shift_jis", ... (case-insensitive) -> the Windows code-page number. No value when the name is
// unknown or the code page is not supported. The names are those of the registry (encodings.h).
std::optional<unsigned> parseCodePageName(std::string_view name);

}  // namespace hanverto
