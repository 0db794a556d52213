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

// A test with a private folder of its own (dir_), removed after it; put() writes a file below it,
// making the folders on the way.
class ScratchFolderTest : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = makeScratchFolder("hanverto-test");
    ASSERT_FALSE(dir_.empty());
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::filesystem::path put(const std::string& relative, const std::string& bytes) {
    std::filesystem::create_directories((dir_ / relative).parent_path());
    writeFile(dir_ / relative, bytes);
    return dir_ / relative;
  }

  std::filesystem::path dir_;
};

}  // namespace hanverto::test_support
