#pragma once
// "Did you mean": the messages for a command, option or code page the command line does not
// know, naming the known one nearest to what was typed when one is near enough.

#include <optional>
#include <string>
#include <vector>

namespace hanverto::cli {

// The name of `names` nearest to `typed`, when it is near enough to be what was meant: one edit
// away (a letter added, left out, changed, or two neighbours swapped: --form for --from), two
// for names of more than four letters, or the only name `typed` begins. Ties go to the earlier
// name. `ignoreCase` compares letters without their case (code-page names).
std::optional<std::string> nearestName(const std::string& typed,
                                       const std::vector<std::string>& names,
                                       bool ignoreCase = false);

// "unknown option '--form' (did you mean '--from'?)"; "for rename" follows the option when
// `renaming`. Only the part before '=' of "--name=value" is weighed.
std::string unknownOptionMessage(const std::string& arg, bool renaming = false);

// For a first argument that is no command: "unknown command 'gb2utf' (did you mean
// 'gb2utf8'?)", or for an option, that a command must come before it (or that it is unknown).
std::string unknownCommandMessage(const std::string& first);

// "unknown code page 'gkb' (did you mean 'gbk'?)".
std::string unknownCodePageMessage(const std::string& name);

}  // namespace hanverto::cli
