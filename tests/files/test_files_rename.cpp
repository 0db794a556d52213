// Renaming legacy-encoded names: what a name becomes, clashes, links, nested folders, the
// undoing of a run when a rename fails midway, and paths that cannot be walked.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "files/batch/name_renaming.h"
#include "conversion/encodings.h"
#include "tests/support/scratch_files.h"
#include "tests/support/tree_snapshot.h"

namespace hanverto::files {

using namespace hanverto::test_support;
namespace {

namespace fs = std::filesystem;
using Outcome = RenameResult::Outcome;

const std::string kGbGuo = "\xB9\xFA";    // 国 in GB
const std::string kGbJia = "\xBC\xD2";    // 家 in GB
const std::string kBig5Guo = "\xB0\xEA";  // 國 in Big5

RenameSettings fromGbk() {
  RenameSettings s;
  s.from = kCodePageGbk;
  return s;
}

TEST(ConvertedName, WhatEachNameBecomes) {
  struct Case {
    std::string name;
    std::optional<unsigned> from;
    ScriptStep script;
    std::optional<std::string> expected;  // nullopt: skipped
  };
  const Case cases[] = {
      {kGbGuo + kGbJia + ".txt", kCodePageGbk, ScriptStep::None, "国家.txt"},
      {kBig5Guo + ".srt", kCodePageBig5, ScriptStep::None, "國.srt"},
      {"国家.txt", kCodePageGbk, ScriptStep::None, "国家.txt"},  // already UTF-8: alone
      {"plain", std::nullopt, ScriptStep::None, "plain"},
      {kGbGuo, std::nullopt, ScriptStep::None, std::nullopt},      // no encoding to read it in
      {"\x81\x20", kCodePageGbk, ScriptStep::None, std::nullopt},  // not valid GBK
      {kGbGuo + kGbJia, kCodePageGbk, ScriptStep::ToTraditional, "國家"},
      {"國家", std::nullopt, ScriptStep::ToSimplified, "国家"},
      {"国家", std::nullopt, ScriptStep::ToTraditional, "國家"},
      {"國家", std::nullopt, ScriptStep::ToTraditional, "國家"},    // already in the target script
      {"国😀家", std::nullopt, ScriptStep::ToTraditional, "國😀家"},  // 😀 is outside GBK
      // 100 characters of two bytes in GBK become 300 bytes in UTF-8, past NAME_MAX.
      {std::string(200, '\xB9'), kCodePageGbk, ScriptStep::None, std::nullopt},
  };
  // --from auto: a name long enough to tell, one too short to, and one already UTF-8.
  const Case detected[] = {
      {"\xD6\xD0\xBB\xAA\xC8\xCB\xC3\xF1\xB9\xB2\xBA\xCD\xB9\xFA.txt", std::nullopt,
       ScriptStep::None, "中华人民共和国.txt"},
      {"\xB0\xB9", std::nullopt, ScriptStep::None, std::nullopt},
      {"国家", std::nullopt, ScriptStep::None, "国家"},
  };
  for (const Case& c : detected) {
    RenameSettings s;
    s.detect = true;
    std::string why;
    EXPECT_EQ(convertedName(c.name, s, why), c.expected) << testing::PrintToString(c.name);
  }
  for (const Case& c : cases) {
    RenameSettings s;
    s.from = c.from;
    s.script = c.script;
    std::string why;
    EXPECT_EQ(convertedName(c.name, s, why), c.expected) << testing::PrintToString(c.name);
  }
}

// Fails the rename numbered `failAt` (from 1) with EIO; passes the others on.
class FailingCalls : public RenameCalls {
 public:
  explicit FailingCalls(int failAt) : failAt_(failAt) {}
  int renameNoReplace(int folder, const char* oldName, const char* newName) override {
    if (++count_ == failAt_) {
      errno = EIO;
      return -1;
    }
    return RenameCalls::renameNoReplace(folder, oldName, newName);
  }

 private:
  int failAt_;
  int count_ = 0;
};

class Rename : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = makeScratchFolder("hanverto-rename-test");
    ASSERT_FALSE(dir_.empty());
  }
  void TearDown() override { fs::remove_all(dir_); }

  RenameSummary rename(const std::vector<std::string>& paths, const RenameSettings& s,
                       RenameCalls& calls = realRenameCalls()) {
    results_.clear();
    return renameNames(
        paths, s, [&](const RenameResult& r) { results_.push_back(r); }, calls);
  }

  fs::path dir_;
  std::vector<RenameResult> results_;
};

// A new name that exists is never overwritten, whether it is a file, a folder or a link.
TEST_F(Rename, ClashIsSkippedAndNothingIsOverwritten) {
  for (const char* kind : {"file", "folder", "link"}) {
    SCOPED_TRACE(kind);
    fs::remove_all(dir_ / "t");
    fs::create_directory(dir_ / "t");
    writeFile(dir_ / "t" / kGbGuo, "legacy");
    const std::string taken = std::string(kind) == "file" ? "" : "x";
    if (std::string(kind) == "file") writeFile(dir_ / "t/国", "already there");
    if (std::string(kind) == "folder") fs::create_directory(dir_ / "t/国");
    if (std::string(kind) == "link") fs::create_symlink("nowhere", dir_ / "t/国");
    const auto before = treeSnapshot(dir_ / "t");
    const RenameSummary summary = rename({(dir_ / "t" / kGbGuo).string()}, fromGbk());
    EXPECT_EQ(summary.skipped, 1u);
    EXPECT_EQ(summary.renamed, 0u);
    EXPECT_EQ(treeSnapshot(dir_ / "t"), before);
  }
}

// A link is renamed itself: neither what it points to nor, with -r, what is inside.
TEST_F(Rename, LinksAreRenamedNotFollowed) {
  fs::create_directories(dir_ / "t");
  fs::create_directories(dir_ / "target");
  writeFile(dir_ / "target" / kGbJia, "x");
  fs::create_directory_symlink(dir_ / "target", dir_ / "t" / kGbGuo);
  const auto target = treeSnapshot(dir_ / "target");
  RenameSettings s = fromGbk();
  s.recursive = true;
  const RenameSummary summary = rename({(dir_ / "t").string()}, s);
  EXPECT_EQ(summary.renamed, 1u);
  EXPECT_TRUE(fs::is_symlink(dir_ / "t/国"));
  EXPECT_EQ(treeSnapshot(dir_ / "target"), target);
}

// Entries are renamed before their folder, at every depth.
TEST_F(Rename, NestedLegacyNamesAreAllRenamed) {
  const fs::path deep = dir_ / "t" / kGbGuo / kGbJia / kGbGuo;
  fs::create_directories(deep);
  writeFile(deep / (kGbJia + ".txt"), "text");
  RenameSettings s = fromGbk();
  s.recursive = true;
  const RenameSummary summary = rename({(dir_ / "t").string()}, s);
  EXPECT_EQ(summary.renamed, 4u);
  EXPECT_EQ(summary.failed, 0u);
  EXPECT_EQ(readFile(dir_ / "t/国/家/国/家.txt"), "text");
}

// A rename that fails midway puts back every rename done before it, newest first: the tree is
// exactly as it was.
TEST_F(Rename, FailureMidwayUndoesTheRun) {
  for (int failAt : {1, 2, 4, 5}) {
    SCOPED_TRACE(failAt);
    fs::remove_all(dir_ / "t");
    const fs::path deep = dir_ / "t" / kGbGuo / kGbJia;
    fs::create_directories(deep);
    writeFile(deep / (kGbGuo + "1"), "a");
    writeFile(deep / (kGbGuo + "2"), "b");
    writeFile(dir_ / "t" / (kGbJia + "3"), "c");
    const auto before = treeSnapshot(dir_ / "t", false);
    RenameSettings s = fromGbk();
    s.recursive = true;
    FailingCalls calls(failAt);
    const RenameSummary summary = rename({(dir_ / "t").string()}, s, calls);
    EXPECT_EQ(summary.failed, 1u);
    EXPECT_EQ(summary.renamed, 0u);
    EXPECT_EQ(summary.undone, failAt > 1);
    EXPECT_EQ(treeSnapshot(dir_ / "t", false), before);
  }
}

// A folder that cannot be read is listed, undoes nothing and does not stop the walk.
TEST_F(Rename, UnreadableFolderIsListedAndTheRestIsDone) {
  constexpr uid_t kOtherUser = 65534;  // nobody: root reads every folder
  fs::create_directories(dir_ / "t/a");
  fs::create_directories(dir_ / "t/m/locked");
  fs::create_directories(dir_ / "t/z");
  writeFile(dir_ / "t/a" / kGbGuo, "1");
  writeFile(dir_ / "t/m/locked" / kGbJia, "2");
  writeFile(dir_ / "t/z" / kGbJia, "3");
  chmod((dir_ / "t/m/locked").c_str(), 0);
  RenameSettings s = fromGbk();
  s.recursive = true;
  if (geteuid() == 0) {
    chmod(dir_.c_str(), 0755);
    for (const auto& e : fs::recursive_directory_iterator(
             dir_ / "t", fs::directory_options::skip_permission_denied)) {
      lchown(e.path().c_str(), kOtherUser, kOtherUser);
    }
    chown((dir_ / "t").c_str(), kOtherUser, kOtherUser);
    const pid_t pid = fork();
    if (pid == 0) {
      if (setgid(kOtherUser) != 0 || setuid(kOtherUser) != 0) _exit(125);
      const RenameSummary summary = rename({(dir_ / "t").string()}, s);
      _exit(summary.failed == 1 && summary.renamed == 2 && !summary.undone ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  } else {
    const RenameSummary summary = rename({(dir_ / "t").string()}, s);
    EXPECT_EQ(summary.failed, 1u);
    EXPECT_EQ(summary.renamed, 2u);
    EXPECT_FALSE(summary.undone);
  }
  EXPECT_EQ(readFile(dir_ / "t/a/国"), "1");
  EXPECT_EQ(readFile(dir_ / "t/z/家"), "3");
  chmod((dir_ / "t/m/locked").c_str(), 0755);
  EXPECT_EQ(readFile(dir_ / "t/m/locked" / kGbJia), "2");
}

// An empty path (an unset variable) names nothing: it fails, and the current folder is left
// alone.
TEST_F(Rename, EmptyPathIsNotTheCurrentFolder) {
  fs::create_directories(dir_ / "t");
  writeFile(dir_ / "t" / kGbGuo, "1");
  RenameSettings s = fromGbk();
  s.recursive = true;
  const fs::path cwd = fs::current_path();
  fs::current_path(dir_ / "t");
  const RenameSummary summary = rename({""}, s);
  fs::current_path(cwd);
  EXPECT_EQ(summary.failed, 1u);
  EXPECT_EQ(summary.renamed, 0u);
  EXPECT_EQ(readFile(dir_ / "t" / kGbGuo), "1");
}

TEST_F(Rename, DryRunRenamesNothingAndForeseesClashes) {
  fs::create_directories(dir_ / "t");
  writeFile(dir_ / "t" / kGbGuo, "a");
  writeFile(dir_ / "t" / kGbJia, "b");
  writeFile(dir_ / "t/家", "taken");
  const auto before = treeSnapshot(dir_ / "t");
  RenameSettings s = fromGbk();
  s.recursive = true;
  s.dryRun = true;
  const RenameSummary summary = rename({(dir_ / "t").string()}, s);
  EXPECT_EQ(summary.renamed, 1u);
  EXPECT_EQ(summary.skipped, 1u);
  EXPECT_EQ(treeSnapshot(dir_ / "t"), before);
}

}  // namespace
}  // namespace hanverto::files
