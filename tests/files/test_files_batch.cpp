// The engine that converts many files: where each output goes, what a hostile tree or a change
// during the run leads to, cancellation, backups, binary files, and that each file comes out as
// if converted alone.

#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "conversion/encodings.h"
#include "files/batch/batch_conversion.h"
#include "files/batch/batch_plan.h"
#include "files/failures.h"
#include "files/system_calls.h"
#include "tests/support/scratch_files.h"
#include "tests/support/tree_snapshot.h"

namespace hanverto::files {

using namespace hanverto::test_support;
namespace {

namespace fs = std::filesystem;
using Outcome = FileResult::Outcome;

const std::string kGbGuoJia = "\xB9\xFA\xBC\xD2\n";  // 国家 in GB
const std::string kUtf8GuoJia = "国家\n";

ConversionRequest gb2utf8() {
  ConversionRequest r;
  r.command = Command::Gb2Utf8;
  return r;
}

// Calls `onStart` as each file starts and `cancelWhen` before each piece; keeps the results.
class Watcher : public BatchObserver {
 public:
  void fileStarted(const PlannedFile& file) override {
    if (onStart) onStart(file);
  }
  void progress(uint64_t) override {
    if (onProgress) onProgress();
  }
  bool cancelled() override { return cancelWhen && cancelWhen(); }
  void fileFinished(const FileResult& r) override { results[r.path] = r; }

  std::function<void(const PlannedFile&)> onStart;
  std::function<void()> onProgress;  // after each file
  std::function<bool()> cancelWhen;
  std::map<std::string, FileResult> results;
};

class Batch : public ScratchFolderTest {
 protected:
  BatchSummary run(const std::vector<std::string>& paths, const BatchSettings& settings,
                   bool recursive = true, WalkSettings walk = {}) {
    walk.recursive = recursive;
    return runBatch(planBatch(paths, walk), settings, watcher_);
  }

  BatchSettings inPlace() {
    BatchSettings s;
    s.request = gb2utf8();
    return s;
  }

  Watcher watcher_;
};

// The argument as given decides the place under the output folder; nothing climbs out of it.
TEST_F(Batch, OutputFolderMirrorsThePathGiven) {
  struct Case {
    std::string argument;  // relative to the scratch folder, "@" standing for its absolute path
    std::string expected;  // under the output folder
  };
  const std::string scratch = dir_.filename().string();
  const Case cases[] = {
      {"d", "d/sub/a.txt"},
      {"./d/", "d/sub/a.txt"},
      {"d/sub/a.txt", "d/sub/a.txt"},
      {"d/./sub/", "d/sub/a.txt"},
      {"../" + scratch + "/d/sub/a.txt", "a.txt"},
      {"d/sub/../sub", "sub/a.txt"},
      {"@/d", "d/sub/a.txt"},
  };
  put("d/sub/a.txt", kGbGuoJia);
  const fs::path cwd = fs::current_path();
  fs::current_path(dir_);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.argument);
    fs::remove_all(dir_ / "out");
    std::string argument = c.argument;
    if (argument[0] == '@') argument = dir_.string() + argument.substr(1);
    BatchSettings s = inPlace();
    s.outputFolder = "out";
    const BatchSummary summary = run({argument}, s);
    EXPECT_EQ(summary.converted, 1u);
    EXPECT_EQ(readFile(dir_ / "out" / c.expected), kUtf8GuoJia);
    EXPECT_EQ(readFile(dir_ / "d/sub/a.txt"), kGbGuoJia);
  }
  fs::current_path(cwd);
}

// Two inputs that land on one output: the second fails instead of replacing the first's text.
TEST_F(Batch, TwoInputsForOneOutputFailTheSecond) {
  const fs::path x = put("x/a.txt", kGbGuoJia);
  const fs::path y = put("y/a.txt", "\xB9\xFA\n");  // 国
  BatchSettings s = inPlace();
  s.outputFolder = (dir_ / "out").string();
  const BatchSummary summary = run({x.string(), y.string()}, s, false);  // absolute: out/a.txt
  EXPECT_EQ(summary.converted, 1u);
  EXPECT_EQ(summary.failed, 1u);
  EXPECT_EQ(readFile(dir_ / "out/a.txt"), kUtf8GuoJia);
}

// A link inside the output folder, planted or left over, is never followed: the text would
// land outside it.
TEST_F(Batch, OutputFolderLinksAreNotFollowed) {
  struct Case {
    const char* name;
    std::function<void(const fs::path& out, const fs::path& outside)> plant;
  };
  const Case cases[] = {
      {"a folder on the way is a link",
       [](const fs::path& out, const fs::path& outside) {
         fs::create_directories(out);
         fs::create_directory_symlink(outside, out / "d");
       }},
      {"the file's place is a link to a file",
       [](const fs::path& out, const fs::path& outside) {
         fs::create_directories(out / "d");
         fs::create_symlink(outside / "a.txt", out / "d/a.txt");
       }},
      {"the file's place is a dangling link",
       [](const fs::path& out, const fs::path& outside) {
         fs::create_directories(out / "d");
         fs::create_symlink(outside / "new.txt", out / "d/a.txt");
       }},
  };
  put("in/d/a.txt", kGbGuoJia);
  put("outside/a.txt", "victim");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir_ / "out");
    c.plant(dir_ / "out", dir_ / "outside");
    const auto before = treeSnapshot(dir_ / "outside");
    BatchSettings s = inPlace();
    s.outputFolder = (dir_ / "out").string();
    const BatchSummary summary = run({(dir_ / "in/d").string()}, s);
    EXPECT_EQ(summary.failed, 1u);
    EXPECT_EQ(treeSnapshot(dir_ / "outside"), before);
  }
}

// The way to the output folder follows links as -o does: in a sticky folder that everyone may
// write to, another user's link is refused before anything is made.
TEST_F(Batch, OutputFolderThroughAnotherUsersLinkIsRefused) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to plant another user's link";
  const fs::path shared = dir_ / "shared";
  fs::create_directory(shared);
  chmod(shared.c_str(), 01777);
  fs::create_directory(dir_ / "victim");
  fs::create_directory_symlink(dir_ / "victim", shared / "out");
  ASSERT_EQ(lchown((shared / "out").c_str(), 65534, 65534), 0);
  const fs::path a = put("a.txt", kGbGuoJia);
  BatchSettings s = inPlace();
  s.outputFolder = (shared / "out/sub").string();
  EXPECT_THROW(run({a.string()}, s, false), RunFailure);
  EXPECT_TRUE(fs::is_empty(dir_ / "victim"));
}

// Between the listing and the conversion another process swaps what was listed: the run must
// not follow it anywhere, and the other files are still converted.
TEST_F(Batch, FilesSwappedDuringTheRunAreLeftAlone) {
  struct Case {
    const char* name;
    std::function<void(const fs::path& dir)> swap;
  };
  const Case cases[] = {
      {"file replaced by a link to another file",
       [](const fs::path& dir) {
         fs::remove(dir / "tree/sub/a.txt");
         fs::create_symlink(dir / "victim/a.txt", dir / "tree/sub/a.txt");
       }},
      {"folder replaced by a link to another folder",
       [](const fs::path& dir) {
         fs::rename(dir / "tree/sub", dir / "moved");
         fs::create_directory_symlink(dir / "victim", dir / "tree/sub");
       }},
      // The same file, reached another way: only refusing links keeps the run in the tree.
      {"file replaced by a link to a hard link of itself",
       [](const fs::path& dir) {
         fs::remove(dir / "victim/a.txt");
         fs::create_hard_link(dir / "tree/sub/a.txt", dir / "victim/a.txt");
         fs::remove(dir / "tree/sub/a.txt");
         fs::create_symlink(dir / "victim/a.txt", dir / "tree/sub/a.txt");
       }},
      {"folder replaced by a link to a folder with a hard link of the file",
       [](const fs::path& dir) {
         fs::remove(dir / "victim/a.txt");
         fs::create_hard_link(dir / "tree/sub/a.txt", dir / "victim/a.txt");
         fs::rename(dir / "tree/sub", dir / "moved");
         fs::create_directory_symlink(dir / "victim", dir / "tree/sub");
       }},
      {"file replaced by another file",
       [](const fs::path& dir) {
         writeFile(dir / "tree/sub/new", kGbGuoJia);
         fs::rename(dir / "tree/sub/new", dir / "tree/sub/a.txt");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir_ / "tree");
    fs::remove_all(dir_ / "moved");
    put("tree/sub/a.txt", kGbGuoJia);
    put("tree/z.txt", kGbGuoJia);
    put("victim/a.txt", kGbGuoJia);
    std::map<std::string, std::string> victim;
    bool swapped = false;
    watcher_.onStart = [&](const PlannedFile& file) {
      if (file.path.find("a.txt") != std::string::npos && !swapped) {
        c.swap(dir_);
        victim = treeSnapshot(dir_ / "victim");
        swapped = true;
      }
    };
    const std::string a = (dir_ / "tree/sub/a.txt").string();
    const BatchSummary summary = run({(dir_ / "tree").string()}, inPlace());
    EXPECT_EQ(summary.failed, 1u);
    EXPECT_EQ(watcher_.results[a].outcome, Outcome::Failed) << watcher_.results[a].reason;
    EXPECT_EQ(treeSnapshot(dir_ / "victim"), victim);
    EXPECT_EQ(readFile(dir_ / "tree/z.txt"), kUtf8GuoJia);
  }
}

// A symbolic link found in a folder is listed and not followed, to a file or to a folder.
TEST_F(Batch, LinksInWalkedFoldersAreListedNotFollowed) {
  put("tree/a.txt", kGbGuoJia);
  put("victim/v.txt", kGbGuoJia);
  fs::create_symlink(dir_ / "victim/v.txt", dir_ / "tree/link.txt");
  fs::create_directory_symlink(dir_ / "victim", dir_ / "tree/linked-folder");
  const auto victim = treeSnapshot(dir_ / "victim");
  const BatchSummary summary = run({(dir_ / "tree").string()}, inPlace());
  EXPECT_EQ(summary.converted, 1u);
  EXPECT_EQ(summary.skipped, 2u);
  EXPECT_EQ(watcher_.results[(dir_ / "tree/link.txt").string()].outcome, Outcome::Skipped);
  EXPECT_EQ(treeSnapshot(dir_ / "victim"), victim);
  EXPECT_TRUE(fs::is_symlink(dir_ / "tree/link.txt"));
}

TEST_F(Batch, IncludeAndExcludeChooseTheFiles) {
  struct Case {
    std::vector<std::string> include, exclude;
    std::vector<std::string> expected;  // below tree/
  };
  const Case cases[] = {
      {{}, {}, {"a.srt", "b.txt", "b.txt~.x", "keep/c.txt", "skip/d.txt"}},
      {{"*.txt"}, {}, {"b.txt", "keep/c.txt", "skip/d.txt"}},
      {{"*.txt"}, {"skip"}, {"b.txt", "keep/c.txt"}},
      {{}, {"*.txt"}, {"a.srt", "b.txt~.x"}},
      {{"keep/*"}, {}, {"keep/c.txt"}},
      {{"*.srt", "c.*"}, {}, {"a.srt", "keep/c.txt"}},
  };
  for (const char* name :
       {"a.srt", "b.txt", "keep/c.txt", "skip/d.txt", "b.txt~", "b.txt~.1", "b.txt~.x"}) {
    put(std::string("tree/") + name, "x");
  }
  for (Case c : cases) {
    WalkSettings walk;
    walk.recursive = true;
    walk.backupSuffix = "~";  // earlier backups are left out, "b.txt~.x" is no backup
    walk.include = c.include;
    walk.exclude = c.exclude;
    std::vector<std::string> found;
    for (const PlannedFile& f : planBatch({(dir_ / "tree").string()}, walk).files) {
      found.push_back(fs::relative(f.path, dir_ / "tree").string());
    }
    EXPECT_EQ(found, c.expected) << testing::PrintToString(c.include) << " "
                                 << testing::PrintToString(c.exclude);
  }
}

// Cancel in the middle of a file: it is left as it was, with no temporary file beside it, and
// the files after it are not started.
TEST_F(Batch, CancelledFileIsUntouched) {
  std::string big;
  while (big.size() < 300 * 1024) big += kGbGuoJia;
  put("tree/1.txt", kGbGuoJia);
  put("tree/2.txt", big);
  put("tree/3.txt", kGbGuoJia);
  std::string current;
  int pieces = 0;
  watcher_.onStart = [&](const PlannedFile& f) { current = f.path; };
  watcher_.cancelWhen = [&] { return current.find("2.txt") != std::string::npos && ++pieces == 3; };
  const auto before = treeSnapshot(dir_ / "tree");
  const BatchSummary summary = run({(dir_ / "tree").string()}, inPlace());
  EXPECT_TRUE(summary.cancelled);
  EXPECT_EQ(summary.converted, 1u);
  auto after = treeSnapshot(dir_ / "tree");
  EXPECT_EQ(readFile(dir_ / "tree/1.txt"), kUtf8GuoJia);
  after.erase("1.txt");
  auto expected = before;
  expected.erase("1.txt");
  EXPECT_EQ(after, expected);
  EXPECT_EQ(watcher_.results.count((dir_ / "tree/3.txt").string()), 0u);
}

// Cancel between two files: the next file is not started at all, and the one done is kept.
TEST_F(Batch, CancelBetweenFilesStartsNoOther) {
  put("tree/1.txt", kGbGuoJia);
  put("tree/2.txt", kGbGuoJia);
  std::vector<std::string> started;
  bool cancel = false;
  watcher_.onStart = [&](const PlannedFile& f) { started.push_back(f.path); };
  watcher_.onProgress = [&] { cancel = true; };
  watcher_.cancelWhen = [&] { return cancel; };
  const BatchSummary summary = run({(dir_ / "tree").string()}, inPlace());
  EXPECT_TRUE(summary.cancelled);
  EXPECT_EQ(started, std::vector<std::string>{(dir_ / "tree/1.txt").string()});
  EXPECT_EQ(readFile(dir_ / "tree/1.txt"), kUtf8GuoJia);
  EXPECT_EQ(readFile(dir_ / "tree/2.txt"), kGbGuoJia);
  EXPECT_EQ(watcher_.results.count((dir_ / "tree/2.txt").string()), 0u);
}

// An earlier backup is never overwritten: the next free number is taken.
TEST_F(Batch, BackupsAreNeverOverwritten) {
  struct Case {
    std::string suffix;
    std::vector<std::string> existing;
    std::string expected;
  };
  const Case cases[] = {
      {".bak", {}, "a.txt.bak"},
      {".bak", {"a.txt.bak"}, "a.txt.bak.1"},
      {".bak", {"a.txt.bak", "a.txt.bak.1"}, "a.txt.bak.2"},
      {"~", {"a.txt~"}, "a.txt~.1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    fs::remove_all(dir_ / "t");
    const fs::path a = put("t/a.txt", kGbGuoJia);
    for (const std::string& name : c.existing) put("t/" + name, "older " + name);
    BatchSettings s = inPlace();
    s.backupSuffix = c.suffix;
    EXPECT_EQ(run({a.string()}, s, false).converted, 1u);
    EXPECT_EQ(readFile(a), kUtf8GuoJia);
    EXPECT_EQ(readFile(dir_ / "t" / c.expected), kGbGuoJia);
    for (const std::string& name : c.existing) {
      EXPECT_EQ(readFile(dir_ / "t" / name), "older " + name);
    }
  }
}

// Files wait in groups for one flush of the disk before they are renamed into place: more
// files than a group, each with its backup, all end up converted, with no temporary file left.
TEST_F(Batch, ManyFilesAreAllPutInPlace) {
  for (int i = 0; i < 75; ++i) put("t/" + std::to_string(i), kGbGuoJia);
  BatchSettings s = inPlace();
  s.backupSuffix = ".bak";
  const BatchSummary summary = run({(dir_ / "t").string()}, s);
  EXPECT_EQ(summary.converted, 75u);
  EXPECT_EQ(watcher_.results.size(), 75u);
  size_t entries = 0;
  for (const auto& e : fs::directory_iterator(dir_ / "t")) {
    const std::string name = e.path().filename();
    ++entries;
    EXPECT_EQ(readFile(e.path()), name.find(".bak") == std::string::npos ? kUtf8GuoJia : kGbGuoJia)
        << name;
  }
  EXPECT_EQ(entries, 150u);
}

// In place, a file reached twice is converted once, not twice over.
TEST_F(Batch, FileNamedTwiceIsConvertedOnce) {
  const fs::path a = put("t/a.txt", kGbGuoJia);
  fs::create_hard_link(a, dir_ / "t/b.txt");
  BatchSettings s = inPlace();
  s.backupSuffix = ".bak";
  const BatchSummary summary =
      run({a.string(), (dir_ / "t/./a.txt").string(), (dir_ / "t").string()}, s);
  EXPECT_EQ(summary.converted, 1u);
  EXPECT_EQ(summary.failed, 0u);
  EXPECT_EQ(readFile(a), kUtf8GuoJia);
  EXPECT_EQ(readFile(dir_ / "t/a.txt.bak"), kGbGuoJia);
  EXPECT_FALSE(fs::exists(dir_ / "t/a.txt.bak.1"));
}

// Notes "syncfs" and "rename" in order, and fails the flushes when asked.
class FlushCalls : public SystemCalls {
 public:
  int renameat(int oldFolder, const char* oldName, int newFolder, const char* newName) override {
    calls.push_back("rename");
    return SystemCalls::renameat(oldFolder, oldName, newFolder, newName);
  }
  int syncfs(int fd) override {
    calls.push_back("syncfs");
    if (!failFlush) return SystemCalls::syncfs(fd);
    errno = EIO;
    return -1;
  }
  std::vector<std::string> calls;
  bool failFlush = false;
};

// No file is renamed over before a flush has put its text on the disk, and the renames are
// flushed before the run ends; when the flush fails, every file of the group is left as it was.
TEST_F(Batch, TextsReachTheDiskBeforeTheirRenames) {
  for (bool failFlush : {false, true}) {
    SCOPED_TRACE(failFlush ? "the flush fails" : "the flush succeeds");
    fs::remove_all(dir_ / "t");
    for (int i = 0; i < 40; ++i) put("t/" + std::to_string(i), kGbGuoJia);
    FlushCalls calls;
    calls.failFlush = failFlush;
    BatchSettings s = inPlace();
    s.calls = &calls;
    const BatchSummary summary = run({(dir_ / "t").string()}, s);
    std::vector<std::string> expected;
    for (int group : {32, 8}) {
      expected.push_back("syncfs");
      if (!failFlush) expected.insert(expected.end(), group, "rename");
      expected.push_back("syncfs");
    }
    EXPECT_EQ(calls.calls, expected);
    EXPECT_EQ(summary.converted, failFlush ? 0u : 40u);
    EXPECT_EQ(summary.failed, failFlush ? 40u : 0u);
    for (const auto& e : fs::directory_iterator(dir_ / "t")) {
      EXPECT_EQ(readFile(e.path()), failFlush ? kGbGuoJia : kUtf8GuoJia) << e.path();
    }
  }
}

// A file the conversion would not change keeps its inode and gets no backup.
TEST_F(Batch, FileAlreadyInTheTargetIsLeftAlone) {
  const fs::path a = put("a.txt", "plain ASCII\n");
  const auto before = treeSnapshot(dir_);
  BatchSettings s = inPlace();
  s.backupSuffix = ".bak";
  const BatchSummary summary = run({a.string()}, s, false);
  EXPECT_EQ(summary.alreadyInTarget, 1u);
  EXPECT_EQ(treeSnapshot(dir_), before);
}

TEST_F(Batch, StrictFailureLeavesTheFileAsItWas) {
  const fs::path bad = put("bad.txt", "\xB9\xFA\x81\x20\n");  // not valid GB at byte 2
  const fs::path good = put("good.txt", kGbGuoJia);
  BatchSettings s = inPlace();
  s.strict = true;
  const BatchSummary summary = run({bad.string(), good.string()}, s, false);
  EXPECT_EQ(summary.failed, 1u);
  EXPECT_EQ(readFile(bad), "\xB9\xFA\x81\x20\n");
  EXPECT_EQ(readFile(good), kUtf8GuoJia);
  EXPECT_NE(watcher_.results[bad.string()].reason.find("byte 2"), std::string::npos);
}

// Nothing is written in a dry run: not the files, not a backup, not the output folder.
TEST_F(Batch, DryRunWritesNothing) {
  put("tree/a.txt", kGbGuoJia);
  put("tree/sub/b.txt", "\xB9\xFA\x81\x20\n");  // one invalid sequence
  put("tree/bin", std::string("\0\1", 2));
  for (bool toFolder : {false, true}) {
    SCOPED_TRACE(toFolder ? "--output-dir" : "--in-place");
    const auto before = treeSnapshot(dir_);
    BatchSettings s = inPlace();
    s.dryRun = true;
    if (toFolder)
      s.outputFolder = (dir_ / "out").string();
    else
      s.backupSuffix = ".bak";
    const BatchSummary summary = run({(dir_ / "tree").string()}, s);
    EXPECT_EQ(summary.converted, 2u);
    EXPECT_EQ(summary.skipped, 1u);
    EXPECT_EQ(summary.charactersLost, 1u);
    EXPECT_EQ(treeSnapshot(dir_), before);
  }
}

// The files of one run come out as each would alone: no state of one conversion (a held-back
// byte, a byte-order mark already written) carries over to the next.
TEST_F(Batch, EachFileAsIfConvertedAlone) {
  ConversionRequest request;
  request.command = Command::Transcode;
  request.from = kCodePageGbk;
  request.to = kCodePageUtf16;
  const std::vector<std::string> texts = {"\xB9\xFA\xBC", "\xD2\n", "", "abc\xB9\xFA",
                                          std::string(70000, 'a') + "\xB9"};
  std::vector<std::string> paths;
  for (size_t i = 0; i < texts.size(); ++i) {
    paths.push_back(put("f" + std::to_string(i), texts[i]).string());
  }
  BatchSettings s;
  s.request = request;
  s.outputFolder = (dir_ / "out").string();
  run({dir_.string() + "/f0", dir_.string() + "/f1", dir_.string() + "/f2", dir_.string() + "/f3",
       dir_.string() + "/f4"},
      s, false);
  for (size_t i = 0; i < texts.size(); ++i) {
    EXPECT_EQ(readFile(dir_ / "out" / ("f" + std::to_string(i))), convertWhole(request, texts[i]))
        << i;
  }
}

// With a detector, each file is read in the encoding it finds: a file already in the target is
// left alone, one it cannot tell is skipped as unsure, and a binary file stays binary.
TEST_F(Batch, DetectedEncodingDecidesEachFile) {
  struct Case {
    std::string name, bytes;
    std::optional<unsigned> detected;
    Outcome outcome;
    std::string after;
  };
  const std::string utf16 = std::string("\xFD\x56\xB6\x5B", 4);  // 国家 in UTF-16LE
  const Case cases[] = {
      {"gb", kGbGuoJia, kCodePageGbk, Outcome::Converted, kUtf8GuoJia},
      {"utf8", kUtf8GuoJia + "\xEF\xBB\xBF", kCodePageUtf8, Outcome::AlreadyInTarget,
       kUtf8GuoJia + "\xEF\xBB\xBF"},
      {"unsure", "\xB9\xFA", std::nullopt, Outcome::SkippedUnsure, "\xB9\xFA"},
      {"binary", std::string("\xB9\xFA\0", 3), std::nullopt, Outcome::SkippedBinary,
       std::string("\xB9\xFA\0", 3)},
      {"utf16", utf16, kCodePageUtf16Le, Outcome::Converted, "国家"},
      {"control", "binary by the detector", std::nullopt, Outcome::SkippedBinary,
       "binary by the detector"},
  };
  std::map<std::string, std::optional<unsigned>> byContent;
  std::vector<std::string> paths;
  for (const Case& c : cases) {
    paths.push_back(put(c.name, c.bytes).string());
    byContent[c.bytes] = c.detected;
  }
  BatchSettings s;
  s.request.command = Command::Transcode;
  s.request.to = kCodePageUtf8;
  s.source.detect = true;
  s.judge = [&](std::string_view window, bool whole) {
    EXPECT_TRUE(whole);
    const std::optional<unsigned> found = byContent.at(std::string(window));
    SourceVerdict v;
    v.kind = found ? SourceVerdict::Kind::Read : SourceVerdict::Kind::Unsure;
    if (found == kCodePageUtf8) v.kind = SourceVerdict::Kind::AlreadyInTarget;  // the target
    if (window == "binary by the detector") v.kind = SourceVerdict::Kind::Binary;
    v.codePage = found.value_or(0);
    return v;
  };
  const BatchSummary summary = run(paths, s, false);
  EXPECT_EQ(summary.unsure, 1u);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(watcher_.results[(dir_ / c.name).string()].outcome, c.outcome);
    EXPECT_EQ(readFile(dir_ / c.name), c.after);
  }
}

// A command that reads GB never garbles a file that is plainly UTF-8: it is already in the
// target of gb2utf8, and left alone as unsure by the others.
TEST_F(Batch, TextPlainlyNotGbIsLeftAlone) {
  struct Case {
    Command command;
    Outcome outcome;
  };
  const Case cases[] = {
      {Command::Gb2Utf8, Outcome::AlreadyInTarget},
      {Command::Gb2Big5, Outcome::SkippedUnsure},
      {Command::Chs2Cht, Outcome::SkippedUnsure},
  };
  const std::string utf8 = "中华人民共和国的人民\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(commandName(c.command));
    const fs::path a = put("a.txt", utf8);
    const auto before = treeSnapshot(dir_);
    BatchSettings s;
    s.request.command = c.command;
    run({a.string()}, s, false);
    EXPECT_EQ(watcher_.results[a.string()].outcome, c.outcome);
    EXPECT_EQ(treeSnapshot(dir_), before);
  }
}

// chs2cht on UTF-16 text reads NUL bytes as half of characters, not as signs of a binary file.
TEST_F(Batch, ScriptChangeOfUtf16FilesIsNotBinary) {
  const fs::path a = put("a.txt", std::string("\xFD\x56\xB6\x5B:\0", 6));  // 国家: in UTF-16LE
  BatchSettings s;
  s.request.command = Command::Chs2Cht;
  s.request.textEncoding = kCodePageUtf16Le;
  EXPECT_EQ(run({a.string()}, s, false).converted, 1u);
  EXPECT_EQ(readFile(a), std::string("\x0B\x57\xB6\x5B:\0", 6));  // 國家:
}

TEST(BinaryContent, NulDecidesByTheSourceEncoding) {
  struct Case {
    std::string start;
    unsigned codePage;
    bool binary;
  };
  const Case cases[] = {
      {"plain", kCodePageGbk, false},
      {std::string("a\0b", 3), kCodePageGbk, true},
      {std::string("\x7F"
                   "ELF\2\1\1\0",
                   8),
       kCodePageUtf8, true},
      {std::string("a\0b\0", 4), kCodePageUtf16Le, false},  // "ab" in UTF-16LE
      {std::string("\0a\0b", 4), kCodePageUtf16Be, false},
      {std::string("\xFF\xFE"
                   "a\0",
                   4),
       kCodePageUtf16, false},
      {std::string("a\0\0\0", 4), kCodePageUtf16Le, true},  // a NUL unit
      {std::string("\0a\0b", 4), kCodePageUtf16Le, false},  // U+6100 U+6200: NUL bytes, no NUL unit
      {"", kCodePageGbk, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(looksBinary(c.start.data(), c.start.size(), c.codePage), c.binary)
        << testing::PrintToString(c.start) << " in " << c.codePage;
  }
}

}  // namespace
}  // namespace hanverto::files
