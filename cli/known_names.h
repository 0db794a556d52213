#pragma once
// The names hanverto-convert knows on its command line, read from the tables they are defined by
// (the commands' table, the registry of encodings, the options --help documents), for the
// "did you mean" of a mistyped name and for the shells' completion scripts.

#include <optional>
#include <string>
#include <vector>

namespace hanverto::cli {

// The commands, in the order of --help: the conversions, transcode, detect and rename.
std::vector<std::string> knownCommands();

// Every option --help documents ("-o", "--output", ...), in the order it names them first.
std::vector<std::string> knownOptions();

// The options of rename, from its usage line in --help, and -h, --help.
std::vector<std::string> renameOptions();

// Every name of every encoding (-l), lower case, each once: "gbk", "936", "cp936", ...
std::vector<std::string> encodingNames();

// For the completion scripts: the names of `kind` (--list-commands, --list-options,
// --list-encodings), one a line; nothing when `kind` is none of these.
std::optional<std::string> completionList(const std::string& kind);

}  // namespace hanverto::cli
