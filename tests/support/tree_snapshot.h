#pragma once
// Everything a run could change in a folder, to compare before and after: each entry's path,
// kind, mode, owner, inode, size, modification time, bytes and link target. Without
// `folderTimes` the times of folders are left out: a rename and its undoing change them.

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>

#include "tests/support/scratch_files.h"

namespace hanverto::test_support {

inline std::map<std::string, std::string> treeSnapshot(const std::filesystem::path& root,
                                                       bool folderTimes = true) {
  std::map<std::string, std::string> tree;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    struct stat st;
    if (lstat(entry.path().c_str(), &st) != 0) continue;
    std::string text = std::to_string(st.st_mode) + " " + std::to_string(st.st_uid) + " " +
                       std::to_string(st.st_ino) + " " + std::to_string(st.st_size) + " ";
    if (folderTimes || !S_ISDIR(st.st_mode)) {
      text += std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec) + " ";
    }
    if (S_ISLNK(st.st_mode)) {
      text += "-> " + std::filesystem::read_symlink(entry.path()).string();
    } else if (S_ISREG(st.st_mode)) {
      text += readFile(entry.path());
    }
    tree[std::filesystem::relative(entry.path(), root).string()] = text;
  }
  return tree;
}

}  // namespace hanverto::test_support
