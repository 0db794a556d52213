#pragma once
// Files the command-line tests make and read: a private folder under /tmp per test, and whole-file
// reads and writes that keep every byte.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace hanverto::test_support {

inline std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void writeFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Makes a new folder /tmp/PREFIX.XXXXXX and returns its path; fails the test when it cannot.
inline std::filesystem::path makeScratchFolder(const std::string& prefix) {
  std::string name = "/tmp/" + prefix + ".XXXXXX";
  if (mkdtemp(&name[0]) == nullptr) {
    ADD_FAILURE() << "cannot make a folder for the test under /tmp";
    return {};
  }
  return name;
}

}  // namespace hanverto::test_support
