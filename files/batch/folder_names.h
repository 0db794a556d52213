#pragma once
// The entries of an open folder, read the same way by the walk of a run over many files and by
// rename: without "." and "..", in byte order, so that runs are repeatable.

#include <optional>
#include <string>
#include <vector>

namespace hanverto::files {

// The names in `folder` (which stays open and the caller's); none, with errno saying why, when it
// cannot be read.
std::optional<std::vector<std::string>> sortedFolderNames(int folder);

}  // namespace hanverto::files
