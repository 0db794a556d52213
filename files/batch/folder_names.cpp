/*
 * Lists an open folder through a copy of its descriptor and hands back the sorted names.
 */
#include "files/batch/folder_names.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace hanverto::files {

std::optional<std::vector<std::string>> sortedFolderNames(int folder) {
  // fdopendir takes the descriptor over, so it gets a copy.
  const int copy = dup(folder);
  DIR* dir = copy < 0 ? nullptr : fdopendir(copy);
  if (dir == nullptr) {
    // fdopendir owns the copy only when it succeeds; after a failure it is closed here, with errno
    // saved because close may change it.
    const int error = errno;
    if (copy >= 0) close(copy);
    errno = error;
    return std::nullopt;
  }
  std::vector<std::string> names;
  while (const dirent* d = readdir(dir)) {
    if (std::strcmp(d->d_name, ".") != 0 && std::strcmp(d->d_name, "..") != 0) {
      names.emplace_back(d->d_name);
    }
  }
  closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace hanverto::files
